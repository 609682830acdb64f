#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/trajectory.h"

// The five major Uranian satellites by the analytic theory GUST86 (Laskar and
// Jacobson 1987): Uranus-centred states on the J2000 equator.
class Gust86Orbit : public tavril::Trajectory {
public:
    // 0 Miranda, 1 Ariel, 2 Umbriel, 3 Titania, 4 Oberon; null for any other.
    static tavril::CountedPtr<Gust86Orbit> create(int satellite);

    tavril::StateVector state(double t) const override;
    double boundingSphereRadius() const override { return m_boundingRadius; }
    bool isPeriodic() const override { return true; }
    double period() const override { return m_periodLength; }

    int satellite() const { return m_satellite; }

    // From the theory's frame of Uranus's equator (B1950 equinox) to the J2000
    // equator; the third column is the pole of Uranus.
    static const Eigen::Matrix3d& uranianEquatorToJ2000();

private:
    Gust86Orbit(int satellite, double boundingRadius, double periodLength);

    int m_satellite;
    double m_boundingRadius;
    double m_periodLength;
};
