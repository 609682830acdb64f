#pragma once

#include <cstdint>
#include <string>

namespace spice {

// Calendar arithmetic on day numbers counted from 2000 January 1 (day 0) of
// the Gregorian calendar; years are astronomical (1 B.C. is year 0).
struct CalendarDay {
    std::int64_t year = 2000;
    int month = 1;
    int day = 1;
};

std::int64_t dayNumberFromGregorian(std::int64_t year, int month, int day);
std::int64_t dayNumberFromJulian(std::int64_t year, int month, int day);
CalendarDay gregorianFromDayNumber(std::int64_t dayNumber);
CalendarDay julianFromDayNumber(std::int64_t dayNumber);
// Day number of 1582 October 15, the first day of the Gregorian calendar.
std::int64_t gregorianReformDayNumber();

bool isGregorianLeapYear(std::int64_t year);
bool isJulianLeapYear(std::int64_t year);
int daysInMonth(std::int64_t year, int month, bool gregorian);
// 0 for Sunday to 6 for Saturday.
int dayOfWeek(std::int64_t dayNumber);

// Month number (1-12) of an English month name or of its first three or more letters, any case; 0 otherwise.
int monthFromName(const std::string& word);

// Reads a calendar date with an optional time of day, as written after "@"
// in text kernels ("1972-JAN-1", "31-JAN-1987", "2009-06-01T12:00:00",
// "March-7-1987-3:10:39.221"), as seconds past 2000 January 1 12:00:00 on a
// clock with days of 86400 seconds (no time scale implied). False, with the
// reason, when the text is not such a date.
bool parseCalendarText(const std::string& text, double& seconds, std::string& reason);

} // namespace spice
