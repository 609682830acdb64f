#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/trajectory.h"

// The Galilean satellites by the analytic theory L1 (Lainey, Duriez and
// Vienne, version L1.2): Jupiter-centred states on the J2000 equator.
class L1Orbit : public tavril::Trajectory {
public:
    // 0 Io, 1 Europa, 2 Ganymede, 3 Callisto; null for any other.
    static tavril::CountedPtr<L1Orbit> create(int satellite);

    tavril::StateVector state(double t) const override;
    double boundingSphereRadius() const override { return m_boundingRadius; }
    bool isPeriodic() const override { return true; }
    double period() const override { return m_periodLength; }

    int satellite() const { return m_satellite; }

    // From the theory's frame of Jupiter's equator to the J2000 equator; the
    // third column is the pole of Jupiter.
    static const Eigen::Matrix3d& jovianEquatorToJ2000();

private:
    L1Orbit(int satellite, double boundingRadius, double periodLength);

    int m_satellite;
    double m_boundingRadius;
    double m_periodLength;
};
