/*
 * Converts between calendar dates and day numbers, and reads date text into seconds. The
 * conversions count years from March 1, so January and February belong to the previous year until
 * the result is adjusted, and the month lengths follow one linear formula. parseCalendarText
 * splits the text into number and word tokens, picks the date layout from their order and digit
 * counts, checks the ranges and hands the Gregorian date to the same arithmetic.
 */
#include "spice/calendar.h"

#include "common/constants.h"
#include "spice/text_utilities.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace spice {

namespace {

// Rounds the quotient down instead of toward zero, so that years and days before the start of the
// count fall in the right cycle with a remainder that is not negative: -1 by 400 gives -1 and
// leaves 399, where plain division gives 0 and leaves -1.
std::int64_t floorDivide(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Day of a March-based year (March 1 is 0), so that leap days come last.
int marchDayOfYear(int month, int day)
{
    // March becomes month 0 and February month 11. The integer formula gives the days before each
    // month: 0 for March, 155 / 5 = 31 for April, 308 / 5 = 61 for May and 1685 / 5 = 337 for
    // February.
    return (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
}

void monthDayFromMarchDay(int marchDay, int& month, int& day)
{
    // Inverts the formula of marchDayOfYear. Day 306 gives 1532 / 153 = 10, and month 10 starts at
    // day 1532 / 5 = 306, so the result is January 1.
    const int mp = (5 * marchDay + 2) / 153;
    day = marchDay - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
}

// Days from 0000 March 1 of each calendar to 2000 January 1 (Gregorian).
constexpr std::int64_t kGregorianEpochOffset = 730425;
// Larger by two because March 1 of year 0 falls two days earlier in the Julian calendar than in
// the Gregorian one.
constexpr std::int64_t kJulianEpochOffset = 730427;

const char* const kMonthNames[] = { "JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY", "AUGUST",
    "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER" };

} // namespace

std::int64_t dayNumberFromGregorian(std::int64_t year, int month, int day)
{
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = floorDivide(y, 400);
    const std::int64_t yearOfEra = y - era * 400;
    // The leap day closes a March-based year, so only completed years add one. For 2000 January 1,
    // y is 1999, era 4 and yearOfEra 399: 145635 + 99 - 3 + 306 = 146037, and adding 4 * 146097
    // gives 730425, which the offset brings to day 0.
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + marchDayOfYear(month, day);
    return era * 146097 + dayOfEra - kGregorianEpochOffset;
}

std::int64_t dayNumberFromJulian(std::int64_t year, int month, int day)
{
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = floorDivide(y, 4);
    const std::int64_t yearOfEra = y - era * 4;
    // Four Julian years have 1461 days and the leap day is the last of them, so no leap term is
    // needed inside a cycle.
    return era * 1461 + yearOfEra * 365 + marchDayOfYear(month, day) - kJulianEpochOffset;
}

CalendarDay gregorianFromDayNumber(std::int64_t dayNumber)
{
    const std::int64_t z = dayNumber + kGregorianEpochOffset;
    const std::int64_t era = floorDivide(z, 146097);
    const std::int64_t dayOfEra = z - era * 146097;
    // The corrections take out the leap days so far, so that dividing by 365 does not reach the
    // next year too early. The last one acts only on day 146096, the leap day ending the cycle:
    // (146096 - 100 + 4 - 1) / 365 is 399, but without the final 1 it would be 400.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int marchDay = static_cast<int>(dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100));
    CalendarDay result;
    monthDayFromMarchDay(marchDay, result.month, result.day);
    result.year = yearOfEra + era * 400 + (result.month <= 2 ? 1 : 0);
    return result;
}

CalendarDay julianFromDayNumber(std::int64_t dayNumber)
{
    const std::int64_t z = dayNumber + kJulianEpochOffset;
    const std::int64_t era = floorDivide(z, 1461);
    const std::int64_t dayOfEra = z - era * 1461;
    // Day 1460, the leap day, would divide to 4. The cap keeps it in year 3 as March-based day
    // 365, which converts to February 29.
    const std::int64_t yearOfEra = dayOfEra / 365 < 3 ? dayOfEra / 365 : 3;
    const int marchDay = static_cast<int>(dayOfEra - 365 * yearOfEra);
    CalendarDay result;
    monthDayFromMarchDay(marchDay, result.month, result.day);
    result.year = yearOfEra + era * 4 + (result.month <= 2 ? 1 : 0);
    return result;
}

std::int64_t gregorianReformDayNumber()
{
    return dayNumberFromGregorian(1582, 10, 15);
}

bool isGregorianLeapYear(std::int64_t year)
{
    // Only comparisons with zero are made, so negative years work too: 0 and -400 are leap years,
    // -100 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool isJulianLeapYear(std::int64_t year)
{
    return year % 4 == 0;
}

int daysInMonth(std::int64_t year, int month, bool gregorian)
{
    static const int lengths[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (month == 2) {
        return (gregorian ? isGregorianLeapYear(year) : isJulianLeapYear(year)) ? 29 : 28;
    }
    return lengths[month - 1];
}

// The second remainder brings negative values back into 0 to 6: day -7 leaves -1, which becomes 6,
// again a Saturday.
int dayOfWeek(std::int64_t dayNumber)
{
    // 2000 January 1 was a Saturday.
    return static_cast<int>(((dayNumber + 6) % 7 + 7) % 7);
}

int monthFromName(const std::string& word)
{
    const std::string upper = toUpper(word);
    if (upper.size() < 3) {
        return 0;
    }
    for (int i = 0; i < 12; ++i) {
        // No two months share their first three letters, so a prefix that long picks one month. A
        // word longer than the name does not match.
        if (std::string(kMonthNames[i]).compare(0, upper.size(), upper) == 0) {
            return i + 1;
        }
    }
    return 0;
}

namespace {

// Either a run of digits and periods, with number true, or a run of letters or one other
// character, with number false.
struct DateToken {
    bool number;
    std::string text;
};

std::vector<DateToken> tokenizeDate(const std::string& text)
{
    std::vector<DateToken> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isdigit(c)
            || (c == '.' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            std::size_t end = i;
            while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) {
                ++end;
            }
            tokens.push_back({ true, text.substr(i, end - i) });
            i = end;
        } else if (std::isalpha(c)) {
            std::size_t end = i;
            while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) {
                ++end;
            }
            tokens.push_back({ false, text.substr(i, end - i) });
            i = end;
        } else if (c == '-' || c == '/' || c == ':' || c == ' ' || c == ',') {
            // Separators leave no token, so 1972-JAN-1 and 1972 JAN 1 read alike, and a hyphen
            // does not make a number negative.
            ++i;
        } else {
            tokens.push_back({ false, std::string(1, static_cast<char>(c)) });
            ++i;
        }
    }
    return tokens;
}

bool isInteger(const DateToken& token)
{
    // At most nine digits keep the value below 2^31, so atoi can hold it.
    return token.number && token.text.find('.') == std::string::npos && token.text.size() <= 9;
}

std::int64_t expandYear(const DateToken& token)
{
    const std::int64_t year = std::atoll(token.text.c_str());
    // Two-digit years name 1950 to 2049.
    if (token.text.size() <= 2) {
        // The digit count decides, not the value: 49 gives 2049 and 50 gives 1950, but 0049 stays
        // year 49.
        return year < 50 ? 2000 + year : 1900 + year;
    }
    return year;
}

} // namespace

bool parseCalendarText(const std::string& text, double& seconds, std::string& reason)
{
    std::vector<DateToken> tokens = tokenizeDate(text);
    // "T" between the date and the time of ISO dates.
    for (std::size_t i = 1; i + 1 < tokens.size(); ++i) {
        if (!tokens[i].number && toUpper(tokens[i].text) == "T" && tokens[i - 1].number && tokens[i + 1].number) {
            // Left in place, the T would stand where the hours are expected and the text would be
            // refused.
            tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (tokens.size() < 2) {
        reason = "it is not a calendar date";
        return false;
    }

    std::int64_t year = 0;
    int month = 0;
    int day = 0;
    int dayOfYear = 0;
    std::size_t timeStart = 0;
    // Layouts are told apart by where a month name stands and by digit counts. After a leading
    // year, a three-digit number is a day of year, so in 2009-152 the time starts at token 2, but
    // in 2009-06-01 at token 3.
    const int monthFirst = tokens[0].number ? 0 : monthFromName(tokens[0].text);
    const int monthSecond = tokens.size() > 1 && !tokens[1].number ? monthFromName(tokens[1].text) : 0;
    if (monthFirst != 0 && tokens.size() >= 3 && isInteger(tokens[1]) && isInteger(tokens[2])) {
        month = monthFirst;
        day = std::atoi(tokens[1].text.c_str());
        year = expandYear(tokens[2]);
        timeStart = 3;
    } else if (monthSecond != 0 && tokens.size() >= 3 && isInteger(tokens[0]) && isInteger(tokens[2])) {
        month = monthSecond;
        if (tokens[0].text.size() >= 3) {
            year = expandYear(tokens[0]);
            day = std::atoi(tokens[2].text.c_str());
        } else {
            day = std::atoi(tokens[0].text.c_str());
            year = expandYear(tokens[2]);
        }
        timeStart = 3;
    } else if (isInteger(tokens[0]) && tokens[0].text.size() >= 3 && tokens.size() >= 3 && isInteger(tokens[1])
        && isInteger(tokens[2]) && tokens[1].text.size() <= 2) {
        year = expandYear(tokens[0]);
        month = std::atoi(tokens[1].text.c_str());
        day = std::atoi(tokens[2].text.c_str());
        timeStart = 3;
    } else if (isInteger(tokens[0]) && tokens[0].text.size() >= 3 && isInteger(tokens[1])
        && tokens[1].text.size() == 3) {
        year = expandYear(tokens[0]);
        dayOfYear = std::atoi(tokens[1].text.c_str());
        timeStart = 2;
    } else if (tokens.size() >= 3 && isInteger(tokens[0]) && isInteger(tokens[1]) && isInteger(tokens[2])
        && tokens[2].text.size() == 4) {
        // With neither a month name nor a leading year, the order is month, day and four-digit
        // year: 6/1/2009 is June 1.
        month = std::atoi(tokens[0].text.c_str());
        day = std::atoi(tokens[1].text.c_str());
        year = expandYear(tokens[2]);
        timeStart = 3;
    } else {
        reason = "its date part is not year, month and day (or year and day of year)";
        return false;
    }

    std::int64_t dayNumber;
    // Zero marks a date given by month and day. A written day of year 000 also arrives as zero and
    // is refused below, because month is still 0.
    if (dayOfYear != 0) {
        if (dayOfYear < 1 || dayOfYear > (isGregorianLeapYear(year) ? 366 : 365)) {
            reason = "the day of year is out of range";
            return false;
        }
        dayNumber = dayNumberFromGregorian(year, 1, 1) + dayOfYear - 1;
    } else {
        // The month must be tested first, since daysInMonth indexes a table with it.
        if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month, true)) {
            reason = "the month or day is out of range";
            return false;
        }
        dayNumber = dayNumberFromGregorian(year, month, day);
    }

    double timeParts[3] = { 0.0, 0.0, 0.0 };
    const std::size_t timeCount = tokens.size() - timeStart;
    if (timeCount > 3) {
        reason = "it has more than hours, minutes and seconds after the date";
        return false;
    }
    for (std::size_t i = 0; i < timeCount; ++i) {
        const DateToken& token = tokens[timeStart + i];
        const bool last = i + 1 == timeCount;
        // Only the last part may have a fraction, whatever its unit: 12:30.5 is 30.5 minutes past
        // 12.
        if (!token.number || (!last && token.text.find('.') != std::string::npos)
            || token.text.find('.') != token.text.rfind('.')) {
            reason = "its time of day is not hours, minutes and seconds";
            return false;
        }
        timeParts[i] = std::strtod(token.text.c_str(), nullptr);
    }
    // Seconds up to just below 61 admit a leap second; 23:59:60 yields the same value as the next
    // midnight.
    if (timeParts[0] >= 24.0 || timeParts[1] >= 60.0 || timeParts[2] >= 61.0) {
        reason = "the time of day is out of range";
        return false;
    }
    const double secondOfDay = timeParts[0] * 3600.0 + timeParts[1] * 60.0 + timeParts[2];
    // Day numbers start at midnight but the result counts from noon: 2000-01-01 12:00 gives 0 +
    // 43200 - 43200 = 0.
    seconds = static_cast<double>(dayNumber) * kSecondsPerDay + secondOfDay - 43200.0;
    return true;
}

} // namespace spice
