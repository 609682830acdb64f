#pragma once

#include "tavril/scene/calendar_date.h"

// Largest magnitude of the time scale the rate commands reach (simulated
// seconds per real second), and the smallest non-zero one they slow to.
constexpr double kMaximumTimeScaleMagnitude = 1e10;
constexpr double kMinimumTimeScaleMagnitude = 0.001;

// The time scale times a factor above 1, clamped to ±kMaximumTimeScaleMagnitude.
double fasterTimeScale(double scale, double factor);
// The time scale times a factor below 1; a non-zero result keeps at least
// kMinimumTimeScaleMagnitude, zero stays zero.
double slowerTimeScale(double scale, double factor);

// The UTC calendar value of a simulation time (TDB seconds since J2000.0) to
// the nearest millisecond, second 60 inside a leap second: the inverse of
// toTdbSeconds in UTC. (Near the ends of the range a double carries only
// some microseconds: truncating would show 12:00 as 11:59:59.999.)
tavril::CalendarDate utcCalendarDate(double tdbSeconds);
// The simulation time with the UTC year moved by `years`, month, day, hour,
// minute and second kept and the fraction of the second dropped; a 29
// February that the new year lacks becomes 1 March. Not clamped.
double shiftedByYears(double tdbSeconds, int years);
