/*
 * Converts lengths, masses and durations through one base unit each, and writes numbers as display
 * text. A conversion multiplies by the factor of the source unit and divides by that of the
 * target. Distances and vectors first pick a unit from the process-wide measurement system, are
 * then rounded to significant digits, and end in formatFixed, which applies the system locale.
 * That system is the one piece of mutable state here and is read at each call, so text already
 * made does not follow a later change.
 */
#include "app/units/measurement_units.h"

#include "common/constants.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Initialised on the first call, so it is ready even for code that runs during static
// initialisation. It returns a reference because the setter assigns through it.
MeasurementSystem& currentMeasurementSystem()
{
    static MeasurementSystem system = MeasurementSystem::Metric;
    return system;
}

constexpr double kKilometersPerFoot = 0.0003048;
// Below half a kilometre (or mile) distances are given in metres (or feet).
constexpr double kSmallDistance = 0.5;

QString translated(const char* text)
{
    // Without a translation Qt gives the source text back, so the "%1" marker is still there for
    // the caller's arg().
    return QCoreApplication::translate("MeasurementUnits", text);
}

} // namespace

MeasurementSystem measurementSystem()
{
    return currentMeasurementSystem();
}

void setMeasurementSystem(MeasurementSystem system)
{
    currentMeasurementSystem() = system;
}

QString measurementSystemName(MeasurementSystem system)
{
    return system == MeasurementSystem::Imperial ? QStringLiteral("imperial") : QStringLiteral("metric");
}

bool parseMeasurementSystem(const QString& text, MeasurementSystem* system)
{
    if (text == QLatin1String("metric")) {
        *system = MeasurementSystem::Metric;
        return true;
    }
    if (text == QLatin1String("imperial")) {
        *system = MeasurementSystem::Imperial;
        return true;
    }
    return false;
}

double kilometersPerUnit(LengthUnit unit)
{
    switch (unit) {
    case LengthUnit::Millimeter:
        return 1.0e-6;
    case LengthUnit::Centimeter:
        return 1.0e-5;
    case LengthUnit::Meter:
        return 0.001;
    case LengthUnit::Kilometer:
        return 1.0;
    case LengthUnit::AstronomicalUnit:
        return kKilometersPerAu;
    case LengthUnit::Foot:
        return kKilometersPerFoot;
    case LengthUnit::Yard:
        // 3 × 0.0003048 = 0.0009144 km.
        return 3.0 * kKilometersPerFoot;
    case LengthUnit::Mile:
        return 1.609344;
    }
    // Reached only by a value cast from outside the enumeration. Converting to such a unit divides
    // by 0 and gives an infinity or NaN, which formatFixed writes as a dash; converting a finite
    // figure from it gives 0.
    return 0.0;
}

double kilogramsPerUnit(MassUnit unit)
{
    switch (unit) {
    case MassUnit::Kilogram:
        return 1.0;
    case MassUnit::Gram:
        return 0.001;
    case MassUnit::EarthMass:
        return 5.9721986e24;
    case MassUnit::MetricTon:
        return 1000.0;
    case MassUnit::Pound:
        return 0.45359237;
    case MassUnit::ThousandPounds:
        return 453.59237;
    }
    return 0.0;
}

double secondsPerUnit(DurationUnit unit)
{
    switch (unit) {
    case DurationUnit::Millisecond:
        return 0.001;
    case DurationUnit::Second:
        return 1.0;
    case DurationUnit::Minute:
        return 60.0;
    case DurationUnit::Hour:
        return 3600.0;
    case DurationUnit::Day:
        return kSecondsPerDay;
    case DurationUnit::JulianYear:
        // 365.25 days of 86400 seconds.
        return 31557600.0;
    }
    return 0.0;
}

double convertLength(double x, LengthUnit from, LengthUnit to)
{
    // One mile in feet: 1 × 1.609344 / 0.0003048 = 5280.
    return x * kilometersPerUnit(from) / kilometersPerUnit(to);
}

double convertMass(double x, MassUnit from, MassUnit to)
{
    return x * kilogramsPerUnit(from) / kilogramsPerUnit(to);
}

double convertDuration(double x, DurationUnit from, DurationUnit to)
{
    return x * secondsPerUnit(from) / secondsPerUnit(to);
}

QString noFigure()
{
    return QStringLiteral("-");
}

QString formatFixed(double x, int decimals)
{
    if (!std::isfinite(x)) {
        return noFigure();
    }
    return QLocale::system().toString(x, 'f', decimals);
}

namespace {

// x rounded to n significant digits, written with at most maxDecimals decimals.
QString significantDigitsText(double x, int n, int maxDecimals)
{
    // Zero has no logarithm and keeps this value, so 0 to 3 digits is written "0.000" unless
    // maxDecimals is lower.
    int decimals = n;
    // NaN and infinities have no logarithm to round by; truncating theirs into an int is undefined.
    if (x != 0.0 && std::isfinite(x)) {
        const double magnitude = std::log10(std::fabs(x));
        // 1234.5 to 6 digits: the logarithm 3.09 truncates to 3, which leaves 6 - 3 - 1 = 2
        // decimals. Below 1 truncation goes toward zero, so 0.05 to 3 digits gets 3 decimals,
        // "0.050".
        decimals = n - static_cast<int>(std::trunc(magnitude)) - 1;
        // A number with more whole digits than n would ask for negative decimals; the rounding
        // below puts zeros in its last whole digits instead.
        if (decimals < 0) {
            decimals = 0;
        }
        // The step is the place value of the n-th significant digit. It needs floor, not the
        // truncation used for the decimals, to stay right below 1. 123456 to 3 digits: step 10^(5
        // - 3 + 1) = 1000, 123.456 rounds to 123, result 123000. Halves go up, toward positive
        // infinity.
        const double step = std::pow(10.0, std::floor(magnitude) - n + 1);
        x = std::floor(x / step + 0.5) * step;
    } else if (x != 0.0) {
        decimals = 0;
    }
    // The cap affects only the writing: x is already rounded to n digits and is rounded again here
    // if maxDecimals is lower, so 1.23456 to 6 digits with a cap of 2 is "1.23".
    return formatFixed(x, std::min(decimals, maxDecimals));
}

// Lengths never show three decimals, which read as a thousands group.
constexpr int kMaxLengthDecimals = 2;
// Beyond 2^53 a double no longer holds every whole number: a distance figure
// written out in full would end in digits that mean nothing.
constexpr double kLargestDistanceFigure = 9007199254740992.0;
// NaN fails the comparison, so it is refused together with infinities and oversized figures.
bool writableDistanceFigure(double x)
{
    return std::fabs(x) <= kLargestDistanceFigure;
}
// Rates of at most this magnitude keep their fraction (0.001x, 0.5x).
constexpr double kWholeRateAbove = 100.0;
constexpr int kRateDigits = 6;

} // namespace

QString formatSignificantDigits(double x, int n)
{
    // The largest int as cap leaves the number of decimals to n alone.
    return significantDigitsText(x, n, std::numeric_limits<int>::max());
}

int lengthDecimals(int decimals)
{
    return std::min(decimals, kMaxLengthDecimals);
}

QString formatLengthFigure(double x, int n)
{
    return significantDigitsText(x, n, kMaxLengthDecimals);
}

QString formatTimeRate(double rate)
{
    if (!std::isfinite(rate)) {
        return noFigure();
    }
    const double magnitude = std::fabs(rate);
    if (magnitude > kWholeRateAbove) {
        // Asking for as many significant digits as there are whole ones leaves no decimals: 1234.5
        // has floor(3.09) + 1 = 4 and is written as 1235, with the locale's grouping.
        return NumberFormat(int(std::floor(std::log10(magnitude))) + 1).toString(rate);
    }
    return QLocale::system().toString(rate, 'g', kRateDigits);
}

QString percentRoundedDown(double share)
{
    // Negated so that NaN, which fails every comparison, also ends here.
    if (!(share > 0.0)) {
        return QStringLiteral("0");
    }
    if (share >= 1.0) {
        return QStringLiteral("100");
    }
    // A few units in the last place, so that 0.29 × 100 = 28.999… still
    // counts as 29, yet a share short of the whole stays short of 100.
    const double percent = std::min(
        share * 100.0 * (1.0 + 16.0 * std::numeric_limits<double>::epsilon()), std::nextafter(100.0, 0.0));
    // The place of the second significant figure, one lower where log10 of a
    // value just below a power of ten rounded up to it.
    int place = static_cast<int>(std::floor(std::log10(percent))) - 1;
    // If percent is just under 10 and its logarithm rounds up to 1, place comes out as 0 and only
    // one figure, 9, would remain; lowering it to -1 gives "9.9".
    if (std::floor(percent / std::pow(10.0, place)) < 10.0) {
        --place;
    }
    const double step = std::pow(10.0, place);
    // QString::number ignores the locale, unlike formatFixed. For 0.0013 percent is 0.13 and place
    // -2, so 13 steps of 0.01 are written with 2 decimals. A place of 0 or more needs none.
    return QString::number(std::floor(percent / step) * step, 'f', std::max(0, -place));
}

QString readableDistance(double km, int digits)
{
    if (measurementSystem() == MeasurementSystem::Imperial) {
        const double miles = convertLength(km, LengthUnit::Kilometer, LengthUnit::Mile);
        if (!writableDistanceFigure(miles)) {
            return noFigure();
        }
        // The unit is chosen before rounding, so a figure just under the limit stays in the small
        // unit even if it rounds up to it. The metric branch does the same: 0.4999 km to 3 digits
        // is "500 m", while 0.5 km is "0.50 km".
        if (miles < kSmallDistance) {
            return translated("%1 feet").arg(
                formatLengthFigure(convertLength(km, LengthUnit::Kilometer, LengthUnit::Foot), digits));
        }
        return translated("%1 miles").arg(formatLengthFigure(miles, digits));
    }
    if (!writableDistanceFigure(km)) {
        return noFigure();
    }
    if (km < kSmallDistance) {
        return translated("%1 m").arg(formatLengthFigure(km * 1000.0, digits));
    }
    return translated("%1 km").arg(formatLengthFigure(km, digits));
}

QString readableVector(const Eigen::Vector3d& km, int digits)
{
    // One unit serves all three components, chosen by their signed mean and not by the vector's
    // length. A NaN mean fails the comparison and leaves km or miles; the components that are not
    // finite are then each written as a dash.
    LengthUnit unit = LengthUnit::Kilometer;
    const char* word = "km";
    if (measurementSystem() == MeasurementSystem::Imperial) {
        unit = LengthUnit::Mile;
        word = "miles";
        if (convertLength(km.mean(), LengthUnit::Kilometer, LengthUnit::Mile) < kSmallDistance) {
            unit = LengthUnit::Foot;
            word = "feet";
        }
    } else if (km.mean() < kSmallDistance) {
        unit = LengthUnit::Meter;
        word = "m";
    }
    const auto component
        = [&](double x) { return formatLengthFigure(convertLength(x, LengthUnit::Kilometer, unit), digits); };
    // All four texts go into a single arg() call, which replaces the markers in one pass and never
    // searches the inserted text for more.
    return QStringLiteral("[ %1  %2  %3 ] %4")
        .arg(component(km.x()), component(km.y()), component(km.z()), translated(word));
}

bool axesAreIndependent(int a, int b)
{
    // An axis and its negative are 3 apart and share a remainder: 1 (+y) and 4 (-y) both give 1,
    // while 0 and 5 give 0 and 2 and are independent.
    return a % 3 != b % 3;
}
