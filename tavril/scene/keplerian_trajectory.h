#pragma once

#include "tavril/scene/orbital_elements.h"
#include "tavril/scene/trajectory.h"

namespace tavril {

// Two-body motion on a closed orbit (0 ≤ e < 1) given by its elements.
class KeplerianTrajectory : public Trajectory {
public:
    explicit KeplerianTrajectory(const OrbitalElements& elements);

    std::string className() const override;
    StateVector state(double t) const override;
    // The semi-major axis.
    double boundingSphereRadius() const override;
    bool isPeriodic() const override;
    double period() const override;

    const OrbitalElements& elements() const { return m_elements; }

private:
    OrbitalElements m_elements;
    Eigen::Quaterniond m_orbitOrientation;
};

} // namespace tavril
