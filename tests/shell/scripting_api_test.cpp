/*
 * Checks the script-facing command object of the main window from outside, through Qt's
 * meta-object, as a script host reaches it. One table fixes the exact set of slots with their
 * result types, and a second, much longer one pairs slot calls with the state they must leave in
 * the view, settings, catalog, camera or window. Those calls share one program run on a small
 * scratch solar system, so rows depend on what earlier rows left behind, and their order is part
 * of the test. Commands go through invokeSlot, which converts arguments by the declared parameter
 * types and hands back the result. Closing the window by script has a test and a program run of
 * its own.
 */
#include "app/shell/scripting_api.h"

#include "app/catalog/body_info.h"
#include "app/catalog/universe_catalog.h"
#include "app/shell/body_object.h"
#include "app/shell/loaded_catalog.h"
#include "app/shell/orrelis.h"
#include "app/shell/time_commands.h"
#include "app/shell/visualizer_object.h"
#include "app/view/observer_action.h"
#include "app/view/simulation_settings.h"
#include "app/view/universe_view.h"
#include "common/constants.h"
#include "tavril/geometry/label_geometry.h"
#include "tavril/geometry/planet_grid_layer.h"
#include "tavril/geometry/world_geometry.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame_axes.h"
#include "tavril/scene/observer.h"
#include "tavril/visualizers/body_fixed_frame_visualizer.h"
#include "tavril/visualizers/direction_vector_visualizer.h"
#include "tavril/visualizers/frame_visualizer.h"
#include "tavril/visualizers/label_visualizer.h"
#include "tavril/visualizers/trajectory_geometry.h"
#include "tavril/visualizers/velocity_vector_visualizer.h"
#include "tavril/visualizers/view_ellipse_visualizer.h"
#include "tests/shell/program_run.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/scratch_directory.h"

#include <QAction>
#include <QFileInfo>
#include <QImage>
#include <QMetaMethod>
#include <QMetaObject>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>

using programrun::runProgram;
using tavril::Entity;
using testsupport::rotationsNear;
using testsupport::ScratchDirectory;
using testsupport::vectorsNear;

namespace {

// One row of the expected command set. A slot added to ScriptingApi, or one whose parameters
// change, fails the declaration test until its row here matches.
struct SlotSignature {
    // Must be written in Qt's normalised form, without spaces or const references, because it is
    // compared with the signatures moc stores: "setViewpoint(QString)", even where the C++
    // declaration takes a const QString&.
    const char* signature;
    // A QMetaType id, with QMetaType::Void for a slot that returns nothing.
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
    { "setViewpoint(QString)", QMetaType::Bool },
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

// Compares the table and the class in both directions. The first loop finds a missing slot, a slot
// that is not public or a wrong result type; the second finds a slot that the class has and the
// table lacks.
TEST(ScriptingApi, DeclaresExactlyTheCommandSlotsWithTheirResults)
{
    const QMetaObject& meta = ScriptingApi::staticMetaObject;
    // Filled by the first loop and read by the second, so the second pass is meaningful only after
    // the whole table has been walked.
    QSet<QByteArray> expected;
    for (const SlotSignature& s : kSlots) {
        const QByteArray signature = QMetaObject::normalizedSignature(s.signature);
        // Guards the table itself: a row with a stray space would still be found through its
        // normalised form, so this is where the spelling is held to.
        EXPECT_EQ(signature, QByteArray(s.signature)) << "not in normalised form";
        expected.insert(signature);
        // indexOfSlot also searches base classes and gives an index that counts from the top of
        // the class hierarchy, which is what meta.method expects.
        const int index = meta.indexOfSlot(signature.constData());
        // Stops the whole test, since an index of -1 has no method to examine and the second loop
        // would then work with a half-filled set.
        ASSERT_GE(index, 0) << s.signature;
        const QMetaMethod method = meta.method(index);
        EXPECT_EQ(method.access(), QMetaMethod::Public) << s.signature;
        EXPECT_EQ(method.returnType(), s.resultType) << s.signature;
    }
    // Starting at methodOffset leaves out what QObject declares, such as deleteLater, which would
    // otherwise count as undeclared commands. A slot with default arguments appears here once for
    // each shorter form as well, so each form would need its own row.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        // Signals and invokable methods pass through the first half of the condition; the set
        // lookup matters just for slots.
        EXPECT_TRUE(method.methodType() != QMetaMethod::Slot || expected.contains(method.methodSignature()))
            << "undeclared slot " << method.methodSignature().constData();
    }
}

// A script host finds the object by its name among the window's children, so the name, the direct
// parent and there being a single instance are all part of the contract.
TEST(ScriptingApi, IsTheMainWindowsChildNamedScriptingApi)
{
    ScratchDirectory scratch;
    const QString programDirectory = programrun::makeSunEarthProgram(scratch);
    programrun::RecordingPrompts prompts;
    // The check runs inside the program's event loop once the view is ready, and the window is
    // closed after it. A failed ASSERT leaves just this lambda; the program still shuts down
    // normally and returns its status.
    const int status = runProgram(programDirectory, {}, [](Orrelis& window) {
        auto* api = window.findChild<ScriptingApi*>(QStringLiteral("scriptingApi"));
        ASSERT_NE(api, nullptr);
        EXPECT_EQ(api->parent(), &window);
        // findChildren searches the whole tree below the window, so a second instance nested
        // deeper would be counted too.
        EXPECT_EQ(window.findChildren<ScriptingApi*>().size(), 1);
    });
    EXPECT_EQ(status, 0);
}

} // namespace

namespace {

// Passed as an angle, distance, duration or vector component to show that a command refuses it and
// leaves the camera or setting as it was.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Covers the other kind of number that is not finite; a test for NaN alone would let it through.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Must equal the radius in the mars.json text written by SetUp, since the expected distance after
// going to Mars is computed from it.
constexpr double kMarsRadius = 3396.19; // km

// Calls the slot of that name and argument count through the meta-object,
// each argument converted to the slot's parameter type (a QVariant parameter
// gets the value as it is). Returns the slot's result; invalid for void.
QVariant invokeSlot(QObject* object, const char* name, QVariantList arguments)
{
    // The dynamic meta-object, so the lookup sees the slots of the object's actual class although
    // the parameter is a plain QObject.
    const QMetaObject* meta = object->metaObject();
    QMetaMethod method;
    // Takes the first match and stops. Matching goes by name and argument count, not by types, so
    // two overloads of equal length would not be told apart. Inherited methods lie below
    // methodOffset and are not found.
    for (int i = meta->methodOffset(); i < meta->methodCount() && !method.isValid(); ++i) {
        const QMetaMethod candidate = meta->method(i);
        if (candidate.methodType() == QMetaMethod::Slot && candidate.name() == name
            && candidate.parameterCount() == arguments.size()) {
            method = candidate;
        }
    }
    // Reports a misspelt name or a wrong argument count as a test failure and returns an invalid
    // QVariant, so the caller's check still runs and may report more.
    if (!method.isValid()) {
        ADD_FAILURE() << "no slot " << name << " with " << arguments.size() << " arguments";
        return {};
    }
    // Converts in place, which is why the arguments are taken by value: the caller's row keeps its
    // original values for the trace. For example, trajectoryWidth declares a float, so the double
    // 3.5 becomes a float here.
    for (int i = 0; i < arguments.size(); ++i) {
        const int type = method.parameterType(i);
        // A QVariant parameter stays as given, so a list of three numbers reaches the slot still
        // as a list.
        if (type != QMetaType::QVariant) {
            EXPECT_TRUE(arguments[i].convert(type)) << name << ", argument " << i;
        }
    }
    // Five entries because moveToPov, the longest command in kSlots, takes five parameters.
    // Entries that stay default-constructed have no type name, and invokeMethod takes them as the
    // end of the argument list. A longer slot needs a larger array and a longer call below.
    std::array<QGenericArgument, 5> generic;
    for (int i = 0; i < arguments.size(); ++i) {
        const int type = method.parameterType(i);
        // The two cases need different pointers. A QVariant parameter gets the address of the
        // variant itself; any other type gets the address of the value stored inside it. Both
        // point into arguments, which must not be changed until the call is over.
        generic[i] = type == QMetaType::QVariant
            ? QGenericArgument("QVariant", &arguments[i])
            : QGenericArgument(QMetaType::typeName(type), arguments[i].constData());
    }
    QVariant result;
    QGenericReturnArgument returned;
    // A slot returning a QVariant writes over the whole variant, so it gets the address of result.
    // With the other branch's data pointer it would write a variant into the storage of some other
    // value.
    if (method.returnType() == QMetaType::QVariant) {
        returned = QGenericReturnArgument("QVariant", &result);
    } else if (method.returnType() != QMetaType::Void) {
        // Creates a default value of the result type first, so that the slot has correctly typed
        // storage to write into: a bool for faster10x, a double for gotoObject. For void both
        // result and returned stay empty.
        result = QVariant(method.returnType(), nullptr);
        returned = QGenericReturnArgument(method.typeName(), result.data());
    }
    // A direct connection runs the slot before invokeMethod returns, so the pointers into
    // arguments are still good and result is filled when it is read below.
    EXPECT_TRUE(QMetaObject::invokeMethod(
        object, name, Qt::DirectConnection, returned, generic[0], generic[1], generic[2], generic[3], generic[4]))
        << name;
    // Holds the slot's value, or stays invalid for a void slot, which the checks of such rows
    // ignore.
    return result;
}

// Builds the form in which vectors and quaternions cross the script boundary: a list of doubles.
// Wrong lengths are allowed on purpose, as in list({ 1.0, 2.0 }) for a position that must be
// refused.
QVariantList list(std::initializer_list<double> values)
{
    QVariantList result;
    for (double value : values) {
        result.append(value);
    }
    return result;
}

// The axis must have unit length, because AngleAxisd does not normalise it and the quaternion
// would come out scaled. Positive degrees turn by the right-hand rule: 90 about +Y gives w = y =
// 0.7071 and carries the viewing direction -Z to -X, which is a pan to the left.
Eigen::Quaterniond turn(const Eigen::Vector3d& axis, double degrees)
{
    return Eigen::Quaterniond(Eigen::AngleAxisd(degrees * kRadiansPerDegree, axis));
}

// The start-up tests' program (a Sun and an Earth), and a catalog beside it
// with a turning globe "Mars" on an orbit and a mesh "Probe" near it.
class ScriptingApiCommands : public programrun::SunEarthProgramTest {
protected:
    // The base class goes first, since it creates the program directory and the root/data files
    // that these two join. Writing the catalog does not load it: the program starts without Mars,
    // and a script command loads it later.
    void SetUp() override
    {
        SunEarthProgramTest::SetUp();
        // A single triangle is enough. The Probe's purpose is to have a geometry that is not a
        // globe, for the command that adds a latitude and longitude grid.
        m_scratch.write(QStringLiteral("root/data/probe.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        // Mars orbits the Sun, so its plot is looked up on the Sun below. It also has a rotation
        // model, which makes its body-fixed axes differ from the inertial ones, so a command that
        // confuses the two frames shows.
        m_scratch.write(QStringLiteral("root/data/mars.json"), R"({"name": "Mars", "version": "1.0",
            "items": [
              {"name": "Mars", "class": "planet", "center": "Sun",
               "trajectory": {"type": "Keplerian", "semiMajorAxis": "1.5237 au", "period": 686.98},
               "rotationModel": {"type": "Uniform", "inclination": 37.1135, "ascendingNode": 47.68143,
                                 "meridianAngle": 176.63, "period": 1.0259567565},
               "geometry": {"type": "Globe", "radius": 3396.19}},
              {"name": "Probe", "class": "spacecraft", "center": "Mars",
               "trajectory": {"type": "FixedPoint", "position": [20000, 0, 0]},
               "geometry": {"type": "Mesh", "source": "probe.obj", "size": 0.01}}]})");
    }

    QString catalogPath() const { return m_scratch.path(QStringLiteral("root/data/mars.json")); }
};

// Runs a table of slot calls in one program, each with a preparation and a check. State carries
// over from row to row on purpose: the setTime rows feed forwardDay, showTrajectory feeds
// trajectoryWidth, and the fades continue from each other. Before moving, removing or inserting a
// row, look at what its neighbours leave and expect.
TEST_F(ScriptingApiCommands, EverySlotActsOnTheProgram)
{
    const int status = runProgram(m_programDirectory, {}, [this](Orrelis& window) {
        auto* api = window.findChild<ScriptingApi*>(QStringLiteral("scriptingApi"));
        ASSERT_NE(api, nullptr);
        UniverseView* view = window.view();
        SimulationSettings* settings = window.settings();
        UniverseCatalog* catalog = window.catalog();
        tavril::Observer* observer = view->observer();
        // The clock stands still; the test's ticks move the camera.
        settings->setPauseState(true);
        // Taken before Mars is loaded, as the list that must come back when the catalog is
        // unloaded near the end of the table.
        const QStringList startNames = catalog->names();

        // Loads through the command under test, because nearly everything below needs Mars. The
        // slot returns nothing, so success shows in the empty message log and in the lookups that
        // follow.
        invokeSlot(api, "loadCatalogFile", { catalogPath() });
        EXPECT_TRUE(m_prompts.logs.isEmpty()) << m_prompts.logs.join('\n').toStdString();
        // Exact matching, as opposed to a search that forgives case; the rows that pass "mars" or
        // "earth" rely on the commands being just as strict.
        const auto find
            = [catalog](const char* name) { return catalog->find(QLatin1String(name), UniverseCatalog::ExactMatch); };
        // These plain pointers serve the rows up to unloadLastCatalog. Rows from there on must
        // look bodies up again, as they do, because Mars and Probe have then left the catalog.
        Entity* sun = find("Sun");
        Entity* earth = find("Earth");
        Entity* mars = find("Mars");
        Entity* probe = find("Probe");
        // One assertion for the four, since a missing body would otherwise be dereferenced in the
        // middle of the table.
        ASSERT_TRUE(sun && earth && mars && probe);
        auto* marsGlobe = dynamic_cast<tavril::WorldGeometry*>(mars->geometry());
        ASSERT_NE(marsGlobe, nullptr);
        BodyInfo* marsInfo = catalog->findInfo(QStringLiteral("Mars"));
        ASSERT_NE(marsInfo, nullptr);

        // The camera's start for the motions: off the centre, turned about a
        // skew axis, so that a mixed-up axis or sign shows.
        const Eigen::Quaterniond q0 = turn(Eigen::Vector3d(1.0, 2.0, 3.0).normalized(), 40.0);
        // In kilometres from the Sun's centre, with three different magnitudes and mixed signs so
        // that swapped components show. Its length is the square root of 29 times 1e6, about
        // 5.385e6 km.
        const Eigen::Vector3d p0(2e6, -3e6, 4e6);
        const auto placeCamera = [&] {
            // The centre comes first because position and orientation are counted from it; setting
            // it last could leave the camera somewhere other than p0. It also brings the camera
            // back from Mars after rows that moved there.
            view->setCentralBody(QStringLiteral("Sun"));
            observer->setPosition(p0);
            observer->setOrientation(q0);
        };
        // Runs the camera action to its end.
        const auto finish = [&] {
            // The second argument of tick is the clock that camera actions run on, so jumping to
            // 100 s past the start ends the action in one step. The first argument stays zero and
            // no time passes for fades or the simulation.
            if (ObserverAction* action = view->currentAction()) {
                view->tick(0.0, action->startTime() + 100.0);
            }
            // Also holds when there was no action to begin with, so commands given a zero duration
            // can use this helper whether they act at once or on the next tick. An action lasting
            // longer than 100 s would fail here.
            EXPECT_EQ(view->currentAction(), nullptr);
        };
        // Compares the pose relative to the current centre and frame, not in absolute space. Where
        // a command may change the centre, the row checks that separately.
        const auto expectCamera = [&](const Eigen::Quaterniond& orientation, const Eigen::Vector3d& position) {
            EXPECT_TRUE(rotationsNear(observer->orientation(), orientation, 1e-9));
            EXPECT_TRUE(vectorsNear(observer->position(), position, 1e-6));
        };
        // Requires placeCamera as the row's preparation, since it compares with the Sun, q0 and
        // p0.
        const auto expectUnmoved = [&] {
            EXPECT_EQ(view->currentAction(), nullptr);
            // One tick before looking at the pose, so that a refused command cannot pass by
            // leaving a change that takes effect with the next frame.
            view->tick(0.0);
            EXPECT_EQ(observer->center(), sun);
            expectCamera(q0, p0);
        };
        // For turns on the spot. The turn stands to the right of q0, so the axis is meant in the
        // camera's own axes, X to the right, Y up and Z backward; the position must not change.
        const auto expectTurned = [&](const Eigen::Vector3d& axis, double degrees) {
            finish();
            expectCamera(q0 * turn(axis, degrees), p0);
        };
        // For straight moves. The direction is given in camera axes, and q0 carries it into the
        // axes of the position: forward is (0, 0, -1), so 1000 km forward adds 1000 times q0 * (0,
        // 0, -1) to p0.
        const auto expectMoved = [&](const Eigen::Vector3d& cameraDirection, double distance) {
            finish();
            expectCamera(q0, p0 + q0 * (cameraDirection * distance));
        };
        // For circling the centre, where camera and position must turn together as one rigid body,
        // so that the centre stays where it was in the picture.
        const auto expectOrbited = [&](const Eigen::Vector3d& axis, double degrees) {
            finish();
            // The same turn expressed in the axes of the position instead of the camera's. Applied
            // to p0 it keeps the distance from the centre, and applied to q0 it gives q0 * turn,
            // the orientation expected in the next line.
            const Eigen::Quaterniond inPositionAxes = q0 * turn(axis, degrees) * q0.conjugate();
            expectCamera(q0 * turn(axis, degrees), inPositionAxes * p0);
        };
        // The camera's viewing direction in inertial axes.
        const auto lookDirection = [&] {
            // The camera looks along its own -Z axis; absoluteOrientation takes that into inertial
            // axes whatever frame the camera is bound to, so the result compares with differences
            // of body positions.
            return Eigen::Vector3d(observer->absoluteOrientation(view->simulationTime()) * -Eigen::Vector3d::UnitZ());
        };
        // Compares directions instead of distances, with both positions taken at the same
        // simulation time. It holds for a body other than the centre as well, such as Mars seen
        // from a camera centred on the Sun.
        const auto expectLookingAt = [&](const Entity* body) {
            const double t = view->simulationTime();
            const Eigen::Vector3d toward = (body->position(t) - observer->absolutePosition(t)).normalized();
            EXPECT_TRUE(vectorsNear(lookDirection(), toward, 1e-9));
        };
        const auto tagged = [](const Entity* body, const QString& tag) { return body->visualizer(tag.toStdString()); };
        // Looks up the three arrows of a frame on Mars by tag, for example "ICRF: X". The kind
        // argument carries a type and no value: callers pass null pointers, and only the
        // pointed-to type goes into the cast. When the axes should be hidden, a visualizer of any
        // type under the tag is a failure.
        const auto expectAxes = [&](const QString& prefix, bool shown, const auto* kind) {
            using Kind = std::remove_const_t<std::remove_pointer_t<decltype(kind)>>;
            for (const char* axis : { "X", "Y", "Z" }) {
                const QString tag = prefix + QLatin1String(axis);
                if (shown) {
                    EXPECT_NE(dynamic_cast<Kind*>(tagged(mars, tag)), nullptr) << tag.toStdString();
                } else {
                    EXPECT_EQ(tagged(mars, tag), nullptr) << tag.toStdString();
                }
            }
        };
        // Plots hang on the body they are drawn around, not on the plotted one, so the plot of
        // Mars is found on the Sun under "traj - Mars". The result is null if there is no such
        // plot or if it has another kind of geometry.
        const auto plotOf = [&](const Entity* body) {
            const tavril::Visualizer* plot
                = tagged(sun, QStringLiteral("traj - %1").arg(QString::fromStdString(body->name())));
            return plot ? dynamic_cast<const tavril::TrajectoryGeometry*>(plot->geometry()) : nullptr;
        };
        // Looks the label up on each call instead of keeping the pointer, because labelFade
        // replaces the visualizer with a new one.
        const auto marsLabel = [&] { return dynamic_cast<tavril::LabelVisualizer*>(mars->visualizer("label")); };

        // The time rows move the clock to the year 2000 and beyond; the last of them returns to
        // this time so that the later rows run at the program's own start time.
        const double startTime = view->simulationTime();
        const QString shot = m_scratch.path(QStringLiteral("shot.png"));
        const QString video = m_scratch.path(QStringLiteral("video.webm"));
        // Held across the call, so that the new label cannot take its address.
        tavril::CountedPtr<tavril::Visualizer> labelBefore;

        // One call and its expectation. For each row the loop at the end runs prepare, invokes the
        // slot with the arguments, then gives the slot's result to check. The functions run long
        // after the table was built, so they may capture by reference only what lives as long as
        // the loop.
        struct Row {
            const char* slot;
            QVariantList arguments;
            std::function<void()> prepare;
            std::function<void(const QVariant& result)> check;
        };
        // For rows that need no preparation or that deliberately continue from the state the row
        // before left.
        const auto nothing = [] {};
        std::vector<Row> rows = {
            // Time and rate.
            { "faster10x", {}, [&] { settings->setTimeScale(2.0); },
                [&](const QVariant& result) {
                    // Unlike the other rate commands, this one returns a value, so the result is
                    // checked along with the effect.
                    EXPECT_EQ(result, QVariant(true));
                    EXPECT_DOUBLE_EQ(settings->timeScale(), 20.0);
                } },
            { "slower10x", {}, [&] { settings->setTimeScale(2.0); },
                [&](const QVariant&) { EXPECT_DOUBLE_EQ(settings->timeScale(), 0.2); } },
            { "faster2x", {}, [&] { settings->setTimeScale(-2.0); },
                [&](const QVariant&) { EXPECT_DOUBLE_EQ(settings->timeScale(), -4.0); } },
            { "slower2x", {}, [&] { settings->setTimeScale(2.0); },
                [&](const QVariant&) { EXPECT_DOUBLE_EQ(settings->timeScale(), 1.0); } },
            { "reverseTime", {}, [&] { settings->setTimeScale(3600.0); },
                [&](const QVariant&) { EXPECT_DOUBLE_EQ(settings->timeScale(), -3600.0); } },
            { "setTimeRate", { 5e10 }, nothing, [&](const QVariant&) { EXPECT_EQ(settings->timeScale(), 1e10); } },
            { "setTimeRate", { -5e10 }, nothing, [&](const QVariant&) { EXPECT_EQ(settings->timeScale(), -1e10); } },
            { "setTimeRate", { 250.0 }, nothing, [&](const QVariant&) { EXPECT_EQ(settings->timeScale(), 250.0); } },
            { "setTimeRate", { kNaN }, [&] { settings->setTimeScale(7.0); },
                [&](const QVariant&) { EXPECT_EQ(settings->timeScale(), 7.0); } },
            { "unpause", {}, nothing, [&](const QVariant&) { EXPECT_FALSE(settings->pauseState()); } },
            { "pause", {}, nothing, [&](const QVariant&) { EXPECT_TRUE(settings->pauseState()); } },
            // TDB − UTC on 1 January 2000: 32 leap seconds + 32.184 s, and
            // TDB − TT there is below 0.1 ms.
            { "setTime", { QStringLiteral("2000-01-01 12:00 UTC") }, nothing,
                [&](const QVariant&) { EXPECT_NEAR(view->simulationTime(), 64.184, 1e-4); } },
            { "setTime", { QStringLiteral("yesterday") }, nothing,
                [&](const QVariant&) { EXPECT_NEAR(view->simulationTime(), 64.184, 1e-4); } },
            { "setTime", { 2451545.5 }, nothing,
                [&](const QVariant&) { EXPECT_DOUBLE_EQ(view->simulationTime(), 43200.0); } },
            { "forwardDay", {}, nothing,
                [&](const QVariant&) { EXPECT_DOUBLE_EQ(view->simulationTime(), 43200.0 + 86400.0); } },
            { "backDay", {}, nothing, [&](const QVariant&) { EXPECT_DOUBLE_EQ(view->simulationTime(), 43200.0); } },
            { "forwardYear", {}, nothing,
                [&](const QVariant&) { EXPECT_EQ(view->simulationTime(), shiftedByYears(43200.0, 1)); } },
            { "backYear", {}, nothing,
                [&](const QVariant&) {
                    // The expected value goes through the same two calendar steps as the commands,
                    // from 43200 one year forward and one back. The exact comparison therefore
                    // does not depend on the round trip returning precisely to 43200.
                    EXPECT_EQ(view->simulationTime(), shiftedByYears(shiftedByYears(43200.0, 1), -1));
                } },
            { "setTime", { kJ2000JulianDate + startTime / kSecondsPerDay }, nothing,
                [&](const QVariant&) { EXPECT_NEAR(view->simulationTime(), startTime, 1e-3); } },

            // Selection, centre and targets.
            { "selectObject", { QStringLiteral("Mars") }, nothing,
                [&](const QVariant&) { EXPECT_EQ(view->selectedEntity(), mars); } },
            { "selectObject", { QStringLiteral("Vulcan") }, nothing,
                [&](const QVariant&) { EXPECT_EQ(view->selectedEntity(), nullptr); } },
            { "deselectSelectedObject", {}, [&] { view->setSelectedBody(earth); },
                [&](const QVariant&) { EXPECT_EQ(view->selectedEntity(), nullptr); } },
            { "gotoObject", { QStringLiteral("mars") }, placeCamera,
                [&](const QVariant& result) {
                    // The lower-case name matches nothing, yet the command still returns the usual
                    // duration. A script therefore cannot tell from the result whether the body
                    // was found.
                    EXPECT_EQ(result, QVariant(settings->gotoObjectTime()));
                    expectUnmoved();
                } },
            { "gotoObject", { QStringLiteral("Mars") }, placeCamera,
                [&](const QVariant& result) {
                    EXPECT_EQ(result, QVariant(settings->gotoObjectTime()));
                    EXPECT_NE(dynamic_cast<GotoObserverAction*>(view->currentAction()), nullptr);
                    finish();
                    EXPECT_EQ(observer->center(), mars);
                    // The camera stops three radii from the centre of Mars, about 10188.57 km. The
                    // radius is narrowed to float here before it is multiplied, and the tolerance
                    // of 1e-3 km is wider than the rounding this brings.
                    EXPECT_NEAR(observer->position().norm(), 3.0 * float(kMarsRadius), 1e-3);
                } },
            { "gotoObjectInTime", { QStringLiteral("Mars"), 0.0 }, placeCamera,
                [&](const QVariant&) {
                    finish();
                    EXPECT_EQ(observer->center(), mars);
                    EXPECT_NEAR(observer->position().norm(), 3.0 * float(kMarsRadius), 1e-3);
                } },
            { "gotoHome", {}, placeCamera,
                [&](const QVariant& result) {
                    // Checks the returned duration and the kind of action but does not run it. The
                    // loop drops the pending action before the next row begins.
                    EXPECT_EQ(result, QVariant(settings->gotoObjectTime()));
                    EXPECT_NE(dynamic_cast<OrbitGotoObserverAction*>(view->currentAction()), nullptr);
                } },
            { "gotoHomeInTime", { 0.0 }, [&] { view->setCentralBody(QStringLiteral("Mars")); },
                [&](const QVariant&) {
                    finish();
                    EXPECT_EQ(observer->center(), sun);
                    // Home is 1e9 km from the Sun. The preparation put the centre on Mars, so
                    // reaching the Sun proves that the command changes the centre itself.
                    EXPECT_NEAR(observer->position().norm(), 1e9, 1e-3);
                } },
            { "setCentralObject", { QStringLiteral("Mars") }, placeCamera,
                [&](const QVariant&) {
                    EXPECT_EQ(observer->center(), mars);
                    EXPECT_EQ(settings->observerFrame(), SimulationSettings::Inertial);
                } },
            { "pointAtObject", { QStringLiteral("Mars") }, placeCamera,
                [&](const QVariant& result) {
                    // Pointing has a fixed default duration of 2 s, while going to a body takes
                    // its time from the settings.
                    EXPECT_EQ(result, QVariant(2.0));
                    EXPECT_NE(dynamic_cast<PointAtObserverAction*>(view->currentAction()), nullptr);
                    finish();
                    expectLookingAt(mars);
                } },
            { "pointAtObject", { QStringLiteral("Vulcan") }, placeCamera,
                [&](const QVariant& result) {
                    // As with gotoObject, an unknown name returns the normal duration while
                    // nothing moves.
                    EXPECT_EQ(result, QVariant(2.0));
                    expectUnmoved();
                } },
            { "pointAtObjectInTime", { QStringLiteral("Earth"), 0.0 }, placeCamera,
                [&](const QVariant&) {
                    finish();
                    expectLookingAt(earth);
                } },
            { "trackObject", { QStringLiteral("Mars") }, placeCamera,
                [&](const QVariant&) {
                    EXPECT_EQ(view->selectedEntity(), mars);
                    EXPECT_EQ(settings->observerFrame(), SimulationSettings::Locked);
                    // Tracking selects Mars and locks the frame to it but must leave the camera's
                    // centre alone, which is what sets it apart from setCentralObject.
                    EXPECT_EQ(observer->center(), sun);
                } },
            { "moveToPov", { QStringLiteral("Mars"), list({ 0.0, 0.0, 2e4 }), list({ 0.0, 0.0, -1.0 }),
                               list({ 0.0, 1.0, 0.0 }), 0.0 },
                placeCamera,
                [&](const QVariant&) {
                    finish();
                    EXPECT_EQ(observer->center(), mars);
                    EXPECT_EQ(settings->observerFrame(), SimulationSettings::BodyFixed);
                    // The arguments put the camera on the body's +Z axis looking along -Z with +Y
                    // up. That is the camera's own resting pose, so in body-fixed axes the
                    // expected orientation is the identity, 20000 km from the centre.
                    expectCamera(Eigen::Quaterniond::Identity(), Eigen::Vector3d(0.0, 0.0, 2e4));
                } },
            { "moveToPov", { QStringLiteral("Mars"), list({ 0.0, 0.0, 2e4 }), list({ 0.0, 0.0, -1.0 }),
                               list({ 0.0, 1.0 }), 0.0 },
                placeCamera, [&](const QVariant&) { expectUnmoved(); } },
            { "moveToPov", { QStringLiteral("Mars"), list({ 0.0, 0.0, 2e4 }), list({ 0.0, 0.0, 0.0 }),
                               list({ 0.0, 1.0, 0.0 }), 0.0 },
                placeCamera, [&](const QVariant&) { expectUnmoved(); } },
            { "moveToPov", { QStringLiteral("Mars"), list({ 0.0, 0.0, 2e4 }), list({ 0.0, 0.0, -1.0 }),
                               list({ 0.0, 0.0, 0.0 }), 0.0 },
                placeCamera, [&](const QVariant&) { expectUnmoved(); } },
            { "moveToPov", { QStringLiteral("Mars"), list({ 0.0, 0.0, 2e4 }), list({ 0.0, 0.0, -1.0 }),
                               list({ 0.0, 1.0, 0.0 }), kNaN },
                placeCamera, [&](const QVariant&) { expectUnmoved(); } },
            { "rollToBodyFixedVector", { QStringLiteral("Mars"), list({ 1.0, 0.0, 0.0 }), 0.0 }, placeCamera,
                [&](const QVariant&) {
                    // The roll has not run yet at this point, so the viewing direction read next
                    // is the one from before. The clock is paused, which lets this single time
                    // serve for both the camera and Mars.
                    const double t = view->simulationTime();
                    const Eigen::Vector3d lookBefore = lookDirection();
                    finish();
                    // Still looking the same way, with its up direction the
                    // given one made square to the view.
                    EXPECT_TRUE(vectorsNear(lookDirection(), lookBefore, 1e-9));
                    // Takes the camera from inertial axes into those of Mars, where the vector
                    // given to the command is defined.
                    const Eigen::Quaterniond inBody = mars->orientation(t).conjugate() * observer->absoluteOrientation(t);
                    const Eigen::Vector3d lookInBody = inBody * -Eigen::Vector3d::UnitZ();
                    // Removes from the X axis its part along the view and rescales the rest. With
                    // a view of (0.6, 0, -0.8), for instance, X minus 0.6 times the view is (0.64,
                    // 0, 0.48), which rescales to (0.8, 0, 0.6), square to the view. A given
                    // vector parallel to the view would leave nothing to rescale.
                    const Eigen::Vector3d expectedUp
                        = (Eigen::Vector3d::UnitX() - Eigen::Vector3d::UnitX().dot(lookInBody) * lookInBody).normalized();
                    EXPECT_TRUE(vectorsNear(inBody * Eigen::Vector3d::UnitY(), expectedUp, 1e-9));
                } },
            { "rollToBodyFixedVector", { QStringLiteral("Mars"), list({ 0.0, 0.0, 0.0 }), 0.0 }, placeCamera,
                [&](const QVariant&) { expectUnmoved(); } },
            { "rollToBodyFixedVector", { QStringLiteral("Mars"), list({ 1.0, 0.0 }), 0.0 }, placeCamera,
                [&](const QVariant&) { expectUnmoved(); } },

            // Camera motion: the smoothstep profile, then every fixed axis and sign.
            { "panLeft", { 90.0, 2.0 }, placeCamera,
                [&](const QVariant&) {
                    ObserverAction* action = view->currentAction();
                    ASSERT_NE(action, nullptr);
                    // Halfway through the 2 s. The smoothstep 3s² - 2s³ gives 0.75 - 0.25 = 0.5 at
                    // s = 0.5, so the pan stands at 45 of its 90 degrees.
                    view->tick(0.0, action->startTime() + 1.0);
                    expectCamera(q0 * turn(Eigen::Vector3d::UnitY(), 45.0), p0);
                    // The start time is read from the action before this tick, which ends it; the
                    // pointer must not be used afterwards.
                    view->tick(0.0, action->startTime() + 2.0);
                    expectCamera(q0 * turn(Eigen::Vector3d::UnitY(), 90.0), p0);
                    EXPECT_EQ(view->currentAction(), nullptr);
                } },
            { "rollLeft", { 30.0, 0.0 }, placeCamera, [&](const QVariant&) { expectTurned({ 0, 0, 1 }, 30.0); } },
            { "rollRight", { 30.0, 0.0 }, placeCamera, [&](const QVariant&) { expectTurned({ 0, 0, -1 }, 30.0); } },
            { "panRight", { 30.0, 0.0 }, placeCamera, [&](const QVariant&) { expectTurned({ 0, -1, 0 }, 30.0); } },
            { "tiltUp", { 30.0, 0.0 }, placeCamera, [&](const QVariant&) { expectTurned({ 1, 0, 0 }, 30.0); } },
            { "tiltDown", { 30.0, 0.0 }, placeCamera, [&](const QVariant&) { expectTurned({ -1, 0, 0 }, 30.0); } },
            { "rotateAboutVector", { list({ 0.0, 0.0, 2.0 }), 90.0, 0.0 }, placeCamera,
                [&](const QVariant&) { expectTurned({ 0, 0, 1 }, 90.0); } },
            { "rotateAboutVector", { list({ 1.0, -2.0, 2.0 }), -60.0, 0.0 }, placeCamera,
                [&](const QVariant&) { expectTurned(Eigen::Vector3d(1, -2, 2) / 3.0, -60.0); } },
            { "moveTowardsCenter", { 1000.0, 0.0 }, placeCamera,
                [&](const QVariant&) {
                    finish();
                    // The move runs along the line from the camera to the centre, whatever the
                    // camera looks at, so the expected position comes from p0 and not from q0.
                    expectCamera(q0, p0 - 1000.0 * p0.normalized());
                } },
            { "moveAwayFromCenter", { 1000.0, 0.0 }, placeCamera,
                [&](const QVariant&) {
                    finish();
                    expectCamera(q0, p0 + 1000.0 * p0.normalized());
                } },
            { "moveToDistanceFromCenter", { 1e6, 0.0 }, placeCamera,
                [&](const QVariant&) {
                    finish();
                    // The argument is the final distance, not a step: the camera comes in from
                    // about 5.385e6 km to 1e6 km along the same line.
                    expectCamera(q0, 1e6 * p0.normalized());
                } },
            { "dollyForward", { 1000.0, 0.0 }, placeCamera,
                [&](const QVariant&) { expectMoved({ 0, 0, -1 }, 1000.0); } },
            { "dollyBackward", { 1000.0, 0.0 }, placeCamera,
                [&](const QVariant&) { expectMoved({ 0, 0, 1 }, 1000.0); } },
            { "truckLeft", { 1000.0, 0.0 }, placeCamera, [&](const QVariant&) { expectMoved({ -1, 0, 0 }, 1000.0); } },
            { "truckRight", { 1000.0, 0.0 }, placeCamera, [&](const QVariant&) { expectMoved({ 1, 0, 0 }, 1000.0); } },
            { "craneUp", { 1000.0, 0.0 }, placeCamera, [&](const QVariant&) { expectMoved({ 0, 1, 0 }, 1000.0); } },
            { "craneDown", { 1000.0, 0.0 }, placeCamera, [&](const QVariant&) { expectMoved({ 0, -1, 0 }, 1000.0); } },
            { "translateAlongVector", { list({ 0.0, 3.0, 4.0 }), 1000.0, 0.0 }, placeCamera,
                [&](const QVariant&) { expectMoved(Eigen::Vector3d(0.0, 0.6, 0.8), 1000.0); } },
            { "circleCenterRight", { 30.0, 0.0 }, placeCamera,
                [&](const QVariant&) { expectOrbited({ 0, 1, 0 }, 30.0); } },
            { "circleCenterLeft", { 30.0, 0.0 }, placeCamera,
                [&](const QVariant&) { expectOrbited({ 0, -1, 0 }, 30.0); } },
            { "circleCenterUp", { 30.0, 0.0 }, placeCamera,
                [&](const QVariant&) { expectOrbited({ -1, 0, 0 }, 30.0); } },
            { "circleCenterDown", { 30.0, 0.0 }, placeCamera,
                [&](const QVariant&) { expectOrbited({ 1, 0, 0 }, 30.0); } },
            { "adjustFov", { 30.0, 0.0 }, nothing,
                [&](const QVariant&) {
                    // The new field of view is read after a tick, as a change of zero duration may
                    // be applied there. The angle is given in degrees and held in radians, so 30
                    // becomes about 0.5236.
                    view->tick(0.0);
                    EXPECT_NEAR(view->fovY(), 30.0 * kRadiansPerDegree, 1e-12);
                } },

            // Numbers that are not finite and vectors without a direction do nothing.
            { "panLeft", { kNaN, 0.0 }, placeCamera, [&](const QVariant&) { expectUnmoved(); } },
            { "panLeft", { 90.0, kNaN }, placeCamera, [&](const QVariant&) { expectUnmoved(); } },
            { "rollRight", { kInfinity, 0.0 }, placeCamera, [&](const QVariant&) { expectUnmoved(); } },
            { "rotateAboutVector", { list({ 0.0, 0.0, 1.0 }), kNaN, 0.0 }, placeCamera,
                [&](const QVariant&) { expectUnmoved(); } },
            { "rotateAboutVector", { list({ 0.0, 0.0, 0.0 }), 180.0, 0.0 }, placeCamera,
                [&](const QVariant&) { expectUnmoved(); } },
            { "rotateAboutVector", { list({ kNaN, 0.0, 1.0 }), 90.0, 0.0 }, placeCamera,
                [&](const QVariant&) { expectUnmoved(); } },
            { "dollyForward", { kNaN, 0.0 }, placeCamera, [&](const QVariant&) { expectUnmoved(); } },
            { "craneUp", { 1000.0, kNaN }, placeCamera, [&](const QVariant&) { expectUnmoved(); } },
            { "translateAlongVector", { list({ 0.0, 0.0, 0.0 }), 1000.0, 0.0 }, placeCamera,
                [&](const QVariant&) { expectUnmoved(); } },
            { "translateAlongVector", { list({ 1.0, 0.0, 0.0 }), kNaN, 0.0 }, placeCamera,
                [&](const QVariant&) { expectUnmoved(); } },
            { "circleCenterLeft", { kNaN, 0.0 }, placeCamera, [&](const QVariant&) { expectUnmoved(); } },
            { "moveTowardsCenter", { kNaN, 0.0 }, placeCamera, [&](const QVariant&) { expectUnmoved(); } },
            { "moveAwayFromCenter", { -kInfinity, 0.0 }, placeCamera, [&](const QVariant&) { expectUnmoved(); } },
            { "moveToDistanceFromCenter", { kNaN, 0.0 }, placeCamera, [&](const QVariant&) { expectUnmoved(); } },
            { "gotoObjectInTime", { QStringLiteral("Mars"), kNaN }, placeCamera,
                [&](const QVariant&) { expectUnmoved(); } },
            { "pointAtObjectInTime", { QStringLiteral("Mars"), kNaN }, placeCamera,
                [&](const QVariant&) { expectUnmoved(); } },
            { "gotoHomeInTime", { kNaN }, placeCamera, [&](const QVariant&) { expectUnmoved(); } },
            { "adjustFov", { kNaN, 0.0 }, nothing,
                [&](const QVariant&) {
                    view->tick(0.0);
                    // The expected 30 degrees are left over from the valid adjustFov row above, so
                    // that row has to come first.
                    EXPECT_NEAR(view->fovY(), 30.0 * kRadiansPerDegree, 1e-12);
                } },

            // Camera state.
            { "getDistanceFromCenter", {}, placeCamera,
                [&](const QVariant& result) { EXPECT_EQ(result, QVariant(p0.norm())); } },
            { "getCameraOrientation", {}, placeCamera,
                [&](const QVariant& result) {
                    // Quaternions cross the script boundary with the scalar part first, w, x, y,
                    // z. The comparison is exact, because reading the state must not round it.
                    EXPECT_EQ(result, QVariant(list({ q0.w(), q0.x(), q0.y(), q0.z() })));
                } },
            { "getCameraPosition", {}, placeCamera,
                [&](const QVariant& result) { EXPECT_EQ(result, QVariant(list({ p0.x(), p0.y(), p0.z() }))); } },
            { "setCameraOrientation", { list({ 0.0, 0.0, 0.0, 2.0 }) }, placeCamera,
                [&](const QVariant&) {
                    // The input (0, 0, 0, 2) is normalised to (0, 0, 0, 1). It is read back
                    // through the getter, which also confirms that setter and getter agree on the
                    // order of components.
                    EXPECT_EQ(invokeSlot(api, "getCameraOrientation", {}), QVariant(list({ 0.0, 0.0, 0.0, 1.0 })));
                } },
            { "setCameraOrientation", { list({ 0.0, 0.0, 0.0, 0.0 }) }, placeCamera,
                [&](const QVariant&) { expectUnmoved(); } },
            { "setCameraOrientation", { list({ kNaN, 0.0, 0.0, 1.0 }) }, placeCamera,
                [&](const QVariant&) { expectUnmoved(); } },
            { "setCameraOrientation", { list({ 1.0, 0.0, 0.0 }) }, placeCamera,
                [&](const QVariant&) { expectUnmoved(); } },
            { "setCameraPosition", { list({ 1e6, 2e6, 3e6 }) }, placeCamera,
                [&](const QVariant&) {
                    EXPECT_EQ(invokeSlot(api, "getCameraPosition", {}), QVariant(list({ 1e6, 2e6, 3e6 })));
                } },
            { "setCameraPosition", { list({ kNaN, 0.0, 0.0 }) }, placeCamera,
                [&](const QVariant&) { expectUnmoved(); } },
            { "setCameraPosition", { list({ 1.0, 2.0 }) }, placeCamera, [&](const QVariant&) { expectUnmoved(); } },
            { "setCameraToBodyFixedFrame", {}, placeCamera,
                [&](const QVariant&) {
                    // The frame is kept in two places, the view and the settings, and the command
                    // has to bring both along; a check of one alone would miss a disagreement
                    // between them.
                    EXPECT_EQ(view->observerFrameMode(), SimulationSettings::BodyFixed);
                    EXPECT_EQ(settings->observerFrame(), SimulationSettings::BodyFixed);
                } },
            { "setCameraToInertialFrame", {}, nothing,
                [&](const QVariant&) {
                    EXPECT_EQ(view->observerFrameMode(), SimulationSettings::Inertial);
                    EXPECT_EQ(settings->observerFrame(), SimulationSettings::Inertial);
                } },
            { "setCameraToSynodicFrame", {}, nothing,
                [&](const QVariant&) {
                    EXPECT_EQ(view->observerFrameMode(), SimulationSettings::Synodic);
                    EXPECT_EQ(settings->observerFrame(), SimulationSettings::Synodic);
                } },
            { "setCameraToLockedFrame", { QStringLiteral("Mars") }, placeCamera,
                [&](const QVariant&) {
                    EXPECT_EQ(view->observerFrameMode(), SimulationSettings::Locked);
                    EXPECT_EQ(settings->observerFrame(), SimulationSettings::Locked);
                } },
            { "setCameraToLockedFrame", { QStringLiteral("mars") }, placeCamera,
                [&](const QVariant&) { EXPECT_EQ(view->observerFrameMode(), SimulationSettings::Inertial); } },

            // Objects, plots and labels.
            { "hideObject", { QStringLiteral("Mars") }, nothing,
                [&](const QVariant&) { EXPECT_FALSE(mars->isVisible()); } },
            { "showObject", { QStringLiteral("Mars") }, nothing,
                [&](const QVariant&) { EXPECT_TRUE(mars->isVisible()); } },
            { "hideAllObjects", {}, nothing,
                [&](const QVariant&) {
                    // Goes by the catalog's names instead of the four pointers above, so that
                    // bodies the test does not otherwise use are covered too.
                    for (const QString& name : catalog->names()) {
                        EXPECT_FALSE(catalog->find(name, UniverseCatalog::ExactMatch)->isVisible()) << name.toStdString();
                    }
                } },
            { "showAllObjects", {}, nothing,
                [&](const QVariant&) {
                    for (const QString& name : catalog->names()) {
                        EXPECT_TRUE(catalog->find(name, UniverseCatalog::ExactMatch)->isVisible()) << name.toStdString();
                    }
                } },
            { "showTrajectory", { QStringLiteral("Mars") }, nothing,
                [&](const QVariant&) {
                    EXPECT_TRUE(view->hasTrajectoryPlots(mars));
                    ASSERT_NE(plotOf(mars), nullptr);
                    // Before a width is set by script, the new plot takes the one stored in the
                    // body's info. The next row changes it while the plot is on show.
                    EXPECT_EQ(plotOf(mars)->lineWidth(), marsInfo->plotLineWidth);
                } },
            { "trajectoryWidth", { QStringLiteral("Mars"), 3.5 }, nothing,
                [&](const QVariant&) {
                    // 3.5 is exact in binary, so its trip through the slot's float parameter loses
                    // nothing and equality can be used.
                    EXPECT_EQ(marsInfo->plotLineWidth, 3.5f);
                    ASSERT_NE(plotOf(mars), nullptr);
                    // The plot left by showTrajectory must change at once, not just the stored
                    // value that later plots would start from.
                    EXPECT_EQ(plotOf(mars)->lineWidth(), 3.5f);
                } },
            { "trajectoryWidth", { QStringLiteral("Mars"), kNaN }, nothing,
                [&](const QVariant&) { EXPECT_EQ(marsInfo->plotLineWidth, 3.5f); } },
            { "hideTrajectory", { QStringLiteral("Mars") }, nothing,
                [&](const QVariant&) {
                    EXPECT_FALSE(view->hasTrajectoryPlots(mars));
                    EXPECT_EQ(plotOf(mars), nullptr);
                } },
            { "labelFade", { QStringLiteral("Mars"), 5e7 },
                [&] { labelBefore = tavril::CountedPtr<tavril::Visualizer>(mars->visualizer("label")); },
                [&](const QVariant&) {
                    // Moves the reference into this check, so that the old label is released when
                    // the row ends and not held until the end of the table.
                    const tavril::CountedPtr<tavril::Visualizer> before = std::move(labelBefore);
                    EXPECT_EQ(marsInfo->labelFadeSize, 5e7);
                    ASSERT_NE(marsLabel(), nullptr);
                    // Changing the fade builds a new label instead of editing the old one. The
                    // comparison of addresses means something because the old label is still held.
                    EXPECT_NE(marsLabel(), before.get());
                    EXPECT_EQ(marsLabel()->labelGeometry()->fadeSize(), 5e7f);
                } },
            { "labelFade", { QStringLiteral("Mars"), kNaN }, nothing,
                [&](const QVariant&) {
                    EXPECT_EQ(marsInfo->labelFadeSize, 5e7);
                    EXPECT_EQ(marsLabel()->labelGeometry()->fadeSize(), 5e7f);
                } },

            // Decorations.
            { "showLatLongGrid", { QStringLiteral("Mars") }, nothing,
                [&](const QVariant&) {
                    const auto* grid = dynamic_cast<tavril::PlanetGridLayer*>(marsGlobe->layer("long lat grid"));
                    ASSERT_NE(grid, nullptr);
                    EXPECT_TRUE(grid->isVisible());
                } },
            { "hideLatLongGrid", { QStringLiteral("Mars") }, nothing,
                [&](const QVariant&) { EXPECT_EQ(marsGlobe->layer("long lat grid"), nullptr); } },
            { "showLatLongGrid", { QStringLiteral("Probe") }, nothing,
                [&](const QVariant&) { EXPECT_EQ(dynamic_cast<tavril::WorldGeometry*>(probe->geometry()), nullptr); } },
        };
        // Typed null pointers that tell expectAxes which visualizer class to look for; they are
        // never dereferenced.
        const tavril::FrameVisualizer* frameKind = nullptr;
        const tavril::BodyFixedFrameVisualizer* bodyFixedKind = nullptr;
        const std::vector<Row> decorations = {
            { "showTerminator", { QStringLiteral("Mars") }, nothing,
                [&](const QVariant&) {
                    EXPECT_NE(dynamic_cast<tavril::ViewEllipseVisualizer*>(tagged(mars, "sun terminator")), nullptr);
                } },
            { "hideTerminator", { QStringLiteral("Mars") }, nothing,
                [&](const QVariant&) { EXPECT_EQ(tagged(mars, "sun terminator"), nullptr); } },
            { "showIcrfFrame", { QStringLiteral("Mars") }, nothing,
                [&](const QVariant&) { expectAxes(QStringLiteral("ICRF: "), true, frameKind); } },
            // The hidden axes go; the reversed copy the context menu added stays.
            { "hideIcrfFrame", { QStringLiteral("Mars") },
                [&] {
                    BodyObject marsHandle(mars);
                    VisualizerObject xAxis(tagged(mars, "ICRF: X"));
                    // Adds the reversed arrow in the way the context menu does, through handles to
                    // the body and the visualizer. It needs the X axis that the showIcrfFrame row
                    // put there.
                    view->showAntiVector(&marsHandle, &xAxis);
                    ASSERT_NE(tagged(mars, "ICRF: -X"), nullptr);
                },
                [&](const QVariant&) {
                    expectAxes(QStringLiteral("ICRF: "), false, frameKind);
                    // Hiding works by the three tags X, Y and Z, and the reversed arrow has a tag
                    // of its own, "ICRF: -X". Removing whatever starts with "ICRF: " would fail
                    // here.
                    EXPECT_NE(dynamic_cast<tavril::FrameVisualizer*>(tagged(mars, "ICRF: -X")), nullptr);
                } },
            { "showBodyFixedFrame", { QStringLiteral("Mars") }, nothing,
                [&](const QVariant&) { expectAxes(QStringLiteral("Body Fixed: "), true, bodyFixedKind); } },
            { "hideBodyFixedFrame", { QStringLiteral("Mars") }, nothing,
                [&](const QVariant&) { expectAxes(QStringLiteral("Body Fixed: "), false, bodyFixedKind); } },
            { "showSpiceFrame", { QStringLiteral("Mars"), QStringLiteral("IAU_MARS") }, nothing,
                [&](const QVariant&) { expectAxes(QStringLiteral("IAU_MARS: "), true, frameKind); } },
            { "hideSpiceFrame", { QStringLiteral("Mars"), QStringLiteral("IAU_MARS") }, nothing,
                [&](const QVariant&) { expectAxes(QStringLiteral("IAU_MARS: "), false, frameKind); } },
            { "showVelocityVector", { QStringLiteral("Mars") }, nothing,
                [&](const QVariant&) {
                    EXPECT_NE(
                        dynamic_cast<tavril::VelocityVectorVisualizer*>(tagged(mars, "Velocity direction")), nullptr);
                } },
            { "hideVelocityVector", { QStringLiteral("Mars") }, nothing,
                [&](const QVariant&) { EXPECT_EQ(tagged(mars, "Velocity direction"), nullptr); } },
            { "showDirectionVector", { QStringLiteral("Mars"), QStringLiteral("Earth") }, nothing,
                [&](const QVariant&) {
                    const auto* arrow
                        = dynamic_cast<tavril::DirectionVectorVisualizer*>(tagged(mars, "Earth direction"));
                    ASSERT_NE(arrow, nullptr);
                    const double t = view->simulationTime();
                    // Both vectors are brought to unit length, so what counts is that the arrow
                    // points from Mars to Earth at the time shown, not how long it is.
                    EXPECT_TRUE(vectorsNear(arrow->direction(mars, t).normalized(),
                        (earth->position(t) - mars->position(t)).normalized(), 1e-12));
                } },
            { "showDirectionVector", { QStringLiteral("Mars"), QStringLiteral("earth") }, nothing,
                [&](const QVariant&) { EXPECT_EQ(tagged(mars, "earth direction"), nullptr); } },
            { "hideDirectionVector", { QStringLiteral("Mars"), QStringLiteral("Earth") }, nothing,
                [&](const QVariant&) { EXPECT_EQ(tagged(mars, "Earth direction"), nullptr); } },
        };
        rows.insert(rows.end(), decorations.begin(), decorations.end());

        // A pair of hide and show commands with the setting they switch. Pointers to members let
        // one loop below make the rows for each pair, so a new overlay with such a setting needs
        // one entry here.
        struct Guide {
            const char* hide;
            const char* show;
            bool (SimulationSettings::*visible)() const;
            void (SimulationSettings::*setVisible)(bool);
        };
        const Guide guides[] = {
            { "hideInfoText", "showInfoText", &SimulationSettings::infoTextVisibility,
                &SimulationSettings::setInfoTextVisibility },
            { "hideEcliptic", "showEcliptic", &SimulationSettings::eclipticVisibility,
                &SimulationSettings::setEclipticVisibility },
            { "hidePlanetOrbits", "showPlanetOrbits", &SimulationSettings::planetOrbitsVisibility,
                &SimulationSettings::setPlanetOrbitsVisibility },
            { "hideEquatorialGrid", "showEquatorialGrid", &SimulationSettings::equatorialGridVisibility,
                &SimulationSettings::setEquatorialGridVisibility },
            { "hideCenterIndicator", "showCenterIndicator", &SimulationSettings::centerIndicatorVisibility,
                &SimulationSettings::setCenterIndicatorVisibility },
            { "hideLabels", "showLabels", &SimulationSettings::labelsVisibility,
                &SimulationSettings::setLabelsVisibility },
            { "hideLatLongLabels", "showLatLongLabels", &SimulationSettings::latLongLabelsVisibility,
                &SimulationSettings::setLatLongLabelsVisibility },
            { "hideSurfaceFeatureLabels", "showSurfaceFeatureLabels", &SimulationSettings::surfaceLabelsVisibility,
                &SimulationSettings::setSurfaceLabelsVisibility },
            { "hideObservationLabels", "showObservationLabels", &SimulationSettings::observationLabelsVisibility,
                &SimulationSettings::setObservationLabelsVisibility },
            { "hideConstellationFigures", "showConstellationFigures",
                &SimulationSettings::constellationFiguresVisibility,
                &SimulationSettings::setConstellationFiguresVisibility },
            { "hideConstellationNames", "showConstellationNames", &SimulationSettings::constellationNamesVisibility,
                &SimulationSettings::setConstellationNamesVisibility },
            { "hideStarNames", "showStarNames", &SimulationSettings::starNamesVisibility,
                &SimulationSettings::setStarNamesVisibility },
            { "hideStatusMessages", "showStatusMessages", &SimulationSettings::statusMessagesVisibility,
                &SimulationSettings::setStatusMessagesVisibility },
            { "hideSpiceMessages", "showSpiceMessages", &SimulationSettings::spiceMessagesVisibility,
                &SimulationSettings::setSpiceMessagesVisibility },
        };
        // Hides first and shows second, so each pair ends with its overlay visible for the rows
        // that follow.
        for (const Guide& guide : guides) {
            for (const bool show : { false, true }) {
                // The setting is first put to the opposite value, so a slot that does nothing
                // cannot pass: hideEcliptic starts with the ecliptic visible. The lambdas capture
                // by copy because guide and show are gone when the rows run.
                rows.push_back({ show ? guide.show : guide.hide, {}, [=] { (settings->*guide.setVisible)(!show); },
                    [=](const QVariant&) { EXPECT_EQ((settings->*guide.visible)(), show); } });
            }
        }

        // These rows come last because they veil the view, change the window's state and size, and
        // finally unload the catalog whose bodies the earlier rows point to.
        const std::vector<Row> windowRows = {
            { "setVideoRecordingResolution", { QStringLiteral("4k") },
                [&] { window.setVideoSize(QStringLiteral("vga")); },
                [&](const QVariant&) { EXPECT_EQ(window.videoSize(), QStringLiteral("vga")); } },
            { "setVideoRecordingResolution", { QStringLiteral("1080p") }, nothing,
                [&](const QVariant&) { EXPECT_EQ(window.videoSize(), QStringLiteral("1080p")); } },
            { "startRecordingVideoToFile", { video }, nothing,
                [&](const QVariant&) { EXPECT_FALSE(QFileInfo::exists(video)); } },
            { "stopRecordingVideo", {}, nothing,
                [&](const QVariant&) {
                    EXPECT_FALSE(QFileInfo::exists(video));
                    EXPECT_EQ(view->recordedVideoLength(), 0.0);
                } },
            { "saveScreenShotToFile", { shot }, nothing,
                [&](const QVariant&) {
                    const QImage saved(shot);
                    ASSERT_FALSE(saved.isNull());
                    const qreal ratio = view->devicePixelRatio();
                    // The image is measured in device pixels while the view's size is in logical
                    // ones. With a ratio of 1.5, a width of 801 gives 1201.5 and is expected as
                    // 1202.
                    EXPECT_EQ(saved.size(), QSize(qRound(view->width() * ratio), qRound(view->height() * ratio)));
                    // Leaves a copy for people to look at, outside the scratch directory. Nothing
                    // is asserted about this save.
                    saved.save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/scripting_api_screenshot.png"));
                } },
            { "saveScreenShot", {}, [&] { m_prompts.saveDialogs.clear(); },
                [&](const QVariant&) {
                    // The preparation cleared the list, so exactly one entry shows that this call
                    // asked for a file name, and asked once.
                    ASSERT_EQ(m_prompts.saveDialogs.size(), 1u);
                    EXPECT_EQ(m_prompts.saveDialogs[0].caption, QStringLiteral("Save Image As..."));
                } },
            { "fadeOut", { 2.0 }, nothing,
                [&](const QVariant&) {
                    // Here the first argument of tick drives the fade: 1 s of a 2 s fade gives a
                    // veil of 0.5, and another second makes it opaque. The veil stays that way for
                    // the next two rows.
                    view->tick(1.0);
                    EXPECT_FLOAT_EQ(view->veilOpacity(), 0.5f);
                    view->tick(1.0);
                    EXPECT_FLOAT_EQ(view->veilOpacity(), 1.0f);
                } },
            { "fadeIn", { kNaN }, nothing,
                [&](const QVariant&) {
                    view->tick(1.0);
                    // A NaN duration starts no fade, so the veil is still as opaque as the fadeOut
                    // row left it, even after a second has passed.
                    EXPECT_FLOAT_EQ(view->veilOpacity(), 1.0f);
                } },
            { "fadeIn", { 4.0 }, nothing,
                [&](const QVariant&) {
                    view->tick(1.0);
                    // Starting from the opaque veil, 1 s of 4 s takes a quarter away, leaving
                    // 0.75; the remaining 3 s clear it for good.
                    EXPECT_FLOAT_EQ(view->veilOpacity(), 0.75f);
                    view->tick(3.0);
                    EXPECT_FLOAT_EQ(view->veilOpacity(), 0.0f);
                } },
            { "displayNote", { QStringLiteral("Approaching Mars"), 6.0 }, nothing,
                [&](const QVariant&) {
                    EXPECT_EQ(view->noteText(), QStringLiteral("Approaching Mars"));
                    EXPECT_EQ(view->noteDuration(), 6.0);
                } },
            { "displayNote", { QStringLiteral("Never shown"), kNaN }, nothing,
                [&](const QVariant&) {
                    // A refused note must not erase the one already set, so the text and duration
                    // of the row before are expected unchanged.
                    EXPECT_EQ(view->noteText(), QStringLiteral("Approaching Mars"));
                    EXPECT_EQ(view->noteDuration(), 6.0);
                } },
            { "hideToolBar", {}, nothing, [&](const QVariant&) { EXPECT_TRUE(window.hideToolBar()); } },
            { "showToolBar", {}, nothing, [&](const QVariant&) { EXPECT_FALSE(window.hideToolBar()); } },
            { "showFullScreen", {}, nothing,
                [&](const QVariant&) {
                    EXPECT_TRUE(window.fullScreenAction()->isChecked());
                    // The menu action changes at once, but the window's state depends on the
                    // window system and arrives with later events, so it is waited for, up to 60
                    // s.
                    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isFullScreen(); }, 60000));
                } },
            { "minimizeWindow", {}, nothing,
                [&](const QVariant&) {
                    // Follows the full-screen row: minimising also has to take the check mark off
                    // the full-screen action, or the menu would disagree with the window.
                    EXPECT_FALSE(window.fullScreenAction()->isChecked());
                    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isMinimized(); }, 60000));
                } },
            { "showNormalWindow", {}, [&] { window.setFullScreen(true); },
                [&](const QVariant&) {
                    EXPECT_FALSE(window.fullScreenAction()->isChecked());
                    // The window was minimised by the row before and then asked for full screen in
                    // the preparation; the command has to clear both states.
                    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isFullScreen() && !window.isMinimized(); }, 60000));
                } },
            { "setWindowResolution", { QStringLiteral("xga") }, nothing,
                [&](const QVariant&) {
                    const int ratio = int(window.devicePixelRatio());
                    // The named resolution counts device pixels, while window.size() is in logical
                    // ones. At a ratio of 2, 1024 x 768 is expected as 512 x 384.
                    const QSize expected(1024 / ratio, 768 / ratio);
                    EXPECT_TRUE(QTest::qWaitFor([&] { return window.size() == expected; }, 60000)) << window.width();
                } },
            { "setWindowResolution", { QStringLiteral("XGA") }, [&] { window.resize(700, 500); },
                [&](const QVariant&) {
                    // Resolution names are case-sensitive, so "XGA" must change nothing. There is
                    // no condition to wait for when nothing should happen, so a short wait gives
                    // an unwanted resize the chance to arrive.
                    QTest::qWait(50);
                    EXPECT_EQ(window.size(), QSize(700, 500));
                } },
            { "unloadLastCatalog", {}, nothing,
                [&](const QVariant&) {
                    // Compares the whole list of names with the one taken at the start, so
                    // leftovers of the catalog would show as well as bodies wrongly removed. From
                    // here on mars, probe, marsGlobe and marsInfo must not be used.
                    EXPECT_EQ(catalog->names(), startNames);
                    EXPECT_EQ(catalog->find(QStringLiteral("Mars"), UniverseCatalog::ExactMatch), nullptr);
                } },
            { "loadCatalogFile", { catalogPath() }, nothing,
                [&](const QVariant&) {
                    // Loading again after an unload has to work as it did the first time; the
                    // bodies are looked up afresh because the old pointers belong to the unloaded
                    // catalog.
                    EXPECT_TRUE(catalog->find(QStringLiteral("Mars"), UniverseCatalog::ExactMatch));
                    EXPECT_TRUE(catalog->find(QStringLiteral("Probe"), UniverseCatalog::ExactMatch));
                    EXPECT_EQ(programrun::fileNames(window.loadedCatalogs()).last(), QStringLiteral("mars.json"));
                } },
        };
        rows.insert(rows.end(), windowRows.begin(), windowRows.end());

        for (const Row& row : rows) {
            // Text of the call for failure messages, since the rows share the same check helpers
            // and a line number alone would not tell them apart. A row reads like
            // rotateAboutVector([0, 0, 2], 90, 0).
            QStringList shown;
            for (const QVariant& argument : row.arguments) {
                QStringList elements;
                // For an argument that is not a list, toList gives an empty one, so this loop does
                // nothing and the plain text is used below.
                for (const QVariant& element : argument.toList()) {
                    elements.append(element.toString());
                }
                shown.append(argument.type() == QVariant::List ? QStringLiteral("[%1]").arg(elements.join(", "))
                                                               : argument.toString());
            }
            SCOPED_TRACE(QStringLiteral("%1(%2)").arg(QLatin1String(row.slot), shown.join(", ")).toStdString());
            // Drops an action that the row before left running, such as the flight of gotoHome, so
            // that finish and expectUnmoved see what this row's command did and nothing older.
            view->setCurrentAction(nullptr);
            row.prepare();
            // The slot has returned before check is entered, so check sees its immediate effects
            // and decides for itself when to tick the view.
            row.check(invokeSlot(api, row.slot, row.arguments));
            const Eigen::Quaterniond q = observer->orientation();
            // Checked after each row, not just the camera ones: whatever was passed, NaN included,
            // the camera must keep a usable orientation of unit length. Otherwise one bad row
            // would spoil the rows after it.
            EXPECT_TRUE(tavril::hasAxes(q));
            EXPECT_NEAR(q.norm(), 1.0, 1e-12);
        }
    });
    // A failed ASSERT in the lambda ends just the lambda, and the window is still closed normally,
    // so the status says how the program ended, not whether the rows passed.
    EXPECT_EQ(status, 0);
}

// Kept apart from the table because the command takes away the window that the other rows work on.
TEST_F(ScriptingApiCommands, QuitClosesTheMainWindow)
{
    // Set inside the run and examined after it, so the test also fails when the lambda never ran
    // or left early at its ASSERT.
    bool closed = false;
    const int status = runProgram(m_programDirectory, {}, [&](Orrelis& window) {
        auto* api = window.findChild<ScriptingApi*>(QStringLiteral("scriptingApi"));
        ASSERT_NE(api, nullptr);
        // Without a visible window to begin with, the wait below would succeed at once and prove
        // nothing.
        EXPECT_TRUE(window.isVisible());
        invokeSlot(api, "quit", {});
        // The window may close only when later events are handled, so events are processed until
        // it disappears, for at most 60 s.
        closed = QTest::qWaitFor([&] { return !window.isVisible(); }, 60000);
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(closed);
}

} // namespace
