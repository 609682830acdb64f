/*
 * Compares the texts made for durations, numbers, lengths, angles and table rows with expected
 * strings, character for character, HTML entities included. Cases sit in tables that pair an input
 * with its text, and the loops print the input that failed. The measurement system is a setting
 * outside the formatting calls, so the length cases switch it through a scope object. Non-finite
 * values must be written as a plain dash.
 */
#include "app/shell/help_formatting.h"

#include "app/units/measurement_units.h"
#include "common/constants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kKilometersPerMile = 1.609344;

// The destructor sets Metric, not the system active before, so an inner scope would leave the rest
// of an outer one metric.
class MeasurementSystemScope {
public:
    explicit MeasurementSystemScope(MeasurementSystem system) { setMeasurementSystem(system); }
    ~MeasurementSystemScope() { setMeasurementSystem(MeasurementSystem::Metric); }
};

TEST(HelpFormatting, DurationsInMinutesHoursDaysAndYears)
{
    // Units change between neighbouring cases: 7200 s stays in minutes while 10800 s turns to
    // hours, and 2 days read as 48h while 10 days read as days. Fractions of a second are dropped:
    // 3725.5 s is 62 * 60 + 5.5, written 62m 5s. 1000 days over 365.25 give 2.73785 years.
    const std::vector<std::pair<double, std::string>> cases = {
        { 7200.0, "120m 0s" },
        { 10800.0, "3h 0m 0s" },
        { 10.0 * kSecondsPerDay, "10 days" },
        { 1000.0 * kSecondsPerDay, "2.73785 years" },
        { 3725.5, "62m 5s" },
        { 2.0 * kSecondsPerDay, "48h 0m 0s" },
        { 0.0, "0m 0s" },
        // Nothing non-finite is truncated into an integer, nor written "nan" or "inf".
        { kNaN, "-" },
        { kInfinity, "-" },
        { -kInfinity, "-" },
        { -1e300, "-1e+300" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatHelpDuration(c.first).toStdString(), c.second) << c.first;
    }
}

TEST(HelpFormatting, ScientificAboveTheLimitAndSignificantDigitsBelow)
{
    struct Case {
        double x;
        int limit;
        int digits;
        std::string text;
    };
    // 1234.5678 stays plain at limit 4 but 12345.678 does not, and its mantissa shows six digits
    // although digits is 4. For -2.5e-7 the expected exponent is -6, the logarithm of about -6.6
    // cut toward zero, hence the mantissa -0.25.
    const std::vector<Case> cases = {
        { 0.0, 4, 4, "0" },
        { 6.4171e23, 4, 4, "6.4171&nbsp;&times;&nbsp;10<sup>23</sup>" },
        { 1234.5678, 4, 4, "1,235" },
        { 12345.678, 4, 4, "1.23457&nbsp;&times;&nbsp;10<sup>4</sup>" },
        { 0.00012345, 4, 4, "0.000123" },
        { -2.5e-7, 4, 4, "-0.25&nbsp;&times;&nbsp;10<sup>-6</sup>" },
        { kNaN, 4, 4, "-" },
        { kInfinity, 4, 4, "-" },
        { -kInfinity, 7, 4, "-" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatHelpScientific(c.x, c.limit, c.digits).toStdString(), c.text) << c.x;
    }
    EXPECT_DOUBLE_EQ(roundToSignificantDigits(1.234, 2), 1.2);
    EXPECT_EQ(roundToSignificantDigits(0.0, 3), 0.0);
    // NaN is unequal even to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(roundToSignificantDigits(kNaN, 3)));
}

TEST(HelpFormatting, LengthsAndDistancesInBothSystems)
{
    struct Case {
        MeasurementSystem system;
        bool distance; // formatHelpDistance, else readableDistance with 4 digits
        double kilometers;
        std::string text;
    };
    // The boundary: exactly 0.1 AU is written in km or miles alone, while 0.1001 AU puts the AU
    // figure first.
    const double tenthAu = 0.1 * kKilometersPerAu;
    const std::vector<Case> cases = {
        { MeasurementSystem::Metric, false, 0.4999, "499.9 m" },
        { MeasurementSystem::Metric, false, 0.5, "0.50 km" },
        { MeasurementSystem::Metric, false, 6378.1, "6,378 km" },
        { MeasurementSystem::Imperial, false, 0.4999 * kKilometersPerMile, "2,639 feet" },
        { MeasurementSystem::Imperial, false, 0.5 * kKilometersPerMile, "0.50 miles" },
        { MeasurementSystem::Imperial, false, 6378.1, "3,963 miles" },
        // The read-out never writes "nan": a plain dash.
        { MeasurementSystem::Metric, false, kNaN, "-" },
        { MeasurementSystem::Metric, true, 384400.0, "384,400 km" },
        { MeasurementSystem::Metric, true, 1.5, "1.50 km" },
        { MeasurementSystem::Metric, true, tenthAu, "1.49598&nbsp;&times;&nbsp;10<sup>7</sup> km" },
        { MeasurementSystem::Metric, true, tenthAu * 1.001, "0.1001 AU (1.49747&nbsp;&times;&nbsp;10<sup>7</sup> km)" },
        { MeasurementSystem::Imperial, true, tenthAu, "9,296,000 mi" },
        { MeasurementSystem::Imperial, true, tenthAu * 1.001, "0.1001 AU (9,305,000 mi)" },
        { MeasurementSystem::Imperial, true, 10.0 * kKilometersPerAu, "10 AU (9.29558&nbsp;&times;&nbsp;10<sup>8</sup> mi)" },
        { MeasurementSystem::Metric, true, kNaN, "-" },
        { MeasurementSystem::Metric, true, kInfinity, "-" },
        { MeasurementSystem::Imperial, true, -kInfinity, "-" },
    };
    for (const Case& c : cases) {
        // Lives for one iteration, so each text is formatted under its own case's system.
        const MeasurementSystemScope scope(c.system);
        const QString text = c.distance ? formatHelpDistance(c.kilometers) : readableDistance(c.kilometers, 4);
        EXPECT_EQ(text.toStdString(), c.text) << c.kilometers << (c.distance ? " distance" : " length");
    }
}

TEST(HelpFormatting, AnglesAndTableRows)
{
    EXPECT_EQ(formatHelpAngle(kPi / 4.0), "45.0&deg;");
    // The input is in radians: 1.2713 * 180 / pi is about 72.84, shown with one decimal.
    EXPECT_EQ(formatHelpAngle(1.2713), "72.8&deg;");
    EXPECT_EQ(formatHelpAngle(kNaN), "-");
    EXPECT_EQ(helpTableRow("Radius", "10 km"),
        "<tr><td align=\"right\">Radius</td><td>&nbsp;&nbsp;&nbsp;</td><td align=\"left\"><font "
        "color=\"#ccccff\">10 km</font></td></tr>\n");
}

} // namespace
