#pragma once

#include "app/ephemeris/satellite_theory_orbit.h"

// Phobos and Deimos by the analytic theory of the Martian satellites (Lainey,
// Dehant and Pätzold 2007): Mars-centred states on the J2000 equator.
class MarsSatOrbit : public SatelliteTheoryOrbit {
public:
    // 0 Phobos, 1 Deimos; null for any other.
    static tavril::CountedPtr<MarsSatOrbit> create(int satellite);

    tavril::StateVector state(double t) const override;

    // From the frame of Mars's equator at t to the J2000 equator; the third
    // column is the pole of Mars.
    static Eigen::Matrix3d marsEquatorToJ2000(double t);

private:
    friend class SatelliteTheoryOrbit;
    explicit MarsSatOrbit(int satellite);
};
