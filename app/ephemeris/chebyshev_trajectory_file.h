#pragma once

#include "app/ephemeris/chebyshev_poly_trajectory.h"
#include "tavril/scene/counted_ptr.h"

#include <QString>
#include <QtGlobal>

// Reads a "CHEBPOLY" file (little-endian):
//   0   8      "CHEBPOLY"
//   8   uint32 segment count N
//   12  uint32 degree D
//   16  double start of the first segment, TDB seconds since J2000.0
//   24  double segment length, seconds
//   32  N segments of 3 × (D + 1) doubles: x, y and z coefficients, km
// Returns null after one line in the debug message log when the file cannot
// be opened, is no regular file, is empty or larger than
// MaxChebyshevFileBytes (see openDataFile), cannot be read or describes no
// usable trajectory. Counts are checked against the file's size before
// anything is allocated.
tavril::CountedPtr<ChebyshevPolyTrajectory> loadChebyshevTrajectoryFile(const QString& path);

// Larger files are refused before they are read: the coefficients are held
// twice while the trajectory is made, and a moon's centuries take a few MB.
inline constexpr qint64 MaxChebyshevFileBytes = qint64(128) << 20;
