#include "app/units/measurement_units.h"

#include "common/constants.h"

#include <QLocale>

#include <cmath>

namespace {

MeasurementSystem& currentMeasurementSystem()
{
    static MeasurementSystem system = MeasurementSystem::Metric;
    return system;
}

constexpr double kKilometersPerFoot = 0.0003048;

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
        return 3.0 * kKilometersPerFoot;
    case LengthUnit::Mile:
        return 1.609344;
    }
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
        return 31557600.0;
    }
    return 0.0;
}

double convertLength(double x, LengthUnit from, LengthUnit to)
{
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

QString formatSignificantDigits(double x, int n)
{
    int decimals = n;
    // NaN and infinities have no logarithm to round by; truncating theirs into an int is undefined.
    if (x != 0.0 && std::isfinite(x)) {
        const double magnitude = std::log10(std::fabs(x));
        decimals = n - static_cast<int>(std::trunc(magnitude)) - 1;
        if (decimals < 0) {
            decimals = 0;
        }
        const double step = std::pow(10.0, std::floor(magnitude) - n + 1);
        x = std::floor(x / step + 0.5) * step;
    } else if (x != 0.0) {
        decimals = 0;
    }
    return QLocale::system().toString(x, 'f', decimals);
}

bool axesAreIndependent(int a, int b)
{
    return a % 3 != b % 3;
}
