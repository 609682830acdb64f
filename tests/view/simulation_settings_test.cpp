/*
 * Pins the start value of the listed settings and the signalling of their setters, then the enum
 * keys Qt's meta-object knows. settingCase packs a getter, a setter, a signal and two values into
 * a SettingCase, whose check does the work later on an object it is handed. The first test builds
 * a table of these and runs each on its own SimulationSettings, so no row depends on another. The
 * second test needs no object, since it reads only static enum data.
 */
#include "app/view/simulation_settings.h"

#include <QMetaEnum>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// One setting: checks its value on a new object, then sets a new value twice
// and the initial value once, each emitting the value set.
struct SettingCase {
    // Used only to label failures, since all rows share the same assertions and would otherwise
    // look alike in the output.
    std::string name;
    // Hides the value type, so that bool, int, float, double and enum settings fit in one vector.
    // The object passed in must be new, because the first assertion reads its start value.
    std::function<void(SimulationSettings&)> check;
};

// One T is deduced from the three member pointers and both values, so they must agree exactly: a
// double setting needs 0.0 rather than 0, and a float setting needs 1.0f. A getter and a signal of
// different types do not compile. The two values should differ, or the sequence of sets would
// never show a change.
template <typename T>
SettingCase settingCase(T (SimulationSettings::*get)() const, void (SimulationSettings::*set)(T),
    void (SimulationSettings::*changed)(T), T initial, T other, const char* name)
{
    // Captures by copy, because the lambda runs after this function has returned and its
    // parameters are gone.
    return { name, [=](SimulationSettings& settings) {
                 // Has to come before the sets below, which overwrite the start value.
                 EXPECT_EQ((settings.*get)(), initial);
                 std::vector<T> received;
                 // With no receiver object the lambda is called directly inside the setter's emit,
                 // so no event loop is needed. It holds a reference to a local vector, and the
                 // connection lasts as long as the settings object: nothing may emit this signal
                 // on that object after the check returns.
                 QObject::connect(&settings, changed, [&received](T value) { received.push_back(value); });
                 // The first set is a change, the second repeats the same value, and the third
                 // goes back. For timeScale this is 2.5, 2.5, 1.0.
                 for (T value : { other, other, initial }) {
                     (settings.*set)(value);
                     // The getter must return the value unaltered, so a setter that clamps or
                     // rounds one of the table's values fails here.
                     EXPECT_EQ((settings.*get)(), value);
                 }
                 // A setter that skips unchanged values would deliver only two entries, such as
                 // 2.5, 1.0. The parentheses keep the macro from splitting its argument at the
                 // commas inside the braces.
                 EXPECT_EQ(received, (std::vector<T> { other, other, initial }));
             } };
}

} // namespace

TEST(SimulationSettings, StartValuesAndEverySetterEmitsAlsoForAnUnchangedValue)
{
    // Each row gives the getter, setter, signal, start value, another value and label, in that
    // order. A setting is covered only if it has a row, and changing a default means changing the
    // start value here.
    const std::vector<SettingCase> cases = {
        settingCase(&SimulationSettings::centerIndicatorVisibility, &SimulationSettings::setCenterIndicatorVisibility, &SimulationSettings::centerIndicatorVisibilityChanged, false, true, "centerIndicatorVisibility"),
        settingCase(&SimulationSettings::eclipticVisibility, &SimulationSettings::setEclipticVisibility, &SimulationSettings::eclipticVisibilityChanged, false, true, "eclipticVisibility"),
        settingCase(&SimulationSettings::equatorialGridVisibility, &SimulationSettings::setEquatorialGridVisibility, &SimulationSettings::equatorialGridVisibilityChanged, false, true, "equatorialGridVisibility"),
        settingCase(&SimulationSettings::planetOrbitsVisibility, &SimulationSettings::setPlanetOrbitsVisibility, &SimulationSettings::planetOrbitsVisibilityChanged, false, true, "planetOrbitsVisibility"),
        settingCase(&SimulationSettings::milkyWayVisibility, &SimulationSettings::setMilkyWayVisibility, &SimulationSettings::milkyWayVisibilityChanged, false, true, "milkyWayVisibility"),
        settingCase(&SimulationSettings::sunGlareVisibility, &SimulationSettings::setSunGlareVisibility, &SimulationSettings::sunGlareVisibilityChanged, false, true, "sunGlareVisibility"),
        settingCase(&SimulationSettings::shadowsVisibility, &SimulationSettings::setShadowsVisibility, &SimulationSettings::shadowsVisibilityChanged, false, true, "shadowsVisibility"),
        settingCase(&SimulationSettings::eclipseShadowsVisibility, &SimulationSettings::setEclipseShadowsVisibility, &SimulationSettings::eclipseShadowsVisibilityChanged, false, true, "eclipseShadowsVisibility"),
        settingCase(&SimulationSettings::ambientLightVisibility, &SimulationSettings::setAmbientLightVisibility, &SimulationSettings::ambientLightVisibilityChanged, false, true, "ambientLightVisibility"),
        settingCase(&SimulationSettings::reflectionsVisibility, &SimulationSettings::setReflectionsVisibility, &SimulationSettings::reflectionsVisibilityChanged, false, true, "reflectionsVisibility"),
        settingCase(&SimulationSettings::cloudsVisibility, &SimulationSettings::setCloudsVisibility, &SimulationSettings::cloudsVisibilityChanged, false, true, "cloudsVisibility"),
        settingCase(&SimulationSettings::atmospheresVisibility, &SimulationSettings::setAtmosphereVisibility, &SimulationSettings::atmospheresVisibilityChanged, false, true, "atmospheresVisibility"),
        settingCase(&SimulationSettings::labelsVisibility, &SimulationSettings::setLabelsVisibility, &SimulationSettings::labelsVisibilityChanged, false, true, "labelsVisibility"),
        settingCase(&SimulationSettings::latLongLabelsVisibility, &SimulationSettings::setLatLongLabelsVisibility, &SimulationSettings::latLongLabelsVisibilityChanged, false, true, "latLongLabelsVisibility"),
        settingCase(&SimulationSettings::surfaceLabelsVisibility, &SimulationSettings::setSurfaceLabelsVisibility, &SimulationSettings::surfaceLabelsVisibilityChanged, false, true, "surfaceLabelsVisibility"),
        settingCase(&SimulationSettings::observationLabelsVisibility, &SimulationSettings::setObservationLabelsVisibility, &SimulationSettings::observationLabelsVisibilityChanged, false, true, "observationLabelsVisibility"),
        settingCase(&SimulationSettings::constellationFiguresVisibility, &SimulationSettings::setConstellationFiguresVisibility, &SimulationSettings::constellationFiguresVisibilityChanged, false, true, "constellationFiguresVisibility"),
        settingCase(&SimulationSettings::constellationNamesVisibility, &SimulationSettings::setConstellationNamesVisibility, &SimulationSettings::constellationNamesVisibilityChanged, false, true, "constellationNamesVisibility"),
        settingCase(&SimulationSettings::starNamesVisibility, &SimulationSettings::setStarNamesVisibility, &SimulationSettings::starNamesVisibilityChanged, false, true, "starNamesVisibility"),
        settingCase(&SimulationSettings::bodiesSpiceDriven, &SimulationSettings::setBodiesSpiceDriven, &SimulationSettings::bodiesSpiceDrivenChanged, true, false, "bodiesSpiceDriven"),
        settingCase(&SimulationSettings::infoTextVisibility, &SimulationSettings::setInfoTextVisibility, &SimulationSettings::infoTextVisibilityChanged, true, false, "infoTextVisibility"),
        settingCase(&SimulationSettings::statusMessagesVisibility, &SimulationSettings::setStatusMessagesVisibility, &SimulationSettings::statusMessagesVisibilityChanged, true, false, "statusMessagesVisibility"),
        settingCase(&SimulationSettings::spiceMessagesVisibility, &SimulationSettings::setSpiceMessagesVisibility, &SimulationSettings::spiceMessagesVisibilityChanged, true, false, "spiceMessagesVisibility"),
        settingCase(&SimulationSettings::pauseState, &SimulationSettings::setPauseState, &SimulationSettings::pauseStateChanged, false, true, "pauseState"),
        settingCase(&SimulationSettings::earthMapMonth, &SimulationSettings::setEarthMapMonth, &SimulationSettings::earthMapMonthChanged, 1, 7, "earthMapMonth"),
        settingCase(&SimulationSettings::timeScale, &SimulationSettings::setTimeScale, &SimulationSettings::timeScaleChanged, 1.0, 2.5, "timeScale"),
        settingCase(&SimulationSettings::gotoObjectTime, &SimulationSettings::setGotoObjectTime, &SimulationSettings::gotoObjectTimeChanged, 0.0, 2.5, "gotoObjectTime"),
        settingCase(&SimulationSettings::vectorScaleFactor, &SimulationSettings::setVectorScaleFactor, &SimulationSettings::vectorScaleFactorChanged, 1.0f, 0.5f, "vectorScaleFactor"),
        settingCase(&SimulationSettings::antialiasingSamples, &SimulationSettings::setAntialiasingSamples, &SimulationSettings::antialiasingSamplesChanged, 1, 7, "antialiasingSamples"),
        settingCase(&SimulationSettings::limitingMagnitude, &SimulationSettings::setLimitingMagnitude, &SimulationSettings::limitingMagnitudeChanged, 0.0, 2.5, "limitingMagnitude"),
        settingCase(&SimulationSettings::ambientLightMagnitude, &SimulationSettings::setAmbientLightMagnitude, &SimulationSettings::ambientLightMagnitudeChanged, 0.0, 2.5, "ambientLightMagnitude"),
        settingCase(&SimulationSettings::starStyle, &SimulationSettings::setStarStyle, &SimulationSettings::starStyleChanged, SimulationSettings::Gaussian, SimulationSettings::GaussianWithSpikes, "starStyle"),
        settingCase(&SimulationSettings::stereoMode, &SimulationSettings::setStereoMode, &SimulationSettings::stereoModeChanged, SimulationSettings::Mono, SimulationSettings::AnaglyphCyanRed, "stereoMode"),
        settingCase(&SimulationSettings::observerFrame, &SimulationSettings::setObserverFrame, &SimulationSettings::observerFrameChanged, SimulationSettings::Inertial, SimulationSettings::LockedLevel, "observerFrame"),
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Built inside the loop so that each row sees untouched defaults. It is also destroyed
        // right after its check, which ends the connection to the vector that check used.
        SimulationSettings settings;
        c.check(settings);
    }
}

// QMetaEnum::fromType compiles only for enums registered with Qt's meta-object system, so removing
// that registration breaks the build rather than an assertion.
TEST(SimulationSettings, StarStyleAndStereoModeKeysAreVisibleToTheMetaObject)
{
    const QMetaEnum starStyle = QMetaEnum::fromType<SimulationSettings::StarStyle>();
    // valueToKey returns a null pointer for a value it does not know, which EXPECT_STREQ reports
    // as a mismatch instead of reading through it.
    EXPECT_STREQ(starStyle.valueToKey(SimulationSettings::GaussianWithSpikes), "GaussianWithSpikes");
    const QMetaEnum stereo = QMetaEnum::fromType<SimulationSettings::StereoMode>();
    // The number itself is pinned, so inserting or reordering modes ahead of this one fails. An
    // unknown key would give -1.
    EXPECT_EQ(stereo.keyToValue("AnaglyphCyanRed"), 3);
    // Adding or removing a stereo mode changes this count, even when the value checked above stays
    // 3.
    EXPECT_EQ(stereo.keyCount(), 4);
}
