#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/trajectory.h"

// Eight Saturnian satellites by the analytic theory TASS 1.7 (Vienne and
// Duriez): Saturn-centred states in ICRF axes.
class TASS17Orbit : public tavril::Trajectory {
public:
    // 0 Mimas, 1 Enceladus, 2 Tethys, 3 Dione, 4 Rhea, 5 Titan, 6 Iapetus,
    // 7 Hyperion; null for any other.
    static tavril::CountedPtr<TASS17Orbit> create(int satellite);

    tavril::StateVector state(double t) const override;
    double boundingSphereRadius() const override { return m_boundingRadius; }
    bool isPeriodic() const override { return true; }
    double period() const override { return m_periodLength; }

    int satellite() const { return m_satellite; }

    // From the theory's frame of Saturn's equator to ICRF axes, through the
    // J2000 ecliptic; the third column is the pole of Saturn.
    static Eigen::Matrix3d saturnEquatorToIcrf();

private:
    TASS17Orbit(int satellite, double boundingRadius, double periodLength);

    int m_satellite;
    double m_boundingRadius;
    double m_periodLength;
};
