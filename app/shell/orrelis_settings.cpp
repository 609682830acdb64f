/*
 * Moves the view settings and a few window choices between the running program and a QSettings
 * store. Loading and saving walk the same two switch tables and the same number records, so an
 * entry's key and default stand in one place for both directions. Numbers are held to their range
 * both ways: a stored one as it is read, a current one before it is written. Some keys sit at the
 * top level and others in the "ui" group, and the two functions must agree on which. Saving ends
 * by asking for the outcome and can put a failure before the user.
 */
#include "app/shell/orrelis.h"

#include "app/shell/prompts.h"
#include "app/shell/setting_ranges.h"
#include "app/shell/stored_settings.h"
#include "app/view/simulation_settings.h"

#include <QAction>
#include <QSettings>

namespace {

// One row ties a key to a getter and setter of SimulationSettings through member pointers, so one
// loop serves a whole table. Rows are filled by position, and both pointers are called without a
// null check: each row needs all four entries, with a getter and setter of the same setting.
struct StoredSwitch {
    const char* key;
    bool defaultValue;
    bool (SimulationSettings::*get)() const;
    void (SimulationSettings::*set)(bool);
};

// The top-level switches before "starStyle", in the store's order.
const StoredSwitch kLeadingSwitches[] = {
    { "milkyWay", false, &SimulationSettings::milkyWayVisibility, &SimulationSettings::setMilkyWayVisibility },
    { "clouds", true, &SimulationSettings::cloudsVisibility, &SimulationSettings::setCloudsVisibility },
    { "atmospheres", true, &SimulationSettings::atmospheresVisibility, &SimulationSettings::setAtmosphereVisibility },
    { "eclipseShadows", true, &SimulationSettings::eclipseShadowsVisibility,
        &SimulationSettings::setEclipseShadowsVisibility },
    { "generalShadows", false, &SimulationSettings::shadowsVisibility, &SimulationSettings::setShadowsVisibility },
    { "reflections", false, &SimulationSettings::reflectionsVisibility, &SimulationSettings::setReflectionsVisibility },
    { "sunGlare", true, &SimulationSettings::sunGlareVisibility, &SimulationSettings::setSunGlareVisibility },
};

// The top-level switches after "ambientLight", in the store's order.
const StoredSwitch kTrailingSwitches[] = {
    { "labels", true, &SimulationSettings::labelsVisibility, &SimulationSettings::setLabelsVisibility },
    { "latLongLabels", true, &SimulationSettings::latLongLabelsVisibility,
        &SimulationSettings::setLatLongLabelsVisibility },
    { "surfaceFeatureLabels", false, &SimulationSettings::surfaceLabelsVisibility,
        &SimulationSettings::setSurfaceLabelsVisibility },
    { "observationFeatureLabels", false, &SimulationSettings::observationLabelsVisibility,
        &SimulationSettings::setObservationLabelsVisibility },
    { "planetOrbits", true, &SimulationSettings::planetOrbitsVisibility,
        &SimulationSettings::setPlanetOrbitsVisibility },
    { "centerIndicator", true, &SimulationSettings::centerIndicatorVisibility,
        &SimulationSettings::setCenterIndicatorVisibility },
    { "equatorialGrid", false, &SimulationSettings::equatorialGridVisibility,
        &SimulationSettings::setEquatorialGridVisibility },
    { "ecliptic", false, &SimulationSettings::eclipticVisibility, &SimulationSettings::setEclipticVisibility },
    { "constellationFigures", false, &SimulationSettings::constellationFiguresVisibility,
        &SimulationSettings::setConstellationFiguresVisibility },
    { "constellationNames", false, &SimulationSettings::constellationNamesVisibility,
        &SimulationSettings::setConstellationNamesVisibility },
    { "starNames", false, &SimulationSettings::starNamesVisibility, &SimulationSettings::setStarNamesVisibility },
    { "spiceBodies", false, &SimulationSettings::bodiesSpiceDriven, &SimulationSettings::setBodiesSpiceDriven },
    { "infoText", true, &SimulationSettings::infoTextVisibility, &SimulationSettings::setInfoTextVisibility },
    { "statusMessages", true, &SimulationSettings::statusMessagesVisibility,
        &SimulationSettings::setStatusMessagesVisibility },
    { "spiceMessages", true, &SimulationSettings::spiceMessagesVisibility,
        &SimulationSettings::setSpiceMessagesVisibility },
};

// Months count from 0, so 0 to 11 are taken and 12 is already outside.
constexpr int kLastEarthMapMonth = 11;

// A number the store keeps, with the range its control reaches: a value read
// outside it takes the default, so that no start inherits a setting the user
// could not have made (a white sky of magnitude-30 stars, say).
struct StoredNumber {
    const char* key;
    double defaultValue;
    SettingRange range;
};

// Magnitudes grow as stars get fainter, which is why the brightest limit is the lower end of the
// range.
const StoredNumber kLimitingMagnitude = { "limitingMagnitude", 8.0,
    { SimulationSettings::BrightestLimitingMagnitude, SimulationSettings::FaintestLimitingMagnitude } };
const StoredNumber kAmbientLight = { "ambientLight", 0.15, kAmbientLightRange };
// This key and the next are relative to the "ui" group: the full name is "ui/gotoObjectTime". Used
// outside beginGroup and endGroup, the record would address a different entry.
const StoredNumber kGotoObjectTime = { "gotoObjectTime", 6.0, kGotoObjectTimeRange };
const StoredNumber kVectorScaleFactor = { "vectorScaleFactor", 1.0, kVectorScaleFactorRange };

double readNumber(const QSettings& store, const StoredNumber& number)
{
    return storedDouble(
        store, QLatin1String(number.key), number.defaultValue, number.range.minimum, number.range.maximum);
}

// The limits are narrowed along with the default, so that they round as a float value does: 0.1 as
// a float is about 0.1000000015, just above the double 0.1.
float readFloat(const QSettings& store, const StoredNumber& number)
{
    return storedFloat(store, QLatin1String(number.key), float(number.defaultValue), float(number.range.minimum),
        float(number.range.maximum));
}

// What is written back: the value, or the default where something set one
// outside the range since.
double soundNumber(double value, const StoredNumber& number)
{
    // A value outside is not moved to the nearest limit: an ambient light beyond its range is
    // written as 0.15.
    return number.range.contains(value) ? value : number.defaultValue;
}

// Relies on Points and GaussianWithSpikes being the lowest and highest styles. A style added
// outside them would be saved as Gaussian until the limits here and in loadSettings are widened.
bool isStarStyle(int style)
{
    return style >= SimulationSettings::Points && style <= SimulationSettings::GaussianWithSpikes;
}

bool isVideoSizeName(const QString& name)
{
    return videoSizeFromName(name).isValid();
}

} // namespace

// Overwrites the current settings through their setters, so it needs m_settings in place.
void Orrelis::loadSettings()
{
    // A default-constructed QSettings finds its store by the organization and application names
    // set on QCoreApplication, so these must be set beforehand and be the same when saving.
    QSettings store;
    for (const StoredSwitch& stored : kLeadingSwitches) {
        (m_settings->*stored.set)(storedBool(store, QLatin1String(stored.key), stored.defaultValue));
    }
    // The store holds a plain integer, so the limits go to storedInt before the result is cast to
    // the enumeration.
    m_settings->setStarStyle(SimulationSettings::StarStyle(storedInt(store, QStringLiteral("starStyle"),
        SimulationSettings::Gaussian, SimulationSettings::Points, SimulationSettings::GaussianWithSpikes)));
    m_settings->setEarthMapMonth(storedInt(
        store, QStringLiteral("earthMapMonth"), SimulationSettings::DefaultEarthMapMonth, 0, kLastEarthMapMonth));
    m_settings->setLimitingMagnitude(readNumber(store, kLimitingMagnitude));
    m_settings->setAmbientLightMagnitude(readNumber(store, kAmbientLight));
    for (const StoredSwitch& stored : kTrailingSwitches) {
        (m_settings->*stored.set)(storedBool(store, QLatin1String(stored.key), stored.defaultValue));
    }

    // Until endGroup every key gets the prefix "ui/", so "hideToolBar" is looked up as
    // "ui/hideToolBar".
    store.beginGroup(QStringLiteral("ui"));
    m_settings->setGotoObjectTime(readNumber(store, kGotoObjectTime));
    m_settings->setVectorScaleFactor(readFloat(store, kVectorScaleFactor));

    setHideToolBar(storedBool(store, QStringLiteral("hideToolBar"), false));
    setAutoHideToolBar(storedBool(store, QStringLiteral("autoHideToolBar"), false));

    // Starts from the system in use, so the setter below gets a definite value even if parsing
    // writes none.
    MeasurementSystem system = measurementSystem();
    parseMeasurementSystem(
        store.value(QStringLiteral("measurementSystem"), QStringLiteral("metric")).toString(), &system);
    setMeasurementSystem(system);

    // Always normal: the stored "fullscreen" does not make the window full screen.
    showNormal();
    // Must come before "videoSize", which saveSettings writes at the top level; inside the group
    // the lookup would be for "ui/videoSize" and miss it.
    store.endGroup();

    setVideoSize(storedName(store, QStringLiteral("videoSize"), QStringLiteral("720p"), isVideoSizeName));
}

// Writes what loadSettings reads, under the same keys and groups, plus "fullscreen" and
// "previouslyRun", which loadSettings does not apply.
void Orrelis::saveSettings()
{
    QSettings store;
    for (const StoredSwitch& stored : kLeadingSwitches) {
        store.setValue(QLatin1String(stored.key), (m_settings->*stored.get)());
    }
    const int starStyle = m_settings->starStyle();
    store.setValue(QStringLiteral("starStyle"), isStarStyle(starStyle) ? starStyle : int(SimulationSettings::Gaussian));
    const int month = m_settings->earthMapMonth();
    // A month of 11 is kept, while 12 or -1 is replaced by the default month.
    store.setValue(QStringLiteral("earthMapMonth"),
        month >= 0 && month <= kLastEarthMapMonth ? month : SimulationSettings::DefaultEarthMapMonth);
    store.setValue(
        QLatin1String(kLimitingMagnitude.key), soundNumber(m_settings->limitingMagnitude(), kLimitingMagnitude));
    store.setValue(QLatin1String(kAmbientLight.key), soundNumber(m_settings->ambientLightMagnitude(), kAmbientLight));
    for (const StoredSwitch& stored : kTrailingSwitches) {
        store.setValue(QLatin1String(stored.key), (m_settings->*stored.get)());
    }

    store.beginGroup(QStringLiteral("ui"));
    store.setValue(QLatin1String(kGotoObjectTime.key), soundNumber(m_settings->gotoObjectTime(), kGotoObjectTime));
    store.setValue(
        QLatin1String(kVectorScaleFactor.key), float(soundNumber(m_settings->vectorScaleFactor(), kVectorScaleFactor)));
    store.setValue(QStringLiteral("hideToolBar"), m_hideToolBar);
    store.setValue(QStringLiteral("autoHideToolBar"), m_autoHideToolBar);
    store.setValue(QStringLiteral("measurementSystem"), measurementSystemName(measurementSystem()));
    // Without a full-screen action the stored value is false.
    store.setValue(QStringLiteral("fullscreen"), m_fullScreenAction && m_fullScreenAction->isChecked());
    store.endGroup();

    // Written as it stands; the name is checked by isVideoSizeName on the next load.
    store.setValue(QStringLiteral("videoSize"), m_videoSize);
    store.setValue(QStringLiteral("previouslyRun"), true);
    // The window has closed, and the choices of the session are lost with
    // the program unless the user learns of it before the program ends.
    const QString failure = saveStoredSettings(store);
    // An empty text means there is nothing to report. The box also depends on m_saveFailureWindow,
    // so a failure alone does not open it.
    if (!failure.isEmpty() && m_saveFailureWindow) {
        // The box has no parent because the window is already closed.
        Prompts::current()->warning(nullptr, tr("Settings Not Saved"), failure);
    }
}
