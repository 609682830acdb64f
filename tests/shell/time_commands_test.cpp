/*
 * Checks the time-rate commands, the step by whole years and the conversion from TDB seconds back
 * to UTC fields. The rates are plain functions of scale and factor, run through a table. For the
 * dates, two constants from ERFA fix the absolute scale, and the remaining checks compare the
 * program's conversions with each other.
 */
#include "app/shell/time_commands.h"

#include <gtest/gtest.h>

using tavril::CalendarDate;
using tavril::TimeScale;

namespace {

// ERFA's TDB seconds since J2000.0 (dtf2d, utctai, taitt, dtdb at the geocentre).
constexpr double kErfa2020Feb29Noon = 636249669.1853942;
// 366 days after the value above, with no leap second between them.
constexpr double kErfa2021Mar01Noon = 667872069.1853938;
// The program's two-term TDB−TT against ERFA's series.
constexpr double kTdbTolerance = 1e-4; // s

// The limits apply to the size of the rate and its sign is kept: 5e9 times 10 is held at 1e10, and
// -0.005 times 0.1 is raised to -0.001. Zero stays zero and is not lifted to the floor.
TEST(RateCommands, ScaleLimitsAndFloors)
{
    struct Case {
        const char* what;
        double (*command)(double, double);
        double factor;
        double scale;
        double expected;
    };
    const Case cases[] = {
        { "faster", fasterTimeScale, 10.0, 1.0, 10.0 },
        { "faster at the top", fasterTimeScale, 10.0, 5e9, 1e10 },
        { "faster reversed", fasterTimeScale, 10.0, -3e9, -1e10 },
        { "faster2", fasterTimeScale, 2.0, 3.0, 6.0 },
        { "faster2 at the bottom", fasterTimeScale, 2.0, -8e9, -1e10 },
        { "slower", slowerTimeScale, 0.1, 1.0, 0.1 },
        { "slower to the floor", slowerTimeScale, 0.1, 0.005, 0.001 },
        { "slower reversed to the floor", slowerTimeScale, 0.1, -0.005, -0.001 },
        { "slower at zero", slowerTimeScale, 0.1, 0.0, 0.0 },
        { "slower2", slowerTimeScale, 0.5, -4.0, -2.0 },
        { "slower2 to the floor", slowerTimeScale, 0.5, 0.0015, 0.001 },
        { "slower2 reversed to the floor", slowerTimeScale, 0.5, -0.0015, -0.001 },
    };
    for (const Case& c : cases) {
        // The commands take the scale first, while the table lists the factor first.
        EXPECT_DOUBLE_EQ(c.command(c.scale, c.factor), c.expected) << c.what;
    }
}

TEST(TimeCommands, YearStepKeepsTheUtcFieldsAndResolvesTheMissingLeapDay)
{
    const double leapDay = CalendarDate(2020, 2, 29, 12, 0, 0, 0, TimeScale::UTC).toTdbSeconds();
    EXPECT_NEAR(leapDay, kErfa2020Feb29Noon, kTdbTolerance);

    // 2021-02-29 12:00 UTC is asked for and read as 2021-03-01 12:00 UTC.
    const double nextYear = shiftedByYears(leapDay, 1);
    EXPECT_NEAR(nextYear, kErfa2021Mar01Noon, kTdbTolerance);
    const CalendarDate fields = utcCalendarDate(nextYear);
    EXPECT_EQ(fields.year(), 2021);
    EXPECT_EQ(fields.month(), 3);
    EXPECT_EQ(fields.day(), 1);
    EXPECT_EQ(fields.hour(), 12);

    // Back from 1 March: the fraction of the second goes, the fields stay.
    const double back = shiftedByYears(nextYear + 0.75, -1);
    // The step back does not return to 29 February, as 1 March exists in 2020 too. Both sides use
    // the program's own conversion, so the tolerance can be far tighter than the one against ERFA.
    EXPECT_NEAR(back, CalendarDate(2020, 3, 1, 12, 0, 0, 0, TimeScale::UTC).toTdbSeconds(), 1e-6);
}

TEST(TimeCommands, UtcCalendarDateInvertsTheUtcConversionToTheMillisecond)
{
    struct Case {
        CalendarDate utc;
    };
    // The leap second has to come back as second 60, not as 59 or as the next day.
    const Case cases[] = {
        { CalendarDate(2021, 3, 28, 2, 30, 0, 0, TimeScale::UTC) },
        { CalendarDate(2016, 12, 31, 23, 59, 60, 500000, TimeScale::UTC) },
        { CalendarDate(1850, 7, 4, 6, 7, 8, 123000, TimeScale::UTC) },
        // Times this far from J2000.0 carry only some microseconds.
        { CalendarDate(1, 1, 1, 12, 0, 0, 0, TimeScale::UTC) },
        { CalendarDate(9998, 12, 31, 23, 0, 0, 0, TimeScale::UTC) },
        { CalendarDate(9998, 12, 31, 23, 59, 59, 999000, TimeScale::UTC) },
    };
    for (const Case& c : cases) {
        const CalendarDate back = utcCalendarDate(c.utc.toTdbSeconds());
        EXPECT_EQ(back.year(), c.utc.year());
        EXPECT_EQ(back.month(), c.utc.month());
        EXPECT_EQ(back.day(), c.utc.day());
        EXPECT_EQ(back.hour(), c.utc.hour());
        EXPECT_EQ(back.minute(), c.utc.minute());
        EXPECT_EQ(back.second(), c.utc.second());
        // Near the year 9998 neighbouring doubles are about 30 microseconds apart, so this exact
        // match needs a result rounded to the millisecond: 999000 must neither drop to 998999 nor
        // carry into the next second.
        EXPECT_EQ(back.microsecond(), c.utc.microsecond()) << c.utc.year();
    }
}

} // namespace
