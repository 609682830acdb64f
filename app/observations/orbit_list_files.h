#pragma once

#include "app/observations/keplerian_swarm.h"
#include "tavril/scene/counted_ptr.h"

#include <QString>
#include <QtGlobal>

// Readers of asteroid orbit lists into a KeplerianSwarm. Each opens regular
// files only, writes its messages to Qt's debug log and returns null when
// the file cannot be read or holds no usable record; `error`, when given,
// then receives the line that says why. Records whose orbit is
// not a finite closed orbit (a ≤ 0, e < 0, e ≥ 1, or a field that is not
// finite), and astorb records whose epoch is no calendar date (a year beyond
// ±9999, a month or day out of range), are skipped with one debug line per
// reason giving their count. The first record's epoch becomes the swarm's
// epoch.

// Records one list gives at most: the largest catalogues of small bodies hold
// about a million, and each record costs 36 bytes of vertex memory.
inline constexpr qint64 MaxOrbitListRecords = 4000000;
// Larger text lists are refused before they are read: MaxOrbitListRecords
// astorb lines take 1.1 GB, and the rest of an over-long line is still read
// through.
inline constexpr qint64 MaxAstorbFileBytes = qint64(2) << 30;
// Characters of a text-list line that are read; an astorb line has 267.
inline constexpr qint64 MaxAstorbLineLength = 1024;

// The fixed-column text list (astorb): names, dates, angles in degrees,
// semi-major axis in au. Reading stops after maxRecords records with a debug
// line; a file larger than MaxAstorbFileBytes is not read.
tavril::CountedPtr<KeplerianSwarm> loadAstorbFile(
    const QString& path, qint64 maxRecords = MaxOrbitListRecords, QString* error = nullptr);
// Big-endian records of 36 bytes: a (au), e, i, node, perihelion argument,
// mean anomaly (degrees, float32), epoch (Julian date, float64), discovery
// (Julian date, float32). A record cut short at the end is dropped.
tavril::CountedPtr<KeplerianSwarm> loadBinaryAstorbFile(
    const QString& path, qint64 maxRecords = MaxOrbitListRecords, QString* error = nullptr);
// Big-endian records of 36 bytes: a (km), e, i, node, periapsis argument,
// mean anomaly (degrees), mean motion (degrees per day; float32 each),
// epoch (Julian date, float64). Discovery is J2000.0.
tavril::CountedPtr<KeplerianSwarm> loadBinaryKeplerianOrbitFile(
    const QString& path, qint64 maxRecords = MaxOrbitListRecords, QString* error = nullptr);

// The discovery time (TDB s) a name gives: a provisional designation such as
// "1998 AB12" gives its year and half-month letter; any other name a century
// before J2000.0.
double discoveryTimeFromName(const QString& name);
