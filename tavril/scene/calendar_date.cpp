#include "tavril/scene/calendar_date.h"

#include "common/constants.h"
#include "tavril/scene/leap_second_table.h"
#include "tavril/scene/saturating_cast.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tavril {

namespace {

constexpr std::int64_t kMicrosecondsPerDay = 86'400'000'000;
constexpr std::int64_t kMicrosecondsPerHour = 3'600'000'000;
constexpr std::int64_t kMicrosecondsPerMinute = 60'000'000;
constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;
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

// Year, month and day of a Julian day number; kept in doubles so that no day
// number, however large, overflows an integer on the way.
struct CalendarDay {
    double year;
    double month;
    double day;
};

CalendarDay calendarDayOf(double z)
{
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
        a - d - std::floor(30.6001 * e) };
}

// An instant as a whole day, counted from 2000-01-01, and the microseconds
// elapsed in it.
struct DayAndMicrosecond {
    double day;
    std::int64_t microsecond;
};

std::int64_t floorDivide(std::int64_t value, std::int64_t divisor)
{
    const std::int64_t quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}

// Splits seconds since J2000.0, plus a shift of less than a day, into the day
// and the microsecond of the day, rounded to the nearest microsecond. fmod is
// exact, so the whole days lose nothing; the half day to midnight and the
// shift are added to the remainder, where they keep their precision.
DayAndMicrosecond splitIntoDays(double secondsSinceJ2000, double shiftSeconds)
{
    const double remainder = std::fmod(secondsSinceJ2000, kSecondsPerDay);
    const double day = (secondsSinceJ2000 - remainder) / kSecondsPerDay;
    const std::int64_t microsecond = std::llround((remainder + kSecondsPerDay / 2.0 + shiftSeconds) * 1e6);
    const std::int64_t carry = floorDivide(microsecond, kMicrosecondsPerDay);
    return { day + static_cast<double>(carry), microsecond - carry * kMicrosecondsPerDay };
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

// The calendar value of a day (counted from 2000-01-01) and a time of day in
// microseconds. A time past 24 h (a leap second that ends the day) reads as
// 23:59:60 and on.
CalendarDate dateOfDay(double day, std::int64_t microsecond, TimeScale scale)
{
    const CalendarDay calendar = calendarDayOf(day + kJ2000JulianDate);
    const std::int64_t hour = std::min<std::int64_t>(microsecond / kMicrosecondsPerHour, 23);
    microsecond -= hour * kMicrosecondsPerHour;
    const std::int64_t minute = std::min<std::int64_t>(microsecond / kMicrosecondsPerMinute, 59);
    microsecond -= minute * kMicrosecondsPerMinute;
    const std::int64_t second = microsecond / kMicrosecondsPerSecond;
    microsecond -= second * kMicrosecondsPerSecond;
    return CalendarDate(toInt(calendar.year), toInt(calendar.month), toInt(calendar.day), static_cast<int>(hour),
        static_cast<int>(minute), static_cast<int>(second), static_cast<int>(microsecond), scale);
}

} // namespace

int julianDayNumber(int year, int month, int day)
{
    // 64-bit so that unvalidated fields cannot overflow. The century terms
    // only apply to Gregorian (positive) years; the others are floored, so
    // years before −4716 count down like the rest.
    std::int64_t y = year;
    std::int64_t m = month;
    if (m <= 2) {
        y -= 1;
        m += 12;
    }
    const bool gregorian = y > 1582 || (y == 1582 && (m > 10 || (m == 10 && day > 14)));
    const std::int64_t b = gregorian ? 2 - y / 100 + y / 400 : 0;
    const double jdn = std::floor(365.25 * static_cast<double>(y + 4716))
        + std::floor(30.6001 * static_cast<double>(m + 1)) + static_cast<double>(day + b - 1524);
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
    // The day and its fraction as the Julian date holds them; only the
    // fraction is rounded, to the microsecond.
    const double dayNumber = std::floor(jd + 0.5);
    const double fraction = jd + 0.5 - dayNumber;
    const std::int64_t microsecond = std::llround(fraction * static_cast<double>(kMicrosecondsPerDay));
    const std::int64_t carry = microsecond / kMicrosecondsPerDay;
    return dateOfDay(dayNumber - kJ2000JulianDate + static_cast<double>(carry),
        microsecond - carry * kMicrosecondsPerDay, TimeScale::TDB);
}

CalendarDate CalendarDate::fromTdbSeconds(double tdbSeconds)
{
    if (!std::isfinite(tdbSeconds)) {
        return nonFiniteDate(tdbSeconds, TimeScale::TDB);
    }
    const DayAndMicrosecond tdb = splitIntoDays(tdbSeconds, 0.0);
    return dateOfDay(tdb.day, tdb.microsecond, TimeScale::TDB);
}

CalendarDate CalendarDate::utcFromTdbSeconds(double tdbSeconds)
{
    if (!std::isfinite(tdbSeconds)) {
        return nonFiniteDate(tdbSeconds, TimeScale::UTC);
    }
    // TDB is read as TT here: the difference is at most about 1.7 ms.
    const DayAndMicrosecond tai = splitIntoDays(tdbSeconds, -kTtMinusTaiSeconds);
    const LeapSecondTable::UtcTime utc = LeapSecondTable::defaultTable().splitTaiDay(
        tai.day, static_cast<double>(tai.microsecond) / kMicrosecondsPerSecond);
    return dateOfDay(utc.day, std::llround(utc.second * kMicrosecondsPerSecond), TimeScale::UTC);
}

double CalendarDate::ownSeconds(double shiftSeconds) const
{
    // The time of day and the shift first, where they keep their precision,
    // then the whole days: a whole second stays whole.
    const double timeOfDay = ((static_cast<double>(m_hour) * 60.0 + m_minute) * 60.0 + m_second - kSecondsPerDay / 2.0)
        + (m_microsecond * 1e-6 + shiftSeconds);
    return (static_cast<double>(julianDayNumber(m_year, m_month, m_day)) - kJ2000JulianDate) * kSecondsPerDay
        + timeOfDay;
}

double CalendarDate::ttSeconds() const
{
    switch (m_scale) {
    case TimeScale::TDB:
        return ttFromTdbSeconds(ownSeconds(0.0));
    case TimeScale::TT:
        return ownSeconds(0.0);
    case TimeScale::TAI:
        return ownSeconds(kTtMinusTaiSeconds);
    case TimeScale::UTC:
        // The offset in force on the calendar day, so 23:59:60 of a leap day
        // lands on the first second of the next TAI day.
        return ownSeconds(LeapSecondTable::defaultTable().taiMinusUtc(m_year, m_month, m_day) + kTtMinusTaiSeconds);
    default:
        return kTtMinusTaiSeconds;
    }
}

double CalendarDate::toTaiJulianDay() const
{
    return (ttSeconds() - kTtMinusTaiSeconds) / kSecondsPerDay + kJ2000JulianDate;
}

double CalendarDate::toTtJulianDay() const
{
    return toTaiJulianDay() + kTtMinusTaiDays;
}

double CalendarDate::toTdbSeconds() const
{
    // A TDB value is its own count: no round trip through TT.
    if (m_scale == TimeScale::TDB) {
        return ownSeconds(0.0);
    }
    const double tt = ttSeconds();
    return tt + tdbMinusTt(tt);
}

} // namespace tavril
