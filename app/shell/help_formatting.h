#pragma once

#include <QString>

// Number formats of the generated help pages (body data sheets). Every one of
// them writes NaN and infinities as noFigure, a plain dash with no unit,
// never "nan" or "inf", and never truncates them into integers.

// x with six significant digits in g format (the "%1" of QString::arg).
QString formatHelpNumber(double x);

// x rounded to n significant digits: floor(x / s + 0.5) × s with
// s = 10^(floor(log10 |x|) − n + 1); 0 for 0, non-finite values unchanged.
double roundToSignificantDigits(double x, int n);

// "0" for 0. With p the decimal logarithm of |x| truncated toward zero: x with
// `digits` significant digits (NumberFormat) when |p| < limit, else
// "m&nbsp;&times;&nbsp;10<sup>p</sup>" with the mantissa x / 10^p in six-digit
// g format, which a line never breaks.
QString formatHelpScientific(double x, int limit, int digits);

// A distance given in km: beyond 0.1 au "%1 AU (%2 km)" (imperial
// "%1 AU (%2 mi)"), else "%1 km" or "%1 mi"; the au in 4-digit g format, the
// rest through formatHelpScientific with limit 7 and 4 digits, whose plain
// figures are length figures (formatLengthFigure: at most two decimals).
QString formatHelpDistance(double kilometers);

// A duration given in s: above 100 days in years of 365.25 days, above 2
// days in days (six-digit g format); below 3 hours "%1m %2s", else
// "%1h %2m %3s" in whole minutes and seconds.
QString formatHelpDuration(double seconds);

// An angle given in radians, in degrees with one decimal: "%1&deg;".
QString formatHelpAngle(double radians);

// One row of a data sheet's three-column table, the value in the light colour.
QString helpTableRow(const QString& label, const QString& value);
