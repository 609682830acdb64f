#pragma once

#include "tavril/scene/trajectory.h"

namespace tavril {

// Stays at one position relative to the centre, at rest.
class FixedPointTrajectory : public Trajectory {
public:
    explicit FixedPointTrajectory(const Eigen::Vector3d& position);

    std::string className() const override;
    StateVector state(double t) const override;
    double boundingSphereRadius() const override;
    // The sphere through the point.
    PathBound pathBound() const override;

private:
    Eigen::Vector3d m_position;
};

} // namespace tavril
