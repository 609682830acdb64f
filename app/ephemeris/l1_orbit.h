#pragma once

#include "app/ephemeris/satellite_theory_orbit.h"

// The Galilean satellites by the analytic theory L1 (Lainey, Duriez and
// Vienne, version L1.2): Jupiter-centred states on the J2000 equator.
class L1Orbit : public SatelliteTheoryOrbit {
public:
    // 0 Io, 1 Europa, 2 Ganymede, 3 Callisto; null for any other.
    static tavril::CountedPtr<L1Orbit> create(int satellite);

    tavril::StateVector state(double t) const override;

    // From the theory's frame of Jupiter's equator to the J2000 equator; the
    // third column is the pole of Jupiter.
    static const Eigen::Matrix3d& jovianEquatorToJ2000();

private:
    friend class SatelliteTheoryOrbit;
    explicit L1Orbit(int satellite);
};
