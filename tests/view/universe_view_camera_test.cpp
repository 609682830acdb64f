#include "app/view/universe_view.h"

#include "app/catalog/catalog_values.h"
#include "app/catalog/universe_catalog.h"
#include "app/catalog/viewpoint.h"
#include "app/ephemeris/spice_trajectory.h"
#include "app/shell/body_object.h"
#include "app/shell/prompts.h"
#include "app/shell/visualizer_object.h"
#include "app/view/body_names.h"
#include "app/view/body_presence.h"
#include "app/view/observer_action.h"
#include "app/view/overlay_text.h"
#include "app/view/simulation_settings.h"
#include "app/view/state_url.h"
#include "common/constants.h"
#include "tavril/geometry/star_catalog.h"
#include "tavril/geometry/world_geometry.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body.h"
#include "tavril/scene/body_fixed_frame.h"
#include "tavril/scene/calendar_date.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/constant_frame_direction.h"
#include "tavril/scene/fixed_rotation_model.h"
#include "tavril/scene/frame_axes.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/intermediate_frame.h"
#include "tavril/scene/observer.h"
#include "tavril/scene/observer_controller.h"
#include "tavril/scene/relative_position_vector.h"
#include "tavril/scene/relative_velocity_frame.h"
#include "tavril/scene/relative_velocity_vector.h"
#include "tavril/scene/two_body_rotating_frame.h"
#include "tavril/scene/two_vector_frame.h"
#include "tavril/scene/universe.h"
#include "tavril/visualizers/plane_visualizer.h"
#include "tests/support/circular_trajectory.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/linear_trajectory.h"
#include "tests/support/qt_message_capture.h"
#include "tests/support/resting_spk_kernel.h"
#include "tests/support/scene_builders.h"
#include "tests/support/sphere_geometry.h"
#include "tests/support/spinning_frame.h"
#include "tests/support/view_fixture.h"

#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QGestureEvent>
#include <QImage>
#include <QPinchGesture>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace tavril;
using testsupport::rotationsNear;
using testsupport::vectorsNear;

namespace {

constexpr double kDegree = kRadiansPerDegree;

// A body moving in a straight line and turning about a tilted axis.
CountedPtr<Entity> makeMovingSpinningEntity(const std::string& name, const Eigen::Vector3d& position,
    const Eigen::Vector3d& velocity, double spinRate, const CountedPtr<Entity>& center = nullptr)
{
    const CountedPtr<Entity> entity
        = testsupport::makeEntity(name, makeCounted<testsupport::LinearTrajectory>(position, velocity), center);
    testsupport::arcOf(*entity)->setBodyFrame(makeCounted<testsupport::SpinningFrame>(
        testsupport::rotationX(0.4), Eigen::Vector3d(0.2, -0.3, 1.0), spinRate));
    return entity;
}

class CameraCommandsTest : public testsupport::ViewFixture {
protected:
    UniverseView& makeView(int width = 400, int height = 300) { return ViewFixture::makeView(width, height); }

    // Registers the entity in the universe and the catalog under its name.
    Entity* add(const CountedPtr<Entity>& entity)
    {
        m_universe->addEntity(entity);
        m_catalog.addBody(QString::fromStdString(entity->name()), entity.get(), nullptr);
        return entity.get();
    }

    Observer& observer() { return *m_view->observer(); }
};

TEST_F(CameraCommandsTest, CommandsActOrRefuseAndReportInTheStatusLine)
{
    UniverseView& view = makeView();
    constexpr double radius = 1000.0;
    Entity* earth = add(testsupport::makeFixedBody(
        "Earth", Eigen::Vector3d(1e8, 0.0, 0.0), makeCounted<testsupport::SphereGeometry>(radius)));
    Entity* moon = add(testsupport::makeFixedEntity("Moon", Eigen::Vector3d(1e8, 4e5, 0.0)));
    const double goalDistance = 3.0 * radius;
    BodyObject earthHandle(earth);
    BodyObject moonHandle(moon);
    BodyObject empty;

    struct Case {
        const char* what;
        std::function<void()> command;
        QString status; // "-" where nothing is posted
        int mode;
        Entity* selection;
        bool startsAction;
    };
    const Case cases[] = {
        { "frame 4 is not a command", [&] { view.changeObserverFrame(SimulationSettings::LockedLevel); }, "-", 0,
            nullptr, false },
        { "nor is 5", [&] { view.changeObserverFrame(SimulationSettings::VectorBased); }, "-", 0, nullptr, false },
        { "body-fixed frame", [&] { view.changeObserverFrame(SimulationSettings::BodyFixed); }, "Set Earth fixed frame",
            1, nullptr, false },
        { "synodic frame", [&] { view.changeObserverFrame(SimulationSettings::Synodic); }, "Set center to Earth", 2,
            nullptr, false },
        { "tracking the centre", [&] { view.trackBody("Earth"); }, "-", 0, nullptr, false },
        { "tracking an unknown name", [&] { view.trackBody("Vulcan"); }, "-", 0, nullptr, false },
        { "tracking another body", [&] { view.trackBody("Moon"); }, "Tracking Moon", 3, moon, false },
        { "tracking level", [&] { view.trackBodyLevel(&moonHandle); }, "Tracking Moon", 4, moon, false },
        { "an empty handle", [&] { view.trackBody(&empty); }, "-", 0, nullptr, false },
        { "centre by name", [&] { view.setCentralBody("Moon"); }, "Set center to Moon", 0, nullptr, false },
        { "fixed centre", [&] { view.setCentralBodyFixed(&moonHandle); }, "Set fixed center to Moon", 1, nullptr,
            false },
        { "unknown centre", [&] { view.setCentralBody("Vulcan"); }, "-", 0, nullptr, false },
        // Near the goal distance the flight still turns to the body and settles.
        { "go-to from 1.05 D",
            [&] {
                observer().setPosition(Eigen::Vector3d(0.0, 0.0, 1.05 * goalDistance));
                view.gotoObject(earth, 5.0);
            },
            "Go to Earth", 0, nullptr, true },
        { "go-to from 2 D",
            [&] {
                observer().setPosition(Eigen::Vector3d(0.0, 0.0, 2.0 * goalDistance));
                view.gotoObject(earth, 5.0);
            },
            "Go to Earth", 0, nullptr, true },
        { "home without a Sun", [&] { view.gotoHome(5.0); }, "Camera stays: there is no Sun to go home to", 0, nullptr,
            false },
        { "pointing", [&] { view.pointAtObject(moon, 2.0); }, "Pointing camera at Moon", 0, nullptr, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts in the inertial frame about Earth with nothing selected.
        view.setSelectedBody(static_cast<Entity*>(nullptr));
        view.setCentralBody(&earthHandle);
        observer().setPosition(Eigen::Vector3d(0.0, 3e5, 0.0));
        view.setCurrentAction(nullptr);
        view.setStatusMessage("-");
        m_settings->setObserverFrame(SimulationSettings::Inertial);

        c.command();
        EXPECT_EQ(view.statusMessage(), c.status);
        EXPECT_EQ(view.observerFrameMode(), c.mode);
        EXPECT_EQ(int(m_settings->observerFrame()), c.mode);
        EXPECT_EQ(view.selectedEntity(), c.selection);
        EXPECT_EQ(view.currentAction() != nullptr, c.startsAction);
    }

    // The state-URL reader's frame form: any mode but 1 to 4 is EquatorJ2000.
    view.setCentralBody(&earthHandle);
    view.changeObserverFrame(SimulationSettings::BodyFixed);
    view.applyObserverFrame(SimulationSettings::VectorBased, Eigen::Vector3d::UnitY());
    EXPECT_EQ(m_settings->observerFrame(), SimulationSettings::VectorBased);
    EXPECT_EQ(observer().positionFrame(), InertialFrame::equatorJ2000());
    EXPECT_EQ(observer().pointingFrame(), InertialFrame::equatorJ2000());

    // A finished go-to stands at the goal distance from the body.
    observer().setPosition(Eigen::Vector3d(0.0, 0.0, 2.0 * goalDistance));
    view.gotoObject(earth, 0.0);
    view.tick(0.0);
    EXPECT_NEAR((observer().absolutePosition(view.simulationTime()) - earth->position(view.simulationTime())).norm(),
        goalDistance, 1e-6);

    // With a Sun the home flight ends 1e9 km above it.
    Entity* sun = add(testsupport::makeFixedEntity("Sun", Eigen::Vector3d(-2e8, 0.0, 0.0)));
    view.gotoHome(0.0);
    ASSERT_NE(view.currentAction(), nullptr);
    view.tick(0.0);
    EXPECT_NEAR(
        (observer().absolutePosition(view.simulationTime()) - sun->position(view.simulationTime())).norm(), 1e9, 1e-3);
}

TEST_F(CameraCommandsTest, FrameChangesKeepTheAbsolutePoseOnMovingSpinningBodies)
{
    UniverseView& view = makeView();
    view.setSimulationTime(2.5e6);
    Entity* earth = add(makeMovingSpinningEntity(
        "Earth", Eigen::Vector3d(1.4e8, -3e7, 1e7), Eigen::Vector3d(12.0, 25.0, -3.0), 7.29e-5));
    CountedPtr<Entity> earthPtr(earth);
    Entity* moon = add(
        testsupport::makeEntity("Moon", makeCounted<testsupport::CircularTrajectory>(384400.0, 2.36e6), earthPtr));
    testsupport::arcOf(*moon)->setBodyFrame(
        makeCounted<testsupport::SpinningFrame>(testsupport::rotationZ(1.0), Eigen::Vector3d::UnitZ(), 2.66e-6));
    Entity* probe = add(makeMovingSpinningEntity(
        "Probe", Eigen::Vector3d(1e4, 2e4, -5e3), Eigen::Vector3d(1.5, -0.5, 2.0), 0.01, earthPtr));
    BodyObject moonHandle(moon);
    BodyObject probeHandle(probe);

    view.setCentralBody("Earth");
    observer().setPosition(Eigen::Vector3d(2e4, -7e4, 3e4));
    observer().setOrientation(Eigen::Quaterniond(0.3, -0.5, 0.7, 0.2));
    const double t = view.simulationTime();

    const struct {
        const char* what;
        std::function<void()> command;
    } steps[] = {
        { "body-fixed", [&] { view.changeObserverFrame(SimulationSettings::BodyFixed); } },
        { "centre on the Moon, fixed", [&] { view.setCentralBodyFixed(&moonHandle); } },
        { "synodic", [&] { view.changeObserverFrame(SimulationSettings::Synodic); } },
        { "tracking the probe", [&] { view.trackBody(&probeHandle); } },
        { "tracking the probe level", [&] { view.trackBodyLevel(&probeHandle); } },
        { "locked on the selection", [&] { view.changeObserverFrame(SimulationSettings::Locked); } },
        { "locked on Earth", [&] { view.setObserverLockedFrame(earth); } },
        { "inertial", [&] { view.changeObserverFrame(SimulationSettings::Inertial); } },
        { "centre on the probe", [&] { view.setCentralBody("Probe"); } },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const Eigen::Vector3d position = observer().absolutePosition(t);
        const Eigen::Quaterniond orientation = observer().absoluteOrientation(t);
        step.command();
        EXPECT_TRUE(vectorsNear(observer().absolutePosition(t), position, 1e-6));
        EXPECT_TRUE(rotationsNear(observer().absoluteOrientation(t), orientation, 1e-12));
    }
    EXPECT_EQ(observer().center(), probe);

    // Locked on the probe from the Moon: −z toward it, +y in the plane of its relative velocity.
    view.setCentralBody("Moon");
    view.trackBody(&probeHandle);
    ASSERT_EQ(view.observerFrameMode(), SimulationSettings::Locked);
    const StateVector relative = [&] {
        const StateVector a = moon->state(t);
        const StateVector b = probe->state(t);
        return StateVector(b.position - a.position, b.velocity - a.velocity);
    }();
    Eigen::Matrix3d axes = observer().positionFrame()->orientation(t).toRotationMatrix();
    EXPECT_TRUE(vectorsNear(-axes.col(2), relative.position.normalized(), 1e-12));
    EXPECT_NEAR(axes.col(1).dot(relative.position.cross(relative.velocity).normalized()), 0.0, 1e-12);
    EXPECT_GT(axes.col(1).dot(relative.velocity), 0.0);

    // Level: +y in the plane of the up captured when the command ran.
    view.setCentralBody("Earth");
    const Eigen::Vector3d up = observer().absoluteOrientation(t) * Eigen::Vector3d::UnitY();
    view.trackBodyLevel(&moonHandle);
    ASSERT_EQ(view.observerFrameMode(), SimulationSettings::LockedLevel);
    axes = observer().positionFrame()->orientation(t).toRotationMatrix();
    const Eigen::Vector3d towardMoon = (moon->position(t) - earth->position(t)).normalized();
    EXPECT_TRUE(vectorsNear(-axes.col(2), towardMoon, 1e-12));
    EXPECT_NEAR(axes.col(1).dot(towardMoon.cross(up).normalized()), 0.0, 1e-12);
    EXPECT_GT(axes.col(1).dot(up), 0.0);

    // Synodic about the Moon keeps Earth on a fixed axis of the frame.
    view.setCentralBody("Moon");
    view.changeObserverFrame(SimulationSettings::Synodic);
    const auto* synodic = dynamic_cast<TwoBodyRotatingFrame*>(observer().positionFrame());
    ASSERT_NE(synodic, nullptr);
    EXPECT_EQ(synodic->primary(), earth);
    EXPECT_EQ(synodic->secondary(), moon);
    // Earth has no centre: synodic about it falls back to EquatorJ2000.
    view.setCentralBody("Earth");
    view.changeObserverFrame(SimulationSettings::Synodic);
    EXPECT_EQ(observer().positionFrame(), InertialFrame::equatorJ2000());
}

TEST_F(CameraCommandsTest, FieldOfViewIsClampedAnimatedAndPinched)
{
    UniverseView& view = makeView(512, 256);
    struct Case {
        double fovY;
        double expected;
    };
    const Case cases[] = {
        { 0.0, 0.1 * kDegree },
        { 2.0, 90.0 * kDegree },
        { -1.0, 0.1 * kDegree },
        { 50.0 * kDegree, 50.0 * kDegree },
        { std::nan(""), 50.0 * kDegree },
        { std::numeric_limits<double>::infinity(), 50.0 * kDegree },
    };
    for (const Case& c : cases) {
        view.setFOV(c.fovY);
        EXPECT_DOUBLE_EQ(view.fovY(), c.expected) << c.fovY;
    }
    view.setFOV(50.0 * kDegree);
    // 2·atan(2·tan 25°) = 86.006°.
    EXPECT_EQ(view.statusMessage(), QString::fromUtf8("86.0° x 50.0° field of view"));

    // Smooth step over tick time: halfway at half the duration.
    view.adjustFov(30.0 * kDegree, 2.0);
    view.tick(1.0, 0.0);
    EXPECT_NEAR(view.fovY(), 40.0 * kDegree, 1e-12);
    view.tick(1.0, 0.0);
    EXPECT_NEAR(view.fovY(), 30.0 * kDegree, 1e-12);
    view.tick(1.0, 0.0);
    view.setFOV(35.0 * kDegree);
    view.tick(1.0, 0.0);
    EXPECT_NEAR(view.fovY(), 35.0 * kDegree, 1e-12);

    // Durations that are not positive and finite reach the end at the next tick.
    for (double duration : { 0.0, -3.0, std::nan(""), std::numeric_limits<double>::infinity() }) {
        view.setFOV(50.0 * kDegree);
        view.adjustFov(20.0 * kDegree, duration);
        view.tick(0.01, 0.0);
        EXPECT_NEAR(view.fovY(), 20.0 * kDegree, 1e-12) << duration;
    }

    // A pinch spreading the fingers by 1.25 narrows 50° to 40° and rolls by
    // five times their turn.
    view.setFOV(50.0 * kDegree);
    QPinchGesture* pinch = new QPinchGesture;
    pinch->setLastScaleFactor(1.0);
    pinch->setScaleFactor(1.25);
    pinch->setLastRotationAngle(10.0);
    pinch->setRotationAngle(12.0);
    QGestureEvent event({ pinch });
    const Eigen::Quaterniond before = observer().orientation();
    EXPECT_TRUE(view.gestureEvent(&event));
    EXPECT_TRUE(event.isAccepted(pinch));
    EXPECT_NEAR(view.fovY(), 40.0 * kDegree, 1e-6);
    EXPECT_EQ(view.fovChangeTime(), -1e10);
    view.tick(0.0, 0.0);
    // The controller turns at 10° per second about the camera's z axis.
    EXPECT_TRUE(rotationsNear(observer().orientation(), before, 1e-12));
    view.tick(1e-3, 0.0);
    const Eigen::AngleAxisd roll(before.conjugate() * observer().orientation());
    EXPECT_NEAR(roll.angle(), 10.0 * kDegree * 1e-3, 2e-6);
    EXPECT_TRUE(vectorsNear(roll.axis(), Eigen::Vector3d::UnitZ(), 1e-9));

    // Below 20° the reticle shows.
    view.setFOV(22.0 * kDegree);
    pinch->setLastRotationAngle(0.0);
    pinch->setRotationAngle(0.0);
    EXPECT_TRUE(view.gestureEvent(&event));
    EXPECT_NEAR(view.fovY(), 17.6 * kDegree, 1e-6);
    EXPECT_EQ(view.fovChangeTime(), view.tickRealTime());

    QGestureEvent noPinch({});
    EXPECT_FALSE(view.gestureEvent(&noPinch));
    delete pinch;
}

TEST_F(CameraCommandsTest, TickKeepsTheCameraWithinTheDistanceLimit)
{
    UniverseView& view = makeView();
    m_settings->setPauseState(true);
    Entity* origin = add(testsupport::makeFixedEntity("Origin", Eigen::Vector3d::Zero()));
    Entity* offCentre = add(testsupport::makeFixedEntity("OffCentre", Eigen::Vector3d(1e11, 0.0, 0.0)));
    const double limit = UniverseView::MaximumObserverDistance;
    struct Case {
        Entity* center;
        Eigen::Vector3d position;
        Eigen::Vector3d expected;
    };
    const Case cases[] = {
        { origin, { 6e11, 0.0, 0.0 }, { limit, 0.0, 0.0 } },
        { origin, { 0.0, -6e11, 0.0 }, { 0.0, -limit, 0.0 } },
        { origin, { 1e11, 2e11, 2e11 }, { 1e11, 2e11, 2e11 } },
        // Back along the line from the centre, onto the sphere about the origin.
        { offCentre, { 0.0, 6e11, 0.0 }, { 1e11, std::sqrt(24.0) * 1e11, 0.0 } },
        { nullptr, { 0.0, 0.0, 9e11 }, { 0.0, 0.0, limit } },
    };
    for (const Case& c : cases) {
        observer().setCenter(CountedPtr<Entity>(c.center));
        observer().setPosition(c.position);
        view.tick(0.0);
        const Eigen::Vector3d absolute = observer().absolutePosition(view.simulationTime());
        EXPECT_TRUE(vectorsNear(absolute, c.expected, 1e-4)) << c.position.transpose();
    }
    observer().setCenter(CountedPtr<Entity>(origin));
    observer().setPosition(Eigen::Vector3d(6e11, 0.0, 0.0));
    view.tick(0.0);
    EXPECT_EQ(observer().position(), Eigen::Vector3d(5e11, 0.0, 0.0));
}

// No finite place overflows on its way to the limit: a camera 1e300 km out,
// or with components near the largest double, comes to the limit along the
// line from its centre, not to the centre (as a distance of infinity made it).
TEST_F(CameraCommandsTest, ClampingTakesAnyFinitePlaceToTheLimitAlongItsLine)
{
    UniverseView& view = makeView();
    m_settings->setPauseState(true);
    Entity* origin = add(testsupport::makeFixedEntity("Origin", Eigen::Vector3d::Zero()));
    Entity* offCentre = add(testsupport::makeFixedEntity("OffCentre", Eigen::Vector3d(1e11, 0.0, 0.0)));
    const double limit = UniverseView::MaximumObserverDistance;
    const double largest = std::numeric_limits<double>::max();
    const double diagonal = limit / std::sqrt(3.0);
    struct Case {
        Entity* center;
        Eigen::Vector3d position;
        Eigen::Vector3d expected;
    };
    const Case cases[] = {
        { origin, { 1e300, 0.0, 0.0 }, { limit, 0.0, 0.0 } },
        { origin, { 0.0, -1e300, 1e300 }, { 0.0, -limit / std::sqrt(2.0), limit / std::sqrt(2.0) } },
        { origin, { largest, -largest, largest }, { diagonal, -diagonal, diagonal } },
        { origin, { 0.0, largest, 0.0 }, { 0.0, limit, 0.0 } },
        { origin, { 1e-300, 0.0, largest }, { 0.0, 0.0, limit } },
        { offCentre, { -1e300, 0.0, 0.0 }, { -limit, 0.0, 0.0 } },
        { offCentre, { 0.0, largest, 0.0 }, { 1e11, std::sqrt(24.0) * 1e11, 0.0 } },
        { nullptr, { largest, largest, 0.0 }, { limit / std::sqrt(2.0), limit / std::sqrt(2.0), 0.0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.transpose());
        observer().setCenter(CountedPtr<Entity>(c.center));
        observer().setPosition(c.position);
        view.clampObserverDistance(limit);
        const Eigen::Vector3d absolute = observer().absolutePosition(view.simulationTime());
        EXPECT_TRUE(vectorsNear(absolute, c.expected, 1e-3)) << absolute.transpose();
    }
}

TEST_F(CameraCommandsTest, SlotsForThePlaneTheSelectionAndTheClock)
{
    UniverseView& view = makeView();
    Entity* earth = add(testsupport::makeFixedEntity("Earth", Eigen::Vector3d::Zero()));
    view.setEquatorialPlaneVisibility(true);
    const auto* plane = dynamic_cast<PlaneVisualizer*>(earth->visualizer("Equatorial Plane"));
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->frame(), InertialFrame::equatorJ2000());
    view.setEquatorialPlaneVisibility(false);
    EXPECT_EQ(earth->visualizer("Equatorial Plane"), nullptr);

    view.toggleSelectedObject();
    view.setSelectedBody(earth);
    view.toggleSelectedObject();
    EXPECT_FALSE(earth->isVisible());
    view.toggleSelectedObject();
    EXPECT_TRUE(earth->isVisible());

    view.setSimulationTime(0.0);
    view.setCurrentTime();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const double expected = CalendarDate(now.date().year(), now.date().month(), now.date().day(), now.time().hour(),
        now.time().minute(), now.time().second(), now.time().msec() * 1000, TimeScale::UTC)
                                .toTdbSeconds();
    EXPECT_NEAR(view.simulationTime(), expected, 2.0);
}

// The view's round trip through the text the clipboard gets.
QUrl throughText(const QUrl& url)
{
    return QUrl(QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded)), QUrl::TolerantMode);
}

TEST_F(CameraCommandsTest, StateUrlsRestoreTheView)
{
    UniverseView& view = makeView();
    const char* names[] = { "Mars Express", "A&B=C", "50% Sat", "\xc3\x89ris", "//Odd", "Sat:1" };
    std::vector<Entity*> bodies;
    for (int i = 0; i < 6; ++i) {
        // Slow enough to stay within the view's reach over the whole time
        // range, so that every time of the cases has them.
        bodies.push_back(add(makeMovingSpinningEntity(names[i], Eigen::Vector3d(1e7 * (i + 1), -4e6 * i, 2e5),
            Eigen::Vector3d(3.0 * i, -2.0, 1.0) * 1e-3, 1e-4 * (i + 1))));
        Chronology& lifetime = *bodies.back()->chronology();
        const CountedPtr<Arc> arc(testsupport::arcOf(*bodies.back()));
        lifetime.clearArcs();
        arc->setDuration(maximumSimulationTime() - minimumSimulationTime());
        lifetime.setBeginning(minimumSimulationTime());
        lifetime.addArc(arc);
    }
    Entity* elsewhere = add(testsupport::makeFixedEntity("Elsewhere", Eigen::Vector3d(-1e9, 0.0, 0.0)));

    struct Case {
        int mode;
        int center;
        int selection; // -1 for none
        double time;
        Eigen::Vector3d position;
        Eigen::Quaterniond orientation;
        double timeScale; // 0 for paused
        double fovDegrees;
    };
    const Case cases[] = {
        { 0, 1, 0, 1.234567e8, { 1234.5678901, -2e6, 3.5 }, Eigen::Quaterniond(0.1, 0.2, -0.9, 0.3), 1.0, 50.0 },
        { 0, 0, 2, 0.0, { -1.0, 2.0, -3.0 }, Eigen::Quaterniond(0.6, 0.0, 0.8, 0.0), 0.0, 30.0 },
        { 1, 2, 3, -3.1e10, { -7.25e4, 1e-3, 9e5 }, Eigen::Quaterniond(-0.7, 0.1, 0.1, 0.7), 0.0, 12.5 },
        { 2, 4, -1, maximumSimulationTime() - 86400.0, { 0.0, 0.0, 1e8 }, Eigen::Quaterniond(1, 0, 0, 0), -3600.0,
            0.1 },
        { 3, 5, 0, 6.5e9, { 3e4, -4e4, 5e4 }, Eigen::Quaterniond(0.5, 0.5, 0.5, 0.5), 1e6, 90.0 },
        { 3, 3, 4, -6.5e9, { 1e5, 0.0, 0.0 }, Eigen::Quaterniond(0.2, -0.4, 0.1, 0.9), 0.25, 33.3333 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SCOPED_TRACE(names[c.center]);
        view.setSimulationTime(c.time);
        view.setCentralBody(QString::fromUtf8(names[c.center]));
        Entity* target = bodies[std::size_t((c.center + 2) % 6)];
        if (c.mode == 3) {
            view.setSelectedBody(target);
        }
        view.changeObserverFrame(SimulationSettings::ObserverFrame(c.mode));
        view.setSelectedBody(c.selection >= 0 ? bodies[std::size_t(c.selection)] : nullptr);
        observer().setPosition(c.position);
        observer().setOrientation(c.orientation);
        m_settings->setPauseState(c.timeScale == 0.0);
        if (c.timeScale != 0.0) {
            m_settings->setTimeScale(c.timeScale);
        }
        view.setFOV(c.fovDegrees * kDegree);
        const QUrl written = view.stateUrl();

        // Somewhere else entirely.
        view.setSimulationTime(0.0);
        view.setCentralBody("Elsewhere");
        view.changeObserverFrame(SimulationSettings::Inertial);
        view.setSelectedBody(elsewhere);
        observer().setPosition(Eigen::Vector3d(1.0, 2.0, 3.0));
        view.setFOV(70.0 * kDegree);
        m_settings->setPauseState(false);
        m_settings->setTimeScale(5.0);

        view.setStateFromUrl(throughText(written));
        // Six decimals of a day, and the 40 µs of a double Julian date.
        EXPECT_NEAR(view.simulationTime(), c.time, 0.044);
        EXPECT_EQ(observer().center(), bodies[std::size_t(c.center)]);
        EXPECT_EQ(view.observerFrameMode(), c.mode);
        EXPECT_EQ(int(m_settings->observerFrame()), c.mode);
        EXPECT_TRUE(vectorsNear(observer().position(), c.position, 5e-7));
        EXPECT_TRUE(rotationsNear(observer().orientation(), c.orientation.normalized(), 2e-6));
        EXPECT_EQ(view.selectedEntity(), c.selection >= 0 ? bodies[std::size_t(c.selection)] : bodies[c.center]);
        if (c.mode == 3) {
            const auto* frame = dynamic_cast<TwoVectorFrame*>(observer().positionFrame());
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(static_cast<RelativePositionVector*>(frame->primary())->target(), target);
        }
        EXPECT_EQ(m_settings->pauseState(), c.timeScale == 0.0);
        if (c.timeScale != 0.0) {
            EXPECT_NEAR(m_settings->timeScale(), c.timeScale, 5e-6 * std::abs(c.timeScale));
        }
        EXPECT_NEAR(view.fovY(), c.fovDegrees * kDegree, 5e-6 * c.fovDegrees * kDegree);
    }

    // Level-locked comes back level with the up it was set with, the
    // camera where it was: within a metre and a degree. Levelled with +y
    // instead, these cameras 40,000 km out came back tens of thousands of
    // kilometres away, rolled by tens of degrees.
    const Eigen::Quaterniond ups[] = { Eigen::Quaterniond(0.3, 0.1, 0.8, -0.2).normalized(),
        Eigen::Quaterniond(0.9, -0.4, 0.1, 0.3).normalized(), testsupport::rotationX(0.5 * EIGEN_PI) };
    for (const Eigen::Quaterniond& upTurn : ups) {
        SCOPED_TRACE(upTurn.coeffs().transpose());
        view.setSimulationTime(5000.0 * kSecondsPerDay);
        view.setCentralBody(QString::fromUtf8(names[0]));
        observer().setOrientation(upTurn);
        BodyObject handle(bodies[1]);
        view.trackBodyLevel(&handle);
        ASSERT_EQ(view.observerFrameMode(), SimulationSettings::LockedLevel);
        observer().setPosition(Eigen::Vector3d(2.5e4, -1.5e4, 2.7e4));
        observer().setOrientation(Eigen::Quaterniond(0.6, -0.2, 0.7, 0.3).normalized());
        const double t = view.simulationTime();
        const Eigen::Vector3d place = observer().absolutePosition(t);
        const Eigen::Quaterniond facing = observer().absoluteOrientation(t);
        const auto* upward = dynamic_cast<ConstantFrameDirection*>(
            static_cast<TwoVectorFrame*>(observer().positionFrame())->secondary());
        ASSERT_NE(upward, nullptr);
        const Eigen::Vector3d setUp = upward->vector();
        const QUrl level = view.stateUrl();
        const QUrlQuery items(level);
        EXPECT_EQ(items.queryItemValue("frame"), "tracklev");
        EXPECT_EQ(items.queryItemValue("ftarget", QUrl::FullyDecoded), "A&B=C");

        view.setCentralBody("Elsewhere");
        view.changeObserverFrame(SimulationSettings::Inertial);
        observer().setPosition(Eigen::Vector3d(1.0, 2.0, 3.0));
        ASSERT_TRUE(view.setStateFromUrl(throughText(level)));
        EXPECT_EQ(view.observerFrameMode(), SimulationSettings::LockedLevel);
        EXPECT_EQ(observer().center(), bodies[0]);
        const auto* frame = dynamic_cast<TwoVectorFrame*>(observer().positionFrame());
        ASSERT_NE(frame, nullptr);
        const auto* up = dynamic_cast<ConstantFrameDirection*>(frame->secondary());
        ASSERT_NE(up, nullptr);
        EXPECT_TRUE(vectorsNear(up->vector(), setUp, 1e-14));
        // The URL's time is the copied one to the 40 µs of a Julian date.
        EXPECT_NEAR(view.simulationTime(), t, 1e-4);
        EXPECT_TRUE(vectorsNear(observer().absolutePosition(view.simulationTime()), place, 1e-3));
        EXPECT_TRUE(rotationsNear(observer().absoluteOrientation(view.simulationTime()), facing, kDegree));
    }

    // After a view along a vector, in frames of its own, the URL holds the
    // absolute pose about the centre in inertial axes.
    view.setSimulationTime(0.0);
    view.setCentralBody(QString::fromUtf8(names[2]));
    const CountedPtr<Frame> bodyFixed = makeCounted<BodyFixedFrame>(CountedPtr<Entity>(bodies[2]));
    observer().setPositionFrame(bodyFixed);
    observer().setPointingFrame(bodyFixed);
    m_settings->setObserverFrame(SimulationSettings::VectorBased);
    const Eigen::Vector3d position = observer().absolutePosition(0.0);
    const Eigen::Quaterniond orientation = observer().absoluteOrientation(0.0);
    const QUrl alongVector = view.stateUrl();
    EXPECT_EQ(QUrlQuery(alongVector).queryItemValue("frame"), "icrf");
    view.setCentralBody("Elsewhere");
    view.setStateFromUrl(throughText(alongVector));
    EXPECT_EQ(view.simulationTime(), 0.0);
    EXPECT_TRUE(vectorsNear(observer().absolutePosition(0.0), position, 1e-6));
    EXPECT_TRUE(rotationsNear(observer().absoluteOrientation(0.0), orientation, 2e-6));
}

TEST_F(CameraCommandsTest, StateUrlItemsSetRateFieldOfViewAndSwitches)
{
    UniverseView& view = makeView();
    add(testsupport::makeFixedEntity("Earth", Eigen::Vector3d::Zero()));
    const QString base = "orrel:Earth?jd=2451545.5&qw=1&qx=0&qy=0&qz=0&";
    struct Case {
        const char* items;
        bool paused;
        double timeScale;
        double fovDegrees;
        bool clouds;
        bool atmospheres;
        // Each a line on the terminal, all of them on the status line.
        QStringList said;
    };
    const QString tsIgnored = "URL item \"ts\" is not a usable number; ignored";
    const QString fovIgnored = "URL item \"fov\" is not a usable number; ignored";
    const QString tsOutside = "URL item \"ts\" is outside 0.01x to 100,000,000x time, either way; ignored";
    const QString fovOutside = "URL item \"fov\" is outside 0.1° to 90°; ignored";
    // Before each: running at 2x, 50°, clouds and atmospheres on.
    const Case cases[] = {
        { "ts=0", true, 2.0, 50.0, true, true, {} },
        { "ts=1e9", false, 2.0, 50.0, true, true, { tsOutside } },
        { "ts=1e14", false, 2.0, 50.0, true, true, { tsOutside } },
        { "ts=-100", false, -100.0, 50.0, true, true, {} },
        { "ts=0.001", false, 2.0, 50.0, true, true, { tsOutside } },
        { "ts=nan", false, 2.0, 50.0, true, true, { tsIgnored } },
        { "ts=fast&fov=30", false, 2.0, 30.0, true, true, { tsIgnored } },
        { "fov=120", false, 2.0, 50.0, true, true, { fovOutside } },
        { "fov=500", false, 2.0, 50.0, true, true, { fovOutside } },
        { "fov=30", false, 2.0, 30.0, true, true, {} },
        { "fov=inf&ts=0", true, 2.0, 50.0, true, true, { fovIgnored } },
        { "ts=nan&fov=nan", false, 2.0, 50.0, true, true, { tsIgnored, fovIgnored } },
        { "clouds=0&atm=0", false, 2.0, 50.0, false, false, {} },
        { "clouds=1&atm=1", false, 2.0, 50.0, true, true, {} },
        { "clouds=x&atm=0.5", false, 2.0, 50.0, true, true,
            { "URL item \"clouds\" is not a whole number; ignored",
                "URL item \"atm\" is not a whole number; ignored" } },
        { "atm=abc&clouds=2.5", false, 2.0, 50.0, true, true,
            { "URL item \"clouds\" is not a whole number; ignored",
                "URL item \"atm\" is not a whole number; ignored" } },
        { "fvo=30", false, 2.0, 50.0, true, true, { "URL item \"fvo\" is unknown; ignored" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        m_settings->setPauseState(false);
        m_settings->setTimeScale(2.0);
        m_settings->setCloudsVisibility(true);
        m_settings->setAtmosphereVisibility(true);
        view.setFOV(50.0 * kDegree);
        testsupport::QtMessageCapture capture;
        view.setStateFromUrl(QUrl(base + c.items, QUrl::TolerantMode));
        EXPECT_EQ(capture.messages(QtDebugMsg), c.said);
        if (!c.said.isEmpty()) {
            EXPECT_EQ(view.statusMessage(), c.said.join("\n"));
        }
        EXPECT_EQ(m_settings->pauseState(), c.paused);
        EXPECT_EQ(m_settings->timeScale(), c.timeScale);
        EXPECT_NEAR(view.fovY(), c.fovDegrees * kDegree, 1e-12);
        EXPECT_EQ(m_settings->cloudsVisibility(), c.clouds);
        EXPECT_EQ(m_settings->atmospheresVisibility(), c.atmospheres);
    }
    // QUrl lower-cases the scheme it reads.
    view.setSimulationTime(0.0);
    view.setStateFromUrl(QUrl("ORREL:Earth?jd=2451546&qw=1", QUrl::TolerantMode));
    EXPECT_EQ(view.simulationTime(), 86400.0);
}

// A frame word the table lacks keeps the view's frame, a locked frame with no
// target to lock on takes the inertial axes, and a selection not found
// leaves the centre selected: each is told on the terminal and as a line of
// the status, and the rest of the URL is applied.
TEST_F(CameraCommandsTest, StateUrlFrameAndSelectionItemsNotUsedAreTold)
{
    UniverseView& view = makeView();
    Entity* earth = add(testsupport::makeFixedEntity("Earth", Eigen::Vector3d::Zero()));
    Entity* moon = add(testsupport::makeFixedEntity("Moon", Eigen::Vector3d(4e5, 0.0, 0.0)));
    const QString kept = "URL item \"frame\" is none of icrf, bfix, synodic, track, tracklev; frame kept";
    const struct Case {
        SimulationSettings::ObserverFrame before;
        const char* items;
        int mode;
        Entity* lockedOn; // the target of the locked frame; null for other frames
        Entity* selection;
        QStringList said;
    } cases[] = {
        { SimulationSettings::BodyFixed, "frame=fixed", SimulationSettings::BodyFixed, nullptr, earth, { kept } },
        { SimulationSettings::BodyFixed, "frame=bogus", SimulationSettings::BodyFixed, nullptr, earth, { kept } },
        { SimulationSettings::Inertial, "frame=lock", SimulationSettings::Inertial, nullptr, earth, { kept } },
        { SimulationSettings::BodyFixed, "frame=track", SimulationSettings::Inertial, nullptr, earth,
            { "URL item \"frame\": track needs an \"ftarget\"; inertial frame taken" } },
        { SimulationSettings::BodyFixed, "frame=tracklev&ftarget=Earth", SimulationSettings::Inertial, nullptr, earth,
            { "URL item \"ftarget\" is the center itself; inertial frame taken" } },
        { SimulationSettings::Inertial, "frame=track&ftarget=Moon&select=Nope", SimulationSettings::Locked, moon,
            earth, { "URL item \"select\": \"Nope\" is not in the catalog; ignored" } },
        { SimulationSettings::BodyFixed, "frame=icrf&ftarget=Moon&select=Moon", SimulationSettings::Inertial, nullptr,
            moon, { "URL item \"ftarget\" is read only with frame track or tracklev; ignored" } },
        { SimulationSettings::Inertial, "frame=bfix&select=Moon", SimulationSettings::BodyFixed, nullptr, moon, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        view.setCentralBody("Earth");
        view.setSelectedBody(moon);
        ASSERT_TRUE(view.changeObserverFrame(c.before));
        view.setSimulationTime(0.0);
        view.setStatusMessage("-");
        testsupport::QtMessageCapture capture;
        ASSERT_TRUE(view.setStateFromUrl(
            QUrl(QStringLiteral("orrel:Earth?jd=2451546&qw=1&z=9000&") + QLatin1String(c.items), QUrl::TolerantMode)));
        EXPECT_EQ(capture.messages(QtDebugMsg), c.said);
        EXPECT_EQ(view.statusMessage(), c.said.isEmpty() ? QStringLiteral("Set center to Earth") : c.said.join("\n"));
        EXPECT_EQ(view.simulationTime(), 86400.0);
        EXPECT_EQ(observer().position(), Eigen::Vector3d(0.0, 0.0, 9000.0));
        EXPECT_EQ(view.observerFrameMode(), c.mode);
        EXPECT_EQ(view.selectedEntity(), c.selection);
        const Frame* frame = observer().positionFrame();
        const auto* locked = dynamic_cast<const TwoVectorFrame*>(frame);
        EXPECT_EQ(locked ? static_cast<const RelativePositionVector*>(locked->primary())->target() : nullptr, c.lockedOn);
        EXPECT_EQ(dynamic_cast<const BodyFixedFrame*>(frame) != nullptr, c.mode == SimulationSettings::BodyFixed);
        if (c.mode == SimulationSettings::Inertial) {
            EXPECT_EQ(frame, InertialFrame::equatorJ2000());
        }
    }
}

TEST_F(CameraCommandsTest, RefusedStateUrlsLeaveTheViewAsItWas)
{
    UniverseView& view = makeView();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    add(testsupport::makeFixedEntity("Earth", Eigen::Vector3d::Zero()));
    Entity* mars = add(testsupport::makeFixedEntity("Mars", Eigen::Vector3d(2e8, 0.0, 0.0)));
    add(testsupport::makeFixedEntity("Lost", Eigen::Vector3d(nan, 0.0, 0.0)));
    Entity* departed = add(testsupport::makeFixedEntity("Departed", Eigen::Vector3d(3e5, 0.0, 0.0)));
    testsupport::setLifetime(*departed, -1e6, 1e4);
    Entity* tumbling = add(testsupport::makeFixedEntity("Tumbling", Eigen::Vector3d(0.0, 4e5, 0.0)));
    testsupport::arcOf(*tumbling)->setRotationModel(
        makeCounted<FixedRotationModel>(Eigen::Quaterniond(nan, 0.0, 0.0, 1.0)));
    view.setCentralBody("Mars");
    view.setSelectedBody(mars);
    observer().setPosition(Eigen::Vector3d(1e4, 2e4, 3e4));

    QString tooLong = "orrel:Earth?jd=2451545&qw=1&note=";
    tooLong += QString(kMaxStateUrlLength, QLatin1Char('a'));
    QString tooMany = "orrel:Earth?jd=2451545&qw=1";
    for (int i = 0; i < 63; ++i) {
        tooMany += QStringLiteral("&n%1=0").arg(i);
    }
    // What the URL says, and a place the camera cannot take at the URL's
    // time, is refused with its reason on the terminal and the status line.
    const struct {
        QString url;
        QString reason;
    } cases[] = {
        { "http://Earth?jd=2451545&qw=1", "Not an Orrelis URL" },
        { "orrel:?jd=2451545&qw=1", "Central body is missing from URL" },
        { "orrel:Pluto?jd=2451545&qw=1", "Central body \"Pluto\" from URL not found in catalog" },
        // A name is quoted on one line, and cut.
        { "orrel:Pluto%0AURL%20refused:%20Earth?jd=2451545&qw=1",
            "Central body \"Pluto\\nURL refused: Earth\" from URL not found in catalog" },
        { "orrel:" + QString(20000, QLatin1Char('P')) + "?jd=2451545&qw=1",
            "Central body \"" + QString(60, QLatin1Char('P')) + "...\" from URL not found in catalog" },
        { "orrel:Earth?jd=2451545&x=1", "Bad or missing orientation in URL" },
        { "orrel:Earth?jd=2451545&qw=nan", "URL item \"qw\" is not a usable number" },
        { "orrel:Earth?jd=2451545&qw=1&z=inf", "URL item \"z\" is not a usable number" },
        { "orrel:Earth?jd=2451545&qw=1&z=abc", "URL item \"z\" is not a usable number" },
        { "orrel:Earth?jd=2451545&qw=1&x=NaN", "URL item \"x\" is not a usable number" },
        { "orrel:Earth?jd=2451545&qw=1&y=", "URL item \"y\" is not a usable number" },
        { "orrel:Earth?qw=1", "URL time is outside the allowed range" },
        { "orrel:Earth?jd=nan&qw=1", "URL item \"jd\" is not a usable number" },
        { "orrel:Earth?jd=9999999&qw=1", "URL time is outside the allowed range" },
        // A place beyond what the view holds (5e11 km from the origin), by
        // the item that takes the camera there.
        { "orrel:Earth?jd=2451545&qw=1&z=1e15",
            "URL item \"z\" puts the camera beyond the view's reach of 500,000,000,000 km" },
        { "orrel:Earth?jd=2451545&qw=1&x=1e8&y=-4e11&z=4e11",
            "URL item \"y\" puts the camera beyond the view's reach of 500,000,000,000 km" },
        // Within it of Mars, beyond it of the origin.
        { "orrel:Mars?jd=2451545&qw=1&x=4.999e11",
            "URL item \"x\" puts the camera beyond the view's reach of 500,000,000,000 km" },
        { tooLong, "URL is longer than 65536 characters" },
        { tooMany, "URL has more than 64 query items" },
        // Refused late: the time, the selection of the target and the centre
        // are not applied before the camera fails to take the rest.
        { "orrel:Lost?jd=2451546&qw=1&select=Earth", "URL refused: Lost has no position at the URL's time" },
        { "orrel:Tumbling?frame=bfix&jd=2451546&qw=1", "URL refused: that frame has no orientation at the URL's time" },
        // The body a frame turns toward is named as the centre is.
        { "orrel:Earth?frame=track&ftarget=Lost&jd=2451546&qw=1",
            "URL refused: Lost has no position at the URL's time" },
        { "orrel:Earth?frame=track&ftarget=Departed&jd=2451546&qw=1",
            "URL refused: Departed does not exist at the URL's time" },
        { "orrel:Earth?frame=tracklev&ftarget=Departed&jd=2451546&qw=1&upz=1",
            "URL refused: Departed does not exist at the URL's time" },
        { "orrel:Departed?jd=2451546&qw=1", "URL refused: Departed does not exist at the URL's time" },
        // The camera's place is given toward a target the catalog lacks.
        { "orrel:Earth?frame=track&ftarget=Nope&select=Nope&jd=2451546&qw=1",
            "Frame target \"Nope\" from URL not found in catalog" },
        { "orrel:Earth?frame=tracklev&ftarget=earth&jd=2451546&qw=1",
            "Frame target \"earth\" from URL not found in catalog" },
    };
    const QByteArray before = view.stateUrl().toEncoded();
    const double time = view.simulationTime();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.left(80).toStdString());
        view.setStatusMessage("-");
        testsupport::QtMessageCapture capture;
        view.setStateFromUrl(QUrl(c.url, QUrl::TolerantMode));
        EXPECT_EQ(capture.messages(QtDebugMsg), QStringList { c.reason });
        EXPECT_EQ(view.statusMessage(), c.reason);
        EXPECT_EQ(view.stateUrl().toEncoded(), before);
        EXPECT_EQ(view.simulationTime(), time);
        EXPECT_EQ(view.selectedEntity(), mars);
    }
    // One item fewer is read.
    tooMany.chop(tooMany.size() - tooMany.lastIndexOf('&'));
    view.setStateFromUrl(QUrl(tooMany, QUrl::TolerantMode));
    EXPECT_EQ(observer().center()->name(), "Earth");

    // A URL gives the whole pose: a centre the camera had, lost by the URL's
    // time, does not stand in its way.
    Entity* runaway = add(testsupport::makeEntity("Runaway", testsupport::makeOverflowingOrbit(7000.0)));
    view.setSimulationTime(0.0);
    view.setCentralBody("Runaway");
    ASSERT_EQ(observer().center(), runaway);
    const double overflowed = 100.0 * testsupport::kOrbitOverflowTime;
    view.setStateFromUrl(QUrl(QStringLiteral("orrel:Mars?jd=%1&z=5000&qw=1").arg(overflowed / kSecondsPerDay + kJ2000JulianDate, 0, 'f', 6),
        QUrl::TolerantMode));
    EXPECT_EQ(observer().center(), mars);
    EXPECT_NEAR(view.simulationTime(), overflowed, 0.05);
    EXPECT_EQ(observer().position(), Eigen::Vector3d(0.0, 0.0, 5000.0));
    EXPECT_TRUE(observer().absolutePosition(view.simulationTime()).allFinite());
}

// A go-to ends three radii from a sphere's centre: its disc, asin(1/3) in
// angular radius, spans tan(asin(1/3)) / tan(25°) of the half-height at 50°.
TEST_F(CameraCommandsTest, GoToEndsWithTheBodysDiscCentred)
{
    constexpr int size = 256;
    UniverseView& view = show(makeView(size, size));
    constexpr double radius = 3000.0;
    const auto globe = makeCounted<WorldGeometry>();
    globe->setEllipsoidAxes(Eigen::Vector3f::Constant(float(2.0 * radius)));
    globe->setEmissive(true);
    const CountedPtr<Body> body = testsupport::makeFixedBody("Globe", Eigen::Vector3d(3e7, -1e7, 2e7), globe);
    view.replaceEntity(body, nullptr);
    m_catalog.addBody("Globe", body.get(), nullptr);

    view.gotoObject(body.get(), 0.0);
    ASSERT_NE(view.currentAction(), nullptr);
    view.tick(0.0);
    const QImage image = view.grabFrame();
    image.save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/universe_view_goto_sphere.png"));

    const double expectedRadius = std::tan(std::asin(1.0 / 3.0)) / std::tan(25.0 * kDegree) * size / 2.0;
    EXPECT_NEAR(expectedRadius, 97.0, 0.1);
    const auto span = [&](bool row) {
        int first = -1;
        int last = -1;
        for (int i = 0; i < size; ++i) {
            const QRgb pixel = row ? image.pixel(i, size / 2) : image.pixel(size / 2, i);
            if (qGreen(pixel) > 128) {
                first = first < 0 ? i : first;
                last = i;
            }
        }
        return std::make_pair(first, last + 1);
    };
    for (bool row : { true, false }) {
        const auto [first, end] = span(row);
        EXPECT_NEAR((end - first) / 2.0, expectedRadius, 2.0) << row;
        EXPECT_NEAR((first + end) / 2.0, size / 2.0, 1.0) << row;
    }
}

} // namespace

namespace {

// Whether the pose is a place and a rotation.
bool finitePose(const Observer& observer, double t)
{
    return observer.absolutePosition(t).allFinite() && hasAxes(observer.absoluteOrientation(t));
}

} // namespace

// A body whose orbit overflowed (a period of 1e-306 days, as a catalog once
// let through) is drawn as absent and cannot be flown to: the camera keeps
// its pose, says why, and the view goes on drawing the stars and, after a
// go-to, the Earth. A camera riding that body when it overflows stays where
// it last was.
TEST_F(CameraCommandsTest, GoToABodyWithoutAFiniteStateIsRefusedAndTheViewKeepsDrawing)
{
    constexpr int size = 256;
    const auto stars = makeCounted<StarCatalog>();
    m_universe->setStarCatalog(stars);
    UniverseView& view = makeView(size, size);
    const Eigen::Vector3d ahead
        = view.observer()->absoluteOrientation(view.simulationTime()) * Eigen::Vector3d(0.0, 0.0, -1.0);
    stars->addStar(1, float(std::atan2(ahead.y(), ahead.x())), float(std::asin(ahead.z())), 0.0f, 0.65f);
    stars->buildCatalogIndex();
    show(view);

    constexpr double radius = 3000.0;
    const auto globe = makeCounted<WorldGeometry>();
    globe->setEllipsoidAxes(Eigen::Vector3f::Constant(float(2.0 * radius)));
    globe->setEmissive(true);
    const CountedPtr<Body> earth = testsupport::makeFixedBody("Earth", Eigen::Vector3d(3e7, -1e7, 2e7), globe);
    const CountedPtr<Body> runaway = testsupport::makeBody("Runaway", testsupport::makeOverflowingOrbit(7000.0),
        makeCounted<testsupport::SphereGeometry>(1000.0), earth);
    for (const CountedPtr<Body>& body : { earth, runaway }) {
        view.replaceEntity(body, nullptr);
        m_catalog.addBody(QString::fromStdString(body->name()), body.get(), nullptr);
    }
    m_settings->setPauseState(true);
    const double overflowed = 100.0 * testsupport::kOrbitOverflowTime;
    view.setSimulationTime(overflowed);
    const Eigen::Vector3d position = observer().absolutePosition(overflowed);
    const Eigen::Quaterniond orientation = observer().absoluteOrientation(overflowed);
    const auto starShows = [&](const QImage& image) {
        const QRgb star = image.pixel(size / 2, size / 2);
        return qRed(star) > 200 && qGreen(star) > 200;
    };
    ASSERT_TRUE(starShows(view.grabFrame()));

    view.gotoObject(runaway.get(), 0.0);
    EXPECT_EQ(view.statusMessage(), "Camera stays: Runaway has no position at this time");
    view.tick(0.0);
    EXPECT_EQ(view.currentAction(), nullptr);
    EXPECT_TRUE(finitePose(observer(), overflowed));
    EXPECT_EQ(observer().absolutePosition(overflowed), position);
    EXPECT_EQ(observer().absoluteOrientation(overflowed).coeffs(), orientation.coeffs());
    const QImage refused = view.grabFrame();
    refused.save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/universe_view_goto_refused.png"));
    EXPECT_TRUE(starShows(refused));

    const auto earthShows = [&](const QImage& image) { return qGreen(image.pixel(size / 2, size / 2)) > 128; };
    view.gotoObject(earth.get(), 0.0);
    view.tick(0.0);
    EXPECT_EQ(view.statusMessage(), "Go to Earth");
    EXPECT_EQ(observer().center(), earth.get());
    EXPECT_TRUE(finitePose(observer(), overflowed));
    const QImage arrived = view.grabFrame();
    arrived.save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/universe_view_goto_after_refused.png"));
    EXPECT_TRUE(earthShows(arrived));

    // Riding the body while its orbit is sound, in its fixed frame or locked
    // on the Earth, the camera is left where the last check found it once the
    // orbit overflows: about the Earth, which the body orbits, in the
    // inertial frame, so that the panels show that frame and a state URL of
    // the view reads back. The first frame drawn after the time is set makes
    // the check, with no tick between.
    BodyObject runawayHandle(runaway.get());
    BodyObject earthHandle(earth.get());
    const struct {
        const char* what;
        std::function<void()> ride;
        int mode;
    } rides[] = {
        { "in its fixed frame", [&] { view.setCentralBodyFixed(&runawayHandle); }, SimulationSettings::BodyFixed },
        { "locked on the Earth",
            [&] {
                view.setCentralBody("Runaway");
                view.trackBody(&earthHandle);
            },
            SimulationSettings::Locked },
    };
    for (const auto& ride : rides) {
        SCOPED_TRACE(ride.what);
        view.setSimulationTime(0.0);
        view.gotoObject(earth.get(), 0.0);
        view.tick(0.0);
        ride.ride();
        ASSERT_EQ(observer().center(), runaway.get());
        ASSERT_EQ(view.observerFrameMode(), ride.mode);
        ASSERT_EQ(int(m_settings->observerFrame()), ride.mode);
        const Eigen::Vector3d start = observer().absolutePosition(0.0);
        // The body moves on, the camera with it, and turns to the Earth.
        const double moved = 0.1 * testsupport::kOrbitOverflowTime;
        view.setSimulationTime(moved);
        view.pointAtObject(earth.get(), 0.0);
        view.tick(0.0);
        const Eigen::Vector3d riding = observer().absolutePosition(moved);
        const Eigen::Quaterniond looking = observer().absoluteOrientation(moved);
        ASSERT_GT((riding - start).norm(), 1000.0);

        view.setSimulationTime(overflowed);
        const QImage image = view.grabFrame();
        image.save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/universe_view_riding_overflowed.png"));
        EXPECT_TRUE(earthShows(image));
        EXPECT_EQ(view.statusMessage(), "Runaway has no position at this time: camera held in place");
        EXPECT_EQ(observer().center(), earth.get());
        EXPECT_EQ(view.observerFrameMode(), SimulationSettings::Inertial);
        EXPECT_EQ(m_settings->observerFrame(), SimulationSettings::Inertial);
        EXPECT_EQ(observer().positionFrame(), InertialFrame::equatorJ2000());
        EXPECT_EQ(observer().pointingFrame(), InertialFrame::equatorJ2000());
        EXPECT_TRUE(vectorsNear(observer().absolutePosition(overflowed), riding, 1e-6));
        EXPECT_TRUE(rotationsNear(observer().absoluteOrientation(overflowed), looking, 1e-12));

        const QUrl written = view.stateUrl();
        observer().setPosition(Eigen::Vector3d(1e5, 2e5, 3e5));
        testsupport::QtMessageCapture capture;
        view.setStateFromUrl(throughText(written));
        EXPECT_TRUE(capture.messages(QtDebugMsg).isEmpty()) << capture.messages(QtDebugMsg).join('\n').toStdString();
        EXPECT_EQ(observer().center(), earth.get());
        EXPECT_EQ(view.observerFrameMode(), SimulationSettings::Inertial);
        // Six decimals of a kilometre about the Earth.
        EXPECT_TRUE(vectorsNear(observer().absolutePosition(overflowed), riding, 2e-6));
        EXPECT_TRUE(rotationsNear(observer().absoluteOrientation(overflowed), looking, 2e-6));
        EXPECT_TRUE(earthShows(view.grabFrame()));
    }
}

namespace {

// A glowing globe of that radius (km), drawn in full light from any side.
CountedPtr<WorldGeometry> globe(double radius)
{
    const auto globe = makeCounted<WorldGeometry>();
    globe->setEllipsoidAxes(Eigen::Vector3f::Constant(float(2.0 * radius)));
    globe->setEmissive(true);
    return globe;
}

// Whether a globe is drawn in the middle of the picture.
bool drawnInTheMiddle(const QImage& image)
{
    return qGreen(image.pixel(image.width() / 2, image.height() / 2)) > 128;
}

// A planet on a SPICE kernel that runs out, with a moon about it, about a
// centre the kernel does not hold: past the kernel the planet and the moon
// have no position, as Jupiter and Io past the end of the planetary kernel.
class SpiceEndTest : public CameraCommandsTest {
protected:
    static constexpr int kSize = 256;
    static constexpr double kDataEnd = 1e6;
    static constexpr double kPastData = 5e6;
    static constexpr double kMoonRadius = 1800.0;
    inline static const Eigen::Vector3d kPlanetOffset { 7.4e8, 0.0, 0.0 };
    inline static const Eigen::Vector3d kMoonOffset { 4.2e5, 0.0, 0.0 };

    void SetUp() override
    {
        CameraCommandsTest::SetUp();
        m_kernel = std::make_unique<testsupport::LoadedRestingKernel>(5, 10, kPlanetOffset, -kDataEnd, kDataEnd);
        ASSERT_TRUE(m_kernel->loaded());
        m_sun = add(testsupport::makeFixedEntity("Sun", Eigen::Vector3d::Zero()));
        const CountedPtr<Body> planet = testsupport::makeBody("Jupiter",
            makeCounted<SpiceTrajectory>(5, 10, "J2000"), globe(70000.0), CountedPtr<Entity>(m_sun));
        m_planet = planet.get();
        add(planet);
        const CountedPtr<Body> moon
            = testsupport::makeFixedBody("Io", kMoonOffset, globe(kMoonRadius), CountedPtr<Entity>(m_planet));
        m_moon = moon.get();
        m_moonHeld = moon;
        add(moon);
    }

    void TearDown() override
    {
        CameraCommandsTest::TearDown();
        m_kernel.reset();
    }


    // The camera's centre, frames and pose relative to them.
    struct Placement {
        const Entity* center;
        const Frame* positionFrame;
        const Frame* pointingFrame;
        Eigen::Vector3d position;
        Eigen::Vector4d orientation;
        bool operator==(const Placement& other) const
        {
            return center == other.center && positionFrame == other.positionFrame
                && pointingFrame == other.pointingFrame && position == other.position
                && orientation == other.orientation;
        }
    };
    Placement placement()
    {
        return { observer().center(), observer().positionFrame(), observer().pointingFrame(), observer().position(),
            observer().orientation().coeffs() };
    }


    std::unique_ptr<testsupport::LoadedRestingKernel> m_kernel;
    Entity* m_sun = nullptr;
    Body* m_planet = nullptr;
    Body* m_moon = nullptr;
    // Alive after a test replaces it in the scene, as the catalog still names it.
    CountedPtr<Body> m_moonHeld;
    // The moon's own data hold; what it moves about has none.
    inline static const QString ioWithoutPosition
        = "has no position at this time (it moves about Jupiter, which has no position at this time)";
};

} // namespace

// Past its data a body is nowhere: nothing is drawn or picked where a zero
// state would have put it (the planet at its centre, the moon beside it),
// Find's Go To and the other commands that go to it, face it or track it
// refuse it, and so does a state URL centred on it at that time.
TEST_F(SpiceEndTest, ABodyPastItsDataIsNotDrawnPickedNorGoneTo)
{
    UniverseView& view = show(makeView(kSize, kSize));
    m_settings->setPauseState(true);
    view.setSimulationTime(kPastData);
    view.setCentralBody("Sun");
    const struct {
        const char* what;
        Entity* body;
        Eigen::Vector3d zeroStatePlace;
        double distance;
    } places[] = {
        { "planet", m_planet, Eigen::Vector3d::Zero(), 3e5 },
        { "moon", m_moon, kMoonOffset, 10.0 * kMoonRadius },
    };
    const QPoint middle(kSize / 2, kSize / 2);
    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        observer().setOrientation(Eigen::Quaterniond::Identity());
        observer().setPosition(place.zeroStatePlace + Eigen::Vector3d(0.0, 0.0, place.distance));
        const QImage image = view.grabFrame();
        image.save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/universe_view_past_spice_data_%1.png").arg(place.what));
        EXPECT_FALSE(drawnInTheMiddle(image));
        EXPECT_EQ(view.pickObject(middle), nullptr);
        // Within its data it is drawn, and picked, where the data put it.
        view.setSimulationTime(0.0);
        observer().setPosition(kPlanetOffset + place.zeroStatePlace + Eigen::Vector3d(0.0, 0.0, place.distance));
        EXPECT_TRUE(drawnInTheMiddle(view.grabFrame()));
        EXPECT_EQ(view.pickObject(middle), place.body);
        view.setSimulationTime(kPastData);
    }

    BodyObject moonHandle(m_moon);
    const QString refused = "Camera stays: Io " + ioWithoutPosition;
    const struct {
        const char* what;
        std::function<void()> command;
    } commands[] = {
        { "Find's Go To",
            [&] {
                view.setSelectedBody(m_catalog.find("Io", UniverseCatalog::ExactMatch));
                view.gotoSelectedObject();
            } },
        { "point at", [&] { view.pointAtObject(m_moon, 0.0); } },
        { "centre on", [&] { view.setCentralBody(&moonHandle); } },
        { "track", [&] { view.trackBody(&moonHandle); } },
    };
    const Eigen::Vector3d position = observer().position();
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        view.setStatusMessage("-");
        c.command();
        EXPECT_EQ(view.statusMessage(), refused);
        EXPECT_EQ(view.currentAction(), nullptr);
        view.tick(0.0);
        EXPECT_EQ(observer().center(), m_sun);
        EXPECT_EQ(observer().position(), position);
    }

    const QByteArray before = view.stateUrl().toEncoded();
    const QString pastData = QString::number(kPastData / kSecondsPerDay + kJ2000JulianDate, 'f', 6);
    view.setSimulationTime(0.0);
    view.setStateFromUrl(QUrl(QStringLiteral("orrel:Io?jd=%1&z=9000&qw=1").arg(pastData), QUrl::TolerantMode));
    EXPECT_EQ(view.statusMessage(), "URL refused: Io has no position at the URL's time");
    EXPECT_EQ(view.simulationTime(), 0.0);
    view.setSimulationTime(kPastData);
    EXPECT_EQ(view.stateUrl().toEncoded(), before);
}

// A camera on a body whose data run out is held where it last was, about the
// centre that still has a position; when the body has a position again it
// goes back onto it, in its frame, as it was relative to it, unless the user
// moved the camera or gave it a command meanwhile.
TEST_F(SpiceEndTest, ACameraHeldOffABodyPastItsDataGoesBackOnIt)
{
    UniverseView& view = show(makeView(kSize, kSize));
    m_settings->setPauseState(true);
    BodyObject moonHandle(m_moon);
    const auto rideTheMoon = [&] {
        view.setSimulationTime(0.0);
        view.gotoObject(m_moon, 0.0);
        view.tick(0.0);
        view.setCentralBodyFixed(&moonHandle);
        ASSERT_EQ(observer().center(), m_moon);
        ASSERT_TRUE(drawnInTheMiddle(view.grabFrame()));
    };
    const auto holdPastData = [&] {
        const Eigen::Vector3d last = observer().absolutePosition(0.0);
        view.setSimulationTime(kPastData);
        EXPECT_FALSE(drawnInTheMiddle(view.grabFrame()));
        EXPECT_EQ(view.statusMessage(), "Io " + ioWithoutPosition + ": camera held in place");
        EXPECT_EQ(observer().center(), m_sun);
        EXPECT_EQ(view.observerFrameMode(), SimulationSettings::Inertial);
        EXPECT_TRUE(vectorsNear(observer().absolutePosition(kPastData), last, 1e-6));
    };

    rideTheMoon();
    const Placement riding = placement();
    holdPastData();
    // Ticks and frames while held leave it held.
    view.tick(0.1);
    view.grabFrame();
    EXPECT_EQ(observer().center(), m_sun);
    view.setSimulationTime(0.0);
    EXPECT_TRUE(drawnInTheMiddle(view.grabFrame()));
    EXPECT_EQ(view.statusMessage(), "Camera back on Io");
    EXPECT_TRUE(placement() == riding);
    EXPECT_EQ(view.observerFrameMode(), SimulationSettings::BodyFixed);
    EXPECT_EQ(m_settings->observerFrame(), SimulationSettings::BodyFixed);

    const struct {
        const char* what;
        std::function<void()> move;
    } moves[] = {
        { "dolly",
            [&] {
                const QPoint at(kSize / 2, kSize / 2);
                QWheelEvent wheel(QPointF(at), QPointF(view.mapToGlobal(at)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(&view, &wheel);
                view.tick(0.1);
            } },
        { "centre on the Sun again", [&] { view.setCentralBody("Sun"); } },
        { "point at the Sun", [&] { view.pointAtObject(m_sun, 0.0); } },
        // Last: the moon the camera rode leaves the scene, as when its catalog is swapped.
        { "the moon replaced",
            [&] {
                view.replaceEntity(testsupport::makeFixedBody("Io", kMoonOffset, globe(kMoonRadius),
                                       CountedPtr<Entity>(m_planet)),
                    nullptr);
            } },
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.what);
        rideTheMoon();
        holdPastData();
        move.move();
        const Placement moved = placement();
        view.setSimulationTime(0.0);
        view.grabFrame();
        EXPECT_EQ(observer().center(), m_sun);
        EXPECT_TRUE(placement() == moved);
        EXPECT_NE(view.statusMessage(), "Camera back on Io");
    }
}

// The SPICE line says what fails at the time shown: a jump from past the
// data to a time they cover says no more that the planet has no data, beside
// the camera back on its moon, while a jump to another time past them says
// it again.
TEST_F(SpiceEndTest, AJumpToATimeTheDataCoverSaysNoMoreThatTheyLack)
{
    UniverseView& view = show(makeView(kSize, kSize));
    m_settings->setPauseState(true);
    view.setSimulationTime(0.0);
    view.setCentralBody("Io");
    view.grabFrame();
    EXPECT_EQ(view.spiceMessage(), QString());
    const struct {
        const char* what;
        double t;
        bool lacking;
        QString status;
    } jumps[] = {
        { "past the data", kPastData, true, "Io " + ioWithoutPosition + ": camera held in place" },
        { "further past them", 2.0 * kPastData, true, "Io " + ioWithoutPosition + ": camera held in place" },
        { "back within them", 0.0, false, "Camera back on Io" },
        { "before them", -kPastData, true, "Io " + ioWithoutPosition + ": camera held in place" },
        { "within them again", 0.5 * kDataEnd, false, "Camera back on Io" },
    };
    for (const auto& jump : jumps) {
        SCOPED_TRACE(jump.what);
        view.setSimulationTime(jump.t);
        view.grabFrame();
        EXPECT_EQ(view.statusMessage(), jump.status);
        if (jump.lacking) {
            EXPECT_EQ(view.spiceMessage(), "No Spice Data (bodies: JUPITER BARYCENTER)")
                << view.spiceMessage().toStdString();
        } else {
            EXPECT_EQ(view.spiceMessage(), QString());
        }
        // Frames at the same time say the same.
        view.tick(0.1);
        view.grabFrame();
        EXPECT_EQ(view.spiceMessage().isEmpty(), !jump.lacking);
    }
}

namespace {

// A probe whose mission begins and ends: a parking orbit about an Earth that
// moves at 29.8 km/s from t = 0, then an orbit about the Moon until t = 300;
// before and after, it does not exist. A glowing plume rides 20 km off it for
// all time, as a catalog body placed about it with the default span does.
class MissionEndTest : public CameraCommandsTest {
protected:
    static constexpr int kSize = 256;
    static constexpr double kLunarStart = 100.0;
    static constexpr double kMissionEnd = 300.0;
    static constexpr double kPlumeRadius = 4.0;
    inline static const Eigen::Vector3d kPlumeOffset { 0.0, 0.0, 20.0 };

    void SetUp() override
    {
        CameraCommandsTest::SetUp();
        m_earth = add(testsupport::makeEntity("Earth",
            makeCounted<testsupport::LinearTrajectory>(Eigen::Vector3d(1.496e8, 0.0, 0.0), Eigen::Vector3d(0.0, 29.8, 0.0))));
        m_moon = add(testsupport::makeEntity("Moon",
            makeCounted<testsupport::LinearTrajectory>(Eigen::Vector3d(3.844e5, 0.0, 0.0), Eigen::Vector3d(0.0, 1.02, 0.0)),
            CountedPtr<Entity>(m_earth)));
        const auto probe = testsupport::makeEntity("Lunar Probe",
            makeCounted<testsupport::LinearTrajectory>(Eigen::Vector3d(6678.0, 0.0, 0.0), Eigen::Vector3d(0.0, 7.7, 0.0)),
            CountedPtr<Entity>(m_earth));
        const CountedPtr<Arc> parking(testsupport::arcOf(*probe));
        parking->setDuration(kLunarStart);
        const auto lunar = makeCounted<Arc>();
        lunar->setCenter(CountedPtr<Entity>(m_moon));
        lunar->setTrajectory(
            makeCounted<testsupport::LinearTrajectory>(Eigen::Vector3d(1837.0, 0.0, 0.0), Eigen::Vector3d(0.0, 1.6, 0.0)));
        lunar->setDuration(kMissionEnd - kLunarStart);
        probe->chronology()->clearArcs();
        probe->chronology()->setBeginning(0.0);
        probe->chronology()->addArc(parking);
        probe->chronology()->addArc(lunar);
        m_probe = add(probe);
        m_plume = add(
            testsupport::makeFixedBody("Plume", kPlumeOffset, globe(kPlumeRadius), CountedPtr<Entity>(m_probe)));
    }

    Eigen::Vector3d offsetFrom(const Entity* body) const
    {
        const double t = m_view->simulationTime();
        return m_view->observer()->absolutePosition(t) - body->position(t);
    }

    // Puts the camera, centred on the Earth, at that place in inertial axes,
    // looking down the z axis.
    void placeCamera(const Eigen::Vector3d& place)
    {
        m_view->setCentralBody("Earth");
        const double t = m_view->simulationTime();
        Observer& camera = *m_view->observer();
        camera.setPosition(camera.positionFrame()->orientation(t).conjugate() * (place - m_earth->position(t)));
        camera.setOrientation(camera.pointingFrame()->orientation(t).conjugate());
    }


    Entity* m_earth = nullptr;
    Entity* m_moon = nullptr;
    Entity* m_probe = nullptr;
    Entity* m_plume = nullptr;
};

} // namespace

// A camera on a probe whose last arc ends, or whose first arc has not begun,
// is held where it was, moving on with the body the probe ended or starts at
// rather than thrown to the barycentre, and says so; when time brings the
// probe back, the camera is back on it as it was.
TEST_F(MissionEndTest, ACameraOnAProbeStaysByItWhenTheProbeStopsExisting)
{
    UniverseView& view = makeView();
    const Eigen::Vector3d cameraOffset(0.0, 8000.0, 0.0);
    const struct {
        const char* what;
        double start;
        double rate;
        Entity* heldAbout;
    } cases[] = {
        { "past the last arc", kMissionEnd - 20.0, 10.0, m_moon },
        { "back past the first arc", 20.0, -10.0, m_earth },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_settings->setPauseState(true);
        view.setSimulationTime(c.start);
        view.setCentralBody("Lunar Probe");
        view.setObserverPosition(cameraOffset);
        view.tick(0.0);
        ASSERT_EQ(observer().center(), m_probe);

        // Ten seconds of simulated time a tick, past the end and on.
        m_settings->setTimeScale(c.rate * 100.0);
        m_settings->setPauseState(false);
        Eigen::Vector3d lastPlace = observer().absolutePosition(view.simulationTime());
        Eigen::Vector3d heldOffset = offsetFrom(c.heldAbout);
        int held = 0;
        for (int i = 0; i < 8; ++i) {
            view.tick(0.01);
            const double t = view.simulationTime();
            const Eigen::Vector3d place = observer().absolutePosition(t);
            ASSERT_TRUE(place.allFinite()) << t;
            // Nothing it moves with goes faster than 40 km/s: 400 km a tick.
            EXPECT_LT((place - lastPlace).norm(), 400.0) << t;
            lastPlace = place;
            if (bodyPresenceAt(*m_probe, t) == BodyPresence::NotExisting) {
                EXPECT_EQ(observer().center(), c.heldAbout) << t;
                if (held++ > 0) {
                    EXPECT_TRUE(vectorsNear(offsetFrom(c.heldAbout), heldOffset, 1e-6)) << t;
                }
                EXPECT_EQ(view.statusMessage(), "Lunar Probe does not exist at this time: camera held in place");
            }
            heldOffset = offsetFrom(c.heldAbout);
        }
        EXPECT_GT(held, 3);

        // Time brings the probe back: the camera is on it again, where it was.
        m_settings->setTimeScale(-c.rate * 100.0);
        while (bodyPresenceAt(*m_probe, view.simulationTime()) != BodyPresence::Present) {
            view.tick(0.01);
        }
        EXPECT_EQ(observer().center(), m_probe);
        EXPECT_EQ(view.statusMessage(), "Camera back on Lunar Probe");
        EXPECT_TRUE(vectorsNear(observer().position(), cameraOffset, 1e-6));
    }
}

// A body placed about a probe that does not exist has no position: it is not
// drawn where a zero state of the probe would put it (beside the
// barycentre), nor picked there, nor gone to, and the commands say why.
TEST_F(MissionEndTest, ABodyAboutAProbeThatDoesNotExistIsNowhere)
{
    UniverseView& view = show(makeView(kSize, kSize));
    m_settings->setPauseState(true);
    const QPoint middle(kSize / 2, kSize / 2);
    const double distance = 10.0 * kPlumeRadius;
    const struct {
        const char* what;
        double t;
    } absent[] = { { "before the first arc", -50.0 }, { "after the last arc", kMissionEnd + 50.0 } };
    for (const auto& a : absent) {
        SCOPED_TRACE(a.what);
        view.setSimulationTime(a.t);
        placeCamera(kPlumeOffset + Eigen::Vector3d(0.0, 0.0, distance));
        const QImage image = view.grabFrame();
        image.save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/universe_view_about_a_probe_that_does_not_exist.png"));
        EXPECT_FALSE(drawnInTheMiddle(image));
        EXPECT_EQ(view.pickObject(middle), nullptr);

        BodyObject plumeHandle(m_plume);
        EXPECT_FALSE(plumeHandle.hasPositionAt(a.t));
        const QString why = "Plume has no position at this time (it moves about Lunar Probe, which does not exist at "
                            "this time)";
        EXPECT_EQ(plumeHandle.absenceAt(a.t), why);
        const ObserverPlacement before = observer().placement();
        const struct {
            const char* what;
            std::function<void()> command;
        } commands[] = {
            { "Go To", [&] { view.gotoObject(m_plume, 0.0); } },
            { "point at", [&] { view.pointAtObject(m_plume, 0.0); } },
            { "centre on", [&] { view.setCentralBody(&plumeHandle); } },
        };
        for (const auto& c : commands) {
            SCOPED_TRACE(c.what);
            view.setStatusMessage("-");
            c.command();
            EXPECT_EQ(view.statusMessage(), "Camera stays: " + why);
            EXPECT_EQ(view.currentAction(), nullptr);
            view.tick(0.0);
            EXPECT_TRUE(observer().isPlacedAt(before));
        }
    }

    // While the probe flies, the plume is drawn and picked beside it.
    view.setSimulationTime(kLunarStart + 50.0);
    placeCamera(m_plume->position(view.simulationTime()) + Eigen::Vector3d(0.0, 0.0, distance));
    EXPECT_TRUE(drawnInTheMiddle(view.grabFrame()));
    EXPECT_EQ(view.pickObject(middle), m_plume);
}

// A body placed about the Earth in the axes of the spinning probe has no
// position while the probe does not exist: it is not drawn nor picked where
// the inertial axes would put it, nor gone to, and the refusal names the
// probe. While the probe flies it is where the probe's axes put it.
TEST_F(MissionEndTest, ABodyInTheAxesOfAProbeThatDoesNotExistIsNowhere)
{
    UniverseView& view = show(makeView(kSize, kSize));
    m_settings->setPauseState(true);
    constexpr double kSpinRate = 0.01;
    for (int i = 0; i < m_probe->chronology()->arcCount(); ++i) {
        m_probe->chronology()->arc(i)->setBodyFrame(makeCounted<testsupport::SpinningFrame>(
            Eigen::Quaterniond::Identity(), Eigen::Vector3d::UnitZ(), kSpinRate));
    }
    constexpr double kCompanionRadius = 400.0;
    const Eigen::Vector3d offset(2e4, 0.0, 0.0);
    const CountedPtr<Body> companion
        = testsupport::makeFixedBody("Companion", offset, globe(kCompanionRadius), CountedPtr<Entity>(m_earth));
    testsupport::arcOf(*companion)->setTrajectoryFrame(makeCounted<BodyFixedFrame>(CountedPtr<Entity>(m_probe)));
    add(companion);
    const QPoint middle(kSize / 2, kSize / 2);
    const double distance = 10.0 * kCompanionRadius;

    for (const double t : { -50.0, kMissionEnd + 50.0 }) {
        SCOPED_TRACE(t);
        view.setSimulationTime(t);
        EXPECT_TRUE(companion->position(t).array().isNaN().all());
        // Where the inertial axes would put it.
        placeCamera(m_earth->position(t) + offset + Eigen::Vector3d(0.0, 0.0, distance));
        EXPECT_FALSE(drawnInTheMiddle(view.grabFrame()));
        EXPECT_EQ(view.pickObject(middle), nullptr);
        const ObserverPlacement before = observer().placement();
        view.setStatusMessage("-");
        view.gotoObject(companion.get(), 0.0);
        EXPECT_EQ(view.statusMessage(),
            "Camera stays: Companion has no position at this time (it moves in axes that turn with Lunar Probe, "
            "which does not exist at this time)");
        EXPECT_EQ(view.currentAction(), nullptr);
        view.tick(0.0);
        EXPECT_TRUE(observer().isPlacedAt(before));
    }

    const double flying = kLunarStart + 50.0;
    view.setSimulationTime(flying);
    const Eigen::Vector3d turned = Eigen::AngleAxisd(kSpinRate * flying, Eigen::Vector3d::UnitZ()) * offset;
    EXPECT_TRUE(vectorsNear(companion->position(flying), m_earth->position(flying) + turned, 1e-6));
    placeCamera(companion->position(flying) + Eigen::Vector3d(0.0, 0.0, distance));
    EXPECT_TRUE(drawnInTheMiddle(view.grabFrame()));
    EXPECT_EQ(view.pickObject(middle), companion.get());
    view.gotoObject(companion.get(), 0.0);
    EXPECT_EQ(view.statusMessage(), "Go to Companion");
}

// A command that the camera cannot carry out changes nothing: not the centre
// when the frame that goes with it is refused, nor the selection of a body
// that cannot be tracked.
TEST_F(CameraCommandsTest, ARefusedCentreOrFrameChangesNothing)
{
    UniverseView& view = makeView();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Entity* earth = add(testsupport::makeFixedEntity("Earth", Eigen::Vector3d(1e8, 0.0, 0.0)));
    Entity* moon = add(testsupport::makeFixedEntity("Moon", Eigen::Vector3d(1e8, 4e5, 0.0)));
    Entity* lost = add(testsupport::makeFixedEntity("Lost", Eigen::Vector3d(nan, 0.0, 0.0)));
    Entity* tumbling = add(testsupport::makeFixedEntity("Tumbling", Eigen::Vector3d(1e8, -4e5, 0.0)));
    testsupport::arcOf(*tumbling)->setRotationModel(
        makeCounted<FixedRotationModel>(Eigen::Quaterniond(nan, 0.0, 0.0, 1.0)));
    BodyObject earthHandle(earth);
    BodyObject lostHandle(lost);
    BodyObject tumblingHandle(tumbling);

    const QString frameRefused = "Camera stays: Tumbling has no orientation at this time";
    const QString lostRefused = "Camera stays: Lost has no position at this time";
    const struct {
        const char* what;
        std::function<void()> command;
        QString status;
    } cases[] = {
        { "centre on a body at NaN", [&] { view.setCentralBody("Lost"); }, "Camera stays: Lost has no position at this time" },
        { "fixed centre on a body at NaN", [&] { view.setCentralBodyFixed(&lostHandle); },
            "Camera stays: Lost has no position at this time" },
        { "fixed centre on a body turned by NaN", [&] { view.setCentralBodyFixed(&tumblingHandle); }, frameRefused },
        { "tracking a body at NaN", [&] { view.trackBody(&lostHandle); }, lostRefused },
        { "tracking a body at NaN, level", [&] { view.trackBodyLevel(&lostHandle); }, lostRefused },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view.setCentralBody(&earthHandle);
        view.trackBody("Moon");
        observer().setPosition(Eigen::Vector3d(3e4, -2e4, 1e4));
        ASSERT_EQ(view.selectedEntity(), moon);
        ASSERT_EQ(view.observerFrameMode(), SimulationSettings::Locked);
        const Frame* frame = observer().positionFrame();
        const Eigen::Vector3d position = observer().position();
        const Eigen::Quaterniond orientation = observer().orientation();

        c.command();
        EXPECT_EQ(view.statusMessage(), c.status);
        EXPECT_EQ(observer().center(), earth);
        EXPECT_EQ(observer().positionFrame(), frame);
        EXPECT_EQ(observer().pointingFrame(), frame);
        EXPECT_EQ(observer().position(), position);
        EXPECT_EQ(observer().orientation().coeffs(), orientation.coeffs());
        EXPECT_EQ(view.observerFrameMode(), SimulationSettings::Locked);
        EXPECT_EQ(m_settings->observerFrame(), SimulationSettings::Locked);
        EXPECT_EQ(view.selectedEntity(), moon);
    }
}

// A copied state URL opens the camera where it was, within a metre, after
// each command that moves it or puts it in another frame, started in the
// fixed frame of a spinning, moving Earth: the URL names the frame the
// camera stands in, as do the view's mode and the stored setting.
TEST_F(CameraCommandsTest, ACopiedUrlOpensTheCameraWhereItWasAfterEachCommand)
{
    UniverseView& view = makeView();
    m_settings->setPauseState(true);
    // A whole number of millionths of a day, which the URL's Julian date keeps.
    const double time = 1000.0 * kSecondsPerDay;
    view.setSimulationTime(time);
    Entity* sun = add(testsupport::makeFixedEntity("Sun", Eigen::Vector3d::Zero()));
    const CountedPtr<Body> spinning = testsupport::makeBody("Earth",
        makeCounted<testsupport::LinearTrajectory>(Eigen::Vector3d(1.4e8, -3e7, 1e7), Eigen::Vector3d(12.0, 25.0, -3.0)),
        makeCounted<testsupport::SphereGeometry>(1000.0));
    testsupport::arcOf(*spinning)->setBodyFrame(makeCounted<testsupport::SpinningFrame>(
        testsupport::rotationX(0.4), Eigen::Vector3d(0.2, -0.3, 1.0), 7.29e-5));
    Entity* earth = add(spinning);
    add(testsupport::makeFixedEntity("Moon", Eigen::Vector3d(3e5, 2e5, 0.0), CountedPtr<Entity>(earth)));
    const auto over = makeCounted<Viewpoint>(CountedPtr<Entity>(earth), 2e4);
    over->setReferenceBody(CountedPtr<Entity>(sun));
    over->setName("Over the Earth");
    m_catalog.addViewpoint("Over the Earth", over.get());
    BodyObject earthHandle(earth);
    BodyObject moonHandle(m_catalog.find("Moon", UniverseCatalog::ExactMatch));
    const std::unique_ptr<VisualizerObject> towardMoon(view.createBodyDirectionVisualizer(&earthHandle, &moonHandle));
    ASSERT_TRUE(towardMoon);

    const struct {
        const char* what;
        std::function<void()> command;
        int mode;
    } cases[] = {
        { "Go To", [&] { view.gotoObject(earth, 0.0); }, SimulationSettings::Inertial },
        { "a viewpoint", [&] { EXPECT_TRUE(view.setViewpoint("Over the Earth")); }, SimulationSettings::Inertial },
        { "Go Home", [&] { view.gotoHome(0.0); }, SimulationSettings::Inertial },
        { "a script's move to a point of view",
            [&] {
                view.moveToPointOfView(
                    earth, Eigen::Vector3d(0.0, 0.0, 8e3), -Eigen::Vector3d::UnitZ(), Eigen::Vector3d::UnitY(), 0.0);
            },
            SimulationSettings::BodyFixed },
        { "looking along an arrow",
            [&] {
                view.setSelectedBody(earth);
                view.lookAlongVector(towardMoon.get(), false);
            },
            SimulationSettings::VectorBased },
        { "tracking the Moon", [&] { view.trackBody("Moon"); }, SimulationSettings::Locked },
        { "centring on the Moon", [&] { view.setCentralBody("Moon"); }, SimulationSettings::Inertial },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view.setCurrentAction(nullptr);
        view.setCentralBodyFixed(&earthHandle);
        observer().setPosition(Eigen::Vector3d(3e4, -2e4, 4e4));
        observer().setOrientation(Eigen::Quaterniond(0.3, -0.5, 0.7, 0.1).normalized());
        ASSERT_EQ(view.observerFrameMode(), SimulationSettings::BodyFixed);

        c.command();
        view.tick(0.0);
        ASSERT_EQ(view.currentAction(), nullptr);
        EXPECT_EQ(view.observerFrameMode(), c.mode);
        EXPECT_EQ(int(m_settings->observerFrame()), c.mode);
        const Eigen::Vector3d place = observer().absolutePosition(time);
        const Eigen::Quaterniond looking = observer().absoluteOrientation(time);
        const QUrl written = view.stateUrl();

        view.setCentralBody("Sun");
        observer().setPosition(Eigen::Vector3d(1e6, 2e6, 3e6));
        ASSERT_TRUE(view.setStateFromUrl(throughText(written))) << written.toString().toStdString();
        EXPECT_TRUE(vectorsNear(observer().absolutePosition(time), place, 1e-3)) << written.toString().toStdString();
        EXPECT_TRUE(rotationsNear(observer().absoluteOrientation(time), looking, 2e-6));
    }
}

// Go Home without a Sun to go to is refused on the status line and changes
// nothing: not the frame, its setting nor the camera.
TEST_F(CameraCommandsTest, GoHomeWithoutASunChangesNothing)
{
    UniverseView& view = makeView();
    Entity* earth = add(makeMovingSpinningEntity(
        "Earth", Eigen::Vector3d(1.4e8, -3e7, 1e7), Eigen::Vector3d(12.0, 25.0, -3.0), 7.29e-5));
    BodyObject earthHandle(earth);
    view.setCentralBodyFixed(&earthHandle);
    observer().setPosition(Eigen::Vector3d(3e4, -2e4, 4e4));
    const ObserverPlacement before = observer().placement();

    view.gotoHome(0.0);
    EXPECT_EQ(view.statusMessage(), "Camera stays: there is no Sun to go home to");
    EXPECT_EQ(view.currentAction(), nullptr);
    view.tick(0.0);
    EXPECT_TRUE(observer().isPlacedAt(before));
    EXPECT_EQ(view.observerFrameMode(), SimulationSettings::BodyFixed);
    EXPECT_EQ(m_settings->observerFrame(), SimulationSettings::BodyFixed);
}

namespace {

// A probe whose kernel holds an hour of data, then none for an hour, and so
// on, about an Earth that moves at 29.8 km/s; the clock runs at 1000 times
// real time, ten seconds a tick of 10 ms. A frame locked on the probe has no
// orientation in each gap, and the probe as a centre no position.
class KernelGapTest : public CameraCommandsTest {
protected:
    static constexpr double kHour = 3600.0;
    static constexpr double kTick = 0.01;
    static constexpr double kRate = 1000.0;

    void SetUp() override
    {
        CameraCommandsTest::SetUp();
        std::vector<std::pair<double, double>> spans;
        for (int i = 0; i < 4; ++i) {
            spans.emplace_back(2 * i * kHour, (2 * i + 1) * kHour);
        }
        m_kernel = std::make_unique<testsupport::LoadedSpkKernel>(testsupport::straightLineSpkKernel(
            -77, 399, Eigen::Vector3d(4e4, 2.5e4, -5e3), Eigen::Vector3d(0.8, -1.5, 0.3), spans));
        ASSERT_TRUE(m_kernel->loaded());
        m_earth = add(testsupport::makeEntity("Earth",
            makeCounted<testsupport::LinearTrajectory>(Eigen::Vector3d(1.496e8, 0.0, 0.0), Eigen::Vector3d(0.0, 29.8, 0.0))));
        m_probe = add(testsupport::makeEntity(
            "Probe", makeCounted<SpiceTrajectory>(-77, 399, "J2000"), CountedPtr<Entity>(m_earth)));
    }

    void TearDown() override
    {
        CameraCommandsTest::TearDown();
        m_kernel.reset();
    }

    UniverseView& makeRunningView()
    {
        UniverseView& view = makeView();
        m_settings->setTimeScale(kRate);
        m_settings->setPauseState(false);
        return view;
    }

    static QUrl urlAt(const QString& centerAndFrame, double t, double z)
    {
        return QUrl(QStringLiteral("orrel:%1&jd=%2&x=0&y=0&z=%3&qw=1&ts=1000")
                        .arg(centerAndFrame)
                        .arg(t / kSecondsPerDay + kJ2000JulianDate, 0, 'f', 6)
                        .arg(z, 0, 'f', 6),
            QUrl::TolerantMode);
    }

    // The camera's distance from its centre as the copied state URL gives it.
    double urlDistance() const
    {
        StateUrlRecord record;
        EXPECT_TRUE(parseStateUrl(throughText(m_view->stateUrl()), &record, nullptr));
        return record.position.norm();
    }

    Eigen::Vector3d offsetFrom(const Entity* body) const
    {
        const double t = m_view->simulationTime();
        return m_view->observer()->absolutePosition(t) - body->position(t);
    }

    std::unique_ptr<testsupport::LoadedSpkKernel> m_kernel;
    Entity* m_earth = nullptr;
    Entity* m_probe = nullptr;
};

} // namespace

// The camera is held where the last URL, command or frame put it, not at a
// pose from before: about an Earth that has a position, in the last axes of
// the frame locked on the probe, so its distance does not change; at a lost
// centre (the probe), at the offset from the Earth it had.
TEST_F(KernelGapTest, ACameraHeldAtALostFrameOrCentreStaysWhereItWas)
{
    UniverseView& view = makeRunningView();
    const struct {
        const char* what;
        QString centerAndFrame;
        int soundTicks;
        bool moved; // the camera set by a script command after the last tick
    } cases[] = {
        { "locked frame, right after a URL", "Earth?frame=track&ftarget=Probe", 0, false },
        { "locked frame, after several ticks", "Earth?frame=track&ftarget=Probe", 12, false },
        { "locked frame, after a command", "Earth?frame=track&ftarget=Probe", 12, true },
        { "probe centre, right after a URL", "Probe?frame=icrf", 0, false },
        { "probe centre, after several ticks", "Probe?frame=icrf", 12, false },
        { "probe centre, after a command", "Probe?frame=icrf", 12, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool centerLost = c.centerAndFrame.startsWith("Probe");
        const Entity* center = centerLost ? m_probe : m_earth;
        // The first check after the last sound tick falls 5 s into the gap.
        view.setSimulationTime(0.0);
        view.setStateFromUrl(urlAt(c.centerAndFrame, kHour + 5.0 - kRate * kTick * (c.soundTicks + 1), 9e4));
        ASSERT_EQ(observer().center(), center);
        Eigen::Vector3d offset = offsetFrom(center);
        Eigen::Vector3d earthOffset = offsetFrom(m_earth);
        for (int i = 0; i < c.soundTicks; ++i) {
            view.tick(kTick);
            ASSERT_EQ(observer().center(), center);
            offset = offsetFrom(center);
            earthOffset = offsetFrom(m_earth);
        }
        double distance = 9e4;
        if (c.moved) {
            const Eigen::Vector3d moved(3e3, -4e3, 12e3);
            view.setObserverPosition(moved);
            // In the frame's axes as they stood at the last tick.
            const double t = view.simulationTime();
            offset = observer().positionFrame()->orientation(t) * moved;
            earthOffset = center->position(t) + offset - m_earth->position(t);
            distance = moved.norm();
        }
        view.tick(kTick);
        ASSERT_GT(view.simulationTime(), kHour);
        EXPECT_TRUE(centerLost ? view.statusMessage().endsWith(": camera held in place")
                               : view.statusMessage().startsWith("Camera stopped:"))
            << view.statusMessage().toStdString();
        if (centerLost) {
            EXPECT_EQ(observer().center(), m_earth);
            EXPECT_TRUE(vectorsNear(offsetFrom(m_earth), earthOffset, 1e-6));
        } else {
            EXPECT_EQ(observer().center(), m_earth);
            EXPECT_TRUE(vectorsNear(offsetFrom(m_earth), offset, 1e-6));
            EXPECT_NEAR(urlDistance(), distance, 1e-6);
        }
    }
}

// Over a run through two gaps, from a state URL at 90,000 km, the copied
// state URL reads 90,000 km at every loss, in every gap and at every return.
TEST_F(KernelGapTest, ACameraLockedOnAProbeKeepsItsDistanceThroughTheGaps)
{
    UniverseView& view = makeRunningView();
    view.setStateFromUrl(urlAt("Earth?frame=track&ftarget=Probe", kHour - 5.0, 9e4));
    ASSERT_EQ(view.observerFrameMode(), SimulationSettings::Locked);
    std::vector<std::pair<std::string, double>> read;
    const auto runUntil = [&](double t, const char* what) {
        while (view.simulationTime() < t) {
            view.tick(kTick);
        }
        read.emplace_back(what, urlDistance());
    };
    runUntil(kHour, "right after the URL, lost");
    runUntil(1.5 * kHour, "in the gap");
    runUntil(2.0 * kHour, "back");
    EXPECT_EQ(view.statusMessage(), "Camera back in its frame, which follows Probe");
    EXPECT_EQ(view.observerFrameMode(), SimulationSettings::Locked);
    runUntil(3.0 * kHour, "lost again");
    runUntil(3.5 * kHour, "in the gap");
    runUntil(4.0 * kHour, "back");
    std::string readings;
    for (const auto& [what, distance] : read) {
        readings += what + ": " + QString::number(distance, 'f', 3).toStdString() + " km\n";
    }
    for (const auto& [what, distance] : read) {
        EXPECT_NEAR(distance, 9e4, 1e-6) << what << "\n" << readings;
    }
}

// Held at a lost centre, the camera goes on with the body that centre moves
// about, at the offset from it that it had: the view shows what it showed,
// whatever the time step. A probe 20,000 km from the Earth with two hours of
// data and the camera 60,000 km from it, then Time > Forward One Day; and a
// probe with data 1,000 s of every 2,000 s ridden at large rates, forward
// and backward, also on a relay that has no position in the gaps either.
TEST_F(KernelGapTest, ACameraAtALostCentreKeepsItsOffsetFromTheBodyItMovesWith)
{
    UniverseView& view = makeView();
    const Eigen::Vector3d velocity(0.8, -1.5, 0.3);
    const Eigen::Vector3d probeOffset(2e4, 0.0, 0.0);
    const testsupport::LoadedSpkKernel twoHours(
        testsupport::straightLineSpkKernel(-78, 399, probeOffset, velocity, { { 0.0, 2.0 * kHour } }));
    std::vector<std::pair<double, double>> halves;
    for (int i = 0; i < 200; ++i) {
        halves.emplace_back(2000.0 * i, 2000.0 * i + 1000.0);
    }
    const testsupport::LoadedSpkKernel flickering(
        testsupport::straightLineSpkKernel(-79, 399, probeOffset, velocity, halves));
    ASSERT_TRUE(twoHours.loaded() && flickering.loaded());
    const CountedPtr<Entity> earth(m_earth);
    Entity* shortLived = add(testsupport::makeEntity("Short-lived", makeCounted<SpiceTrajectory>(-78, 399, "J2000"), earth));
    Entity* flickerer = add(testsupport::makeEntity("Flickering", makeCounted<SpiceTrajectory>(-79, 399, "J2000"), earth));
    Entity* onRelay = add(
        testsupport::makeFixedEntity("On the relay", Eigen::Vector3d(0.0, 5e3, 0.0), CountedPtr<Entity>(flickerer)));
    const auto ride = [&](Entity* probe, double t) {
        m_settings->setPauseState(true);
        view.setSimulationTime(t);
        view.setCentralBody(QString::fromStdString(probe->name()));
        view.setObserverPosition(Eigen::Vector3d(0.0, 6e4, 0.0));
        view.tick(0.0);
        ASSERT_EQ(observer().center(), probe);
    };

    ride(shortLived, kHour);
    const Eigen::Vector3d offset = offsetFrom(m_earth);
    view.setSimulationTime(view.simulationTime() + kSecondsPerDay);
    view.tick(0.0);
    EXPECT_EQ(observer().center(), m_earth);
    EXPECT_TRUE(vectorsNear(offsetFrom(m_earth), offset, 1e-6));

    const struct {
        const char* what;
        Entity* probe;
        double rate;
        double tick;
    } runs[] = {
        { "10,000 times, frames 0.1 s apart", flickerer, 1e4, 0.1 },
        { "100,000 times, ticks of 10 ms", flickerer, 1e5, 0.01 },
        { "backward at 10,000 times", flickerer, -1e4, 0.1 },
        { "a million times, ticks of 13 ms", flickerer, 1e6, 0.013 },
        { "on a relay lost as well", onRelay, 1e5, 0.01 },
        { "on a relay lost as well, backward", onRelay, -1e5, 0.01 },
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.what);
        ride(run.probe, 200500.0);
        m_settings->setTimeScale(run.rate);
        m_settings->setPauseState(false);
        Eigen::Vector3d riding = offsetFrom(m_earth);
        int held = 0;
        int rode = 0;
        for (int i = 0; i < 12; ++i) {
            view.tick(run.tick);
            if (observer().center() == run.probe) {
                riding = offsetFrom(m_earth);
                ++rode;
                continue;
            }
            ++held;
            EXPECT_EQ(observer().center(), m_earth);
            EXPECT_TRUE(vectorsNear(offsetFrom(m_earth), riding, 1e-6)) << view.simulationTime();
        }
        EXPECT_GT(held, 0);
        EXPECT_GT(rode, 0);
    }
}

// Held at a lost centre, the camera goes on about the nearest body up that
// centre's chain that has a position, tick by tick: a moon without data from
// t = 500 s on, about a planet without data from 500 s to 1,500 s, holds the
// camera about the Earth, then about the planet from its return on, where
// the camera stood (no jump), so it keeps its offset from the planet for
// 10^5 s rather than drifting 1.3 million km from it; back before 500 s the
// camera is on the moon again.
TEST_F(KernelGapTest, AHeldCameraMovesOnWithTheNearestBodyThatHasAPosition)
{
    UniverseView& view = makeView();
    const testsupport::LoadedSpkKernel planetKernel(testsupport::straightLineSpkKernel(-82, 399,
        Eigen::Vector3d(3e5, -2e5, 1e5), Eigen::Vector3d(9.0, -9.0, 3.0), { { 0.0, 500.0 }, { 1500.0, 2e5 } }));
    const testsupport::LoadedSpkKernel moonKernel(testsupport::straightLineSpkKernel(
        -83, -82, Eigen::Vector3d(2e4, 0.0, 5e3), Eigen::Vector3d(0.2, 0.5, -0.1), { { 0.0, 500.0 } }));
    ASSERT_TRUE(planetKernel.loaded() && moonKernel.loaded());
    Entity* planet = add(testsupport::makeEntity(
        "Gappy Planet", makeCounted<SpiceTrajectory>(-82, 399, "J2000"), CountedPtr<Entity>(m_earth)));
    Entity* moon = add(testsupport::makeEntity(
        "Short Moon", makeCounted<SpiceTrajectory>(-83, -82, "J2000"), CountedPtr<Entity>(planet)));

    m_settings->setPauseState(true);
    view.setSimulationTime(450.0);
    view.setCentralBody("Short Moon");
    view.setObserverPosition(Eigen::Vector3d(0.0, 6e4, 0.0));
    view.tick(0.0);
    ASSERT_EQ(observer().center(), moon);

    // 100 s a tick.
    m_settings->setTimeScale(1e4);
    m_settings->setPauseState(false);
    Eigen::Vector3d earthOffset = offsetFrom(m_earth);
    int heldAboutEarth = 0;
    while (view.simulationTime() < 1400.0) {
        view.tick(0.01);
        ASSERT_EQ(observer().center(), m_earth) << view.simulationTime();
        if (heldAboutEarth++ > 0) {
            EXPECT_TRUE(vectorsNear(offsetFrom(m_earth), earthOffset, 1e-6)) << view.simulationTime();
        }
        earthOffset = offsetFrom(m_earth);
    }
    EXPECT_GT(heldAboutEarth, 5);
    // The planet is back: the camera changes hands where it stands.
    view.tick(0.01);
    ASSERT_EQ(observer().center(), planet) << view.simulationTime();
    EXPECT_TRUE(vectorsNear(offsetFrom(m_earth), earthOffset, 1e-6));
    const Eigen::Vector3d planetOffset = offsetFrom(planet);
    for (int i = 0; i < 10; ++i) {
        view.tick(0.01);
        ASSERT_EQ(observer().center(), planet);
        EXPECT_TRUE(vectorsNear(offsetFrom(planet), planetOffset, 1e-6)) << view.simulationTime();
    }
    m_settings->setPauseState(true);
    view.setSimulationTime(1e5);
    view.tick(0.0);
    EXPECT_EQ(observer().center(), planet);
    EXPECT_TRUE(vectorsNear(offsetFrom(planet), planetOffset, 1e-6));

    view.setSimulationTime(300.0);
    view.tick(0.0);
    EXPECT_EQ(observer().center(), moon);
    EXPECT_EQ(view.statusMessage(), "Camera back on Short Moon");
    EXPECT_TRUE(vectorsNear(observer().position(), Eigen::Vector3d(0.0, 6e4, 0.0), 1e-6));
}

// Where the probe's data end, the status line says what the camera lost (its
// centre, or the body its frame follows) and, once the data are back, what
// came back; a frame toward the probe is refused naming it.
TEST_F(KernelGapTest, TheStatusLineNamesWhatTheCameraLostAndWhatCameBack)
{
    UniverseView& view = makeView();
    m_settings->setPauseState(true);
    constexpr double inData = 0.5 * kHour;
    constexpr double inGap = 1.5 * kHour;
    BodyObject probeHandle(m_probe);
    const QString frameLost = "Camera stopped: its frame follows Probe, which has no position at this time";
    const QString frameBack = "Camera back in its frame, which follows Probe";
    const QString centerLost = "Probe has no position at this time: camera held in place";
    const struct {
        const char* what;
        std::function<void()> start;
        QString lost;
        QString back;
    } cases[] = {
        { "tracking the probe", [&] { view.trackBody("Probe"); }, frameLost, frameBack },
        { "tracking the probe level", [&] { view.trackBodyLevel(&probeHandle); }, frameLost, frameBack },
        { "about the probe", [&] { view.setCentralBody("Probe"); }, centerLost, "Camera back on Probe" },
        { "in the probe's fixed frame", [&] { view.setCentralBodyFixed(&probeHandle); }, centerLost,
            "Camera back on Probe" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view.setSimulationTime(inData);
        view.setCentralBody("Earth");
        c.start();
        view.setSimulationTime(inGap);
        view.tick(0.0);
        EXPECT_EQ(view.statusMessage(), c.lost);
        view.setSimulationTime(inData);
        view.tick(0.0);
        EXPECT_EQ(view.statusMessage(), c.back);
    }

    view.setCentralBody("Earth");
    view.setSelectedBody(m_probe);
    view.setSimulationTime(inGap);
    EXPECT_FALSE(view.changeObserverFrame(SimulationSettings::Locked));
    EXPECT_EQ(view.statusMessage(), "Camera stays: Probe has no position at this time");
}

namespace {

// Answers the point-of-view dialog with Cancel, counting its openings.
class CountedDialogs : public Prompts {
public:
    CountedDialogs() { Prompts::setCurrent(this); }
    ~CountedDialogs() override { Prompts::setCurrent(nullptr); }

    int runDialog(QDialog* /*dialog*/) override
    {
        ++openings;
        return QDialog::Rejected;
    }

    int openings = 0;
};

} // namespace

// A command the camera refuses changes nothing: not the centre, frames, pose,
// frame mode or setting, selection or running action, and not the place a
// held camera goes back to once its body has a position again. Each path a
// user or a script takes to the camera, while it is held off the probe in a
// gap of its kernel (about the Earth), held off a body that orbits nothing
// (about no body), or riding the Earth in its fixed frame.
TEST_F(KernelGapTest, ARefusedCommandChangesNothing)
{
    UniverseView& view = makeView();
    m_settings->setPauseState(true);
    // On the probe's kernel, about no body.
    add(testsupport::makeEntity("Sun", makeCounted<SpiceTrajectory>(-77, 399, "J2000")));
    constexpr double inData = 0.5 * kHour;
    constexpr double inGap = 1.5 * kHour;
    BodyObject probeHandle(m_probe);
    BodyObject earthHandle(m_earth);
    const auto nearProbe = makeCounted<Viewpoint>(CountedPtr<Entity>(m_probe), 5e4);
    nearProbe->setReferenceBody(CountedPtr<Entity>(m_earth));
    nearProbe->setName("Near the probe");
    m_catalog.addViewpoint("Near the probe", nearProbe.get());
    const std::unique_ptr<VisualizerObject> towardProbe(view.createBodyDirectionVisualizer(&earthHandle, &probeHandle));
    ASSERT_TRUE(towardProbe);
    CountedDialogs dialogs;
    const QString gapUrl = QStringLiteral("orrel:Probe?jd=%1&z=9000&qw=1").arg(inGap / kSecondsPerDay + kJ2000JulianDate, 0, 'f', 6);

    enum Start { HeldAboutEarth, HeldAboutNone, RidingEarth };
    const QString probeStays = "Camera stays: Probe has no position at this time";
    const QString noCenter = "Camera stays: it has no center for that frame";
    const struct {
        const char* what;
        Start start;
        Entity* selection;
        std::function<void()> command;
        QString status;
    } cases[] = {
        { "Go To", HeldAboutEarth, m_probe, [&] { view.gotoObject(m_probe, 0.0); }, probeStays },
        { "Ctrl+G", HeldAboutEarth, m_probe, [&] { view.gotoSelectedObject(); }, probeStays },
        { "Point At", HeldAboutEarth, m_probe, [&] { view.pointAtObject(m_probe, 0.0); }, probeStays },
        { "Point At the selection", HeldAboutEarth, m_probe, [&] { view.pointAtSelectedObject(0.0); }, probeStays },
        { "centre by name", HeldAboutEarth, m_probe, [&] { view.setCentralBody("Probe"); }, probeStays },
        { "Ctrl+C", HeldAboutEarth, m_probe, [&] { view.setCenterToSelectedObject(); }, probeStays },
        { "fixed centre", HeldAboutEarth, m_probe, [&] { view.setCentralBodyFixed(&probeHandle); }, probeStays },
        { "track", HeldAboutEarth, m_probe, [&] { view.trackBody("Probe"); }, probeStays },
        { "track level", HeldAboutEarth, m_probe, [&] { view.trackBodyLevel(&probeHandle); }, probeStays },
        { "script's locked frame", HeldAboutEarth, m_probe, [&] { view.setObserverLockedFrame(m_probe); },
            probeStays },
        { "viewpoint", HeldAboutEarth, m_probe, [&] { EXPECT_FALSE(view.setViewpoint("Near the probe")); },
            probeStays },
        { "Jump to Point of View", HeldAboutEarth, m_probe, [&] { view.jumpToPointOfView(); }, probeStays },
        { "script's move to a point of view", HeldAboutEarth, m_probe,
            [&] {
                view.moveToPointOfView(m_probe, Eigen::Vector3d(0.0, 0.0, 100.0), -Eigen::Vector3d::UnitZ(),
                    Eigen::Vector3d::UnitY(), 0.0);
            },
            probeStays },
        { "script's turn in the probe's axes", HeldAboutEarth, m_probe,
            [&] {
                view.adjustObserverOrientation(m_probe, -Eigen::Vector3d::UnitZ(), Eigen::Vector3d::UnitY(), 0.0);
            },
            probeStays },
        { "look along an arrow toward it", HeldAboutEarth, m_earth,
            [&] { view.lookAlongVector(towardProbe.get(), false); }, probeStays },
        { "state URL", HeldAboutEarth, m_probe, [&] { view.setStateFromUrl(QUrl(gapUrl)); },
            "URL refused: Probe has no position at the URL's time" },
        { "Go Home to a Sun without a position", HeldAboutEarth, nullptr, [&] { view.gotoHome(0.0); },
            "Camera stays: Sun has no position at this time" },
        { "body-fixed frame about no body", HeldAboutNone, nullptr,
            [&] { EXPECT_FALSE(view.changeObserverFrame(SimulationSettings::BodyFixed)); }, noCenter },
        { "synodic frame about no body", HeldAboutNone, nullptr,
            [&] { EXPECT_FALSE(view.changeObserverFrame(SimulationSettings::Synodic)); }, noCenter },
        { "tracking from no body", HeldAboutNone, nullptr, [&] { view.trackBody("Earth"); }, noCenter },
        { "Go Home in the Earth's fixed frame", RidingEarth, nullptr, [&] { view.gotoHome(0.0); },
            "Camera stays: Sun has no position at this time" },
        { "Go To from the Earth's fixed frame", RidingEarth, nullptr, [&] { view.gotoObject(m_probe, 0.0); },
            probeStays },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view.setCurrentAction(nullptr);
        view.setSimulationTime(inData);
        const QString held = c.start == HeldAboutNone ? "Sun" : "Probe";
        if (c.start == RidingEarth) {
            view.setCentralBodyFixed(&earthHandle);
            ASSERT_EQ(view.observerFrameMode(), SimulationSettings::BodyFixed);
        } else {
            view.setCentralBody(held);
            view.changeObserverFrame(SimulationSettings::BodyFixed);
            observer().setPosition(Eigen::Vector3d(3e3, -4e3, 1.2e4));
        }
        const ObserverPlacement riding = observer().placement();
        view.setSimulationTime(inGap);
        view.tick(0.0);
        if (c.start != RidingEarth) {
            ASSERT_EQ(view.statusMessage(), held + " has no position at this time: camera held in place");
            ASSERT_EQ(observer().center(), c.start == HeldAboutEarth ? m_earth : nullptr);
        }
        view.setSelectedBody(c.selection);
        const ObserverPlacement before = observer().placement();
        const int mode = view.observerFrameMode();
        dialogs.openings = 0;

        c.command();
        EXPECT_EQ(view.statusMessage(), c.status);
        EXPECT_TRUE(observer().isPlacedAt(before));
        EXPECT_EQ(view.observerFrameMode(), mode);
        EXPECT_EQ(int(m_settings->observerFrame()), mode);
        EXPECT_EQ(view.selectedEntity(), c.selection);
        EXPECT_EQ(view.currentAction(), nullptr);
        EXPECT_EQ(dialogs.openings, 0);
        view.tick(0.0);
        EXPECT_TRUE(observer().isPlacedAt(before));

        if (c.start != RidingEarth) {
            // Its body back, the held camera goes back onto it as it was.
            view.setSimulationTime(inData);
            view.tick(0.0);
            EXPECT_EQ(view.statusMessage(), "Camera back on " + held);
            EXPECT_TRUE(observer().isPlacedAt(riding));
            EXPECT_EQ(view.observerFrameMode(), SimulationSettings::BodyFixed);
        }
    }
}

// The panels, the overlay and the camera commands follow one rule: a body
// outside its lifetime does not exist (it has no position), so nothing
// flies to, faces, centres on or tracks it there, and each says so in the
// same words.
TEST_F(CameraCommandsTest, ABodyOutsideItsLifetimeIsRefusedAsTheReadOutsSayItDoesNotExist)
{
    UniverseView& view = makeView();
    Entity* earth = add(testsupport::makeFixedEntity("Earth", Eigen::Vector3d(1e8, 0.0, 0.0)));
    Entity* relic = add(testsupport::makeFixedEntity("Relic", Eigen::Vector3d(1e8, 4e5, 0.0)));
    testsupport::setLifetime(*relic, -1e6, -1e3);
    const double gone = 1e6;
    view.setCentralBody("Earth");
    view.setSimulationTime(gone);
    observer().setPosition(Eigen::Vector3d(3e4, -2e4, 1e4));
    BodyObject relicHandle(relic);
    EXPECT_FALSE(relicHandle.existsAt(gone));
    EXPECT_EQ(relicHandle.absenceAt(gone), "Relic does not exist at this time");
    EXPECT_EQ(relicHandle.absenceAt(-1e4), "");
    EXPECT_EQ(selectedBodyFacts(*relic, Eigen::Vector3d::Zero(), gone).distance, "Does not exist at this time");

    const QString refused = "Camera stays: Relic does not exist at this time";
    const struct {
        const char* what;
        std::function<void()> command;
        QString status;
    } commands[] = {
        { "Go To", [&] { view.gotoObject(relic, 0.0); }, refused },
        { "Point At", [&] { view.pointAtObject(relic, 0.0); }, refused },
        { "centre", [&] { view.setCentralBody("Relic"); }, refused },
        { "track", [&] { view.trackBody(&relicHandle); }, refused },
        { "state URL",
            [&] {
                view.setStateFromUrl(QUrl(QStringLiteral("orrel:Relic?jd=%1&z=9000&qw=1")
                                              .arg(gone / kSecondsPerDay + kJ2000JulianDate, 0, 'f', 6)));
            },
            "URL refused: Relic does not exist at the URL's time" },
    };
    const ObserverPlacement before = observer().placement();
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        view.setStatusMessage("-");
        c.command();
        EXPECT_EQ(view.statusMessage(), c.status);
        EXPECT_EQ(view.currentAction(), nullptr);
        view.tick(0.0);
        EXPECT_TRUE(observer().isPlacedAt(before));
        EXPECT_EQ(observer().center(), earth);
    }
}

// A body's name in a status message is quoted as catalog keys and values
// are: a line break in a catalog's name writes no line of its own (the
// terminal prints whole the messages cut on the screen), and a long name
// does not fill the status line. Ordinary names read as they are.
TEST_F(CameraCommandsTest, BodyNamesInStatusMessagesAreQuotedOnOneLine)
{
    UniverseView& view = makeView();
    const std::string forged = "Probe\nWarning Item 'Earth': FORGED terminal line" + std::string(3000, 'x');
    Entity* earth = add(testsupport::makeFixedBody(
        "Earth", Eigen::Vector3d(1e8, 0.0, 0.0), makeCounted<testsupport::SphereGeometry>(1000.0)));
    Entity* probe = add(testsupport::makeFixedBody(
        forged, Eigen::Vector3d(1e8, 4e5, 0.0), makeCounted<testsupport::SphereGeometry>(1.0)));
    BodyObject probeHandle(probe);
    const QString shown = QStringLiteral("Probe\\nWarning Item 'Earth': FORGED terminal line") + QString(11, 'x') + "...";
    EXPECT_EQ(entityDisplayName(*probe), shown);
    const double gone = testsupport::kArcBeginning + testsupport::kArcDuration + 1e6;
    const struct {
        const char* what;
        std::function<void()> command;
        const char* status;
    } cases[] = {
        { "centre", [&] { view.setBodyToObserverCenter(probe); }, "Set center to %1" },
        { "centre by handle", [&] { view.setCentralBody(&probeHandle); }, "Set center to %1" },
        { "fixed centre", [&] { view.setCentralBodyFixed(&probeHandle); }, "Set fixed center to %1" },
        { "fixed frame", [&] { view.changeObserverFrame(SimulationSettings::BodyFixed); }, "Set %1 fixed frame" },
        { "track", [&] {
             view.setBodyToObserverCenter(earth);
             view.trackBody(&probeHandle);
         },
            "Tracking %1" },
        { "go to", [&] { view.gotoObject(probe, 5.0); }, "Go to %1" },
        { "point at", [&] { view.pointAtObject(probe, 5.0); }, "Pointing camera at %1" },
        { "a body that does not exist then", [&] {
             view.setSimulationTime(gone);
             view.pointAtObject(probe, 5.0);
             view.setSimulationTime(0.0);
         },
            "Camera stays: %1 does not exist at this time" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view.setStatusMessage("-");
        c.command();
        EXPECT_EQ(view.statusMessage(), QString::fromLatin1(c.status).arg(shown));
        EXPECT_FALSE(view.statusMessage().contains(QLatin1Char('\n')));
    }
}

// Camera axes of every kind that follow a body leave with it: the camera
// stays where it stands, looking the same way, in inertial axes about its
// centre, and the status line says so once, however many of the frame's
// bodies leave. Axes that follow none of them stay. A motion that would put
// the camera in axes that follow the body (looking along an arrow toward
// it, not placed yet) ends.
TEST_F(CameraCommandsTest, CameraAxesThatFollowABodyThatLeavesGiveWayToInertialOnes)
{
    UniverseView& view = makeView();
    const CountedPtr<Entity> earth(add(testsupport::makeFixedEntity("Earth", Eigen::Vector3d(1e8, 0.0, 0.0))));
    const CountedPtr<Entity> moon(add(testsupport::makeEntity(
        "Moon", makeCounted<testsupport::CircularTrajectory>(3.844e5, 27.32 * 86400.0), earth)));
    const CountedPtr<Entity> probe(
        add(testsupport::makeEntity("Probe", makeCounted<testsupport::CircularTrajectory>(8059.0, 7200.0), earth)));
    const CountedPtr<Entity> relay(add(testsupport::makeFixedEntity("Relay", Eigen::Vector3d(0.0, 9e3, 0.0), earth)));
    const double t = view.simulationTime();
    const auto toward = [](const CountedPtr<Entity>& from, const CountedPtr<Entity>& to) {
        return CountedPtr<tavril::TwoVectorFrameDirection>(makeCounted<tavril::RelativePositionVector>(from, to));
    };
    const QString turnedWithProbe = "Camera in inertial axes: its frame turned with Probe, which has left the scene";
    struct Case {
        const char* frame;
        CountedPtr<tavril::Frame> axes;
        bool pointingOnly;
        bool follows;
    };
    const Case cases[] = {
        { "body-fixed", makeCounted<tavril::BodyFixedFrame>(probe), false, true },
        { "two-body rotating", makeCounted<tavril::TwoBodyRotatingFrame>(earth, probe), false, true },
        { "relative velocity", makeCounted<tavril::RelativeVelocityFrame>(probe), false, true },
        { "intermediate", makeCounted<tavril::IntermediateFrame>(probe), false, true },
        { "tracking it",
            makeCounted<TwoVectorFrame>(toward(earth, probe), TwoVectorFrame::NegativeZ,
                makeCounted<tavril::RelativeVelocityVector>(earth, probe), TwoVectorFrame::PositiveY),
            false, true },
        { "up fixed in its axes",
            makeCounted<TwoVectorFrame>(toward(earth, moon), TwoVectorFrame::NegativeZ,
                makeCounted<tavril::ConstantFrameDirection>(
                    makeCounted<tavril::BodyFixedFrame>(probe), Eigen::Vector3d::UnitZ()),
                TwoVectorFrame::PositiveY),
            false, true },
        { "the pointing axes alone", makeCounted<tavril::TwoBodyRotatingFrame>(probe, relay), true, true },
        { "turning with the Moon", makeCounted<tavril::TwoBodyRotatingFrame>(earth, moon), false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        view.setBodyToObserverCenter(earth.get());
        observer().setPosition(Eigen::Vector3d(2e4, 1e4, 5e3));
        observer().setOrientation(
            Eigen::Quaterniond(Eigen::AngleAxisd(0.3, Eigen::Vector3d(1.0, 2.0, 3.0).normalized())));
        ASSERT_TRUE(c.pointingOnly ? observer().updatePointingFrame(c.axes, t)
                                   : observer().updateReference(earth, c.axes, c.axes, t));
        const Eigen::Vector3d position = observer().absolutePosition(t);
        const Eigen::Quaterniond orientation = observer().absoluteOrientation(t);
        view.setStatusMessage("-");

        view.removeEntity(probe);
        EXPECT_EQ(view.statusMessage(), c.follows ? turnedWithProbe : QString("-"));
        EXPECT_EQ(observer().center(), earth.get());
        EXPECT_TRUE(vectorsNear(observer().absolutePosition(t), position, 1e-6));
        EXPECT_TRUE(rotationsNear(observer().absoluteOrientation(t), orientation, 1e-12));
        for (const tavril::Frame* frame : { observer().positionFrame(), observer().pointingFrame() }) {
            EXPECT_EQ(frame->refersTo([](const Entity& body) { return body.isRemoved(); }), false);
            EXPECT_EQ(frame == c.axes.get(), !c.follows && !c.pointingOnly);
        }
        view.setStatusMessage("-");
        view.removeEntity(relay);
        EXPECT_EQ(view.statusMessage(), QString("-"));
        m_universe->addEntity(probe);
        m_universe->addEntity(relay);
    }

    // Looking along an arrow toward it: the motion ends before it places the camera.
    view.setSelectedBody(earth.get());
    view.setBodyToObserverCenter(earth.get());
    const CountedPtr<tavril::Visualizer> arrow = view.createBodyDirectionVisualizer(earth.get(), probe.get());
    earth->setVisualizer("Probe direction", arrow);
    VisualizerObject arrowHandle(arrow.get());
    view.lookAlongVector(&arrowHandle, false);
    ASSERT_TRUE(view.currentAction());
    view.removeEntity(probe);
    view.forgetRemovedBodies();
    EXPECT_FALSE(view.currentAction());
    view.tick(0.0);
    EXPECT_EQ(observer().positionFrame(), tavril::InertialFrame::equatorJ2000());
}

// A body taken out of the scene (its catalog unloaded, or replaced by another
// body of its name) is acted on no more: a flight toward it stops where the
// camera is, axes that turned toward it stay as they stand, and commands
// given with a handle on it change nothing and say nothing. The panels hear
// of it once for all the bodies that left together. A body its catalog
// redefines in place has not left.
TEST_F(CameraCommandsTest, ABodyThatLeavesTheSceneIsActedOnNoMore)
{
    UniverseView& view = makeView();
    Entity* earth = add(testsupport::makeFixedBody(
        "Earth", Eigen::Vector3d(1e8, 0.0, 0.0), makeCounted<testsupport::SphereGeometry>(1000.0)));
    const CountedPtr<Entity> probe(add(testsupport::makeFixedBody(
        "Transfer Probe", Eigen::Vector3d(1e8, 4e5, 0.0), makeCounted<testsupport::SphereGeometry>(1.0))));
    const CountedPtr<Entity> relay(add(testsupport::makeFixedEntity("Relay", Eigen::Vector3d(1e8, -4e5, 0.0))));
    BodyObject probeHandle(probe.get());
    const double t = view.simulationTime();
    QSignalSpy removals(&view, &UniverseView::bodiesRemoved);

    // A flight toward it stops where the camera has come.
    view.setBodyToObserverCenter(earth);
    observer().setPosition(Eigen::Vector3d(0.0, 0.0, 2e4));
    view.gotoObject(probe.get(), 10.0);
    ASSERT_TRUE(view.currentAction());
    const Eigen::Quaterniond looking = observer().absoluteOrientation(t);
    view.tick(1.0, view.realTime() + 1.0);
    const Eigen::Vector3d underway = observer().absolutePosition(t);
    const Eigen::Quaterniond turning = observer().absoluteOrientation(t);
    ASSERT_FALSE(rotationsNear(turning, looking, 1e-3));
    // Its catalog loaded again redefines it in place: the flight goes on.
    view.replaceEntity(probe, nullptr);
    EXPECT_TRUE(view.currentAction());
    EXPECT_FALSE(probeHandle.isRemoved());
    view.removeEntity(probe);
    EXPECT_FALSE(view.currentAction());
    view.tick(5.0, view.realTime() + 6.0);
    EXPECT_EQ(observer().center(), earth);
    EXPECT_TRUE(vectorsNear(observer().absolutePosition(t), underway, 1e-6));
    EXPECT_TRUE(rotationsNear(observer().absoluteOrientation(t), turning, 1e-12));
    m_universe->addEntity(probe);

    // Tracked, it leaves the camera where it stands in inertial axes about the centre.
    view.trackBody(&probeHandle);
    ASSERT_EQ(view.observerFrameMode(), SimulationSettings::Locked);
    const Eigen::Vector3d position = observer().absolutePosition(t);
    const Eigen::Quaterniond orientation = observer().absoluteOrientation(t);
    view.removeEntity(relay);
    view.replaceEntity(probe, nullptr);
    EXPECT_EQ(view.observerFrameMode(), SimulationSettings::Locked);
    // Replaced by another body of its name, it has left the scene.
    const CountedPtr<Entity> successor
        = testsupport::makeFixedEntity("Transfer Probe", Eigen::Vector3d(1e8, 5e5, 0.0));
    view.replaceEntity(successor, nullptr);
    EXPECT_TRUE(probe->isRemoved());
    EXPECT_EQ(view.observerFrameMode(), SimulationSettings::Inertial);
    EXPECT_EQ(m_settings->observerFrame(), SimulationSettings::Inertial);
    EXPECT_EQ(observer().center(), earth);
    EXPECT_TRUE(vectorsNear(observer().absolutePosition(t), position, 1e-6));
    EXPECT_TRUE(rotationsNear(observer().absoluteOrientation(t), orientation, 1e-12));
    EXPECT_EQ(m_universe->findEntity("Transfer Probe"), successor.get());
    EXPECT_TRUE(removals.isEmpty());
    EXPECT_TRUE(removals.wait(10000));
    EXPECT_EQ(removals.size(), 1);

    // Its handle's commands change nothing and say nothing.
    view.setSelectedBody(earth);
    view.setStatusMessage("-");
    const ObserverPlacement before = observer().placement();
    const struct {
        const char* what;
        std::function<void()> command;
    } commands[] = {
        { "select", [&] { view.setSelectedBody(&probeHandle); } },
        { "centre", [&] { view.setCentralBody(&probeHandle); } },
        { "fixed centre", [&] { view.setCentralBodyFixed(&probeHandle); } },
        { "track", [&] { view.trackBody(&probeHandle); } },
        { "track level", [&] { view.trackBodyLevel(&probeHandle); } },
        { "point at", [&] { view.pointAtObject(probeHandle.body(), 2.0); } },
        { "go to", [&] { view.gotoObject(probeHandle.body(), 2.0); } },
        { "plot", [&] { view.plotTrajectory(&probeHandle); } },
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        c.command();
        EXPECT_EQ(view.statusMessage(), "-");
        EXPECT_EQ(view.selectedEntity(), earth);
        EXPECT_FALSE(view.currentAction());
        EXPECT_FALSE(view.hasTrajectoryPlots(probe.get()));
        view.tick(1.0);
        EXPECT_TRUE(observer().isPlacedAt(before));
        EXPECT_EQ(view.observerFrameMode(), SimulationSettings::Inertial);
    }
}

// The camera says it is held once per hold, and back once: a camera on a
// body about a relay whose data come and go every 1,000 s is held and back
// each time; a camera on a probe that no longer exists, held about that
// relay, moves on about the Earth in each gap and back with the relay
// without a word, and is back on the probe only when the time is.
TEST_F(KernelGapTest, TheCameraSaysItIsHeldOncePerHold)
{
    UniverseView& view = makeView();
    std::vector<std::pair<double, double>> halves;
    for (int i = 0; i < 20; ++i) {
        halves.emplace_back(2000.0 * i, 2000.0 * i + 1000.0);
    }
    const testsupport::LoadedSpkKernel relayKernel(testsupport::straightLineSpkKernel(
        -79, 399, Eigen::Vector3d(2e4, 0.0, 0.0), Eigen::Vector3d(0.8, -1.5, 0.3), halves));
    ASSERT_TRUE(relayKernel.loaded());
    Entity* relay = add(
        testsupport::makeEntity("Relay", makeCounted<SpiceTrajectory>(-79, 399, "J2000"), CountedPtr<Entity>(m_earth)));
    add(testsupport::makeFixedEntity("On the relay", Eigen::Vector3d(0.0, 5e3, 0.0), CountedPtr<Entity>(relay)));
    Entity* ended
        = add(testsupport::makeFixedEntity("Ended", Eigen::Vector3d(0.0, -5e3, 0.0), CountedPtr<Entity>(relay)));
    testsupport::setLifetime(*ended, 0.0, 500.0);

    const QString onRelayHeld = "On the relay has no position at this time (it moves about Relay, which has no "
                                "position at this time): camera held in place";
    const struct {
        const char* body;
        QStringList said;
    } cases[] = {
        { "On the relay",
            { onRelayHeld, "Camera back on On the relay", onRelayHeld, "Camera back on On the relay", onRelayHeld,
                "Camera back on On the relay", onRelayHeld, "Camera back on On the relay" } },
        { "Ended", { "Ended does not exist at this time: camera held in place", "Camera back on Ended" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        m_settings->setPauseState(true);
        view.setSimulationTime(200.0);
        view.setCentralBody(c.body);
        view.setObserverPosition(Eigen::Vector3d(0.0, 6e4, 0.0));
        view.tick(0.0);
        // 100 s a tick, into the fourth gap of the relay's data, then back
        // to the start, in one step.
        m_settings->setTimeScale(1e4);
        m_settings->setPauseState(false);
        QStringList said;
        for (int i = 0; i <= 75; ++i) {
            view.setStatusMessage("-");
            if (i < 75) {
                view.tick(0.01);
            } else {
                view.setSimulationTime(200.0);
                view.tick(0.0);
            }
            view.grabFrame();
            if (view.statusMessage() != "-") {
                said.append(view.statusMessage());
            }
        }
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(observer().center()->name(), c.body);
    }
}

// A body taken out of the scene while the camera is held is forgotten: once
// what the camera lost is back, it goes neither back onto its centre in a
// frame toward that body, nor into a frame that follows it; it stays where
// it is held, and says nothing.
TEST_F(KernelGapTest, AHeldCameraForgetsABodyTakenOutOfTheScene)
{
    UniverseView& view = makeView();
    m_settings->setPauseState(true);
    constexpr double inData = 0.5 * kHour;
    constexpr double inGap = 1.5 * kHour;
    const CountedPtr<Entity> earth(m_earth);
    const struct {
        const char* what;
        const char* center;
        const char* tracked;
        QString held;
    } cases[] = {
        { "about the probe, tracking a lander", "Probe", "Lander",
            "Probe has no position at this time: camera held in place" },
        { "about the Earth, tracking a second probe", "Earth", "Second probe",
            "Camera stopped: its frame follows Second probe, which has no position at this time" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CountedPtr<Entity> tracked(QLatin1String(c.tracked) == "Lander"
                ? testsupport::makeFixedEntity(c.tracked, Eigen::Vector3d(6378.0, 0.0, 0.0), earth)
                : testsupport::makeEntity(c.tracked, makeCounted<SpiceTrajectory>(-77, 399, "J2000"), earth));
        add(tracked);
        view.setSimulationTime(inData);
        view.setCentralBody(c.center);
        view.trackBody(c.tracked);
        ASSERT_EQ(view.observerFrameMode(), SimulationSettings::Locked);
        view.setSimulationTime(inGap);
        view.tick(0.0);
        ASSERT_EQ(view.statusMessage(), c.held);
        const ObserverPlacement held = observer().placement();

        view.removeEntity(tracked);
        view.setSimulationTime(inData);
        view.tick(0.0);
        view.grabFrame();
        EXPECT_EQ(view.statusMessage(), c.held);
        EXPECT_TRUE(observer().isPlacedAt(held));
        EXPECT_EQ(view.observerFrameMode(), SimulationSettings::Inertial);
        EXPECT_EQ(dynamic_cast<const TwoVectorFrame*>(observer().positionFrame()), nullptr);
        EXPECT_EQ(view.viewCenter(), observer().center());
    }
}

// A camera held off a probe that no longer exists moves on with the relay the
// probe flew about; as the relay falls toward the Earth, the program lifts
// the held camera out of the Earth's globe. That is no move of the user's:
// once the probe exists again, the camera is back on it, not on the relay,
// which has stopped existing meanwhile.
TEST_F(MissionEndTest, AHeldCameraLiftedOutOfAGlobeGoesBackOnItsBody)
{
    UniverseView& view = makeView();
    m_settings->setPauseState(true);
    constexpr double kEarthRadius = 6378.0;
    Body* globeEarth = static_cast<Body*>(
        add(testsupport::makeFixedBody("Globe Earth", Eigen::Vector3d(-1.496e8, 0.0, 0.0), globe(kEarthRadius))));
    Entity* relay = add(testsupport::makeEntity("Relay",
        makeCounted<testsupport::LinearTrajectory>(Eigen::Vector3d(0.0, 0.0, 3e4), Eigen::Vector3d(0.0, 0.0, -100.0)),
        CountedPtr<Entity>(globeEarth)));
    testsupport::setLifetime(*relay, 0.0, 400.0);
    Entity* lander
        = add(testsupport::makeFixedEntity("Lander", Eigen::Vector3d(0.0, 5e3, 0.0), CountedPtr<Entity>(relay)));
    testsupport::setLifetime(*lander, 0.0, 100.0);
    const Eigen::Vector3d riding(0.0, 1e3, 0.0);
    view.setSimulationTime(50.0);
    view.setCentralBody("Lander");
    view.setObserverPosition(riding);
    view.tick(0.0);
    ASSERT_EQ(observer().center(), lander);

    view.setSimulationTime(150.0);
    view.tick(0.0);
    EXPECT_EQ(view.statusMessage(), "Lander does not exist at this time: camera held in place");
    EXPECT_EQ(observer().center(), relay);
    // 6,324 km from the Earth's centre with the relay: lifted to its surface.
    view.setSimulationTime(280.0);
    view.tick(0.0);
    const double t = view.simulationTime();
    EXPECT_NEAR((observer().absolutePosition(t) - globeEarth->position(t)).norm(), kEarthRadius, 1.0);
    EXPECT_EQ(view.viewCenter(), lander);
    view.setSimulationTime(450.0);
    view.tick(0.0);
    EXPECT_EQ(observer().center(), globeEarth);
    EXPECT_EQ(view.viewCenter(), lander);

    view.setSimulationTime(50.0);
    view.tick(0.0);
    EXPECT_EQ(view.statusMessage(), "Camera back on Lander");
    EXPECT_EQ(observer().center(), lander);
    EXPECT_TRUE(vectorsNear(observer().position(), riding, 1e-9));
}
