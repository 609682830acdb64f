#pragma once

#include "common/constants.h"
#include "tavril/scene/trajectory.h"

#include <cmath>

namespace testsupport {

// A circle in the xy plane of the trajectory frame, counter-clockwise about
// +z, at (radius, 0, 0) at t = 0.
class CircularTrajectory : public tavril::Trajectory {
public:
    CircularTrajectory(double radius, double period)
        : m_radius(radius)
        , m_period(period)
    {
    }

    tavril::StateVector state(double t) const override
    {
        const double rate = 2.0 * kPi / m_period;
        const double angle = rate * t;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        return tavril::StateVector(
            m_radius * Eigen::Vector3d(c, s, 0.0), m_radius * rate * Eigen::Vector3d(-s, c, 0.0));
    }

    double boundingSphereRadius() const override { return m_radius; }
    bool isPeriodic() const override { return true; }
    double period() const override { return m_period; }

private:
    double m_radius;
    double m_period;
};

} // namespace testsupport
