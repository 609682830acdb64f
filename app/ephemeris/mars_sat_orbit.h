#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/trajectory.h"

// Phobos and Deimos by the analytic theory of the Martian satellites (Lainey,
// Dehant and Pätzold 2007): Mars-centred states on the J2000 equator.
class MarsSatOrbit : public tavril::Trajectory {
public:
    // 0 Phobos, 1 Deimos; null for any other.
    static tavril::CountedPtr<MarsSatOrbit> create(int satellite);

    tavril::StateVector state(double t) const override;
    double boundingSphereRadius() const override { return m_boundingRadius; }
    bool isPeriodic() const override { return true; }
    double period() const override { return m_periodLength; }

    int satellite() const { return m_satellite; }

    // From the frame of Mars's equator at t to the J2000 equator; the third
    // column is the pole of Mars.
    static Eigen::Matrix3d marsEquatorToJ2000(double t);

private:
    MarsSatOrbit(int satellite, double boundingRadius, double periodLength);

    int m_satellite;
    double m_boundingRadius;
    double m_periodLength;
};
