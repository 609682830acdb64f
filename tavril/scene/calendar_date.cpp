#include "tavril/scene/calendar_date.h"

#include "tavril/scene/leap_second_table.h"
#include "tavril/scene/saturating_cast.h"

#include <algorithm>
#include <cmath>

namespace tavril {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kJ2000JulianDate = 2451545.0;
// TT − TAI, 32.184 s, in days.
constexpr double kTtMinusTaiDays = 0.0003725;
constexpr double kTtMinusTaiSeconds = 32.184;
// Julian day number of 1582-10-04, the last day of the Julian calendar.
constexpr double kLastJulianCalendarDay = 2299160.0;

// TDB − TT in seconds, two-term approximation; g is the Earth's mean anomaly.
double tdbMinusTt(double ttSeconds)
{
    const double g = 6.239996 + 1.99096871e-7 * ttSeconds;
    return 0.001657 * std::sin(g + 0.01671 * std::sin(g));
}

// Year, month and day (with its fraction) of a Julian date; kept in doubles
// so that no Julian date, however large, overflows an integer on the way.
struct CalendarDay {
    double year;
    double month;
    double day;
};

CalendarDay calendarDayOf(double jd)
{
    const double z = std::floor(jd + 0.5);
    const double f = jd + 0.5 - z;
    double a = z + 1524.0;
    if (z > kLastJulianCalendarDay) {
        const double alpha = std::floor((z - 1867216.25) / 36524.25);
        a = z + alpha - std::floor(alpha / 4.0) + 1525.0;
    }
    const double k = std::floor((a - 122.1) / 365.25);
    const double d = std::floor(365.25 * k);
    const double e = std::floor((a - d) / 30.6001);
    const bool marchOrLater = e < 14.0;
    return { marchOrLater ? k - 4716.0 : k - 4715.0, marchOrLater ? e - 1.0 : e - 13.0,
        a - d - std::floor(30.6001 * e) + f };
}

int toInt(double value)
{
    return saturatingCast<int>(value);
}

// What a NaN or infinite time reads as: 1 January 00:00 of year 0, or of the
// largest or smallest year for ±∞.
CalendarDate nonFiniteDate(double value, TimeScale scale)
{
    return CalendarDate(toInt(value), 1, 1, 0, 0, 0, 0, scale);
}

} // namespace

int julianDayNumber(int year, int month, int day)
{
    // 64-bit so that unvalidated fields cannot overflow; the quotients
    // truncate toward zero as the formula expects.
    std::int64_t y = year;
    std::int64_t m = month;
    if (m <= 2) {
        y -= 1;
        m += 12;
    }
    const bool gregorian = y > 1582 || (y == 1582 && (m > 10 || (m == 10 && day > 14)));
    const std::int64_t b = gregorian ? 2 - y / 100 + y / 400 : 0;
    const double jdn = std::trunc(365.25 * static_cast<double>(y + 4716))
        + std::trunc(30.6001 * static_cast<double>(m + 1)) + static_cast<double>(day + b - 1524);
    return toInt(jdn);
}

double ttFromTdbSeconds(double tdbSeconds)
{
    double tt = tdbSeconds;
    for (int i = 0; i < 3; ++i) {
        tt = tdbSeconds - tdbMinusTt(tt);
    }
    return tt;
}

CalendarDate::CalendarDate(
    int year, int month, int day, int hour, int minute, int second, int microsecond, TimeScale scale)
    : m_year(year)
    , m_month(month)
    , m_day(day)
    , m_hour(hour)
    , m_minute(minute)
    , m_second(second)
    , m_microsecond(microsecond)
    , m_scale(scale)
{
}

CalendarDate CalendarDate::fromTdbJulianDate(double jd)
{
    if (!std::isfinite(jd)) {
        return nonFiniteDate(jd, TimeScale::TDB);
    }
    const CalendarDay calendar = calendarDayOf(jd);
    const double wholeDay = std::trunc(calendar.day);
    double rest = (calendar.day - wholeDay) * 24.0;
    const double hour = std::trunc(rest);
    rest = (rest - hour) * 60.0;
    const double minute = std::trunc(rest);
    rest = (rest - minute) * 60.0;
    const double second = std::trunc(rest);
    const double microsecond = std::trunc((rest - second) * 1e6);
    return CalendarDate(toInt(calendar.year), toInt(calendar.month), toInt(wholeDay), toInt(hour), toInt(minute),
        toInt(second), toInt(microsecond), TimeScale::TDB);
}

CalendarDate CalendarDate::fromTdbSeconds(double tdbSeconds)
{
    return fromTdbJulianDate(tdbSeconds / kSecondsPerDay + kJ2000JulianDate);
}

CalendarDate CalendarDate::utcFromTdbSeconds(double tdbSeconds)
{
    if (!std::isfinite(tdbSeconds)) {
        return nonFiniteDate(tdbSeconds, TimeScale::UTC);
    }
    // TDB is read as TT here: the difference is at most about 1.7 ms.
    const double jdTai = tdbSeconds / kSecondsPerDay + kJ2000JulianDate - kTtMinusTaiDays;
    const LeapSecondTable::UtcDay utcDay = LeapSecondTable::defaultTable().splitTaiJulianDate(jdTai);
    const CalendarDay calendar = calendarDayOf(utcDay.dayStart + 0.01);

    // A fraction past 1 (a leap second) reads 23:59:60.
    const int hour = std::min(toInt(std::floor(utcDay.fraction * 24.0)), 23);
    double rest = utcDay.fraction * 24.0 - hour;
    const int minute = std::min(toInt(std::floor(rest * 60.0)), 59);
    rest = rest * 60.0 - minute;
    const int second = toInt(std::floor(rest * 60.0));
    const int microsecond = toInt(std::floor((rest * 60.0 - second) * 1e6));
    return CalendarDate(toInt(calendar.year), toInt(calendar.month), toInt(std::trunc(calendar.day)), hour, minute,
        second, microsecond, TimeScale::UTC);
}

double CalendarDate::toTaiJulianDay() const
{
    const double dayFraction = (((m_microsecond * 1e-6 + m_second) / 60.0 + m_minute) / 60.0 + m_hour) / 24.0;
    double jd = julianDayNumber(m_year, m_month, m_day) + dayFraction - 0.5;

    TimeScale scale = m_scale;
    if (scale == TimeScale::UTC) {
        // The offset in force on the calendar day, so 23:59:60 of a leap day
        // lands on the first second of the next TAI day.
        jd += LeapSecondTable::defaultTable().taiMinusUtc(m_year, m_month, m_day) / kSecondsPerDay;
        scale = TimeScale::TAI;
    }

    double seconds = (jd - kJ2000JulianDate) * kSecondsPerDay;
    switch (scale) {
    case TimeScale::TDB:
        seconds = ttFromTdbSeconds(seconds);
        [[fallthrough]];
    case TimeScale::TT:
        seconds -= kTtMinusTaiSeconds;
        [[fallthrough]];
    case TimeScale::TAI:
        return seconds / kSecondsPerDay + kJ2000JulianDate;
    default:
        return kJ2000JulianDate;
    }
}

double CalendarDate::toTtJulianDay() const
{
    return toTaiJulianDay() + kTtMinusTaiDays;
}

double CalendarDate::toTdbSeconds() const
{
    const double ttSeconds = (toTaiJulianDay() - kJ2000JulianDate) * kSecondsPerDay + kTtMinusTaiSeconds;
    return ttSeconds + tdbMinusTt(ttSeconds);
}

} // namespace tavril
