/*
 * Steps the time scale up or down within magnitude limits and moves simulation time to UTC
 * calendar values and back. The functions share no state; the year shift builds on the calendar
 * conversion.
 */
#include "app/shell/time_commands.h"

#include <algorithm>
#include <cmath>

double fasterTimeScale(double scale, double factor)
{
    return std::clamp(scale * factor, -kMaximumTimeScaleMagnitude, kMaximumTimeScaleMagnitude);
}

double slowerTimeScale(double scale, double factor)
{
    const double slowed = scale * factor;
    // Each sign is tested apart so that reversed time stays reversed: 0.0015 times 0.5 gives
    // 0.00075, held at 0.001.
    if (slowed > 0.0 && slowed < kMinimumTimeScaleMagnitude) {
        return kMinimumTimeScaleMagnitude;
    }
    if (slowed < 0.0 && slowed > -kMinimumTimeScaleMagnitude) {
        return -kMinimumTimeScaleMagnitude;
    }
    return slowed;
}

tavril::CalendarDate utcCalendarDate(double tdbSeconds)
{
    // Added before the microseconds are cut to whole milliseconds, this rounds to nearest: 59.9996
    // s becomes 60.0001 and carries into the next minute.
    constexpr double kHalfMillisecond = 0.0005;
    // utcFromTdbSeconds reads its argument as TT: remove TDB−TT first.
    const tavril::CalendarDate date
        = tavril::CalendarDate::utcFromTdbSeconds(tavril::ttFromTdbSeconds(tdbSeconds) + kHalfMillisecond);
    return tavril::CalendarDate(date.year(), date.month(), date.day(), date.hour(), date.minute(), date.second(),
        date.microsecond() / 1000 * 1000, tavril::TimeScale::UTC);
}

double shiftedByYears(double tdbSeconds, int years)
{
    const tavril::CalendarDate date = utcCalendarDate(tdbSeconds);
    return tavril::CalendarDate(date.year() + years, date.month(), date.day(), date.hour(), date.minute(),
        date.second(), 0, tavril::TimeScale::UTC)
        .toTdbSeconds();
}
