/*
 * Writes an epoch as text after a picture such as "YYYY MON DD HR:MN". The constructor parses the
 * picture once into a list of literals and markers, plus the time scale, zone, calendar and
 * rounding choice; format only reads these, so one picture can serve many epochs. It turns the
 * epoch into a day number, counted from 2000 January 1, and the seconds of that day, shifts them
 * to the zone, derives the date and writes item by item. Digits are cut, not rounded; rounding
 * means adding half of the smallest shown unit beforehand.
 */
#include "spice/time_picture.h"

#include "common/constants.h"
#include "spice/calendar.h"
#include "spice/error_subsystem.h"
#include "spice/text_utilities.h"
#include "spice/time_system_constants.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace spice {

namespace {

using Marker = TimePicture::Marker;

// One marker as a picture spells it. Its case counts and selects the case of the output: MON, Mon
// and mon are three markers.
struct MarkerText {
    const char* text;
    Marker marker;
};

// Longer markers first, so that "MONTH" is not read as "MON" and "TH".
const MarkerText kMarkers[] = {
    { "JULIAND", Marker::JulianDate },
    { "WEEKDAY", Marker::WeekdayNameUpper },
    { "Weekday", Marker::WeekdayNameCapital },
    { "weekday", Marker::WeekdayNameLower },
    { "SP1950", Marker::SecondsPast1950 },
    { "SP2000", Marker::SecondsPast2000 },
    { "MONTH", Marker::MonthNameUpper },
    { "Month", Marker::MonthNameCapital },
    { "month", Marker::MonthNameLower },
    { "AMPM", Marker::AmPmUpper },
    { "ampm", Marker::AmPmLower },
    { "YYYY", Marker::Year },
    { "MON", Marker::MonthUpper },
    { "Mon", Marker::MonthCapital },
    { "mon", Marker::MonthLower },
    { "WKD", Marker::WeekdayUpper },
    { "Wkd", Marker::WeekdayCapital },
    { "wkd", Marker::WeekdayLower },
    { "DOY", Marker::DayOfYear },
    { "ERA", Marker::EraUpper },
    { "era", Marker::EraLower },
    { "YR", Marker::YearOfCentury },
    { "MM", Marker::MonthNumber },
    { "DD", Marker::Day },
    { "HR", Marker::Hour },
    { "AP", Marker::Hour12 },
    { "MN", Marker::Minute },
    { "SC", Marker::Second },
};

// Indexed by month minus one; the three-letter forms are cut from these names by cased.
const char* const kMonthNames[] = { "January", "February", "March", "April", "May", "June", "July", "August",
    "September", "October", "November", "December" };
// Indexed by the result of dayOfWeek, with Sunday at 0.
const char* const kWeekdayNames[] = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };

// Seconds from 1950 January 1 00:00:00 to 2000 January 1 12:00:00.
constexpr double kSeconds1950To2000 = 1577880000.0;
// Epochs beyond some hundred million years have no calendar name here.
constexpr double kLargestEpoch = 1e16;
// The highest hour and minute of a time zone.
constexpr int kMaxZoneHours = 12;
constexpr int kMaxZoneMinutes = 59;

// Only markers written as numbers take a .### fraction and count in roundingUnit. The rest are
// literals and names, which format writes without formatComponent.
bool isNumeric(Marker marker)
{
    switch (marker) {
    case Marker::Year:
    case Marker::YearOfCentury:
    case Marker::MonthNumber:
    case Marker::Day:
    case Marker::DayOfYear:
    case Marker::Hour:
    case Marker::Hour12:
    case Marker::Minute:
    case Marker::Second:
    case Marker::JulianDate:
    case Marker::SecondsPast1950:
    case Marker::SecondsPast2000:
        return true;
    default:
        return false;
    }
}

// The least number of digits, filled with zeros on the left; longer numbers are not cut. Width 1
// leaves the Julian date and the counts of seconds unpadded.
int defaultWidth(Marker marker)
{
    switch (marker) {
    case Marker::Year:
        return 4;
    case Marker::DayOfYear:
        return 3;
    case Marker::JulianDate:
    case Marker::SecondsPast1950:
    case Marker::SecondsPast2000:
        return 1;
    default:
        return 2;
    }
}

// Seconds in one unit of a numeric component, for rounding to it.
double unitSeconds(Marker marker)
{
    // Years and months vary in length, so averages are used: 365.25 days, and a twelfth of that,
    // 30.4375. The default covers SC and both counts of seconds.
    switch (marker) {
    case Marker::Year:
    case Marker::YearOfCentury:
        return 365.25 * kSecondsPerDay;
    case Marker::MonthNumber:
        return 30.4375 * kSecondsPerDay;
    case Marker::Day:
    case Marker::DayOfYear:
    case Marker::JulianDate:
        return kSecondsPerDay;
    case Marker::Hour:
    case Marker::Hour12:
        return 3600.0;
    case Marker::Minute:
        return 60.0;
    default:
        return 1.0;
    }
}

// Takes the first `length` letters and sets their case by `marker`: all capitals if it equals
// `upper`, only the first if it equals `capital`, else small letters. September with MonthCapital
// and 3 gives Sep; for full names callers pass 16, more than the longest name has.
std::string cased(const std::string& name, Marker upper, Marker capital, Marker marker, std::size_t length)
{
    std::string text = name.substr(0, length);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool up = marker == upper || (marker == capital && i == 0);
        text[i] = static_cast<char>(
            up ? std::toupper(static_cast<unsigned char>(text[i])) : std::tolower(static_cast<unsigned char>(text[i])));
    }
    return text;
}

// A fraction held in a double has about 16 significant digits: places past
// this many say nothing of it and are written as zeros.
constexpr int kMostComputedDecimals = 15;

// A component given by its sign, its integer part (padded with zeros to
// `width` digits) and its fraction (0 <= fraction < 1, cut, never rounded, to
// `decimals` places).
std::string formatComponent(bool negative, double integerPart, double fraction, int width, int decimals)
{
    char digits[64];
    // The width covers the digits alone, so -43 at width 4 becomes -0043. `integerPart` must be
    // whole already, because %.0f would round it.
    std::snprintf(digits, sizeof digits, "%0*.0f", width, integerPart);
    std::string text = negative ? std::string("-") + digits : std::string(digits);
    if (decimals > 0) {
        const int computed = std::min(decimals, kMostComputedDecimals);
        // The cap at scale - 1 below guards against a carry: 0.99999999999 at one place, with the
        // allowance added, would reach 10 and print as ".10"; it stays ".9".
        const double scale = std::pow(10.0, computed);
        // The tiny allowance keeps fractions like 0.3 from showing as 0.2 through binary representation.
        const double places = std::min(std::floor(fraction * scale + 1e-9), scale - 1.0);
        std::snprintf(digits, sizeof digits, "%0*.0f", computed, places);
        text += '.';
        text += digits;
        text.append(static_cast<std::size_t>(decimals - computed), '0');
    }
    return text;
}

// Keeps the fraction of a component below one inside a leap second.
double fractionBelowOne(double fraction)
{
    // At 60.5 seconds the minute's fraction would be 60.5 / 60, above one; it is held just under
    // one, so it shows as nines beside the unchanged minute.
    return std::min(fraction, 1.0 - 1e-12);
}

} // namespace

TimePicture::TimePicture(const std::string& picture)
{
    parse(picture);
}

// Walks the picture from left to right: at each position it tries a :: modifier, then a marker,
// and keeps the character as literal text if neither fits. It signals no error; a bad zone is
// stored for format to report.
void TimePicture::parse(const std::string& picture)
{
    // The first modifier of each group wins, with scale and zone as one group. Later ones have no
    // effect on these settings but are still removed from the text.
    bool scaleSet = false;
    bool calendarSet = false;
    bool roundSet = false;
    std::size_t pos = 0;
    // Extends the literal at the end of the list, so a run of plain characters makes one item.
    auto addLiteral = [this](char c) {
        if (m_items.empty() || m_items.back().marker != Marker::Literal) {
            m_items.push_back({ Marker::Literal, 0, std::string() });
        }
        m_items.back().literal += c;
    };
    while (pos < picture.size()) {
        // An unknown word after the colons is no error: control falls through to the marker
        // search, and the colons come out as text.
        if (picture.compare(pos, 2, "::") == 0) {
            const std::string rest = picture.substr(pos + 2);
            auto starts = [&rest](const char* word) { return rest.compare(0, std::strlen(word), word) == 0; };
            if (starts("GCAL") || starts("JCAL") || starts("MCAL")) {
                if (!calendarSet) {
                    m_calendar = starts("GCAL") ? CalendarMode::Gregorian
                        : starts("JCAL")        ? CalendarMode::Julian
                                                : CalendarMode::Mixed;
                    calendarSet = true;
                }
                pos += 6;
                continue;
            }
            if (starts("TRNC") || starts("RND")) {
                if (!roundSet) {
                    m_round = starts("RND");
                    roundSet = true;
                }
                // The step covers the two colons and the word: 5 for ::RND, 6 for ::TRNC.
                pos += starts("RND") ? 5 : 6;
                continue;
            }
            if (starts("TDB") || starts("TDT")) {
                if (!scaleSet) {
                    m_scale = starts("TDB") ? Scale::Tdb : Scale::Tdt;
                    scaleSet = true;
                }
                pos += 5;
                continue;
            }
            if (starts("UTC")) {
                pos += 5;
                int zoneMinutes = 0;
                // Reads the offset as sign, hours and minutes: ::UTC-7:30 gives -1, 7 and 30, so
                // -450 minutes. At most two digits are taken for each part.
                if (pos < picture.size() && (picture[pos] == '+' || picture[pos] == '-')) {
                    const int sign = picture[pos] == '-' ? -1 : 1;
                    std::size_t end = pos + 1;
                    int hours = 0;
                    int minutes = 0;
                    std::size_t hourDigits = 0;
                    while (end < picture.size() && std::isdigit(static_cast<unsigned char>(picture[end]))
                        && hourDigits < 2) {
                        hours = hours * 10 + (picture[end++] - '0');
                        ++hourDigits;
                    }
                    // The colon belongs to the zone only when a digit follows, so in ::UTC+5:MN it
                    // remains text in front of the minutes.
                    if (hourDigits > 0 && end + 1 < picture.size() && picture[end] == ':'
                        && std::isdigit(static_cast<unsigned char>(picture[end + 1]))) {
                        ++end;
                        std::size_t minuteDigits = 0;
                        while (end < picture.size() && std::isdigit(static_cast<unsigned char>(picture[end]))
                            && minuteDigits < 2) {
                            minutes = minutes * 10 + (picture[end++] - '0');
                            ++minuteDigits;
                        }
                    }
                    // pos still stands at the sign, five characters past the start of the
                    // modifier, so the stored text is the modifier as written. Once it is set,
                    // format refuses every epoch.
                    if (hourDigits == 0 || hours > kMaxZoneHours || minutes > kMaxZoneMinutes) {
                        m_zoneError = picture.substr(pos - 5, end - pos + 5);
                    }
                    zoneMinutes = sign * (hours * 60 + minutes);
                    pos = end;
                }
                if (!scaleSet) {
                    m_scale = Scale::Utc;
                    m_zoneMinutes = zoneMinutes;
                    scaleSet = true;
                }
                continue;
            }
        }
        const MarkerText* match = nullptr;
        for (const MarkerText& candidate : kMarkers) {
            if (picture.compare(pos, std::strlen(candidate.text), candidate.text) == 0) {
                match = &candidate;
                break;
            }
        }
        if (match == nullptr) {
            addLiteral(picture[pos++]);
            continue;
        }
        pos += std::strlen(match->text);
        int decimals = 0;
        // A point starts a fraction only with a # behind it: SC.### has three places, while the
        // full stop in "DD." is text.
        if (isNumeric(match->marker) && pos + 1 < picture.size() && picture[pos] == '.' && picture[pos + 1] == '#') {
            ++pos;
            while (pos < picture.size() && picture[pos] == '#') {
                ++decimals;
                ++pos;
            }
        }
        m_items.push_back({ match->marker, decimals, std::string() });
    }
}

// Returns the step of the finest number shown, in seconds: 60 for HR:MN, 0.01 for HR:MN:SC.##. A
// picture of names and text alone gives 0, so nothing is added to the epoch; inside the loop 0
// means that no unit has been found yet.
double TimePicture::roundingUnit() const
{
    double unit = 0.0;
    for (const Item& item : m_items) {
        if (isNumeric(item.marker)) {
            const double itemUnit = unitSeconds(item.marker) / std::pow(10.0, item.decimals);
            unit = unit == 0.0 ? itemUnit : std::min(unit, itemUnit);
        }
    }
    return unit;
}

// The order is fixed: round, split into day and seconds, shift to the zone, find the date, write.
// `output` is not touched before all checks have passed, so it keeps its old content when false is
// returned.
bool TimePicture::format(double et, std::string& output) const
{
    if (!m_zoneError.empty()) {
        signalError("SPICE(TIMEZONEERROR)",
            "The time zone marker '" + m_zoneError + "' of a time picture is not ::UTC+h:m or ::UTC-h:m with at most "
                + std::to_string(kMaxZoneHours) + " hours and " + std::to_string(kMaxZoneMinutes) + " minutes.");
        return false;
    }
    // Must come before the casts to integers below, since converting a NaN or an out-of-range
    // double to an integer is undefined.
    if (!std::isfinite(et) || std::fabs(et) > kLargestEpoch) {
        signalError(
            "SPICE(VALUEOUTOFRANGE)", "The epoch given to timout_c is not a finite time within reach of a calendar.");
        return false;
    }
    // Added before the split, so that a carry runs through all fields: for HR:MN, 12:34:45 plus 30
    // seconds is 12:35:15 and shows as 12:35, and 23:59:45 moves on to the next day.
    const double halfUnit = m_round ? roundingUnit() / 2.0 : 0.0;

    std::int64_t day = 0;
    double secondOfDay = 0.0;
    if (m_scale == Scale::Tdb) {
        const double s = et + halfUnit;
        // Time zero is noon, so 43200 seconds are added to count days from midnight: 0 gives day 0
        // and second 43200, -50000 gives day -1 and second 79600. A plain cast instead of floor
        // would give day 0 there.
        day = static_cast<std::int64_t>(std::floor((s + 43200.0) / kSecondsPerDay));
        secondOfDay = s + 43200.0 - static_cast<double>(day) * kSecondsPerDay;
    } else {
        // Loaded for TDT and UTC only, so TDB pictures do not depend on these constants.
        TimeSystemConstants constants;
        if (!constants.load()) {
            return false;
        }
        if (m_scale == Scale::Tdt) {
            const double s = constants.tdtFromTdb(et) + halfUnit;
            day = static_cast<std::int64_t>(std::floor((s + 43200.0) / kSecondsPerDay));
            secondOfDay = s + 43200.0 - static_cast<double>(day) * kSecondsPerDay;
        } else {
            // The half unit goes onto the TAI count, so utcFromTai settles the day and second from
            // the rounded instant.
            constants.utcFromTai(constants.taiFromTdb(et) + halfUnit, day, secondOfDay);
        }
    }

    // Seconds stay as they are in every time zone, also in a leap second.
    int minuteOfDay = std::min(static_cast<int>(secondOfDay / 60.0), 1439);
    // In a leap second secondOfDay is, say, 86400.5; the cap above holds the minute at 1439, which
    // leaves 60.5 here, shown as second 60.
    const double second = secondOfDay - minuteOfDay * 60.0;
    const int shifted = minuteOfDay + m_zoneMinutes;
    // Integer division cuts toward zero, so negative totals need their own form. 01:00 in zone
    // -7:30 is 60 - 450 = -390, which gives -(1829 / 1440) = -1 day and minute 1050, that is 17:30
    // the day before.
    day += shifted >= 0 ? shifted / 1440 : -((1439 - shifted) / 1440);
    minuteOfDay = ((shifted % 1440) + 1440) % 1440;
    const int hour = minuteOfDay / 60;
    const int minute = minuteOfDay % 60;
    const double daySeconds = minuteOfDay * 60.0 + second;

    const bool gregorian = m_calendar == CalendarMode::Gregorian
        || (m_calendar == CalendarMode::Mixed && day >= gregorianReformDayNumber());
    const CalendarDay date = gregorian ? gregorianFromDayNumber(day) : julianFromDayNumber(day);
    const std::int64_t firstOfYear
        = gregorian ? dayNumberFromGregorian(date.year, 1, 1) : dayNumberFromJulian(date.year, 1, 1);
    const int dayOfYear = static_cast<int>(day - firstOfYear) + 1;
    // February has 28 or 29 days in the chosen calendar, which makes the year 365 or 366 days
    // long.
    const int daysInYear = 365 + daysInMonth(date.year, 2, gregorian) - 28;
    const double dayFraction = fractionBelowOne(daySeconds / kSecondsPerDay);
    // Seconds from noon of 2000 January 1 on the clock being shown. Each day counts as 86400
    // seconds, so the zone shift is included and leap seconds of earlier days are not.
    const double sp2000 = static_cast<double>(day) * kSecondsPerDay + daySeconds - 43200.0;

    const bool era = std::any_of(m_items.begin(), m_items.end(),
        [](const Item& item) { return item.marker == Marker::EraUpper || item.marker == Marker::EraLower; });
    // The calendar functions use a year 0, which eras do not have: with an era marker, year 0
    // shows as 1 and -43 as 44. Without one, -43 is written with its sign.
    const std::int64_t shownYear = era && date.year <= 0 ? 1 - date.year : date.year;

    output.clear();
    for (const Item& item : m_items) {
        double whole = 0.0;
        double fraction = 0.0;
        bool negative = false;
        // Cases that end in break fill the values for formatComponent after the switch; those that
        // end in continue have already written their text.
        switch (item.marker) {
        case Marker::Literal:
            output += item.literal;
            continue;
        case Marker::Year:
            negative = shownYear < 0;
            whole = std::fabs(static_cast<double>(shownYear));
            // Days gone by plus the part of today, over the length of the year: noon of day 183 in
            // a 365-day year gives 182.5 / 365 = 0.5.
            fraction = (dayOfYear - 1 + dayFraction) / daysInYear;
            break;
        case Marker::YearOfCentury:
            // The remainder takes the sign of the year, so 100 is added to bring it into 0 to 99:
            // -43 gives 57.
            whole = static_cast<double>((shownYear % 100 + 100) % 100);
            fraction = (dayOfYear - 1 + dayFraction) / daysInYear;
            break;
        case Marker::MonthNumber:
            whole = date.month;
            fraction = (date.day - 1 + dayFraction) / daysInMonth(date.year, date.month, gregorian);
            break;
        case Marker::Day:
            whole = date.day;
            fraction = dayFraction;
            break;
        case Marker::DayOfYear:
            whole = dayOfYear;
            fraction = dayFraction;
            break;
        case Marker::Hour:
            whole = hour;
            fraction = fractionBelowOne((minute * 60.0 + second) / 3600.0);
            break;
        case Marker::Hour12:
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            whole = hour % 12 == 0 ? 12 : hour % 12;
            fraction = fractionBelowOne((minute * 60.0 + second) / 3600.0);
            break;
        case Marker::Minute:
            whole = minute;
            fraction = fractionBelowOne(second / 60.0);
            break;
        case Marker::Second:
            whole = std::floor(second);
            fraction = second - whole;
            break;
        case Marker::JulianDate:
            // The sign is taken off before floor, because the digits are printed behind it: -1.25
            // has to give 1 and .25, while floor of the signed number would give -2. Both counts
            // of seconds work the same way.
            negative = kJ2000JulianDate + sp2000 / kSecondsPerDay < 0.0;
            whole = std::floor(std::fabs(kJ2000JulianDate + sp2000 / kSecondsPerDay));
            fraction = std::fabs(kJ2000JulianDate + sp2000 / kSecondsPerDay) - whole;
            break;
        case Marker::SecondsPast1950:
            negative = sp2000 + kSeconds1950To2000 < 0.0;
            whole = std::floor(std::fabs(sp2000 + kSeconds1950To2000));
            fraction = std::fabs(sp2000 + kSeconds1950To2000) - whole;
            break;
        case Marker::SecondsPast2000:
            negative = sp2000 < 0.0;
            whole = std::floor(std::fabs(sp2000));
            fraction = std::fabs(sp2000) - whole;
            break;
        case Marker::MonthUpper:
        case Marker::MonthCapital:
        case Marker::MonthLower:
            output += cased(kMonthNames[date.month - 1], Marker::MonthUpper, Marker::MonthCapital, item.marker, 3);
            continue;
        case Marker::MonthNameUpper:
        case Marker::MonthNameCapital:
        case Marker::MonthNameLower:
            output += cased(
                kMonthNames[date.month - 1], Marker::MonthNameUpper, Marker::MonthNameCapital, item.marker, 16);
            continue;
        case Marker::WeekdayUpper:
        case Marker::WeekdayCapital:
        case Marker::WeekdayLower:
            output
                += cased(kWeekdayNames[dayOfWeek(day)], Marker::WeekdayUpper, Marker::WeekdayCapital, item.marker, 3);
            continue;
        case Marker::WeekdayNameUpper:
        case Marker::WeekdayNameCapital:
        case Marker::WeekdayNameLower:
            output += cased(
                kWeekdayNames[dayOfWeek(day)], Marker::WeekdayNameUpper, Marker::WeekdayNameCapital, item.marker, 16);
            continue;
        case Marker::AmPmUpper:
            output += hour < 12 ? "A.M." : "P.M.";
            continue;
        case Marker::AmPmLower:
            output += hour < 12 ? "a.m." : "p.m.";
            continue;
        case Marker::EraUpper:
            output += date.year <= 0 ? "B.C." : "A.D.";
            continue;
        case Marker::EraLower:
            output += date.year <= 0 ? "b.c." : "a.d.";
            continue;
        }
        output += formatComponent(negative, whole, fraction, defaultWidth(item.marker), item.decimals);
    }
    return true;
}

std::string describeEpoch(double et)
{
    // The ::TDB in the picture below sets the scale and prints nothing, hence the suffix added by
    // hand. The bound of 1e15 lies inside the limit that format checks, so large epochs take the
    // plain number instead of signalling an error.
    std::string text;
    // Beyond the calendar's reach the number says it all.
    if (std::isfinite(et) && std::fabs(et) < 1e15 && TimePicture("YYYY MON DD HR:MN:SC.###::TDB").format(et, text)) {
        return text + " TDB";
    }
    return "ET " + formatDouble(et);
}

} // namespace spice
