#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/trajectory.h"

// What the analytic satellite theories share: a satellite numbered within its
// theory, a bounding radius and the period of its mean longitude. Each theory
// derives, computes the state and lists this class as a friend so that
// createOrbit can construct it.
class SatelliteTheoryOrbit : public tavril::Trajectory {
public:
    double boundingSphereRadius() const override { return m_boundingRadius; }
    bool isPeriodic() const override { return true; }
    double period() const override { return m_periodLength; }

    int satellite() const { return m_satellite; }

protected:
    SatelliteTheoryOrbit(int satellite, double boundingRadius, double periodLength);

    // The theory's orbit of the satellite numbered 0 … satelliteCount − 1, or
    // null with a warning naming the class for any other number.
    template <typename Orbit>
    static tavril::CountedPtr<Orbit> createOrbit(const char* className, int satellite, int satelliteCount)
    {
        if (!isInTheory(className, satellite, satelliteCount)) {
            return nullptr;
        }
        return tavril::CountedPtr<Orbit>(new Orbit(satellite));
    }

    int m_satellite;

private:
    static bool isInTheory(const char* className, int satellite, int satelliteCount);

    double m_boundingRadius;
    double m_periodLength;
};
