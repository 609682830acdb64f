#pragma once

#include "app/ephemeris/chebyshev_poly_trajectory.h"
#include "tavril/scene/counted_ptr.h"

#include <QString>
#include <QtGlobal>

#include <memory>

// The bodies of a JPL DE406 binary ephemeris as Chebyshev trajectories: the
// planets, the Earth–Moon barycentre and the Sun relative to the solar-system
// barycentre, the Moon relative to the Earth, in the ephemeris's ICRF-aligned
// J2000.0 equatorial axes.
struct PlanetaryEphemeris {
    // DE body order: Mercury, Venus, Earth–Moon barycentre, Mars, Jupiter,
    // Saturn, Uranus, Neptune, Pluto, Moon, Sun; the twelfth is never filled.
    static constexpr int kBodyCount = 12;
    // Larger files are refused before they are read: the whole of DE406, six
    // thousand years, takes 200 MB, and its coefficients are held twice
    // while the trajectories are made.
    static constexpr qint64 kMaxFileBytes = qint64(256) << 20;

    tavril::CountedPtr<ChebyshevPolyTrajectory> bodies[kBodyCount];
    double earthMoonMassRatio = 0.0;

    // The body's trajectory; null for the twelfth slot and any other index.
    ChebyshevPolyTrajectory* trajectory(int index) const;

    // Reads a big-endian DE406 file: a 5824-byte header record, a 5824-byte
    // record of constants, then the data records. Null when the file is
    // missing ("Ephemeris file is missing!"), is no regular file, is empty or
    // larger than kMaxFileBytes (see openDataFile), is cut short, of another DE number, or has counts
    // its size cannot hold; each refusal writes one line naming the file and
    // the reason.
    static std::unique_ptr<PlanetaryEphemeris> loadDe406(const QString& path);
};
