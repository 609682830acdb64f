/*
 * Checks how CalendarDate turns calendar fields into Julian days and TDB seconds since J2000 and
 * back, for UTC, TT, TAI and TDB. The first tests compare with tables of reference values; the
 * later ones build a date from Fields, take its TDB seconds, and let readBack pick the inverse
 * that suits the date's scale. Results that pass through a Julian date are allowed 60 µs of
 * rounding, while whole seconds that stay a count of seconds have to come back with the same
 * fields. The helpers keep no state between tests.
 */
#include "tavril/scene/calendar_date.h"

#include "common/constants.h"
#include "tavril/scene/leap_second_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <tuple>

using tavril::CalendarDate;
using tavril::julianDayNumber;
using tavril::LeapSecondTable;
using tavril::TimeScale;

namespace {

// A Julian date near 2.45e6 is a double with a step of 40 µs; a conversion
// rounds it two or three times.
constexpr double kJulianDateSeconds = 60e-6;

// The epoch is taken off before the scaling, so the error left is that of jd itself. Near 2.45e6 a
// double steps by 2^-31 day, which is 40 µs, and one rounding is off by at most half a step; three
// of them make the 60 µs of kJulianDateSeconds.
double secondsSinceJ2000(double jd)
{
    return (jd - kJ2000JulianDate) * kSecondsPerDay;
}

// Seconds of the day as the calendar labels them, so 23:59:60.5 is 86400.5.
double labelSeconds(const CalendarDate& date)
{
    // The sum says nothing of the date: 23:59:60 gives 86400 and the midnight one second later
    // gives 0, so the date has to be compared apart.
    return date.hour() * 3600.0 + date.minute() * 60.0 + date.second() + date.microsecond() * 1e-6;
}

// The fields are handed over as they are, so second 60 can be asked for on the day of a leap
// second.
CalendarDate utc(int year, int month, int day, int hour, int minute, int second, int microsecond = 0)
{
    return CalendarDate(year, month, day, hour, minute, second, microsecond, TimeScale::UTC);
}

struct Ymd {
    int year;
    int month;
    int day;
};

// A mismatch is reported at these lines and not at the caller's, so the loops that call this set a
// SCOPED_TRACE first to tell which case failed.
void expectDate(const CalendarDate& date, const Ymd& expected)
{
    EXPECT_EQ(date.year(), expected.year);
    EXPECT_EQ(date.month(), expected.month);
    EXPECT_EQ(date.day(), expected.day);
}

} // namespace

// The day number counts on across the calendar switch: 1582-10-04 is 2299160 and the next day,
// labelled 1582-10-15, is 2299161, although ten labels are left out. Years count through 0 into
// negative numbers.
TEST(CalendarDate, JulianDayNumbersOfBothCalendars)
{
    struct Case {
        int year, month, day;
        int expected;
    };
    // The leap rules show in neighbouring rows. 1900-02-28 and 1900-03-01 are one apart, so the
    // Gregorian 1900 has no 29 February, while -1000-02-29 exists because the Julian rule takes
    // every fourth year.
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

// A Julian day starts at noon, so half a day is added to reach the civil date. For 2436116.31 the
// time of day is 0.31 + 0.5 = 0.81 day, or 19.44 hours, which is 19:26:24.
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
        // Fractions such as .31 have no exact double, so only hour and minute are compared;
        // 19:26:24 lies far from either edge of its minute.
        EXPECT_EQ(date.hour(), c.hour);
        EXPECT_EQ(date.minute(), c.minute);
        EXPECT_EQ(date.timeScale(), TimeScale::TDB);
    }

    // Zero seconds is the noon of 2000-01-01, not its midnight.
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
    // The default lies on the J2000 day but at its midnight and in UTC, so it is not the zero of
    // the TDB count, which is noon in TDB.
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
        // Each is a count of seconds from J2000 in its own scale. At 2000-01-01 12:00 UTC the TAI
        // count is the 32 leap seconds of that time, and TT adds 32.184 to give 64.184.
        double tai, tt, tdb;
        // The fields read from the tdb value as if it were TT. At J2000 noon UTC, tdb is 73 µs
        // less than tt, so the clock reads 11:59:59.999927 instead of 12:00:00.
        struct {
            int year, month, day, hour, minute, second, microsecond;
        } back;
    };
    // The first three rows step through a leap second: 23:59:59.5, 23:59:60.5 and 00:00:00.5 have
    // TAI counts ending in 190.5, 189.5 and 188.5, one second apart each time.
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

        // The inverse starts from the table's tdb, not from date.toTdbSeconds(), so an error made
        // the same way in both directions cannot cancel out.
        const CalendarDate back = CalendarDate::utcFromTdbSeconds(c.tdb);
        expectDate(back, { c.back.year, c.back.month, c.back.day });
        // Comparing one number lets a rounding carry from the microseconds into the seconds
        // without failing, which a field by field check would not. The date itself still has to
        // match exactly.
        const double expectedLabel
            = c.back.hour * 3600.0 + c.back.minute * 60.0 + c.back.second + c.back.microsecond * 1e-6;
        EXPECT_NEAR(labelSeconds(back), expectedLabel, kJulianDateSeconds);
        EXPECT_EQ(back.timeScale(), TimeScale::UTC);
    }
}

TEST(CalendarDate, EverySecondAroundEachLeapSecondLastsOneSecond)
{
    const LeapSecondTable& table = LeapSecondTable::defaultTable();
    // The first row is skipped because no earlier row exists for it to be one second ahead of.
    for (std::size_t i = 1; i < table.rows().size(); ++i) {
        const LeapSecondTable::Row& row = table.rows()[i];
        // The whole day number is a noon, so taking one off gives the noon before, far from any
        // midnight that rounding could cross. For the row 2017-01-01, 2457755 - 1 reads as
        // 2016-12-31, with the change of month and year done by the conversion.
        const CalendarDate dayBefore
            = CalendarDate::fromTdbJulianDate(julianDayNumber(row.year, row.month, row.day) - 1.0);
        SCOPED_TRACE(testing::Message() << row.year << "-" << row.month << "-" << row.day);
        const double instants[] = {
            utc(dayBefore.year(), dayBefore.month(), dayBefore.day(), 23, 59, 59).toTdbSeconds(),
            utc(dayBefore.year(), dayBefore.month(), dayBefore.day(), 23, 59, 60).toTdbSeconds(),
            utc(row.year, row.month, row.day, 0, 0, 0).toTdbSeconds(),
            utc(row.year, row.month, row.day, 0, 0, 1).toTdbSeconds(),
        };
        // If second 60 were treated as the next midnight, the three gaps would be 1, 0 and 1
        // instead of 1 each. The tolerance is doubled because both ends of a gap carry their own
        // rounding.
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
    // Half a second less the 70 µs of TDB−TT is 499930 µs.
    EXPECT_NEAR(inLeap.microsecond(), 499930, 60);

    // Midnight read 70 µs early falls back into the leap second, so the expected label is
    // 2016-12-31 23:59:60.99993 and not the new year.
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
        // The same fields labelled TAI instead of UTC: the two instants then differ by exactly TAI
        // − UTC, which is how the offset is measured without reading the leap second table.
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
    // The allowed error is 5 µs for the shortened reference value plus half the usual Julian date
    // tolerance, 35 µs in all, so a result of zero would fail by a clear margin.
    EXPECT_NEAR(ttEpoch.toTdbSeconds(), -0.000073, 0.000005 + kJulianDateSeconds / 2);
    EXPECT_NEAR(secondsSinceJ2000(ttEpoch.toTaiJulianDay()), -32.184, kJulianDateSeconds);
    EXPECT_NEAR(secondsSinceJ2000(ttEpoch.toTtJulianDay()), 0.0, kJulianDateSeconds);

    // A TDB value comes back to its own seconds.
    const CalendarDate tdb(2010, 5, 6, 7, 8, 9, 500000, TimeScale::TDB);
    // The day number less a half is the midnight that begins the day, and 7:08:09.5 adds 25689.5
    // seconds to it.
    const double ownSeconds = secondsSinceJ2000(julianDayNumber(2010, 5, 6) - 0.5) + 7 * 3600 + 8 * 60 + 9.5;
    EXPECT_NEAR(tdb.toTdbSeconds(), ownSeconds, kJulianDateSeconds);
    // The added 0.2 ms is more than three times the tolerance, so a conversion that dropped it
    // would be noticed.
    const CalendarDate back = CalendarDate::fromTdbSeconds(tdb.toTdbSeconds() + 2e-4);
    expectDate(back, { 2010, 5, 6 });
    EXPECT_NEAR(labelSeconds(back), 7 * 3600 + 8 * 60 + 9.5002, kJulianDateSeconds);

    // A scale value that matches none of the known ones is not refused: the conversion gives the
    // Julian date of J2000, whatever the fields say.
    const CalendarDate unknownScale(2010, 5, 6, 7, 8, 9, 0, static_cast<TimeScale>(7));
    EXPECT_EQ(unknownScale.toTaiJulianDay(), kJ2000JulianDate);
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
        // NaN has to be asked for first, since it compares false with 0 and would otherwise be
        // expected at kMin. Values of either sign beyond the range of int stop at its limits.
        const int expectedYear = std::isnan(seconds) ? 0 : seconds > 0 ? kMax : kMin;
        EXPECT_EQ(tdb.year(), expectedYear);
        EXPECT_EQ(utcDate.year(), expectedYear);
        // The finite 1e300 also ends at the limiting year, but what month, day and time it then
        // shows is left open here.
        if (!std::isfinite(seconds)) {
            for (const CalendarDate& date : { tdb, utcDate }) {
                EXPECT_EQ(date.month(), 1);
                EXPECT_EQ(date.day(), 1);
                EXPECT_EQ(labelSeconds(date), 0.0);
            }
        }
        // The second is not bounded here because UTC can read 60.
        EXPECT_LE(utcDate.hour(), 23);
        EXPECT_LE(utcDate.minute(), 59);
    }

    // Unvalidated fields at the integer limits convert without overflow.
    const CalendarDate extreme(kMax, kMax, kMax, kMax, kMax, kMax, kMax, TimeScale::UTC);
    EXPECT_TRUE(std::isfinite(extreme.toTdbSeconds()));
    // A day number is over 365 times the year, far past int for this one, so it stops at the limit
    // instead of wrapping round to the other sign.
    EXPECT_EQ(julianDayNumber(kMax, 1, 1), kMax);
    EXPECT_EQ(julianDayNumber(kMin, 1, 1), kMin);
}

namespace {

struct Fields {
    int year, month, day, hour, minute, second, microsecond;
};

Fields fieldsOf(const CalendarDate& date)
{
    return { date.year(), date.month(), date.day(), date.hour(), date.minute(), date.second(), date.microsecond() };
}

// The inverse of fieldsOf, except that the scale has to be given, since Fields does not keep it.
CalendarDate dateOf(const Fields& f, TimeScale scale)
{
    return CalendarDate(f.year, f.month, f.day, f.hour, f.minute, f.second, f.microsecond, scale);
}

bool operator==(const Fields& a, const Fields& b)
{
    return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second, a.microsecond)
        == std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second, b.microsecond);
}

::testing::AssertionResult sameFields(const CalendarDate& actual, const Fields& expected)
{
    // An AssertionResult lets EXPECT_TRUE and ASSERT_TRUE print both dates in full, where a plain
    // bool would say only that it was false.
    const Fields a = fieldsOf(actual);
    if (a == expected) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "read back " << a.year << "-" << a.month << "-" << a.day << " " << a.hour
                                         << ":" << a.minute << ":" << a.second << "." << a.microsecond << ", expected "
                                         << expected.year << "-" << expected.month << "-" << expected.day << " "
                                         << expected.hour << ":" << expected.minute << ":" << expected.second << "."
                                         << expected.microsecond;
}

// The fields of a value read back in its own scale from its TDB seconds:
// TT seconds read as a plain count give TT fields, TT − 32.184 s TAI fields,
// and utcFromTdbSeconds, which reads its argument as TT, UTC fields.
CalendarDate readBack(const CalendarDate& date)
{
    const double tdb = date.toTdbSeconds();
    // The dates made by fromTdbSeconds are labelled TDB even when the count was TT or TAI, so
    // callers compare the fields and leave the scale alone.
    switch (date.timeScale()) {
    case TimeScale::TDB:
        return CalendarDate::fromTdbSeconds(tdb);
    case TimeScale::TT:
        return CalendarDate::fromTdbSeconds(tavril::ttFromTdbSeconds(tdb));
    case TimeScale::TAI:
        return CalendarDate::fromTdbSeconds(tavril::ttFromTdbSeconds(tdb) - 32.184);
    default:
        return CalendarDate::utcFromTdbSeconds(tavril::ttFromTdbSeconds(tdb));
    }
}

bool isJulianLeapYear(int year)
{
    // The remainder takes the sign of the year, so -123 % 4 is -3; adding 4 brings it to 1, in the
    // range 0 to 3. Year 0 comes out as a leap year.
    return ((year % 4) + 4) % 4 == 0;
}

bool isGregorianLeapYear(int year)
{
    // Century years are leap only when 400 divides them: 2000 is, 1900 and 2100 are not.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int daysInMonth(int year, int month, bool gregorian)
{
    constexpr int kDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    const bool leap = gregorian ? isGregorianLeapYear(year) : isJulianLeapYear(year);
    // The month has to be 1 to 12, as it indexes the table unchecked. The condition groups as
    // (month == 2 && leap), so other months always take the table's value.
    return month == 2 && leap ? 29 : kDays[month - 1];
}

} // namespace

TEST(CalendarDate, WholeSecondsStayWhole)
{
    // Once read back as 13:06:39.999989, 757382399.999987 and 09:25:57.999998.
    EXPECT_TRUE(sameFields(CalendarDate::fromTdbSeconds(757300000.0), { 2023, 12, 31, 13, 6, 40, 0 }));
    // The comparison is exact: 24 years with six leap days are 8766 days, or 757382400 seconds, a
    // whole number that a double holds without rounding. A detour through a Julian date could be
    // off by tens of microseconds.
    EXPECT_EQ(CalendarDate(2024, 1, 1, 12, 0, 0, 0, TimeScale::TDB).toTdbSeconds(), 757382400.0);
    EXPECT_TRUE(sameFields(readBack(utc(2020, 7, 18, 9, 25, 58)), { 2020, 7, 18, 9, 25, 58, 0 }));
}

// TDB seconds from ERFA's d2dtf and whole UTC seconds from its dtf2d, utctai
// and taitt, printed by tests/scene/calendar_date_reference.py; TDB there is
// ERFA's TT plus the program's two-term TDB−TT.
TEST(CalendarDate, WholeSecondsAgreeWithErfa)
{
    struct TdbCase {
        double seconds;
        Fields fields;
    };
    // Negative counts lie before the noon of 2000-01-01: -43200 is twelve hours earlier, the
    // midnight of the same day.
    const TdbCase tdbCases[] = {
        { 757300000, { 2023, 12, 31, 13, 6, 40, 0 } },
        { 757382400, { 2024, 1, 1, 12, 0, 0, 0 } },
        { -43200, { 2000, 1, 1, 0, 0, 0, 0 } },
        { 0, { 2000, 1, 1, 12, 0, 0, 0 } },
        { 160981519, { 2005, 2, 6, 17, 5, 19, 0 } },
        { 2120172842, { 2067, 3, 9, 12, 54, 2, 0 } },
        { 467605179, { 2014, 10, 26, 14, 19, 39, 0 } },
        { -374600187, { 1988, 2, 17, 20, 23, 33, 0 } },
        { 2421901305, { 2076, 9, 29, 18, 21, 45, 0 } },
        { -760200044, { 1975, 11, 29, 21, 19, 16, 0 } },
        { 876104639, { 2027, 10, 6, 14, 23, 59, 0 } },
        { 3052260065, { 2096, 9, 20, 14, 1, 5, 0 } },
    };
    for (const TdbCase& c : tdbCases) {
        EXPECT_TRUE(sameFields(CalendarDate::fromTdbSeconds(c.seconds), c.fields)) << c.seconds;
        // The way back is checked for equality too, so neither direction may lose even a fraction
        // of a microsecond.
        EXPECT_EQ(dateOf(c.fields, TimeScale::TDB).toTdbSeconds(), c.seconds);
    }

    struct UtcCase {
        int year, month, day, hour, minute, second;
        double tai, tt, tdb;
    };
    const UtcCase utcCases[] = {
        { 1972, 6, 30, 23, 59, 60, -867931190.000000, -867931157.816000, -867931157.815906 },
        { 2016, 12, 31, 23, 59, 60, 536500836.000000, 536500868.184000, 536500868.183930 },
        { 2020, 7, 18, 9, 25, 58, 648336395.000000, 648336427.184000, 648336427.183623 },
        { 2046, 10, 1, 19, 41, 52, 1475307749.000000, 1475307781.184000, 1475307781.182347 },
        { 2025, 5, 2, 12, 24, 41, 799460718.000000, 799460750.184000, 799460750.185461 },
        { 2006, 2, 15, 0, 33, 59, 193235672.000000, 193235704.184000, 193235704.185119 },
        { 2034, 1, 3, 5, 58, 53, 1073152770.000000, 1073152802.184000, 1073152802.183983 },
        { 2074, 11, 12, 17, 56, 4, 2362543001.000000, 2362543033.184000, 2362543033.182682 },
        { 2074, 1, 8, 18, 43, 17, 2335934634.000000, 2335934666.184000, 2335934666.184132 },
        { 2081, 10, 4, 21, 17, 40, 2580110297.000000, 2580110329.184000, 2580110329.182343 },
        { 2000, 10, 16, 9, 8, 53, 24959365.000000, 24959397.184000, 24959397.182375 },
        { 2051, 5, 9, 16, 5, 8, 1620533145.000000, 1620533177.184000, 1620533177.185367 },
    };
    // The table has six decimals; the double of a few 1e9 s steps by 0.5 µs.
    constexpr double kPrinted = 1e-6;
    for (const UtcCase& c : utcCases) {
        const Fields fields { c.year, c.month, c.day, c.hour, c.minute, c.second, 0 };
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute
                                        << ":" << c.second);
        const double tdb = dateOf(fields, TimeScale::UTC).toTdbSeconds();
        EXPECT_NEAR(tdb, c.tdb, kPrinted);
        EXPECT_NEAR(tavril::ttFromTdbSeconds(tdb), c.tt, kPrinted);
        EXPECT_NEAR(tavril::ttFromTdbSeconds(tdb) - 32.184, c.tai, kPrinted);
        // Passing tt instead of tdb leaves no TDB−TT in the reading, so the whole second has to
        // come back exactly, 23:59:60 included.
        EXPECT_TRUE(sameFields(CalendarDate::utcFromTdbSeconds(c.tt), fields));
    }
}

TEST(CalendarDate, EverySecondAroundALeapSecondReadsBack)
{
    // 2016-12-31 has 86401 seconds; the day after has the usual count.
    for (const Ymd& day : { Ymd { 2016, 12, 31 }, Ymd { 2017, 1, 1 } }) {
        const int lastSecond = day.year == 2016 ? 86400 : 86399;
        for (int s = 0; s <= lastSecond; ++s) {
            // The limits matter for the leap second alone. For s = 86400 the hour would be 24 and
            // is held at 23, the 3600 seconds left would make minute 60 and are held at 59, and 60
            // remains as the second.
            const int hour = std::min(s / 3600, 23);
            const int minute = std::min((s - hour * 3600) / 60, 59);
            const Fields fields { day.year, day.month, day.day, hour, minute, s - hour * 3600 - minute * 60, 0 };
            // ASSERT stops at the first wrong second; a general error would otherwise be reported
            // over 170000 times.
            ASSERT_TRUE(sameFields(readBack(dateOf(fields, TimeScale::UTC)), fields));
        }
    }
}

TEST(CalendarDate, RandomWholeSecondsReadBackInEveryScale)
{
    // The fixed seed repeats the same dates from run to run, so a failure can be reproduced.
    std::mt19937 random(30);
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int i = 0; i < 4000; ++i) {
        const int year = uniform(1972, 2099);
        const int month = uniform(1, 12);
        // A braced list is evaluated from left to right, so the draws come in a fixed order.
        // Seconds stop at 59; second 60 is valid only on a few dates.
        const Fields fields { year, month, uniform(1, daysInMonth(year, month, true)), uniform(0, 23), uniform(0, 59),
            uniform(0, 59), 0 };
        for (TimeScale scale : { TimeScale::UTC, TimeScale::TT, TimeScale::TAI, TimeScale::TDB }) {
            ASSERT_TRUE(sameFields(readBack(dateOf(fields, scale)), fields)) << "scale " << static_cast<int>(scale);
        }
    }
}

TEST(CalendarDate, JulianDayNumbersCountBackToYearMinus4799)
{
    // From the last day of the Julian calendar, one day at a time.
    int expected = 2299160;
    for (int year = 1582; year >= -4799; --year) {
        // The count starts in the middle of 1582: October there ends at the 4th, the last Julian
        // day, and November and December are left out.
        const int lastMonth = year == 1582 ? 10 : 12;
        for (int month = lastMonth; month >= 1; --month) {
            const int lastDay = year == 1582 && month == 10 ? 4 : daysInMonth(year, month, false);
            // The expected number drops by one per day and is never set anew, so one day too many
            // or too few in a month would shift all the days before it.
            for (int day = lastDay; day >= 1; --day, --expected) {
                const Fields noon { year, month, day, 12, 0, 0, 0 };
                // The difference is a whole number of days, so the seconds are exact and stand for
                // noon, the instant at which that day number begins.
                const CalendarDate back = CalendarDate::fromTdbSeconds((expected - kJ2000JulianDate) * kSecondsPerDay);
                // A plain comparison comes first and the assertions run only on a mismatch,
                // because the loop visits over two million days.
                if (julianDayNumber(year, month, day) != expected || !(fieldsOf(back) == noon)) {
                    ASSERT_EQ(julianDayNumber(year, month, day), expected) << year << "-" << month << "-" << day;
                    ASSERT_TRUE(sameFields(back, noon));
                }
            }
        }
    }
    // Day numbers go on below zero. -4716-01-01 is 1461 days before day 0, and 28 February of the
    // year before lies 307 days earlier, which makes -1768.
    EXPECT_EQ(julianDayNumber(-4717, 2, 28), -1768);
}
