#include "app/shell/orrelis.h"

#include "app/shell/stored_settings.h"
#include "app/view/simulation_settings.h"

#include <QAction>
#include <QSettings>

#include <algorithm>

namespace {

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

constexpr int kLastEarthMapMonth = 11;

} // namespace

void Orrelis::loadSettings()
{
    QSettings store;
    for (const StoredSwitch& stored : kLeadingSwitches) {
        (m_settings->*stored.set)(storedBool(store, QLatin1String(stored.key), stored.defaultValue));
    }
    m_settings->setStarStyle(SimulationSettings::StarStyle(storedInt(store, QStringLiteral("starStyle"),
        SimulationSettings::Gaussian, SimulationSettings::Points, SimulationSettings::GaussianWithSpikes)));
    m_settings->setEarthMapMonth(
        std::clamp(storedInt(store, QStringLiteral("earthMapMonth"), 1), 0, kLastEarthMapMonth));
    m_settings->setLimitingMagnitude(storedDouble(store, QStringLiteral("limitingMagnitude"), 8.0));
    m_settings->setAmbientLightMagnitude(storedDouble(store, QStringLiteral("ambientLight"), 0.15));
    for (const StoredSwitch& stored : kTrailingSwitches) {
        (m_settings->*stored.set)(storedBool(store, QLatin1String(stored.key), stored.defaultValue));
    }

    store.beginGroup(QStringLiteral("ui"));
    m_settings->setGotoObjectTime(storedDouble(store, QStringLiteral("gotoObjectTime"), 6.0));
    m_settings->setVectorScaleFactor(storedFloat(store, QStringLiteral("vectorScaleFactor"), 1.0f));

    setHideToolBar(storedBool(store, QStringLiteral("hideToolBar"), false));
    setAutoHideToolBar(storedBool(store, QStringLiteral("autoHideToolBar"), false));

    MeasurementSystem system = measurementSystem();
    parseMeasurementSystem(
        store.value(QStringLiteral("measurementSystem"), QStringLiteral("metric")).toString(), &system);
    setMeasurementSystem(system);

    // Always normal: the stored "fullscreen" does not make the window full screen.
    showNormal();
    store.endGroup();

    setVideoSize(store.value(QStringLiteral("videoSize"), QStringLiteral("720p")).toString());
}

void Orrelis::saveSettings()
{
    QSettings store;
    for (const StoredSwitch& stored : kLeadingSwitches) {
        store.setValue(QLatin1String(stored.key), (m_settings->*stored.get)());
    }
    store.setValue(QStringLiteral("starStyle"), int(m_settings->starStyle()));
    store.setValue(QStringLiteral("earthMapMonth"), m_settings->earthMapMonth());
    store.setValue(QStringLiteral("limitingMagnitude"), m_settings->limitingMagnitude());
    store.setValue(QStringLiteral("ambientLight"), m_settings->ambientLightMagnitude());
    for (const StoredSwitch& stored : kTrailingSwitches) {
        store.setValue(QLatin1String(stored.key), (m_settings->*stored.get)());
    }

    store.beginGroup(QStringLiteral("ui"));
    store.setValue(QStringLiteral("gotoObjectTime"), m_settings->gotoObjectTime());
    store.setValue(QStringLiteral("vectorScaleFactor"), m_settings->vectorScaleFactor());
    store.setValue(QStringLiteral("hideToolBar"), m_hideToolBar);
    store.setValue(QStringLiteral("autoHideToolBar"), m_autoHideToolBar);
    store.setValue(QStringLiteral("measurementSystem"), measurementSystemName(measurementSystem()));
    store.setValue(QStringLiteral("fullscreen"), m_fullScreenAction && m_fullScreenAction->isChecked());
    store.endGroup();

    store.setValue(QStringLiteral("videoSize"), m_videoSize);
    store.setValue(QStringLiteral("previouslyRun"), true);
}
