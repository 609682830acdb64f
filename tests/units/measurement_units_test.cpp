#include "app/units/measurement_units.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(MeasurementUnits, ConversionsUseThePublishedFactors)
{
    EXPECT_DOUBLE_EQ(convertLength(1.0, LengthUnit::Mile, LengthUnit::Kilometer), 1.609344);
    EXPECT_DOUBLE_EQ(convertLength(1.609344, LengthUnit::Kilometer, LengthUnit::Mile), 1.0);
    EXPECT_DOUBLE_EQ(convertLength(1.0, LengthUnit::AstronomicalUnit, LengthUnit::Kilometer), 149597870.691);
    EXPECT_DOUBLE_EQ(convertLength(1.0, LengthUnit::Yard, LengthUnit::Foot), 3.0);
    EXPECT_DOUBLE_EQ(convertLength(1.0, LengthUnit::Foot, LengthUnit::Meter), 0.3048);
    EXPECT_DOUBLE_EQ(convertLength(25.0, LengthUnit::Millimeter, LengthUnit::Centimeter), 2.5);
    EXPECT_DOUBLE_EQ(convertMass(5.9721986e24, MassUnit::Kilogram, MassUnit::EarthMass), 1.0);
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
        // No logarithm to round by: written as they are.
        { std::numeric_limits<double>::quiet_NaN(), 3, "nan" },
        { infinity, 3, "inf" },
        { -infinity, 3, "-inf" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatSignificantDigits(c.x, c.digits).toStdString(), c.text) << c.x << " to " << c.digits;
    }
    EXPECT_EQ(NumberFormat(3).toString(1234.5678), "1,230");
}

TEST(MeasurementUnits, AnAxisAndItsNegativeAreNotIndependent)
{
    for (int a = 0; a < 6; ++a) {
        for (int b = 0; b < 6; ++b) {
            EXPECT_EQ(axesAreIndependent(a, b), a != b && a != (b + 3) % 6) << a << ", " << b;
        }
    }
}

} // namespace
