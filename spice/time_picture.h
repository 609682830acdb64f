#pragma once

#include <string>
#include <vector>

namespace spice {

// A timout_c format picture: markers such as "YYYY", "Mon", "DD", "HR",
// "MN", "SC", ".###" and the meta markers "::UTC+h:m", "::TDB", "::RND",
// "::JCAL"; everything else is copied as it stands. A ".##..." modifier may
// ask for any number of decimal places; those past the fifteenth are zeros.
class TimePicture {
public:
    explicit TimePicture(const std::string& picture);

    // Formats an ephemeris time (TDB seconds past J2000); false after
    // signalling an error (a bad zone, or no leapseconds kernel for UTC and TDT).
    bool format(double et, std::string& output) const;

    enum class Marker {
        Literal,
        Year,
        YearOfCentury,
        MonthNumber,
        Day,
        DayOfYear,
        Hour,
        Hour12,
        Minute,
        Second,
        JulianDate,
        SecondsPast1950,
        SecondsPast2000,
        MonthUpper,
        MonthCapital,
        MonthLower,
        MonthNameUpper,
        MonthNameCapital,
        MonthNameLower,
        WeekdayUpper,
        WeekdayCapital,
        WeekdayLower,
        WeekdayNameUpper,
        WeekdayNameCapital,
        WeekdayNameLower,
        AmPmUpper,
        AmPmLower,
        EraUpper,
        EraLower,
    };

private:
    enum class Scale { Utc, Tdb, Tdt };
    enum class CalendarMode { Gregorian, Julian, Mixed };

    struct Item {
        Marker marker;
        int decimals;
        std::string literal;
    };

    void parse(const std::string& picture);
    double roundingUnit() const;

    std::vector<Item> m_items;
    Scale m_scale = Scale::Utc;
    CalendarMode m_calendar = CalendarMode::Gregorian;
    bool m_round = false;
    int m_zoneMinutes = 0;
    std::string m_zoneError;
};

// An ephemeris time as a TDB calendar date for messages, e.g. "2003 JUL 04 19:01:04.184 TDB".
std::string describeEpoch(double et);

} // namespace spice
