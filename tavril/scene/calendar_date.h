#pragma once

#include <cstdint>

namespace tavril {

enum class TimeScale : std::int32_t {
    TDB = 0,
    TT = 1,
    TAI = 2,
    UTC = 3,
};

// The Julian day number (the Julian date of noon) of a calendar date: Julian
// calendar up to 1582-10-04, Gregorian from 1582-10-15.
int julianDayNumber(int year, int month, int day);

// TT seconds since J2000.0 from TDB seconds, inverting the two-term TDB−TT
// formula that CalendarDate::toTdbSeconds applies.
double ttFromTdbSeconds(double tdbSeconds);

// A calendar value in one of four time scales, and its conversion to and from
// simulated time (TDB seconds since J2000.0). Fields are kept as given,
// neither validated nor normalised.
class CalendarDate {
public:
    // 2000-01-01 00:00:00.000000 UTC.
    CalendarDate() = default;
    CalendarDate(int year, int month, int day, int hour, int minute, int second, int microsecond, TimeScale scale);

    int year() const { return m_year; }
    int month() const { return m_month; }
    int day() const { return m_day; }
    int hour() const { return m_hour; }
    int minute() const { return m_minute; }
    int second() const { return m_second; }
    int microsecond() const { return m_microsecond; }
    TimeScale timeScale() const { return m_scale; }

    static CalendarDate fromTdbJulianDate(double jd);
    static CalendarDate fromTdbSeconds(double tdbSeconds);
    // The UTC value of a TDB instant, second 60 during a leap second. TDB−TT
    // (at most about 1.7 ms) is not removed on the way, so this is not the
    // exact inverse of toTdbSeconds.
    static CalendarDate utcFromTdbSeconds(double tdbSeconds);

    // The TAI Julian date of the value, whatever its scale; a scale value
    // outside the four known ones gives 2451545.0.
    double toTaiJulianDay() const;
    double toTtJulianDay() const;
    double toTdbSeconds() const;

private:
    // Seconds since J2000.0 counted in the value's own scale, plus a shift.
    double ownSeconds(double shiftSeconds) const;
    // TT seconds since J2000.0; a scale value outside the four reads as TAI
    // 0, the instant J2000.0 TAI.
    double ttSeconds() const;

    int m_year = 2000;
    int m_month = 1;
    int m_day = 1;
    int m_hour = 0;
    int m_minute = 0;
    int m_second = 0;
    int m_microsecond = 0;
    TimeScale m_scale = TimeScale::UTC;
};

} // namespace tavril
