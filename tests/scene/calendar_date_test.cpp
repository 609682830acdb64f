#include "tavril/scene/calendar_date.h"

#include "tavril/scene/leap_second_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using tavril::CalendarDate;
using tavril::julianDayNumber;
using tavril::LeapSecondTable;
using tavril::TimeScale;

namespace {

constexpr double kJ2000 = 2451545.0;
constexpr double kDay = 86400.0;

// A Julian date near 2.45e6 is a double with a step of 40 µs; a conversion
// rounds it two or three times.
constexpr double kJulianDateSeconds = 60e-6;

double secondsSinceJ2000(double jd)
{
    return (jd - kJ2000) * kDay;
}

// Seconds of the day as the calendar labels them, so 23:59:60.5 is 86400.5.
double labelSeconds(const CalendarDate& date)
{
    return date.hour() * 3600.0 + date.minute() * 60.0 + date.second() + date.microsecond() * 1e-6;
}

CalendarDate utc(int year, int month, int day, int hour, int minute, int second, int microsecond = 0)
{
    return CalendarDate(year, month, day, hour, minute, second, microsecond, TimeScale::UTC);
}

struct Ymd {
    int year;
    int month;
    int day;
};

void expectDate(const CalendarDate& date, const Ymd& expected)
{
    EXPECT_EQ(date.year(), expected.year);
    EXPECT_EQ(date.month(), expected.month);
    EXPECT_EQ(date.day(), expected.day);
}

} // namespace

TEST(CalendarDate, JulianDayNumbersOfBothCalendars)
{
    struct Case {
        int year, month, day;
        int expected;
    };
    const Case cases[] = {
        // Gregorian: ERFA's cal2jd, from tests/scene/calendar_date_reference.py.
        { 1582, 10, 15, 2299161 },
        { 1600, 2, 29, 2305507 },
        { 1700, 3, 1, 2342032 },
        { 1858, 11, 17, 2400001 },
        { 1900, 2, 28, 2415079 },
        { 1900, 3, 1, 2415080 },
        { 2000, 1, 1, 2451545 },
        { 2000, 2, 29, 2451604 },
        { 2100, 3, 1, 2488129 },
        { 4000, 2, 29, 3182089 },
        { 9999, 12, 31, 5373484 },
        // Julian calendar up to 1582-10-04 (Meeus, Astronomical Algorithms, table 7.a).
        { 1582, 10, 4, 2299160 },
        { 837, 4, 10, 2026872 },
        { 333, 1, 27, 1842713 },
        { -123, 12, 31, 1676497 },
        { -122, 1, 1, 1676498 },
        { -1000, 2, 29, 1355867 },
        { -1000, 7, 12, 1356001 },
        { -4712, 1, 1, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(julianDayNumber(c.year, c.month, c.day), c.expected) << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST(CalendarDate, FromJulianDateSplitsDayAndTime)
{
    struct Case {
        double jd;
        Ymd date;
        int hour, minute;
    };
    const Case cases[] = {
        // Meeus, Astronomical Algorithms, example 7.c and table 7.a.
        { 2436116.31, { 1957, 10, 4 }, 19, 26 },
        { 1842713.0, { 333, 1, 27 }, 12, 0 },
        { 1507900.13, { -584, 5, 28 }, 15, 7 },
        { 0.0, { -4712, 1, 1 }, 12, 0 },
        // Either side of the calendar switch.
        { 2299159.5, { 1582, 10, 4 }, 0, 0 },
        { 2299160.5, { 1582, 10, 15 }, 0, 0 },
        { 2451604.25, { 2000, 2, 29 }, 18, 0 },
    };
    for (const Case& c : cases) {
        const CalendarDate date = CalendarDate::fromTdbJulianDate(c.jd);
        SCOPED_TRACE(c.jd);
        expectDate(date, c.date);
        EXPECT_EQ(date.hour(), c.hour);
        EXPECT_EQ(date.minute(), c.minute);
        EXPECT_EQ(date.timeScale(), TimeScale::TDB);
    }

    const CalendarDate epoch = CalendarDate::fromTdbSeconds(0.0);
    expectDate(epoch, { 2000, 1, 1 });
    EXPECT_EQ(epoch.hour(), 12);
    EXPECT_EQ(epoch.minute(), 0);
    EXPECT_EQ(epoch.second(), 0);
    EXPECT_EQ(epoch.microsecond(), 0);
    EXPECT_EQ(epoch.timeScale(), TimeScale::TDB);
}

TEST(CalendarDate, DefaultIsJ2000MidnightUtc)
{
    const CalendarDate date;
    expectDate(date, { 2000, 1, 1 });
    EXPECT_EQ(labelSeconds(date), 0.0);
    EXPECT_EQ(date.timeScale(), TimeScale::UTC);
}

// Reference values from ERFA, printed by tests/scene/calendar_date_reference.py
// (run with /usr/bin/python3 and Debian's python3-erfa). TDB is ERFA's TT plus
// the program's two-term TDB−TT; the read-back UTC is ERFA's UTC of the TT
// instant equal to the TDB seconds, since utcFromTdbSeconds leaves TDB−TT in.
TEST(CalendarDate, UtcConversionsAgreeWithErfa)
{
    struct Case {
        int year, month, day, hour, minute, second, microsecond;
        double tai, tt, tdb;
        struct {
            int year, month, day, hour, minute, second, microsecond;
        } back;
    };
    const Case cases[] = {
        { 1972, 6, 30, 23, 59, 59, 500000, -867931190.500000, -867931158.316000, -867931158.315906,
            { 1972, 6, 30, 23, 59, 59, 500094 } },
        { 1972, 6, 30, 23, 59, 60, 500000, -867931189.500000, -867931157.316000, -867931157.315906,
            { 1972, 6, 30, 23, 59, 60, 500094 } },
        { 1972, 7, 1, 0, 0, 0, 500000, -867931188.500000, -867931156.316000, -867931156.315906,
            { 1972, 7, 1, 0, 0, 0, 500094 } },
        { 1985, 6, 30, 23, 59, 60, 0, -457703978.000000, -457703945.816000, -457703945.815895,
            { 1985, 6, 30, 23, 59, 60, 105 } },
        { 1990, 5, 17, 3, 14, 15, 926535, -303813919.073465, -303813886.889465, -303813886.888243,
            { 1990, 5, 17, 3, 14, 15, 927756 } },
        { 2000, 1, 1, 12, 0, 0, 0, 32.000000, 64.184000, 64.183927, { 2000, 1, 1, 11, 59, 59, 999927 } },
        { 2015, 6, 30, 23, 59, 60, 250000, 488980835.250000, 488980867.434000, 488980867.434127,
            { 2015, 6, 30, 23, 59, 60, 250127 } },
        { 2016, 12, 31, 23, 59, 59, 0, 536500835.000000, 536500867.184000, 536500867.183930,
            { 2016, 12, 31, 23, 59, 58, 999930 } },
        { 2016, 12, 31, 23, 59, 60, 0, 536500836.000000, 536500868.184000, 536500868.183930,
            { 2016, 12, 31, 23, 59, 59, 999930 } },
        { 2016, 12, 31, 23, 59, 60, 500000, 536500836.500000, 536500868.684000, 536500868.683930,
            { 2016, 12, 31, 23, 59, 60, 499930 } },
        { 2017, 1, 1, 0, 0, 0, 500000, 536500837.500000, 536500869.684000, 536500869.683930,
            { 2017, 1, 1, 0, 0, 0, 499930 } },
        { 2024, 3, 15, 8, 30, 12, 345678, 763763449.345678, 763763481.529678, 763763481.531245,
            { 2024, 3, 15, 8, 30, 12, 347245 } },
        { 2050, 7, 4, 18, 0, 0, 750000, 1593842437.750000, 1593842469.934000, 1593842469.934024,
            { 2050, 7, 4, 18, 0, 0, 750025 } },
        { 2099, 12, 31, 23, 59, 59, 500000, 3155716836.500000, 3155716868.684000, 3155716868.683885,
            { 2099, 12, 31, 23, 59, 59, 499885 } },
    };
    for (const Case& c : cases) {
        const CalendarDate date = utc(c.year, c.month, c.day, c.hour, c.minute, c.second, c.microsecond);
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute
                                        << ":" << c.second << "." << c.microsecond);
        EXPECT_NEAR(secondsSinceJ2000(date.toTaiJulianDay()), c.tai, kJulianDateSeconds);
        EXPECT_NEAR(secondsSinceJ2000(date.toTtJulianDay()), c.tt, kJulianDateSeconds);
        EXPECT_NEAR(date.toTdbSeconds(), c.tdb, kJulianDateSeconds);

        const CalendarDate back = CalendarDate::utcFromTdbSeconds(c.tdb);
        expectDate(back, { c.back.year, c.back.month, c.back.day });
        const double expectedLabel
            = c.back.hour * 3600.0 + c.back.minute * 60.0 + c.back.second + c.back.microsecond * 1e-6;
        EXPECT_NEAR(labelSeconds(back), expectedLabel, kJulianDateSeconds);
        EXPECT_EQ(back.timeScale(), TimeScale::UTC);
    }
}

TEST(CalendarDate, EverySecondAroundEachLeapSecondLastsOneSecond)
{
    const LeapSecondTable& table = LeapSecondTable::defaultTable();
    for (std::size_t i = 1; i < table.rows().size(); ++i) {
        const LeapSecondTable::Row& row = table.rows()[i];
        const CalendarDate dayBefore
            = CalendarDate::fromTdbJulianDate(julianDayNumber(row.year, row.month, row.day) - 1.0);
        SCOPED_TRACE(testing::Message() << row.year << "-" << row.month << "-" << row.day);
        const double instants[] = {
            utc(dayBefore.year(), dayBefore.month(), dayBefore.day(), 23, 59, 59).toTdbSeconds(),
            utc(dayBefore.year(), dayBefore.month(), dayBefore.day(), 23, 59, 60).toTdbSeconds(),
            utc(row.year, row.month, row.day, 0, 0, 0).toTdbSeconds(),
            utc(row.year, row.month, row.day, 0, 0, 1).toTdbSeconds(),
        };
        for (int k = 1; k < 4; ++k) {
            EXPECT_NEAR(instants[k] - instants[k - 1], 1.0, 2 * kJulianDateSeconds);
        }
    }
}

TEST(CalendarDate, UtcFromTdbSecondsReadsSecondSixtyWithTdbMinusTtLeftIn)
{
    // TDB−TT is about −0.07 ms at the end of 2016, so each reads that much early.
    const CalendarDate inLeap = CalendarDate::utcFromTdbSeconds(utc(2016, 12, 31, 23, 59, 60, 500000).toTdbSeconds());
    expectDate(inLeap, { 2016, 12, 31 });
    EXPECT_EQ(inLeap.hour(), 23);
    EXPECT_EQ(inLeap.minute(), 59);
    EXPECT_EQ(inLeap.second(), 60);
    EXPECT_NEAR(inLeap.microsecond(), 499930, 60);

    const CalendarDate newYear = CalendarDate::utcFromTdbSeconds(utc(2017, 1, 1, 0, 0, 0).toTdbSeconds());
    expectDate(newYear, { 2016, 12, 31 });
    EXPECT_EQ(newYear.second(), 60);
    EXPECT_GT(newYear.microsecond(), 999800);
}

TEST(CalendarDate, OffsetsOutsideTheLeapSecondTable)
{
    struct Case {
        CalendarDate date;
        double taiMinusUtc;
    };
    // Before 1972 the offset stays at 10 s (no rubber seconds); after the last
    // row it stays at 37 s.
    const Case cases[] = {
        { utc(1960, 1, 1, 0, 0, 0), 10.0 },
        { utc(1582, 10, 15, 6, 0, 0), 10.0 },
        { utc(1971, 12, 31, 23, 59, 59), 10.0 },
        { utc(2017, 1, 1, 0, 0, 0), 37.0 },
        { utc(2199, 7, 1, 12, 0, 0), 37.0 },
    };
    for (const Case& c : cases) {
        const CalendarDate asTai(c.date.year(), c.date.month(), c.date.day(), c.date.hour(), c.date.minute(),
            c.date.second(), c.date.microsecond(), TimeScale::TAI);
        EXPECT_NEAR(secondsSinceJ2000(c.date.toTaiJulianDay()) - secondsSinceJ2000(asTai.toTaiJulianDay()),
            c.taiMinusUtc, kJulianDateSeconds)
            << c.date.year();
    }
}

TEST(CalendarDate, ScalesConvertThroughTaiAndTt)
{
    // At 2000-01-01 12:00 TT the periodic term is evaluated at a = 0, not skipped.
    const CalendarDate ttEpoch(2000, 1, 1, 12, 0, 0, 0, TimeScale::TT);
    EXPECT_NEAR(ttEpoch.toTdbSeconds(), -0.000073, 0.000005 + kJulianDateSeconds / 2);
    EXPECT_NEAR(secondsSinceJ2000(ttEpoch.toTaiJulianDay()), -32.184, kJulianDateSeconds);
    EXPECT_NEAR(secondsSinceJ2000(ttEpoch.toTtJulianDay()), 0.0, kJulianDateSeconds);

    // A TDB value comes back to its own seconds.
    const CalendarDate tdb(2010, 5, 6, 7, 8, 9, 500000, TimeScale::TDB);
    const double ownSeconds = secondsSinceJ2000(julianDayNumber(2010, 5, 6) - 0.5) + 7 * 3600 + 8 * 60 + 9.5;
    EXPECT_NEAR(tdb.toTdbSeconds(), ownSeconds, kJulianDateSeconds);
    const CalendarDate back = CalendarDate::fromTdbSeconds(tdb.toTdbSeconds() + 2e-4);
    expectDate(back, { 2010, 5, 6 });
    EXPECT_NEAR(labelSeconds(back), 7 * 3600 + 8 * 60 + 9.5002, kJulianDateSeconds);

    const CalendarDate unknownScale(2010, 5, 6, 7, 8, 9, 0, static_cast<TimeScale>(7));
    EXPECT_EQ(unknownScale.toTaiJulianDay(), kJ2000);
}

TEST(CalendarDate, NonFiniteAndHugeValuesGiveFixedFields)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    for (double seconds : { nan, inf, -inf, 1e300, -1e300 }) {
        SCOPED_TRACE(seconds);
        const CalendarDate tdb = CalendarDate::fromTdbSeconds(seconds);
        const CalendarDate utcDate = CalendarDate::utcFromTdbSeconds(seconds);
        const int expectedYear = std::isnan(seconds) ? 0 : seconds > 0 ? kMax : kMin;
        EXPECT_EQ(tdb.year(), expectedYear);
        EXPECT_EQ(utcDate.year(), expectedYear);
        if (!std::isfinite(seconds)) {
            for (const CalendarDate& date : { tdb, utcDate }) {
                EXPECT_EQ(date.month(), 1);
                EXPECT_EQ(date.day(), 1);
                EXPECT_EQ(labelSeconds(date), 0.0);
            }
        }
        EXPECT_LE(utcDate.hour(), 23);
        EXPECT_LE(utcDate.minute(), 59);
    }

    // Unvalidated fields at the integer limits convert without overflow.
    const CalendarDate extreme(kMax, kMax, kMax, kMax, kMax, kMax, kMax, TimeScale::UTC);
    EXPECT_TRUE(std::isfinite(extreme.toTdbSeconds()));
    EXPECT_EQ(julianDayNumber(kMax, 1, 1), kMax);
    EXPECT_EQ(julianDayNumber(kMin, 1, 1), kMin);
}
