/*
 * Puts the main window, the simulation settings and the number formatters within reach of QML. A
 * setter hands its value to the window or the settings, and their change signal comes back through
 * the connections made in the constructor, which is how QML bindings learn of a change made here
 * or elsewhere. The format methods hold the real logic: they stop values that are not finite or
 * leave that to the formatter they call, and distance and speed first ask the program-wide
 * measurement system which unit to write.
 */
#include "app/shell/qml_orrelis_wrapper.h"

#include "app/catalog/catalog_values.h"
#include "app/shell/orrelis.h"
#include "app/units/measurement_units.h"
#include "app/view/simulation_settings.h"

#include <QLocale>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace {

// The number in the template of its unit, written the United States' way
// whatever the system locale; a number that is not finite has no unit either.
QString quantity(const QString& unitTemplate, double value, int decimals)
{
    // The test comes before the template is filled, since otherwise the text "nan" or "inf" would
    // appear with a unit behind it.
    if (!std::isfinite(value)) {
        return noFigure();
    }
    // The locale groups thousands: 1234.5 with one decimal in "%1 km" gives "1,234.5 km".
    return unitTemplate.arg(QLocale(QLocale::English, QLocale::UnitedStates).toString(value, 'f', decimals));
}

} // namespace

QMLOrrelisWrapper::QMLOrrelisWrapper(Orrelis* window, SimulationSettings* settings, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_settings(settings)
{
    // Signals are connected straight to signals, so no slot runs in between and each arrives in
    // QML with the arguments its source gave it.
    connect(
        m_settings, &SimulationSettings::bodiesSpiceDrivenChanged, this, &QMLOrrelisWrapper::bodiesSpiceDrivenChanged);
    connect(m_window, &Orrelis::hideToolBarChanged, this, &QMLOrrelisWrapper::hideToolBarChanged);
    connect(m_window, &Orrelis::autoHideToolBarChanged, this, &QMLOrrelisWrapper::autoHideToolBarChanged);
    connect(m_window, &Orrelis::videoSizeChanged, this, &QMLOrrelisWrapper::videoSizeChanged);
    // This one goes through a slot, because the window sends the enum while the property's change
    // signal carries the system's name.
    connect(m_window, &Orrelis::measurementSystemChanged, this, &QMLOrrelisWrapper::onMeasurementSystemChanged);
    connect(m_window, &Orrelis::announcementReceived, this, &QMLOrrelisWrapper::announcementReceived);
    connect(m_window, &Orrelis::loadedCatalogsChanged, this, &QMLOrrelisWrapper::loadedCatalogsChanged);
}

bool QMLOrrelisWrapper::bodiesSpiceDriven() const
{
    return m_settings->bodiesSpiceDriven();
}

void QMLOrrelisWrapper::setBodiesSpiceDriven(bool driven)
{
    m_settings->setBodiesSpiceDriven(driven);
}

bool QMLOrrelisWrapper::autoHideToolBar() const
{
    return m_window->autoHideToolBar();
}

void QMLOrrelisWrapper::setAutoHideToolBar(bool autoHide)
{
    m_window->setAutoHideToolBar(autoHide);
}

bool QMLOrrelisWrapper::hideToolBar() const
{
    return m_window->hideToolBar();
}

void QMLOrrelisWrapper::setHideToolBar(bool hide)
{
    m_window->setHideToolBar(hide);
}

QString QMLOrrelisWrapper::videoSize() const
{
    return m_window->videoSize();
}

void QMLOrrelisWrapper::setVideoSize(const QString& name)
{
    m_window->setVideoSize(name);
}

QString QMLOrrelisWrapper::measurementSystem() const
{
    // The leading :: picks the free function; without it the name would mean this method.
    return measurementSystemName(::measurementSystem());
}

void QMLOrrelisWrapper::setMeasurementSystem(const QString& name)
{
    // Starting from the current system gives the parser a value to leave in place, so for an
    // unknown name the window is handed the system already in force.
    MeasurementSystem system = ::measurementSystem();
    parseMeasurementSystem(name, &system);
    m_window->setMeasurementSystem(system);
}

void QMLOrrelisWrapper::onMeasurementSystemChanged(MeasurementSystem ms)
{
    emit measurementSystemChanged(measurementSystemName(ms));
}

void QMLOrrelisWrapper::loadAddOn(const QString& source)
{
    m_window->loadAddOn(source);
}

void QMLOrrelisWrapper::unloadAddOn(const QString& source)
{
    m_window->unloadAddOn(source);
}

bool QMLOrrelisWrapper::isCatalogLoaded(const QString& source) const
{
    return m_window->isCatalogLoaded(source);
}

QVariant QMLOrrelisWrapper::getSetting(const QString& key) const
{
    const QVariant value = QSettings().value(key);
    // Only text is examined, and the comparison is exact: "True" or "1" stays a string, and a
    // value stored with another type is returned as it is.
    if (value.userType() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1String("true")) {
            return true;
        }
        if (text == QLatin1String("false")) {
            return false;
        }
    }
    return value;
}

QString QMLOrrelisWrapper::formatNumber(double value, int precision) const
{
    if (!std::isfinite(value)) {
        return noFigure();
    }
    // A plain %1 ignores the locale, so 1234.5 with precision 2 reads "1234.50". The field width
    // is 0, so the fill character never shows.
    return QStringLiteral("%1").arg(value, 0, 'f', precision, QLatin1Char(' '));
}

QString QMLOrrelisWrapper::formatNumberSignificantDigits(double value, int digits) const
{
    // A negative count is raised to 0 here; values that are not finite are left to the called
    // function.
    return formatSignificantDigits(value, std::max(digits, 0));
}

QString QMLOrrelisWrapper::formatRoundedNumber(double value) const
{
    if (!std::isfinite(value)) {
        return noFigure();
    }
    // std::round takes halves away from zero; adding 0 turns −0 into 0.
    return QString::number(std::round(value) + 0.0, 'f', 0);
}

QString QMLOrrelisWrapper::formatDistance(double value, int precision) const
{
    // The system is asked on each call, so text already shown keeps its old unit until QML calls
    // again after measurementSystemChanged. 100 km with two decimals becomes "62.14 miles".
    if (::measurementSystem() == MeasurementSystem::Imperial) {
        return quantity(tr("%1 miles"), convertLength(value, LengthUnit::Kilometer, LengthUnit::Mile),
            lengthDecimals(precision));
    }
    return quantity(tr("%1 km"), value, lengthDecimals(precision));
}

QString QMLOrrelisWrapper::formatSpeed(double value, int precision) const
{
    if (::measurementSystem() == MeasurementSystem::Imperial) {
        // Two steps: kilometres to miles, then per second to per hour. 1 km/s is 0.621371 miles
        // per second, times 3600 about 2236.9 mph.
        const double milesPerHour
            = convertLength(value, LengthUnit::Kilometer, LengthUnit::Mile) * secondsPerUnit(DurationUnit::Hour);
        return quantity(tr("%1 mph"), milesPerHour, precision);
    }
    return quantity(tr("%1 km/s"), value, precision);
}

QString QMLOrrelisWrapper::formatTimeRate(double rate) const
{
    // Without the :: this would call itself without end.
    return ::formatTimeRate(rate);
}

QString QMLOrrelisWrapper::formatScientificNumber(double value, int precision) const
{
    if (!std::isfinite(value)) {
        return noFigure();
    }
    // The 'g' format picks the shorter of plain and exponent writing: with precision 3, 123456
    // reads "1.23e+05" but 0.5 stays "0.5".
    return QString::number(value, 'g', precision);
}

QString QMLOrrelisWrapper::quotedText(const QString& text) const
{
    return messageQuote(text);
}
