#pragma once

#include "common/constants.h"

#include <cmath>

namespace spice {

// Between two epochs t1 < t2, the states propagated from both are blended with
// the cosine weight W = (1 + cos(pi (t - t1)/(t2 - t1)))/2; the velocity carries
// W' (P1 - P2), so that it stays the position's derivative.
inline void blendNeighbours(double t1, double t2, double et, const double first[6], const double second[6], double state[6])
{
    const double angle = kPi * (et - t1) / (t2 - t1);
    const double weight = 0.5 + 0.5 * std::cos(angle);
    const double weightRate = -0.5 * kPi * std::sin(angle) / (t2 - t1);
    for (int i = 0; i < 3; ++i) {
        state[i] = weight * first[i] + (1.0 - weight) * second[i];
        state[i + 3] = weight * first[i + 3] + (1.0 - weight) * second[i + 3] + weightRate * (first[i] - second[i]);
    }
}

} // namespace spice
