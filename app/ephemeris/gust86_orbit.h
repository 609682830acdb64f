#pragma once

#include "app/ephemeris/satellite_theory_orbit.h"

// The five major Uranian satellites by the analytic theory GUST86 (Laskar and
// Jacobson 1987): Uranus-centred states on the J2000 equator.
class Gust86Orbit : public SatelliteTheoryOrbit {
public:
    // 0 Miranda, 1 Ariel, 2 Umbriel, 3 Titania, 4 Oberon; null for any other.
    static tavril::CountedPtr<Gust86Orbit> create(int satellite);

    tavril::StateVector state(double t) const override;

    // From the theory's frame of Uranus's equator (B1950 equinox) to the J2000
    // equator; the third column is the pole of Uranus.
    static const Eigen::Matrix3d& uranianEquatorToJ2000();

private:
    friend class SatelliteTheoryOrbit;
    explicit Gust86Orbit(int satellite);
};
