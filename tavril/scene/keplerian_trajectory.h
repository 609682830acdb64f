#pragma once

#include "tavril/scene/orbital_elements.h"
#include "tavril/scene/trajectory.h"

namespace tavril {

// Two-body motion on a closed orbit (0 ≤ e < 1) given by its elements.
class KeplerianTrajectory : public Trajectory {
public:
    // Elements that unsupportedElementsReason refuses (e ≥ 1, e < 0, a field
    // that is not finite) are logged; the trajectory then keeps the zero
    // state, a zero bounding radius and no period, rather than states that
    // are not finite.
    explicit KeplerianTrajectory(const OrbitalElements& elements);

    std::string className() const override;
    StateVector state(double t) const override;
    // The state's position, without its velocity: the view asks every
    // body's position each frame.
    Eigen::Vector3d position(double t) const override;
    // The semi-major axis.
    double boundingSphereRadius() const override;
    // Between the periapsis and apoapsis distances in the orbit's plane; the
    // centre alone for refused elements.
    PathBound pathBound() const override;
    bool isPeriodic() const override;
    double period() const override;

    const OrbitalElements& elements() const { return m_elements; }
    // False when the constructor refused the elements.
    bool followsOrbit() const { return m_supported; }

private:
    OrbitalElements m_elements;
    Eigen::Quaterniond m_orbitOrientation;
    PathBound m_pathBound;
    bool m_supported = true;
};

} // namespace tavril
