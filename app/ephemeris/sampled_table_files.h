#pragma once

#include "app/catalog/text_table_reader.h"
#include "app/ephemeris/interpolated_rotation.h"
#include "app/ephemeris/interpolated_state_trajectory.h"
#include "tavril/scene/counted_ptr.h"

#include <QString>
#include <QtGlobal>

// Readers of the text tables of timed samples, read as readTextTable reads
// them. Each record is a Julian date (TDB) and its values:
//   .xyz   JD x y z (km)
//   .xyzv  JD x y z (km) vx vy vz (km/s)
//   .q     JD w x y z (a quaternion of any non-zero length)
// Times must not decrease; a record repeating the previous time is dropped
// with a warning. Each reader returns null when the file cannot be opened, is
// no regular file, is empty or larger than MaxSampledTableBytes (see
// openDataFile) or grows past it while it is read, a record is bad, or the
// file holds more than maxRecords records. Its messages go to `messages` when it is given, each after the
// file's path, and otherwise one a line to the debug message log. A file
// with no record, only comments and white space, gives an object without
// samples, or is refused when `messages` is given: a caller that names the
// table's item is told that the item would show nothing of it.

// Larger files are refused before they are read: the text is read a byte at
// a time on the thread that loads the catalog, at some tens of MB a second.
inline constexpr qint64 MaxSampledTableBytes = qint64(128) << 20;
// Records one table gives at most: a sample a minute for two years, where
// real tables hold some thousands.
inline constexpr qint64 MaxSampledTableRecords = 1000000;

tavril::CountedPtr<InterpolatedStateTrajectory> loadXyzFile(
    const QString& path, qint64 maxRecords = MaxSampledTableRecords, TextTableMessages* messages = nullptr);
// The velocities shape the path between records (cubic Hermite): a table
// whose velocities and the motion of its positions disagree by a factor of
// 100 or more in most of the intervals judged is read with a warning that
// gives the factor, and the likely unit where the factor is one's (m/s for
// km/s, a day for a second), as velocities in m/s put the path far off
// between records. Only intervals whose positions move by several times
// their rounding (to the digits written) are judged; velocities too large
// only where the path between the records turns by less than 120°.
tavril::CountedPtr<InterpolatedStateTrajectory> loadXyzvFile(
    const QString& path, qint64 maxRecords = MaxSampledTableRecords, TextTableMessages* messages = nullptr);

// With compatibility 1 each orientation q is stored as the conjugate of
// Rx(90°) · q, the conventions of an older program.
tavril::CountedPtr<InterpolatedRotation> loadQuaternionFile(const QString& path, int compatibility,
    qint64 maxRecords = MaxSampledTableRecords, TextTableMessages* messages = nullptr);
