#pragma once

#include <QString>

class CatalogLoader;

// Registers the built-in trajectories and rotation models that catalogs name
// as "Builtin": from the planetary ephemeris file the Sun, the Moon
// (geocentric), the Earth–Moon barycentre, the planets and Pluto (heliocentric)
// and the Earth; the moons of Mars, Jupiter, Saturn and Uranus from their
// analytic theories; the rotation model "IAU Moon". When the file cannot be
// read (the reader says why) only the moons and "IAU Moon" are registered.
void registerBuiltinEphemerides(CatalogLoader* loader, const QString& planetaryEphemerisFile);
