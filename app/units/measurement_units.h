#pragma once

#include <QString>

#include <Eigen/Core>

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

// What every display writes in place of a number that is not finite (NaN or
// an infinity), or that it cannot write: a plain dash, "-", never "nan" or "inf".
QString noFigure();

// The one number style of every display (overlay, panels, help pages): x in
// fixed notation with that many decimals, the system locale's decimal point
// and group separators. NaN and infinities are written as noFigure.
QString formatFixed(double x, int decimals);

// x rounded to n significant digits and written by formatFixed. Decimals
// follow the truncated decimal logarithm, so values below 1 show one digit
// fewer (0.5 to 3 digits is "0.50").
QString formatSignificantDigits(double x, int n);

// The decimals a length figure (km, m, miles, feet) is written with: at most
// two, since a figure with three ("500.000 km") reads as a thousands group to
// everyone whose locale groups thousands with the point.
int lengthDecimals(int decimals);
// A length figure with n significant digits, as formatSignificantDigits
// writes it but with lengthDecimals: 500 km to 6 digits is "500.00".
QString formatLengthFigure(double x, int n);

// A distance (km) with n significant digits as formatLengthFigure writes it,
// in the process-wide measurement system: "%1 m" below 0.5 km, else "%1 km";
// "%1 feet" below 0.5 mile, else "%1 miles". noFigure for a value that is
// not finite or whose figure in km or miles exceeds 2^53.
QString readableDistance(double km, int digits);
// "[ x  y  z ] unit": km or, when the components average below 0.5, m (feet
// and miles in the imperial system).
QString readableVector(const Eigen::Vector3d& km, int digits);

// The number of a time rate as the displays write it: magnitudes above 100
// to their whole digits (10,000,000), smaller ones to six significant digits
// in general notation (0.001, -100); noFigure for NaN and infinities.
QString formatTimeRate(double rate);

// A share between 0 and 1 as the number of a percentage in messages: two
// significant figures rounded down, in fixed notation without group
// separators, a share within a few units in the last place of a figure
// counting as reaching it (0.29 is "29", not "28"). A share short of the
// whole reads at most "99" (0.995 and 0.9999999999999999 are "99"), and a
// small one still more than 0 (0.0013 is "0.13", 1e-9 is "0.00000010"). A
// share of 1 or more is "100"; one of 0 or below, or NaN, is "0".
QString percentRoundedDown(double share);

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
