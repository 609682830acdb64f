#include "app/shell/scripting_api.h"

#include "app/shell/orrelis.h"
#include "tests/shell/program_run.h"
#include "tests/support/scratch_directory.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QSet>

#include <gtest/gtest.h>

using programrun::runProgram;
using testsupport::ScratchDirectory;

namespace {

struct SlotSignature {
    const char* signature;
    int resultType;
};

// The command set a script host sees: every slot with its result type.
const SlotSignature kSlots[] = {
    { "faster10x()", QMetaType::Bool },
    { "slower10x()", QMetaType::Void },
    { "faster2x()", QMetaType::Void },
    { "slower2x()", QMetaType::Void },
    { "backDay()", QMetaType::Void },
    { "forwardDay()", QMetaType::Void },
    { "backYear()", QMetaType::Void },
    { "forwardYear()", QMetaType::Void },
    { "reverseTime()", QMetaType::Void },
    { "pause()", QMetaType::Void },
    { "unpause()", QMetaType::Void },
    { "setTime(QVariant)", QMetaType::Void },
    { "setTimeRate(double)", QMetaType::Void },

    { "saveScreenShot()", QMetaType::Void },
    { "saveScreenShotToFile(QString)", QMetaType::Void },
    { "startRecordingVideoToFile(QString)", QMetaType::Void },
    { "stopRecordingVideo()", QMetaType::Void },
    { "setVideoRecordingResolution(QString)", QMetaType::Void },
    { "fadeIn(double)", QMetaType::Void },
    { "fadeOut(double)", QMetaType::Void },

    { "selectObject(QString)", QMetaType::Void },
    { "deselectSelectedObject()", QMetaType::Void },
    { "gotoObject(QString)", QMetaType::Double },
    { "gotoObjectInTime(QString,double)", QMetaType::Void },
    { "gotoHome()", QMetaType::Double },
    { "gotoHomeInTime(double)", QMetaType::Void },
    { "setCentralObject(QString)", QMetaType::Void },
    { "pointAtObject(QString)", QMetaType::Double },
    { "pointAtObjectInTime(QString,double)", QMetaType::Void },
    { "trackObject(QString)", QMetaType::Void },
    { "moveToPov(QString,QVariant,QVariant,QVariant,double)", QMetaType::Void },
    { "rollToBodyFixedVector(QString,QVariant,double)", QMetaType::Void },

    { "rollLeft(double,double)", QMetaType::Void },
    { "rollRight(double,double)", QMetaType::Void },
    { "panLeft(double,double)", QMetaType::Void },
    { "panRight(double,double)", QMetaType::Void },
    { "tiltUp(double,double)", QMetaType::Void },
    { "tiltDown(double,double)", QMetaType::Void },
    { "rotateAboutVector(QVariant,double,double)", QMetaType::Void },
    { "moveTowardsCenter(double,double)", QMetaType::Void },
    { "moveAwayFromCenter(double,double)", QMetaType::Void },
    { "dollyForward(double,double)", QMetaType::Void },
    { "dollyBackward(double,double)", QMetaType::Void },
    { "truckLeft(double,double)", QMetaType::Void },
    { "truckRight(double,double)", QMetaType::Void },
    { "craneUp(double,double)", QMetaType::Void },
    { "craneDown(double,double)", QMetaType::Void },
    { "translateAlongVector(QVariant,double,double)", QMetaType::Void },
    { "circleCenterRight(double,double)", QMetaType::Void },
    { "circleCenterLeft(double,double)", QMetaType::Void },
    { "circleCenterUp(double,double)", QMetaType::Void },
    { "circleCenterDown(double,double)", QMetaType::Void },
    { "moveToDistanceFromCenter(double,double)", QMetaType::Void },
    { "adjustFov(double,double)", QMetaType::Void },

    { "getDistanceFromCenter()", QMetaType::Double },
    { "getCameraOrientation()", QMetaType::QVariant },
    { "setCameraOrientation(QVariant)", QMetaType::Void },
    { "getCameraPosition()", QMetaType::QVariant },
    { "setCameraPosition(QVariant)", QMetaType::Void },
    { "setCameraToInertialFrame()", QMetaType::Void },
    { "setCameraToBodyFixedFrame()", QMetaType::Void },
    { "setCameraToSynodicFrame()", QMetaType::Void },
    { "setCameraToLockedFrame(QString)", QMetaType::Void },

    { "hideObject(QString)", QMetaType::Void },
    { "showObject(QString)", QMetaType::Void },
    { "hideAllObjects()", QMetaType::Void },
    { "showAllObjects()", QMetaType::Void },
    { "hideTrajectory(QString)", QMetaType::Void },
    { "showTrajectory(QString)", QMetaType::Void },
    { "trajectoryWidth(QString,float)", QMetaType::Void },
    { "labelFade(QString,double)", QMetaType::Void },

    { "hideInfoText()", QMetaType::Void },
    { "showInfoText()", QMetaType::Void },
    { "hideEcliptic()", QMetaType::Void },
    { "showEcliptic()", QMetaType::Void },
    { "hidePlanetOrbits()", QMetaType::Void },
    { "showPlanetOrbits()", QMetaType::Void },
    { "hideEquatorialGrid()", QMetaType::Void },
    { "showEquatorialGrid()", QMetaType::Void },
    { "hideCenterIndicator()", QMetaType::Void },
    { "showCenterIndicator()", QMetaType::Void },
    { "hideLabels()", QMetaType::Void },
    { "showLabels()", QMetaType::Void },
    { "hideLatLongLabels()", QMetaType::Void },
    { "showLatLongLabels()", QMetaType::Void },
    { "hideSurfaceFeatureLabels()", QMetaType::Void },
    { "showSurfaceFeatureLabels()", QMetaType::Void },
    { "hideObservationLabels()", QMetaType::Void },
    { "showObservationLabels()", QMetaType::Void },
    { "hideConstellationFigures()", QMetaType::Void },
    { "showConstellationFigures()", QMetaType::Void },
    { "hideConstellationNames()", QMetaType::Void },
    { "showConstellationNames()", QMetaType::Void },
    { "hideStarNames()", QMetaType::Void },
    { "showStarNames()", QMetaType::Void },
    { "hideStatusMessages()", QMetaType::Void },
    { "showStatusMessages()", QMetaType::Void },
    { "hideSpiceMessages()", QMetaType::Void },
    { "showSpiceMessages()", QMetaType::Void },

    { "hideLatLongGrid(QString)", QMetaType::Void },
    { "showLatLongGrid(QString)", QMetaType::Void },
    { "hideTerminator(QString)", QMetaType::Void },
    { "showTerminator(QString)", QMetaType::Void },
    { "hideIcrfFrame(QString)", QMetaType::Void },
    { "showIcrfFrame(QString)", QMetaType::Void },
    { "hideBodyFixedFrame(QString)", QMetaType::Void },
    { "showBodyFixedFrame(QString)", QMetaType::Void },
    { "hideSpiceFrame(QString,QString)", QMetaType::Void },
    { "showSpiceFrame(QString,QString)", QMetaType::Void },
    { "hideVelocityVector(QString)", QMetaType::Void },
    { "showVelocityVector(QString)", QMetaType::Void },
    { "hideDirectionVector(QString,QString)", QMetaType::Void },
    { "showDirectionVector(QString,QString)", QMetaType::Void },

    { "loadCatalogFile(QString)", QMetaType::Void },
    { "unloadLastCatalog()", QMetaType::Void },
    { "displayNote(QString,double)", QMetaType::Void },
    { "hideToolBar()", QMetaType::Void },
    { "showToolBar()", QMetaType::Void },
    { "minimizeWindow()", QMetaType::Void },
    { "showFullScreen()", QMetaType::Void },
    { "showNormalWindow()", QMetaType::Void },
    { "setWindowResolution(QString)", QMetaType::Void },
    { "quit()", QMetaType::Void },
};

TEST(ScriptingApi, DeclaresExactlyTheCommandSlotsWithTheirResults)
{
    const QMetaObject& meta = ScriptingApi::staticMetaObject;
    QSet<QByteArray> expected;
    for (const SlotSignature& s : kSlots) {
        const QByteArray signature = QMetaObject::normalizedSignature(s.signature);
        EXPECT_EQ(signature, QByteArray(s.signature)) << "not in normalised form";
        expected.insert(signature);
        const int index = meta.indexOfSlot(signature.constData());
        ASSERT_GE(index, 0) << s.signature;
        const QMetaMethod method = meta.method(index);
        EXPECT_EQ(method.access(), QMetaMethod::Public) << s.signature;
        EXPECT_EQ(method.returnType(), s.resultType) << s.signature;
    }
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        EXPECT_TRUE(method.methodType() != QMetaMethod::Slot || expected.contains(method.methodSignature()))
            << "undeclared slot " << method.methodSignature().constData();
    }
}

TEST(ScriptingApi, IsTheMainWindowsChildNamedScriptingApi)
{
    ScratchDirectory scratch;
    const QString programDirectory = programrun::makeSunEarthProgram(scratch);
    programrun::RecordingPrompts prompts;
    const int status = runProgram(programDirectory, {}, [](Orrelis& window) {
        auto* api = window.findChild<ScriptingApi*>(QStringLiteral("scriptingApi"));
        ASSERT_NE(api, nullptr);
        EXPECT_EQ(api->parent(), &window);
        EXPECT_EQ(window.findChildren<ScriptingApi*>().size(), 1);
    });
    EXPECT_EQ(status, 0);
}

} // namespace
