/*
 * Checks unit conversion and the text made from lengths, time rates and shares, mostly with tables
 * that pair an input with the exact text expected. The measurement system is one setting shared by
 * the whole process, and the distance and vector functions read it instead of taking it as an
 * argument. A test that switches to imperial must therefore put metric back before it ends, or the
 * metric texts expected by later tests would no longer match.
 */
#include "app/units/measurement_units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Holds the imperial system for the life of the object. The destructor sets metric, not the system
// found at construction, so the guard suits only code that starts in metric, and an inner guard
// would end an outer one's effect early.
class ImperialUnits {
public:
    ImperialUnits() { setMeasurementSystem(MeasurementSystem::Imperial); }
    ~ImperialUnits() { setMeasurementSystem(MeasurementSystem::Metric); }
};

TEST(MeasurementUnits, ConversionsUseThePublishedFactors)
{
    EXPECT_DOUBLE_EQ(convertLength(1.0, LengthUnit::Mile, LengthUnit::Kilometer), 1.609344);
    EXPECT_DOUBLE_EQ(convertLength(1.609344, LengthUnit::Kilometer, LengthUnit::Mile), 1.0);
    EXPECT_DOUBLE_EQ(convertLength(1.0, LengthUnit::AstronomicalUnit, LengthUnit::Kilometer), 149597870.691);
    EXPECT_DOUBLE_EQ(convertLength(1.0, LengthUnit::Yard, LengthUnit::Foot), 3.0);
    EXPECT_DOUBLE_EQ(convertLength(1.0, LengthUnit::Foot, LengthUnit::Meter), 0.3048);
    EXPECT_DOUBLE_EQ(convertLength(25.0, LengthUnit::Millimeter, LengthUnit::Centimeter), 2.5);
    EXPECT_DOUBLE_EQ(convertMass(5.9721986e24, MassUnit::Kilogram, MassUnit::EarthMass), 1.0);
    // 1000 kg / 0.45359237 is 2204.62 pounds, or 2.20462 thousand; the expected figure is cut to
    // four decimals and so needs a tolerance.
    EXPECT_NEAR(convertMass(1000.0, MassUnit::Kilogram, MassUnit::ThousandPounds), 2.2046, 1e-4);
    EXPECT_DOUBLE_EQ(convertMass(2.0, MassUnit::MetricTon, MassUnit::Gram), 2.0e6);
    EXPECT_DOUBLE_EQ(convertMass(1.0, MassUnit::Pound, MassUnit::Kilogram), 0.45359237);
    EXPECT_DOUBLE_EQ(convertDuration(1.0, DurationUnit::JulianYear, DurationUnit::Day), 365.25);
    EXPECT_DOUBLE_EQ(convertDuration(90.0, DurationUnit::Minute, DurationUnit::Hour), 1.5);
    EXPECT_DOUBLE_EQ(convertDuration(1.0, DurationUnit::Second, DurationUnit::Millisecond), 1000.0);
    EXPECT_EQ(kilometersPerUnit(static_cast<LengthUnit>(8)), 0.0);
    EXPECT_EQ(kilogramsPerUnit(static_cast<MassUnit>(-1)), 0.0);
    EXPECT_EQ(secondsPerUnit(static_cast<DurationUnit>(6)), 0.0);
}

TEST(MeasurementUnits, SystemNamesAreExact)
{
    MeasurementSystem system = MeasurementSystem::Metric;
    EXPECT_TRUE(parseMeasurementSystem("imperial", &system));
    EXPECT_EQ(system, MeasurementSystem::Imperial);
    // Matching is case-sensitive, and a failed parse must leave the output alone: system still
    // holds Imperial from the call above.
    EXPECT_FALSE(parseMeasurementSystem("Metric", &system));
    EXPECT_EQ(system, MeasurementSystem::Imperial);
    EXPECT_TRUE(parseMeasurementSystem("metric", &system));
    EXPECT_EQ(system, MeasurementSystem::Metric);
    EXPECT_EQ(measurementSystemName(MeasurementSystem::Imperial), "imperial");
    EXPECT_EQ(measurementSystemName(MeasurementSystem::Metric), "metric");

    EXPECT_EQ(measurementSystem(), MeasurementSystem::Metric);
    setMeasurementSystem(MeasurementSystem::Imperial);
    EXPECT_EQ(measurementSystem(), MeasurementSystem::Imperial);
    setMeasurementSystem(MeasurementSystem::Metric);
}

// The tests run in the C locale, whose numbers Qt groups by thousands with ",".
TEST(MeasurementUnits, SignificantDigits)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // The number of decimals follows from the size before rounding, and a zero before the point
    // uses up a figure. So 99.95 to 3 gets one decimal and rounds up to 100.0, with four figures,
    // while 0.5 to 3 reads 0.50. Large values are filled with zeros: 1234.5678 to 3 is 1,230.
    struct Case {
        double x;
        int digits;
        const char* text;
    } cases[] = {
        { 0.0, 3, "0.000" },
        { 1.0, 3, "1.00" },
        { -0.5, 2, "-0.5" },
        { 0.5, 3, "0.50" },
        { 0.012345, 3, "0.012" },
        { 1234.5678, 3, "1,230" },
        { 99.95, 3, "100.0" },
        { 6378.137, 5, "6,378.1" },
        { -149597870.691, 4, "-149,600,000" },
        // No figure to write: a plain dash, never "nan" or "inf".
        { std::numeric_limits<double>::quiet_NaN(), 3, "-" },
        { infinity, 3, "-" },
        { -infinity, 3, "-" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatSignificantDigits(c.x, c.digits).toStdString(), c.text) << c.x << " to " << c.digits;
    }
    EXPECT_EQ(NumberFormat(3).toString(1234.5678), "1,230");
}

TEST(MeasurementUnits, DistancesAndVectorsInBothSystems)
{
    struct Case {
        double km;
        const char* metric;
        const char* imperial;
    };
    // 0.5 km is already written in kilometres, but its 0.31 miles still go in feet. The limit of
    // 2^53, about 9.007e15, applies to the converted figure: 1e16 km is past it, yet the same
    // length is 6.2e15 miles and can be written, while 1.5e16 km is 9.3e15 miles and gives a dash
    // in both systems.
    const Case cases[] = {
        { 0.25, "250.00 m", "820.21 feet" },
        { 0.5, "0.50 km", "1,640.42 feet" },
        { 1.0, "1.00 km", "0.62 miles" },
        { 12.3456789, "12.35 km", "7.67 miles" },
        { 500.0, "500.00 km", "310.69 miles" },
        { 149597870.7, "149,598,000 km", "92,955,800 miles" },
        // Never "inf" or "nan", nor a figure past the whole numbers a double
        // holds (2^53): a plain dash.
        { 9e15, "9,000,000,000,000,000 km", "5,592,340,000,000,000 miles" },
        { 1e16, "-", "6,213,710,000,000,000 miles" },
        { 1.5e16, "-", "-" },
        { 1e300, "-", "-" },
        { std::numeric_limits<double>::infinity(), "-", "-" },
        { std::numeric_limits<double>::quiet_NaN(), "-", "-" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readableDistance(c.km, 6), QLatin1String(c.metric)) << c.km;
        // Built after the metric check and destroyed at the end of each pass, so the next row
        // starts in metric again.
        ImperialUnits imperial;
        EXPECT_EQ(readableDistance(c.km, 6), QLatin1String(c.imperial)) << c.km;
    }
    EXPECT_EQ(
        readableVector(Eigen::Vector3d(6378.137, 6378.137, 6356.752), 4), QLatin1String("[ 6,378  6,378  6,357 ] km"));
    // One unit serves the three components. This vector is 0.54 km long, which as a plain distance
    // would be in kilometres, yet metres are expected because the components themselves are small.
    EXPECT_EQ(readableVector(Eigen::Vector3d(0.2, 0.3, 0.4), 4), QLatin1String("[ 200.0  300.0  400.0 ] m"));
    ImperialUnits imperial;
    EXPECT_EQ(readableVector(Eigen::Vector3d(1.609344, 3.218688, 4.828032), 4),
        QLatin1String("[ 1.00  2.00  3.00 ] miles"));
    EXPECT_EQ(
        readableVector(Eigen::Vector3d(0.3048, 0.6096, 0.9144), 4), QLatin1String("[ 1,000  2,000  3,000 ] feet"));
}

// A length written with three decimals ("500.000 km") reads as a thousands
// group wherever the point groups thousands.
TEST(MeasurementUnits, NoLengthFigureHasThreeDecimals)
{
    // The digits after the point of the figure, before any unit.
    const auto decimals = [](const QString& text) {
        const QString figure = text.section(QLatin1Char(' '), 0, 0);
        const int point = figure.indexOf(QLatin1Char('.'));
        return point < 0 ? 0 : figure.size() - point - 1;
    };
    for (int digits = 1; digits <= 8; ++digits) {
        // Stepping by a factor gives about a hundred lengths from 0.1 m up to 1e10 km, so both the
        // small and the large unit are reached for each digit count.
        for (double km = 1e-4; km < 1e10; km *= 1.37) {
            for (const QString& text : { readableDistance(km, digits), formatLengthFigure(km, digits) }) {
                EXPECT_LE(decimals(text), 2) << text.toStdString() << " for " << km << " km to " << digits << " digits";
            }
        }
    }
    EXPECT_EQ(lengthDecimals(3), 2);
    EXPECT_EQ(lengthDecimals(1), 1);
}

// The rate of the overlay's time line and the time panel, the C locale
// grouping thousands.
TEST(MeasurementUnits, TimeRates)
{
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double rate;
        const char* text;
    } cases[] = {
        { 1.0, "1" },
        { 0.001, "0.001" },
        { -100.0, "-100" },
        { 1.0 / 3.0, "0.333333" },
        { 1234.5, "1,235" },
        { -3600.0, "-3,600" },
        { 1e7, "10,000,000" },
        { infinity, "-" },
        { -infinity, "-" },
        { std::numeric_limits<double>::quiet_NaN(), "-" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatTimeRate(c.rate).toStdString(), c.text) << c.rate;
    }
}

// Shares written in messages: never rounded up to the whole, never down to 0.
TEST(MeasurementUnits, PercentagesOfAShareAreRoundedDownToTwoFigures)
{
    // Rounding down must still absorb the error of the multiplication: 0.29 * 100 is
    // 28.999999999999996 in doubles, and a bare floor would write 28. The double just below 1 must
    // stay at 99 all the same. 0.0999 is 9.99 percent and is cut to 9.9.
    const struct {
        double share;
        const char* text;
    } cases[] = {
        { 0.995, "99" },
        { 0.5, "50" },
        { 0.29, "29" },
        { 100000.0 / 120000.0, "83" },
        { 1.0, "100" },
        { std::nextafter(1.0, 0.0), "99" },
        { 0.999999999999999, "99" },
        // Percentages just below a power of ten, whose log10 rounds up to it.
        { 0.99999999999999634, "99" },
        { 0.00099999999999999633, "0.099" },
        { 0.1, "10" },
        { 0.0999, "9.9" },
        { 0.0013, "0.13" },
        { 0.001, "0.10" },
        { 1e-9, "0.00000010" },
        { 2.5e-7 * 0.999, "0.000024" },
        { 0.0, "0" },
        { std::numeric_limits<double>::quiet_NaN(), "0" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(percentRoundedDown(c.share).toStdString(), c.text) << c.share;
    }
}

TEST(MeasurementUnits, AnAxisAndItsNegativeAreNotIndependent)
{
    for (int a = 0; a < 6; ++a) {
        for (int b = 0; b < 6; ++b) {
            // An axis and its negative are three numbers apart, so (b + 3) % 6 is the opposite of
            // b: for b = 4 it is 1, which makes 1 and 4 dependent, while 1 and 2 are independent.
            EXPECT_EQ(axesAreIndependent(a, b), a != b && a != (b + 3) % 6) << a << ", " << b;
        }
    }
}

} // namespace
