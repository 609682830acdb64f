#pragma once

#include "tavril/scene/state_vector.h"

#include <gtest/gtest.h>

namespace testsupport {

// Expects position and velocity each within tolerance (Euclidean distance).
inline void expectStateNear(const tavril::StateVector& state, const Eigen::Vector3d& position,
    const Eigen::Vector3d& velocity, double tolerance = 1e-12)
{
    EXPECT_LE((state.position - position).norm(), tolerance)
        << "position " << state.position.transpose() << "\nexpected " << position.transpose();
    EXPECT_LE((state.velocity - velocity).norm(), tolerance)
        << "velocity " << state.velocity.transpose() << "\nexpected " << velocity.transpose();
}

} // namespace testsupport
