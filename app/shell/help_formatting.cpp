/*
 * Turns physical values into short HTML figures for the data sheets. Each formatter first returns
 * the dash for NaN or infinity, then picks a unit and a number style. Scientific and distance
 * figures share helpScientific, which takes the writer of its plain figures as a function pointer.
 */
#include "app/shell/help_formatting.h"

#include "app/units/measurement_units.h"
#include "common/constants.h"
#include "tavril/scene/saturating_cast.h"

#include <cmath>

namespace {

constexpr double kDaysPerYear = 365.25;

} // namespace

QString formatHelpNumber(double x)
{
    return std::isfinite(x) ? QStringLiteral("%1").arg(x) : noFigure();
}

// With x = 1234 and n = 2 the step is 10^(3 - 2 + 1) = 100, and floor(12.34 + 0.5) * 100 gives
// 1200. Halves round toward positive infinity, so -2.5 with one digit gives -2. Zero returns early
// because its logarithm is minus infinity.
double roundToSignificantDigits(double x, int n)
{
    if (x == 0.0 || !std::isfinite(x)) {
        return x;
    }
    const double step = std::pow(10.0, std::floor(std::log10(std::fabs(x))) - n + 1);
    return std::floor(x / step + 0.5) * step;
}

namespace {

// formatHelpScientific with the plain figure written by `plain` (x, digits).
QString helpScientific(double x, int limit, int digits, QString (*plain)(double, int))
{
    if (x == 0.0) {
        return QStringLiteral("0");
    }
    if (!std::isfinite(x)) {
        return formatHelpNumber(x);
    }
    // Truncation, not floor: for 0.00000002 the logarithm -7.7 becomes -7, so the mantissa is 0.2
    // rather than 2.
    const int exponent = tavril::saturatingCast<int>(std::trunc(std::log10(std::fabs(x))));
    if (std::abs(exponent) < limit) {
        return plain(x, digits);
    }
    // Non-breaking spaces: a narrow panel wraps the row before or after the number, never inside it.
    return QStringLiteral("%1&nbsp;&times;&nbsp;10<sup>%2</sup>")
        .arg(formatHelpNumber(x / std::pow(10.0, exponent)))
        .arg(exponent);
}

} // namespace

QString formatHelpScientific(double x, int limit, int digits)
{
    return helpScientific(x, limit, digits, formatSignificantDigits);
}

QString formatHelpDistance(double kilometers)
{
    if (!std::isfinite(kilometers)) {
        return noFigure();
    }
    const bool imperial = measurementSystem() == MeasurementSystem::Imperial;
    const double shown = imperial ? convertLength(kilometers, LengthUnit::Kilometer, LengthUnit::Mile) : kilometers;
    const QString value = helpScientific(shown, 7, 4, formatLengthFigure);
    // Tested in kilometers before any conversion, so both unit systems switch to AU at the same
    // distance. 149597870.7 km gives 1 AU, with 1.49598 × 10^8 km in parentheses.
    if (kilometers > 0.1 * kilometersPerUnit(LengthUnit::AstronomicalUnit)) {
        const QString au = QString::number(convertLength(kilometers, LengthUnit::Kilometer, LengthUnit::AstronomicalUnit), 'g', 4);
        return (imperial ? QStringLiteral("%1 AU (%2 mi)") : QStringLiteral("%1 AU (%2 km)")).arg(au, value);
    }
    return (imperial ? QStringLiteral("%1 mi") : QStringLiteral("%1 km")).arg(value);
}

QString formatHelpDuration(double seconds)
{
    if (!std::isfinite(seconds)) {
        return noFigure();
    }
    const double days = seconds / kSecondsPerDay;
    // The largest unit is tried first, so 250 days is written as about 0.684 years.
    if (days > 100.0) {
        return QStringLiteral("%1 years").arg(formatHelpNumber(days / kDaysPerYear));
    }
    if (days > 2.0) {
        return QStringLiteral("%1 days").arg(formatHelpNumber(days));
    }
    // Spans more than 2 days back have no whole hours to count.
    if (!(seconds >= -2.0 * kSecondsPerDay)) {
        return formatHelpNumber(seconds);
    }
    // Each part is cut toward zero and subtracted before the next: 12345 s gives 3 h, then 25 of
    // 25.75 min, then 45 s. Below 3 hours the hours are folded into the minutes, so 9000 s reads
    // 150m 0s.
    const long long hours = tavril::saturatingCast<long long>(seconds / 3600.0);
    const double minutes = (seconds - static_cast<double>(hours) * 3600.0) / 60.0;
    const long long wholeMinutes = tavril::saturatingCast<long long>(minutes);
    const long long wholeSeconds
        = tavril::saturatingCast<long long>(seconds - static_cast<double>(hours) * 3600.0 - wholeMinutes * 60.0);
    if (hours < 3) {
        return QStringLiteral("%1m %2s").arg(hours * 60 + wholeMinutes).arg(wholeSeconds);
    }
    return QStringLiteral("%1h %2m %3s").arg(hours).arg(wholeMinutes).arg(wholeSeconds);
}

QString formatHelpAngle(double radians)
{
    if (!std::isfinite(radians)) {
        return noFigure();
    }
    // The angle is not reduced to one turn: two full turns show as 720.0.
    return QStringLiteral("%1&deg;").arg(radians * kDegreesPerRadian, 0, 'f', 1);
}

// Both texts go in as HTML, so the entities and superscripts of the formatters above work. Plain
// text must be escaped by the caller.
QString helpTableRow(const QString& label, const QString& value)
{
    return QStringLiteral("<tr><td align=\"right\">%1</td><td>&nbsp;&nbsp;&nbsp;</td><td align=\"left\"><font "
                          "color=\"#ccccff\">%2</font></td></tr>\n")
        .arg(label, value);
}
