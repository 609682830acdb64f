#pragma once

#include "tavril/scene/trajectory.h"

namespace testsupport {

// Uniform straight-line motion: position(t) = start + velocity·t.
class LinearTrajectory : public tavril::Trajectory {
public:
    LinearTrajectory(const Eigen::Vector3d& start, const Eigen::Vector3d& velocity)
        : m_start(start)
        , m_velocity(velocity)
    {
    }

    tavril::StateVector state(double t) const override
    {
        return tavril::StateVector(m_start + m_velocity * t, m_velocity);
    }

    double boundingSphereRadius() const override { return m_start.norm(); }

private:
    Eigen::Vector3d m_start;
    Eigen::Vector3d m_velocity;
};

} // namespace testsupport
