/*
 * Checks the conversion between dates and day numbers in the Gregorian and Julian calendars, then
 * the parser that turns calendar text into seconds. Day 0 is 2000 January 1, while seconds count
 * from noon of that day.
 */
#include "spice/calendar.h"

#include <gtest/gtest.h>

using namespace spice;

TEST(Calendar, DayNumbersRoundTripAndCountDays)
{
    EXPECT_EQ(dayNumberFromGregorian(2000, 1, 1), 0);
    EXPECT_EQ(dayNumberFromGregorian(1970, 1, 1), -10957);
    EXPECT_EQ(dayNumberFromGregorian(1, 1, 1), -730119);
    // The reform: Julian 1582 October 4 was followed by Gregorian October 15.
    EXPECT_EQ(dayNumberFromJulian(1582, 10, 4) + 1, gregorianReformDayNumber());
    // Years are numbered with a year 0, and at this point the two calendars are two days apart.
    EXPECT_EQ(dayNumberFromJulian(1, 1, 1), dayNumberFromGregorian(0, 12, 30));
    // Day 0 was a Saturday, counted as 6.
    EXPECT_EQ(dayOfWeek(0), 6);
    EXPECT_EQ(dayOfWeek(-1), 5);

    // Runs of 800 days spread over ±8000 years: each day number reads back,
    // and each date follows the one before.
    for (bool gregorian : { true, false }) {
        auto dateOf = [gregorian](std::int64_t day) {
            return gregorian ? gregorianFromDayNumber(day) : julianFromDayNumber(day);
        };
        // The stride is no multiple of the 1461-day Julian or 146097-day Gregorian cycle, so runs
        // begin at different places in them. A run of 800 days holds at least two year ends.
        for (std::int64_t start = -3000000; start < 3000000; start += 100003) {
            // Starting from the day before lets the first day of the run be checked too.
            CalendarDay previous = dateOf(start - 1);
            for (std::int64_t day = start; day < start + 800; ++day) {
                const CalendarDay date = dateOf(day);
                const std::int64_t back = gregorian ? dayNumberFromGregorian(date.year, date.month, date.day)
                                                    : dayNumberFromJulian(date.year, date.month, date.day);
                ASSERT_EQ(back, day) << date.year << "-" << date.month << "-" << date.day;
                const bool nextDay
                    = date.year == previous.year && date.month == previous.month && date.day == previous.day + 1;
                // A month may end only on its last day in the calendar under test; December leads
                // to January of the next year.
                const bool nextMonth = date.day == 1
                    && previous.day == daysInMonth(previous.year, previous.month, gregorian)
                    && ((date.year == previous.year && date.month == previous.month + 1)
                        || (date.year == previous.year + 1 && date.month == 1 && previous.month == 12));
                ASSERT_TRUE(nextDay || nextMonth) << date.year << "-" << date.month << "-" << date.day;
                previous = date;
            }
        }
    }
}

TEST(Calendar, ReadsTheDatesOfTextKernels)
{
    struct Case {
        const char* text;
        bool valid;
        double seconds;
    };
    // 1972 January 1 is 10227 days before day 0: -10227 * 86400 - 43200 = -883656000. In 1997-100
    // the second field is the day of the year, April 10. Second 60 gives the same value as the
    // following midnight.
    const Case cases[] = {
        { "1972-JAN-1", true, -883656000.0 },
        { "2009-JAN-01/00:00", true, 284040000.0 },
        { "20-NOV-2008-00:00:00.000000", true, 280411200.0 },
        { "2005-01-01/00:00:00.00", true, 157809600.0 },
        { "2014-01-01T00:00:00", true, 441806400.0 },
        { "05-OCT-2008/00:00", true, 276436800.0 },
        { "feb/4/1987", true, -407332800.0 },
        { "March-7-1987-3:10:39.221", true, -404642960.779 },
        { "1997-100", true, -86097600.0 },
        { "2016-DEC-31-23:59:60", true, 536500800.0 },
        { "1999-FEB-29", false, 0 },
        { "2000-13-01", false, 0 },
        { "2000-JAN-01-25:00", false, 0 },
        { "2000-JAN-01-12:00:00:00", false, 0 },
        { "12:00", false, 0 },
        { "JAN", false, 0 },
        { "", false, 0 },
    };
    for (const Case& c : cases) {
        // Fresh for each case, so an earlier reason cannot pass for this one's.
        double seconds = 0.0;
        std::string reason;
        EXPECT_EQ(parseCalendarText(c.text, seconds, reason), c.valid) << c.text << ": " << reason;
        if (c.valid) {
            EXPECT_NEAR(seconds, c.seconds, 1e-6) << c.text;
        } else {
            EXPECT_FALSE(reason.empty()) << c.text;
        }
    }
}
