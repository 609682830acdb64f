#pragma once

#include <QString>

// Units of the quantities the program shows and reads, and the number format
// of its displays. Inside the program lengths are kilometres, masses
// kilograms and durations seconds; these convert at the edges.

enum class MeasurementSystem {
    Metric = 0,
    Imperial = 1,
};

// The process-wide system the displays follow; metric at start.
MeasurementSystem measurementSystem();
void setMeasurementSystem(MeasurementSystem system);
// "metric" or "imperial".
QString measurementSystemName(MeasurementSystem system);
// True, with the value, for exactly "metric" or "imperial"; otherwise false
// and the output untouched.
bool parseMeasurementSystem(const QString& text, MeasurementSystem* system);

enum class LengthUnit {
    Millimeter = 0,
    Centimeter = 1,
    Meter = 2,
    Kilometer = 3,
    AstronomicalUnit = 4,
    Foot = 5,
    Yard = 6,
    Mile = 7,
};

enum class MassUnit {
    Kilogram = 0,
    Gram = 1,
    EarthMass = 2,
    MetricTon = 3,
    Pound = 4,
    ThousandPounds = 5,
};

enum class DurationUnit {
    Millisecond = 0,
    Second = 1,
    Minute = 2,
    Hour = 3,
    Day = 4,
    JulianYear = 5,
};

// Kilometres, kilograms and seconds in one unit; 0 for a value outside the enumeration.
double kilometersPerUnit(LengthUnit unit);
double kilogramsPerUnit(MassUnit unit);
double secondsPerUnit(DurationUnit unit);

// x given in `from`, expressed in `to`.
double convertLength(double x, LengthUnit from, LengthUnit to);
double convertMass(double x, MassUnit from, MassUnit to);
double convertDuration(double x, DurationUnit from, DurationUnit to);

// x rounded to n significant digits and written in fixed notation with the
// system locale's decimal point and group separators. Decimals follow the
// truncated decimal logarithm, so values below 1 show one digit fewer (0.5 to
// 3 digits is "0.50"). NaN and infinities are written as the locale writes them.
QString formatSignificantDigits(double x, int n);

class NumberFormat {
public:
    explicit NumberFormat(int digits)
        : m_digits(digits)
    {
    }

    int digits() const { return m_digits; }
    QString toString(double x) const { return formatSignificantDigits(x, m_digits); }

private:
    int m_digits;
};

// Axis labels 0 to 5 are +x, +y, +z, -x, -y, -z: true when a and b name
// different axes (an axis and its negative do not).
bool axesAreIndependent(int a, int b);
