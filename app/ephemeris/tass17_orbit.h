#pragma once

#include "app/ephemeris/satellite_theory_orbit.h"

// Eight Saturnian satellites by the analytic theory TASS 1.7 (Vienne and
// Duriez): Saturn-centred states in ICRF axes.
class TASS17Orbit : public SatelliteTheoryOrbit {
public:
    // 0 Mimas, 1 Enceladus, 2 Tethys, 3 Dione, 4 Rhea, 5 Titan, 6 Iapetus,
    // 7 Hyperion; null for any other.
    static tavril::CountedPtr<TASS17Orbit> create(int satellite);

    tavril::StateVector state(double t) const override;

    // From the theory's frame of Saturn's equator to ICRF axes, through the
    // J2000 ecliptic; the third column is the pole of Saturn.
    static Eigen::Matrix3d saturnEquatorToIcrf();

private:
    friend class SatelliteTheoryOrbit;
    explicit TASS17Orbit(int satellite);
};
