/*
 * Holds the write side of the settings object: a setter assigns one member and then emits the
 * matching signal with the same value. The assignment comes first, so a directly connected slot
 * that calls the getter already sees the new value. Nothing is compared, clamped or combined here,
 * so checking a value is the caller's part, and one setter never changes another setting. As equal
 * values are announced too, a slot that answers a signal by calling the same setter must have its
 * own stop, or direct connections would recurse without end.
 */
#include "app/view/simulation_settings.h"

// Start values come from the member initialisers in the header and no signal announces them, so a
// listener has to read the getters once for its first state.
SimulationSettings::SimulationSettings() = default;

SimulationSettings::~SimulationSettings() = default;

void SimulationSettings::setCenterIndicatorVisibility(bool value)
{
    m_centerIndicatorVisibility = value;
    emit centerIndicatorVisibilityChanged(value);
}

void SimulationSettings::setEclipticVisibility(bool value)
{
    m_eclipticVisibility = value;
    emit eclipticVisibilityChanged(value);
}

void SimulationSettings::setEquatorialGridVisibility(bool value)
{
    m_equatorialGridVisibility = value;
    emit equatorialGridVisibilityChanged(value);
}

void SimulationSettings::setPlanetOrbitsVisibility(bool value)
{
    m_planetOrbitsVisibility = value;
    emit planetOrbitsVisibilityChanged(value);
}

void SimulationSettings::setMilkyWayVisibility(bool value)
{
    m_milkyWayVisibility = value;
    emit milkyWayVisibilityChanged(value);
}

void SimulationSettings::setSunGlareVisibility(bool value)
{
    m_sunGlareVisibility = value;
    emit sunGlareVisibilityChanged(value);
}

void SimulationSettings::setShadowsVisibility(bool value)
{
    m_shadowsVisibility = value;
    emit shadowsVisibilityChanged(value);
}

void SimulationSettings::setEclipseShadowsVisibility(bool value)
{
    m_eclipseShadowsVisibility = value;
    emit eclipseShadowsVisibilityChanged(value);
}

void SimulationSettings::setAmbientLightVisibility(bool value)
{
    m_ambientLightVisibility = value;
    emit ambientLightVisibilityChanged(value);
}

void SimulationSettings::setReflectionsVisibility(bool value)
{
    m_reflectionsVisibility = value;
    emit reflectionsVisibilityChanged(value);
}

void SimulationSettings::setCloudsVisibility(bool value)
{
    m_cloudsVisibility = value;
    emit cloudsVisibilityChanged(value);
}

// The setter's name has the singular "Atmosphere", while the member, getter and signal have the
// plural; code that pairs them by name must allow for it.
void SimulationSettings::setAtmosphereVisibility(bool value)
{
    m_atmospheresVisibility = value;
    emit atmospheresVisibilityChanged(value);
}

void SimulationSettings::setLabelsVisibility(bool value)
{
    m_labelsVisibility = value;
    emit labelsVisibilityChanged(value);
}

void SimulationSettings::setLatLongLabelsVisibility(bool value)
{
    m_latLongLabelsVisibility = value;
    emit latLongLabelsVisibilityChanged(value);
}

void SimulationSettings::setSurfaceLabelsVisibility(bool value)
{
    m_surfaceLabelsVisibility = value;
    emit surfaceLabelsVisibilityChanged(value);
}

void SimulationSettings::setObservationLabelsVisibility(bool value)
{
    m_observationLabelsVisibility = value;
    emit observationLabelsVisibilityChanged(value);
}

void SimulationSettings::setConstellationFiguresVisibility(bool value)
{
    m_constellationFiguresVisibility = value;
    emit constellationFiguresVisibilityChanged(value);
}

void SimulationSettings::setConstellationNamesVisibility(bool value)
{
    m_constellationNamesVisibility = value;
    emit constellationNamesVisibilityChanged(value);
}

void SimulationSettings::setStarNamesVisibility(bool value)
{
    m_starNamesVisibility = value;
    emit starNamesVisibilityChanged(value);
}

void SimulationSettings::setBodiesSpiceDriven(bool value)
{
    m_bodiesSpiceDriven = value;
    emit bodiesSpiceDrivenChanged(value);
}

void SimulationSettings::setInfoTextVisibility(bool value)
{
    m_infoTextVisibility = value;
    emit infoTextVisibilityChanged(value);
}

void SimulationSettings::setStatusMessagesVisibility(bool value)
{
    m_statusMessagesVisibility = value;
    emit statusMessagesVisibilityChanged(value);
}

void SimulationSettings::setSpiceMessagesVisibility(bool value)
{
    m_spiceMessagesVisibility = value;
    emit spiceMessagesVisibilityChanged(value);
}

// Only the flag changes: m_timeScale keeps its value through a pause, so the old rate is there
// again when the flag is cleared.
void SimulationSettings::setPauseState(bool value)
{
    m_pauseState = value;
    emit pauseStateChanged(value);
}

// Takes the month counted from 0, so December is 11; a number outside the year is stored and
// emitted as it comes.
void SimulationSettings::setEarthMapMonth(int value)
{
    m_earthMapMonth = value;
    emit earthMapMonthChanged(value);
}

// Zero and negative rates are stored like others and leave the pause flag alone.
void SimulationSettings::setTimeScale(double value)
{
    m_timeScale = value;
    emit timeScaleChanged(value);
}

void SimulationSettings::setGotoObjectTime(double value)
{
    m_gotoObjectTime = value;
    emit gotoObjectTimeChanged(value);
}

void SimulationSettings::setVectorScaleFactor(float value)
{
    m_vectorScaleFactor = value;
    emit vectorScaleFactorChanged(value);
}

// Records and announces the count; applying it to a drawing surface is up to a listener.
void SimulationSettings::setAntialiasingSamples(int value)
{
    m_antialiasingSamples = value;
    emit antialiasingSamplesChanged(value);
}

// BrightestLimitingMagnitude and FaintestLimitingMagnitude are not applied here; 15 would be
// stored and emitted as 15.
void SimulationSettings::setLimitingMagnitude(double value)
{
    m_limitingMagnitude = value;
    emit limitingMagnitudeChanged(value);
}

void SimulationSettings::setAmbientLightMagnitude(double value)
{
    m_ambientLightMagnitude = value;
    emit ambientLightMagnitudeChanged(value);
}

void SimulationSettings::setStarStyle(StarStyle value)
{
    m_starStyle = value;
    emit starStyleChanged(value);
}

void SimulationSettings::setStereoMode(StereoMode value)
{
    m_stereoMode = value;
    emit stereoModeChanged(value);
}

void SimulationSettings::setObserverFrame(ObserverFrame value)
{
    m_observerFrame = value;
    emit observerFrameChanged(value);
}
