/*
 * Tests the table of offsets between TAI and UTC in both directions: from a calendar date to its
 * offset, and from a TAI instant back to a UTC day and the time within it. Rows hold the calendar
 * dates and offsets, and the transitions hold the same changes as TAI Julian dates. An instant is
 * placed by the transitions, so a day that ends in a leap second can run past its usual length.
 * Before the first row its offset still applies, after the last row the last one does, and an
 * empty table means no offset.
 */
#include "tavril/scene/leap_second_table.h"

#include "common/constants.h"
#include "tavril/scene/calendar_date.h"

#include <gtest/gtest.h>

using tavril::julianDayNumber;
using tavril::LeapSecondTable;

namespace {

// A Julian day number belongs to noon, so the midnight that opens the day is half a day earlier:
// 2017-01-01 has number 2457755 and starts at 2457754.5.
double utcMidnight(int year, int month, int day)
{
    return julianDayNumber(year, month, day) - 0.5;
}

} // namespace

TEST(LeapSecondTable, DefaultTableRunsFrom1972To2017)
{
    const LeapSecondTable& table = LeapSecondTable::defaultTable();
    // The default table is one shared object, so references to it may be compared by address.
    EXPECT_EQ(&table, &LeapSecondTable::defaultTable());
    // These must hold before going on, since the loop indexes both lists with one counter and
    // front() and back() need a row.
    ASSERT_EQ(table.rows().size(), table.transitions().size());
    ASSERT_FALSE(table.rows().empty());
    EXPECT_EQ(table.rows().front().seconds, 10);
    EXPECT_EQ(table.rows().back().seconds, 37);
    EXPECT_EQ(table.rows().back().year, 2017);

    // Each row adds one second, and its transition is its UTC midnight as a TAI date.
    for (std::size_t i = 0; i < table.rows().size(); ++i) {
        const LeapSecondTable::Row& row = table.rows()[i];
        EXPECT_EQ(row.seconds, 10 + static_cast<int>(i));
        // The new offset, not the old one, turns the midnight into TAI: 2017 starts 37 s after the
        // TAI date of the same name.
        EXPECT_DOUBLE_EQ(
            table.transitions()[i].start, utcMidnight(row.year, row.month, row.day) + row.seconds / kSecondsPerDay);
        EXPECT_EQ(table.transitions()[i].seconds, row.seconds);
    }
}

TEST(LeapSecondTable, OffsetOfACalendarDate)
{
    struct Case {
        int year, month, day;
        double expected;
    };
    // Dates on either side of a change pin the day it takes effect: 1972-06-30 still has 10 and
    // 1972-07-01 has 11.
    const Case cases[] = {
        { 1900, 1, 1, 10.0 },
        { 1971, 12, 31, 10.0 },
        { 1972, 1, 1, 10.0 },
        { 1972, 6, 30, 10.0 },
        { 1972, 7, 1, 11.0 },
        { 1999, 1, 1, 32.0 },
        { 2005, 12, 31, 32.0 },
        { 2016, 12, 31, 36.0 },
        { 2017, 1, 1, 37.0 },
        { 2100, 1, 1, 37.0 },
    };
    const LeapSecondTable& table = LeapSecondTable::defaultTable();
    for (const Case& c : cases) {
        EXPECT_EQ(table.taiMinusUtc(c.year, c.month, c.day), c.expected) << c.year << "-" << c.month << "-" << c.day;
    }

    EXPECT_EQ(LeapSecondTable({}).taiMinusUtc(2000, 1, 1), 0.0);

    // Rows may be given in any order, as the table sorts them by date. 1996 then falls between the
    // rows of 1995 and 2001 and gets 2.
    const LeapSecondTable unordered({ { 3, 2001, 1, 1 }, { 1, 1990, 1, 1 }, { 2, 1995, 6, 1 } });
    EXPECT_EQ(unordered.rows().front().year, 1990);
    EXPECT_EQ(unordered.taiMinusUtc(1996, 1, 1), 2.0);
    EXPECT_EQ(unordered.taiMinusUtc(2001, 1, 1), 3.0);
}

TEST(LeapSecondTable, InstantANewOffsetStartsIsMidnightOfItsDay)
{
    const LeapSecondTable& table = LeapSecondTable::defaultTable();
    for (std::size_t i = 0; i < table.rows().size(); ++i) {
        const LeapSecondTable::Row& row = table.rows()[i];
        SCOPED_TRACE(testing::Message() << row.year << "-" << row.month << "-" << row.day);
        // The results are compared exactly, because a rounding error just below the midnight would
        // put the instant at the end of the day before.
        const LeapSecondTable::UtcDay day = table.splitTaiJulianDate(table.transitions()[i].start);
        EXPECT_EQ(day.dayStart, utcMidnight(row.year, row.month, row.day));
        EXPECT_EQ(day.fraction, 0.0);
    }
}

TEST(LeapSecondTable, LeapSecondBelongsToTheDayBefore)
{
    const LeapSecondTable& table = LeapSecondTable::defaultTable();
    const double start2017 = table.transitions().back().start;
    const double lastDay2016 = utcMidnight(2016, 12, 31);

    // Half a second before 2017 starts: the middle of 2016-12-31 23:59:60.
    const LeapSecondTable::UtcDay inLeap = table.splitTaiJulianDate(start2017 - 0.5 / kSecondsPerDay);
    EXPECT_EQ(inLeap.dayStart, lastDay2016);
    // The day with the leap second has 86401 s, so half a second into it the fraction is 86400.5 /
    // 86400, above 1. A double near this Julian date resolves about 40 µs, or 4.7e-10 day, which
    // the tolerance allows for.
    EXPECT_NEAR(inLeap.fraction, 1.0 + 0.5 / kSecondsPerDay, 1e-9);

    // A second and a half before: 23:59:59.5 of the same day.
    const LeapSecondTable::UtcDay beforeLeap = table.splitTaiJulianDate(start2017 - 1.5 / kSecondsPerDay);
    EXPECT_EQ(beforeLeap.dayStart, lastDay2016);
    EXPECT_NEAR(beforeLeap.fraction, 1.0 - 0.5 / kSecondsPerDay, 1e-9);

    // Long after the last row and before the first, the nearest offset holds.
    const LeapSecondTable::UtcDay later
        = table.splitTaiJulianDate(utcMidnight(2030, 5, 1) + 0.25 + 37.0 / kSecondsPerDay);
    EXPECT_EQ(later.dayStart, utcMidnight(2030, 5, 1));
    EXPECT_NEAR(later.fraction, 0.25, 1e-9);
    const LeapSecondTable::UtcDay earlier
        = table.splitTaiJulianDate(utcMidnight(1960, 5, 1) + 0.75 + 10.0 / kSecondsPerDay);
    EXPECT_EQ(earlier.dayStart, utcMidnight(1960, 5, 1));
    EXPECT_NEAR(earlier.fraction, 0.75, 1e-9);
}

// Day and second travel separately here, so no precision is lost to a large Julian date and the
// results can be compared exactly. At TAI second 36.5 of day 6210 the offset is still 36, because
// 37 starts at second 37; the remaining 0.5 s is counted on as 86400.5 of day 6209. At second 10
// the result 10 − 36 = −26 borrows a day and becomes 86374.
TEST(LeapSecondTable, SplitTaiDayKeepsWholeSecondsAndTheLeapSecond)
{
    struct Case {
        const char* what;
        double taiDay; // days from 2000-01-01
        double taiSecond;
        double utcDay;
        double utcSecond;
    };
    // 2017-01-01 is day 6210; TAI−UTC goes from 36 s to 37 s at its midnight.
    const Case cases[] = {
        { "2017 starts", 6210.0, 37.0, 6210.0, 0.0 },
        { "in the leap second", 6210.0, 36.5, 6209.0, 86400.5 },
        { "the leap second begins", 6210.0, 36.0, 6209.0, 86400.0 },
        { "the second before it", 6210.0, 35.25, 6209.0, 86399.25 },
        { "across TAI midnight", 6210.0, 10.0, 6209.0, 86374.0 },
        { "after the last row", 11000.0, 40000.0, 11000.0, 39963.0 },
        { "before the first row", -11000.0, 5.0, -11001.0, 86395.0 },
    };
    const LeapSecondTable& table = LeapSecondTable::defaultTable();
    // Ties the day numbers written in the table to the calendar; 2451545 is the Julian day number
    // of 2000-01-01.
    ASSERT_EQ(julianDayNumber(2017, 1, 1) - 2451545, 6210);
    for (const Case& c : cases) {
        const LeapSecondTable::UtcTime utc = table.splitTaiDay(c.taiDay, c.taiSecond);
        EXPECT_EQ(utc.day, c.utcDay) << c.what;
        EXPECT_EQ(utc.second, c.utcSecond) << c.what;
    }
    // Without rows the day and second come back as given.
    const LeapSecondTable::UtcTime empty = LeapSecondTable({}).splitTaiDay(3.0, 7.5);
    EXPECT_EQ(empty.day, 3.0);
    EXPECT_EQ(empty.second, 7.5);
}
