/*
 * Gives tests a trajectory whose state and bounds can be worked out by hand, with the same
 * velocity at every time.
 */
#pragma once

#include "tavril/scene/trajectory.h"

#include <algorithm>
#include <cmath>

namespace testsupport {

// Uniform motion: position + velocity × (t − epoch).
class LinearTrajectory : public tavril::Trajectory {
public:
    LinearTrajectory(const Eigen::Vector3d& position, const Eigen::Vector3d& velocity, double epoch = 0.0)
        : m_position(position)
        , m_velocity(velocity)
        , m_epoch(epoch)
    {
    }

    tavril::StateVector state(double t) const override
    {
        return tavril::StateVector(m_position + m_velocity * (t - m_epoch), m_velocity);
    }

    // Over the valid range; unbounded while the range is.
    double boundingSphereRadius() const override
    {
        if (m_velocity.isZero()) {
            return m_position.norm();
        }
        // The range's end farther from the epoch bounds the distance: with epoch 0, range −10 to
        // 30, speed 2 and a position 5 from the origin, the radius is 5 + 2 × 30 = 65.
        const double longest = std::max(std::abs(startTime() - m_epoch), std::abs(endTime() - m_epoch));
        return m_position.norm() + m_velocity.norm() * longest;
    }

private:
    Eigen::Vector3d m_position;
    Eigen::Vector3d m_velocity;
    double m_epoch;
};

} // namespace testsupport
