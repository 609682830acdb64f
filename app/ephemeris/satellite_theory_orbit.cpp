/*
 * Holds what the satellite orbits have in common and checks a satellite number before createOrbit
 * constructs anything, so a bad number allocates nothing.
 */
#include "app/ephemeris/satellite_theory_orbit.h"

#include <QtGlobal>

SatelliteTheoryOrbit::SatelliteTheoryOrbit(int satellite, double boundingRadius, double periodLength)
    : m_satellite(satellite)
    , m_boundingRadius(boundingRadius)
    , m_periodLength(periodLength)
{
}

bool SatelliteTheoryOrbit::isInTheory(const char* className, int satellite, int satelliteCount)
{
    if (satellite < 0 || satellite >= satelliteCount) {
        qWarning("%s: no satellite %d in the theory", className, satellite);
        return false;
    }
    return true;
}
