#pragma once

#include "app/ephemeris/interpolated_rotation.h"
#include "app/ephemeris/interpolated_state_trajectory.h"
#include "tavril/scene/counted_ptr.h"

#include <QString>

// Readers of the text tables of timed samples. Each record is a Julian date
// (TDB) and its values, separated by white space, with "#" comments:
//   .xyz   JD x y z (km)
//   .xyzv  JD x y z (km) vx vy vz (km/s)
//   .q     JD w x y z (a quaternion of any non-zero length)
// Times must not decrease; a record repeating the previous time is dropped
// with a warning. Each reader returns null after one line in the debug
// message log when the file cannot be opened, is no regular file or is empty
// (see openDataFile), or a record is bad; a file with no record, only
// comments and white space, gives an object without samples.

tavril::CountedPtr<InterpolatedStateTrajectory> loadXyzFile(const QString& path);
tavril::CountedPtr<InterpolatedStateTrajectory> loadXyzvFile(const QString& path);

// With compatibility 1 each orientation q is stored as the conjugate of
// Rx(90°) · q, the conventions of an older program.
tavril::CountedPtr<InterpolatedRotation> loadQuaternionFile(const QString& path, int compatibility);
