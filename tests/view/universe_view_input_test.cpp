/*
 * Drives a shown UniverseView with hand-made wheel, mouse, gesture and key events and checks what
 * they do to the camera, the selection, the menus and the settings. The fixture builds an empty
 * universe and catalogue and loads a small QML document with a panel over the left half; tests
 * then place bodies by pixel offset and depth, so the same projection tells where to click. Events
 * are delivered synchronously, so immediate effects are read straight after sending, while motion
 * over time comes from explicit tick() calls. The events' timestamp is shared state that a test
 * must move on to get past the quiet time after a double click.
 */
#include "app/view/universe_view.h"

#include "app/catalog/body_info.h"
#include "app/catalog/universe_catalog.h"
#include "app/catalog/viewpoint.h"
#include "app/shell/body_object.h"
#include "app/shell/vector_visualizer_object.h"
#include "app/view/gallery_overlay.h"
#include "app/view/marker_layer.h"
#include "app/view/observer_action.h"
#include "app/view/overlay_text.h"
#include "app/view/simulation_settings.h"
#include "common/constants.h"
#include "tavril/geometry/world_geometry.h"
#include "tavril/render/spectrum.h"
#include "tavril/render/texture_font.h"
#include "tavril/render/texture_map.h"
#include "tavril/render/texture_properties.h"
#include "tavril/scene/body.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/observer.h"
#include "tavril/scene/observer_controller.h"
#include "tavril/scene/universe.h"
#include "tavril/visualizers/fixed_vector_visualizer.h"
#include "tavril/visualizers/label_visualizer.h"
#include "tests/support/facing_square_geometry.h"
#include "tests/support/scene_builders.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/sphere_geometry.h"
#include "tests/support/view_fixture.h"

#include <QFile>
#include <QGestureEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPinchGesture>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

using namespace tavril;
using testsupport::ScratchDirectory;

namespace {

// The left panel ends at x = 200, so a click meant for the view itself needs an x of 200 or more
// unless the test hides the panel.
constexpr int kWidth = 400;
constexpr int kHeight = 300;
// Bodies are placed at z = kCameraDistance - depth, on the -z side of the camera. Some tests pick
// without calling resetCamera first, so this has to match the distance the view starts with.
constexpr double kCameraDistance = 1e9; // where the view puts its camera, km from its centre
// The tangent covers half the window's height. The pixel helpers below are built on it, so they
// hold only while the view keeps its default field of view.
const double kTanHalfFov = std::tan(UniverseView::DefaultFovY / 2.0);

// A panel over the left half takes what reaches it; the full-window area
// beneath tells the view when an event came through unclaimed.
const char* const kPanelDocument = R"(
import QtQuick 2.12
Item {
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onPositionChanged: universeView.setMouseMoveEventProcessed(false)
        onReleased: universeView.setMouseClickEventProcessed(false)
    }
    Rectangle {
        objectName: "leftPanel"
        width: parent.width / 2
        height: parent.height
        color: "transparent"
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: wheel.accepted = true
        }
    }
    TextInput {
        objectName: "field"
        x: 10
        y: 10
        width: 100
        height: 20
    }
}
)";

// The window point of a position `depth` km in front of the camera, `right`
// and `up` km off its axis.
QPoint windowPoint(double right, double up, double depth)
{
    // Dividing by depth gives tangents, and dividing those by the half-window tangents gives -1 to
    // 1 across the window. The vertical term is subtracted because window y grows downwards. With
    // 310.9 km to the right at a depth of 1000 km, nx is 0.5 and the point is (300, 150).
    const double aspect = double(kWidth) / kHeight;
    const double nx = right / depth / (aspect * kTanHalfFov);
    const double ny = up / depth / kTanHalfFov;
    return QPoint(int(std::lround(kWidth / 2.0 * (1.0 + nx))), int(std::lround(kHeight / 2.0 * (1.0 - ny))));
}

// Km off the axis at `depth` that puts a point `pixels` right of the centre.
double offAxis(double pixels, double depth)
{
    // The inverse of the horizontal part of windowPoint: 100 pixels at 1000 km give 100 / 200 x
    // 4/3 x 0.4663 x 1000 = 310.9 km. Pixels are square, since 4/3 / 200 equals 1 / 150, so the
    // result serves for vertical offsets as well.
    return pixels / (kWidth / 2.0) * (double(kWidth) / kHeight) * kTanHalfFov * depth;
}

// The window point at the middle of the pixels whose channel (0 red, 1 green,
// 2 blue) is lit, among the columns x0 to x1 - 1; none where all are dark.
std::optional<QPoint> litCentre(const QImage& image, int channel, int x0, int x1)
{
    // Starts as a null rectangle, which the union below replaces with the first lit pixel, so the
    // bounds hold lit pixels alone and stay empty when there are none.
    QRect lit;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = x0; x < x1; ++x) {
            const QRgb pixel = image.pixel(x, y);
            if ((channel == 0 ? qRed(pixel) : channel == 1 ? qGreen(pixel) : qBlue(pixel)) > 128) {
                lit |= QRect(x, y, 1, 1);
            }
        }
    }
    if (lit.isEmpty()) {
        return std::nullopt;
    }
    // A pick looks through a pixel's corner: the corner at the middle of the span.
    return QPoint((2 * lit.left() + lit.width()) / 2, (2 * lit.top() + lit.height()) / 2);
}

// Owns the window and what it looks at. The view receives plain pointers to the catalogue and the
// settings, so both are declared before it and outlive it.
class UniverseViewInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::useProgramSpiceErrorHandling();
        m_previousDirectory = QDir::currentPath();
        // The scratch directory becomes the working directory for the length of the test; the old
        // one is kept so that TearDown can go back.
        QDir::setCurrent(m_dataDirectory.path(QString()));
        m_universe = makeCounted<Universe>();
        m_settings = std::make_unique<SimulationSettings>();
        m_view = std::make_unique<UniverseView>(m_universe, &m_catalog, m_settings.get());
        // So long an interval leaves the advancing of the view to the tests' own tick() calls,
        // whose step sizes the expected numbers depend on.
        m_view->setUpdateInterval(1000000);
        m_view->resize(kWidth, kHeight);

        QFile document(m_dataDirectory.path(QStringLiteral("panels.qml")));
        ASSERT_TRUE(document.open(QIODevice::WriteOnly));
        document.write(kPanelDocument);
        document.close();
        // The handlers in the document reach the view under this name to report that an event came
        // through unclaimed, which is how the view learns that a click or a move is its own.
        m_view->rootContext()->setContextProperty(QStringLiteral("universeView"), m_view.get());
        m_view->setSource(QUrl::fromLocalFile(document.fileName()));
        // A document that failed to load would leave the window without panel and areas, and later
        // expectations would then fail for reasons hard to trace; the load error is reported here
        // instead.
        ASSERT_TRUE(m_view->errors().isEmpty()) << m_view->errors().first().toString().toStdString();

        m_view->show();
        // Events go to the window itself: it need not be the active one, which
        // windows of tests running beside it may be.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get(), 60000));
        // The start-up fade is passed before a test begins, so it cannot mix with the pixels that
        // a test grabs or with the ticks it counts.
        testsupport::passStartUpFade(*m_view);
    }

    void TearDown() override
    {
        // The view goes first, while the universe, catalogue and settings still exist. The working
        // directory is restored next, before the scratch directory, a member, is destroyed after
        // this method returns.
        m_view.reset();
        QDir::setCurrent(m_previousDirectory);
    }

    // A sphere of `radius` km, `depth` km in front of the camera, whose centre
    // shows `pixels` right of the window's centre.
    CountedPtr<Body> addSphere(const std::string& name, double radius, double depth, double pixels = 0.0)
    {
        // The offset is turned into km at the body's own depth, so spheres at different depths can
        // be lined up by pixel. At 1000 km a radius of 20 km shows about 6.4 pixels from centre to
        // limb, which is the room a click has.
        CountedPtr<Body> body
            = testsupport::makeFixedBody(name, Eigen::Vector3d(offAxis(pixels, depth), 0.0, kCameraDistance - depth),
                makeCounted<testsupport::SphereGeometry>(radius));
        m_universe->addEntity(body);
        // Selection by name and the label colour go through the catalogue, so being in the
        // universe alone would not be enough for the tests that use them.
        m_catalog.addBody(QString::fromStdString(name), body.get(), nullptr);
        return body;
    }

    // An unlit square of one colour, `depth` km in front of the camera and
    // `upPixels` above the window's centre, reaching `halfSizePixels` from its
    // middle to its sides; picked as a ball of that radius.
    CountedPtr<Body> addSquare(
        const std::string& name, const Spectrum& color, double depth, double upPixels, double halfSizePixels)
    {
        // The height of the window spans 2 x 0.4663 x depth over 300 pixels. At a depth of 5e8 km
        // one pixel is about 1.55e6 km, so a half size of 3 pixels becomes a square reaching about
        // 4.7e6 km to each side.
        const double kmPerPixel = kTanHalfFov * depth / (kHeight / 2.0);
        CountedPtr<Body> body
            = testsupport::makeFixedBody(name, Eigen::Vector3d(0.0, upPixels * kmPerPixel, kCameraDistance - depth),
                makeCounted<testsupport::FacingSquareGeometry>(float(halfSizePixels * kmPerPixel), color));
        m_universe->addEntity(body);
        m_catalog.addBody(QString::fromStdString(name), body.get(), nullptr);
        return body;
    }

    // A globe of `radius` km at rest at `position`.
    CountedPtr<Body> addGlobe(const std::string& name, double radius, const Eigen::Vector3d& position)
    {
        auto globe = makeCounted<WorldGeometry>();
        // The axes are full diameters, hence twice the radius. Globes are not entered in the
        // catalogue, so tests reach them by pointer and not by name.
        globe->setEllipsoidAxes(Eigen::Vector3f::Constant(float(2.0 * radius)));
        CountedPtr<Body> body = testsupport::makeFixedBody(name, position, globe);
        m_universe->addEntity(body);
        return body;
    }

    // The default point lies in the right half, clear of the panel that would accept the event.
    // The delta goes in as the vertical angle, 120 to a notch, with an empty pixel delta.
    void wheel(int delta, const QPoint& at = QPoint(300, 150))
    {
        QWheelEvent event(QPointF(at), QPointF(m_view->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_view.get(), &event);
    }

    void send(QEvent::Type type, const QPoint& position, Qt::MouseButton button, Qt::MouseButtons buttons,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // As Qt reports them, `button` is the one that changed and `buttons` those down after the
        // event: a move names no changed button, and the release of the last button leaves none
        // down.
        QMouseEvent event(type, position, m_view->mapToGlobal(position), button, buttons, modifiers);
        // The timestamp has to be set by hand because the view measures the quiet time after a
        // double click from it. Events sent without moving m_eventTimestamp happen at the same
        // instant.
        event.setTimestamp(m_eventTimestamp);
        QCoreApplication::sendEvent(m_view.get(), &event);
    }

    // The time the events say they happened at, in milliseconds, as the
    // window system stamps them: the tests move it, not the machine.
    ulong m_eventTimestamp = 1000;

    void drag(
        const QPoint& from, const QPoint& to, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        send(QEvent::MouseButtonPress, from, button, button, modifiers);
        // The whole way is covered by one move, so the expected velocities come from a single step
        // of the full distance. In a click `from` and `to` are equal and this move has zero
        // length.
        send(QEvent::MouseMove, to, Qt::NoButton, button, modifiers);
        send(QEvent::MouseButtonRelease, to, button, Qt::NoButton, modifiers);
    }

    void click(const QPoint& at, Qt::MouseButton button = Qt::LeftButton) { drag(at, at, button); }

    void resetCamera(const Eigen::Vector3d& position = Eigen::Vector3d(0.0, 0.0, kCameraDistance))
    {
        // Velocities and a pending dolly factor survive in the controller from earlier input; they
        // are dropped before the position is set, so that the next motion starts from rest.
        m_view->controller()->stop();
        m_view->observer()->setPosition(position);
    }

    ScratchDirectory m_dataDirectory;
    QString m_previousDirectory;
    CountedPtr<Universe> m_universe;
    UniverseCatalog m_catalog;
    std::unique_ptr<SimulationSettings> m_settings;
    std::unique_ptr<UniverseView> m_view;
};

TEST_F(UniverseViewInputTest, WheelDolliesByTheNotch)
{
    struct Case {
        // In Qt's wheel units, 120 to a notch; 15 stands for a fine-grained wheel that reports an
        // eighth of a notch.
        int delta;
        double factor;
    };
    // Away from the user moves in; 50 notches make one step of 1.03.
    const Case cases[] = { { 120, 0.999409 }, { -120, 1.000591 }, { 6000, 1.0 / 1.03 }, { 15, 0.999926 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        resetCamera();
        wheel(c.delta);
        // The factor is read before a tick has used it. Without the reset at the top of the loop
        // it would also hold the turns of the case before.
        EXPECT_NEAR(m_view->controller()->dollyFactor(), c.factor, 1e-6);
    }
    // The panel takes its wheel events.
    resetCamera();
    QWheelEvent onPanel(QPointF(100, 150), QPointF(m_view->mapToGlobal(QPoint(100, 150))), QPoint(), QPoint(0, 120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_view.get(), &onPanel);
    // Exactly 1, the factor of a controller at rest: resetCamera cleared what the last case left,
    // and the event at x = 100 lies over the panel and adds nothing.
    EXPECT_EQ(m_view->controller()->dollyFactor(), 1.0);

    // A sideways wheel does not dolly.
    resetCamera();
    QWheelEvent sideways(QPointF(300, 150), QPointF(m_view->mapToGlobal(QPoint(300, 150))), QPoint(), QPoint(120, 0),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_view.get(), &sideways);
    EXPECT_EQ(m_view->controller()->dollyFactor(), 1.0);
}

TEST_F(UniverseViewInputTest, DragsMoveTheCameraByTheirFormulas)
{
    const double globeRadius = 1000.0;
    // Far off along x, so that it stays clear of the cases around the empty centre; the globe
    // cases make it the centre themselves.
    CountedPtr<Body> planet = addGlobe("Planet", globeRadius, Eigen::Vector3d(5e8, 0.0, 0.0));

    struct Case {
        const char* what;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        // In window pixels, with y downwards: { 20, 30 } is 20 to the right and 30 down.
        QPoint move;
        // The camera's distance from its centre after the drag, divided by the distance before it.
        double distanceFactor;
        Eigen::Vector3d rotation;
        Eigen::Vector3d orbit;
        double globeDistance; // 0: the view's empty centre
    };
    const Eigen::Vector3d none = Eigen::Vector3d::Zero();
    // The dolly rows fit 2^(dy / 200), so 100 pixels down give the square root of 2. Rotation is k
    // / 100 per pixel, so 50 pixels at k = 2 give 1.0. Orbit is -1/100 per pixel, scaled by height
    // over a globe: nothing at the surface, half at 0.05 R up, full at one radius up. Horizontal
    // motion turns about y and vertical motion about x.
    const Case cases[] = {
        { "shift+left 100 px down", Qt::LeftButton, Qt::ShiftModifier, { 0, 100 }, std::sqrt(2.0), none, none, 0 },
        { "shift+left 100 px up", Qt::LeftButton, Qt::ShiftModifier, { 0, -100 }, std::sqrt(0.5), none, none, 0 },
        // 50 degrees: k = 2.
        { "right 50 px right", Qt::RightButton, Qt::NoModifier, { 50, 0 }, 1.0, { 0, 1.0, 0 }, none, 0 },
        { "right 10 px down", Qt::RightButton, Qt::NoModifier, { 0, 10 }, 1.0, { 0.2, 0, 0 }, none, 0 },
        { "alt+left 50 px right", Qt::LeftButton, Qt::AltModifier, { 50, 0 }, 1.0, { 0, 1.0, 0 }, none, 0 },
        { "left 30 px down, 20 right", Qt::LeftButton, Qt::NoModifier, { 20, 30 }, 1.0, none, { -0.3, -0.2, 0 }, 0 },
        { "left at 1.05 R", Qt::LeftButton, Qt::NoModifier, { 20, 30 }, 1.0, none, { -0.15, -0.1, 0 }, 1.05 },
        { "left at 2 R", Qt::LeftButton, Qt::NoModifier, { 20, 30 }, 1.0, none, { -0.3, -0.2, 0 }, 2.0 },
        { "left at R", Qt::LeftButton, Qt::NoModifier, { 20, 30 }, 1.0, none, none, 1.0 },
    };
    // A counted reference of its own keeps the first centre alive while the planet stands in for
    // it, so the later cases can return to it.
    CountedPtr<Entity> emptyCentre(m_view->observer()->center());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The centre is set before the position because the start is given relative to it: 1.05 R
        // is measured from the planet's middle, not from the origin.
        m_view->observer()->setCenter(c.globeDistance > 0.0 ? CountedPtr<Entity>(planet) : emptyCentre);
        const Eigen::Vector3d start(0.0, 0.0, c.globeDistance > 0.0 ? c.globeDistance * globeRadius : kCameraDistance);
        resetCamera(start);
        const QPoint from(300, 100);
        drag(from, from + c.move, c.button, c.modifiers);
        // No tick runs between the drag and these checks, so the dolly has to act on the position
        // at once, and the velocities are still undamped and match their formulas closely.
        EXPECT_NEAR(m_view->observer()->position().z() / start.z(), c.distanceFactor, 1e-12);
        EXPECT_LT((m_view->controller()->rotationVelocity() - c.rotation).norm(), 1e-12);
        EXPECT_LT((m_view->controller()->orbitVelocity() - c.orbit).norm(), 1e-12);
    }
}

// Beside a satellite a drag or a dolly about it can head for the planet below:
// the planet's surface holds the camera out, and a go-to the planet flies from
// wherever the camera stopped.
TEST_F(UniverseViewInputTest, NoDragOrDollyAboutASatelliteEntersThePlanetBelow)
{
    const double earthRadius = 6378.0;
    CountedPtr<Body> earth = addGlobe("Earth", earthRadius, Eigen::Vector3d(1.5e8, 0.0, 0.0));
    // 420 km over the planet's +z pole; the camera looks along -z, down at the planet.
    CountedPtr<Entity> station
        = testsupport::makeFixedEntity("ISS", Eigen::Vector3d(0.0, 0.0, earthRadius + 420.0), earth);
    m_universe->addEntity(station);

    // Works from absolute positions, since the observer's own position is relative to the station.
    // A negative value means that the camera is inside the globe. The time is read on each call
    // because ticks may move it on.
    const auto heightAboveEarth = [&] {
        const double t = m_view->simulationTime();
        return (m_view->observer()->absolutePosition(t) - earth->position(t)).norm() - earthRadius;
    };
    struct Case {
        const char* what;
        Eigen::Vector3d start; // relative to the station, in ICRF axes
        // Run after the camera has been placed. It may only send input or may tick as well; the
        // test goes on ticking afterwards either way.
        std::function<void()> motion;
    };
    const Case cases[] = {
        // 963 km beside the station; swung 45 degrees about it, the camera would be 223 km down.
        { "orbit drag", Eigen::Vector3d(963.0, 0.0, 0.0),
            [&] { drag(QPoint(395, 150), QPoint(5, 150), Qt::LeftButton); } },
        // 300 km below the station; six notches out would double that, 190 km down.
        { "dolly out", Eigen::Vector3d(0.0, 0.0, -300.0), [&] { wheel(-720); } },
        // The same through the zoom-out key, held for 100 ticks (a factor of 4).
        { "zoom key", Eigen::Vector3d(0.0, 0.0, -300.0),
            [&] {
                // Pressed and not released until after the loop: the zoom comes from the ticks
                // that pass while the key is down.
                QTest::keyPress(m_view.get(), Qt::Key_Down, Qt::ShiftModifier);
                for (int i = 0; i < 100; ++i) {
                    m_view->tick(0.01);
                }
                QTest::keyRelease(m_view.get(), Qt::Key_Down, Qt::ShiftModifier);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The go-to that ends each case leaves the camera centred on the planet, so the centre,
        // both frames and the orientation are put back before the start position, which is given
        // in ICRF axes about the station, gets its meaning again.
        m_view->setCurrentAction(CountedPtr<ObserverAction>());
        m_view->observer()->setCenter(station);
        m_view->observer()->setPositionFrame(CountedPtr<Frame>(InertialFrame::icrf()));
        m_view->observer()->setPointingFrame(CountedPtr<Frame>(InertialFrame::icrf()));
        m_view->observer()->setOrientation(Eigen::Quaterniond::Identity());
        resetCamera(c.start);
        // The start must be outside for the test to say anything: 300 km below the station is 420
        // - 300 = 120 km up.
        ASSERT_GT(heightAboveEarth(), 0.0);

        c.motion();
        // The lowest point is followed through 3 seconds of ticks and not just read at the end,
        // since the camera could dip under the surface and come out again.
        double lowest = heightAboveEarth();
        for (int i = 0; i < 300; ++i) {
            m_view->tick(0.01);
            lowest = std::min(lowest, heightAboveEarth());
        }
        EXPECT_GE(lowest, 0.0);
        // The distance shown to the user for a selected body must not turn negative either, which
        // a camera below the surface would cause.
        EXPECT_FALSE(selectedBodyFacts(*earth, m_view->observer()->absolutePosition(m_view->simulationTime()),
            m_view->simulationTime())
                         .distance.contains(QLatin1Char('-')));

        // Well within the go-to distance of the planet, and not centred on it: the flight still starts.
        const double start = m_view->realTime();
        m_view->gotoObject(earth.get(), 1.0);
        EXPECT_NE(m_view->currentAction(), nullptr);
        // The second argument is the real time: 100 s after a flight of 1 s has begun, one tick
        // finishes it and clears the action.
        m_view->tick(0.01, start + 100.0);
        EXPECT_EQ(m_view->currentAction(), nullptr);
        EXPECT_EQ(m_view->observer()->center(), earth.get());
        // The flight ends three bounding radii from the planet's middle, farther out than where it
        // began, so it had to back away from the surface.
        EXPECT_NEAR(heightAboveEarth() + earthRadius, 3.0 * double(earth->geometry()->boundingSphereRadius()), 1e-6);
    }
}

TEST_F(UniverseViewInputTest, ShiftRightDragScalesTheFieldOfView)
{
    struct Case {
        double startDegrees;
        int dy;
        double expectedDegrees;
        // Whether the drag also stamps the time of the field-of-view change with the current tick.
        // Of the results here, 15.77 degrees does so, while 45.24 degrees and wider do not.
        bool reticle;
    };
    // The angle is multiplied by exp(dy / 1000), so down widens and up narrows. From 89 degrees,
    // 500 pixels would give 146.7 degrees; the result is held at 90.
    const Case cases[] = {
        { 50.0, 200, 50.0 * std::exp(0.2), false }, // 61.07 degrees
        { 50.0, -100, 50.0 * std::exp(-0.1), false },
        { 15.0, 50, 15.0 * std::exp(0.05), true },
        { 89.0, 500, 90.0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startDegrees);
        m_view->setFOV(c.startDegrees * kRadiansPerDegree);
        // Moves the tick's time on after setFOV, so that a stamp left by setFOV or by the case
        // before cannot equal it and pass for one made by this drag.
        m_view->tick(0.25);
        // The drag may end below the window, at y = 600 in the last case, because events are sent
        // to the view directly and carry whatever position they are given.
        drag(QPoint(300, 100), QPoint(300, 100 + c.dy), Qt::RightButton, Qt::ShiftModifier);
        EXPECT_NEAR(m_view->fovY() * kDegreesPerRadian, c.expectedDegrees, 1e-9);
        EXPECT_EQ(m_view->fovChangeTime() == m_view->tickRealTime(), c.reticle);
        // Without Shift the same drag would turn the camera; with it, the turn must be left out
        // and not just joined by the zoom.
        EXPECT_EQ(m_view->controller()->rotationVelocity(), Eigen::Vector3d::Zero());
    }
    EXPECT_NEAR(50.0 * std::exp(0.2), 61.07, 0.005);
}

TEST_F(UniverseViewInputTest, PinchGesturesReachThePinchHandler)
{
    m_view->setFOV(50.0 * kRadiansPerDegree);
    auto* pinch = new QPinchGesture;
    pinch->setLastScaleFactor(1.0);
    // Spreading the fingers by 1.25 narrows the view by the same ratio: 50 / 1.25 = 40 degrees.
    pinch->setScaleFactor(1.25);
    QGestureEvent event({ pinch });
    EXPECT_TRUE(QCoreApplication::sendEvent(m_view.get(), &event));
    EXPECT_NEAR(m_view->fovY() * kDegreesPerRadian, 40.0, 1e-5);
    // The event only refers to the gesture, so the test that created it frees it after delivery.
    delete pinch;
}

TEST_F(UniverseViewInputTest, PanelsKeepTheirClicksAndDrags)
{
    // Lies at -100 pixels, which is x = 100 in the window, under the panel.
    CountedPtr<Body> hidden = addSphere("Hidden", 20.0, 1000.0, -100.0);
    resetCamera();
    const QPoint onPanel = windowPoint(offAxis(-100.0, 1000.0), 0.0, 1000.0);
    ASSERT_LT(onPanel.x(), kWidth / 2);
    // Shows that the body can be picked at this point, so the empty selection at the end is the
    // panel's doing and not a miss.
    ASSERT_EQ(m_view->pickObject(onPanel), hidden.get());

    // Each drag ends at (140, 210), still over the panel. The three would orbit, turn and dolly if
    // the view took them, and the click would select the body and mark it.
    drag(onPanel, onPanel + QPoint(40, 60), Qt::LeftButton);
    drag(onPanel, onPanel + QPoint(40, 60), Qt::RightButton);
    drag(onPanel, onPanel + QPoint(40, 60), Qt::LeftButton, Qt::ShiftModifier);
    click(onPanel);
    EXPECT_EQ(m_view->controller()->orbitVelocity(), Eigen::Vector3d::Zero());
    EXPECT_EQ(m_view->controller()->rotationVelocity(), Eigen::Vector3d::Zero());
    EXPECT_EQ(m_view->observer()->position().z(), kCameraDistance);
    EXPECT_EQ(m_view->selectedEntity(), nullptr);
    EXPECT_TRUE(m_view->markers()->markers().empty());
}

TEST_F(UniverseViewInputTest, PickingFindsASphereWithinItsLimb)
{
    // A sphere of radius 100 at 1000 km on the axis: the limb is
    // tan(asin(0.1)) / tan(25 deg) x 150 = 32.33 px from the centre.
    CountedPtr<Body> sphere = addSphere("Sphere", 100.0, 1000.0);
    const double limb = std::tan(std::asin(0.1)) / kTanHalfFov * (kHeight / 2.0);
    ASSERT_NEAR(limb, 32.33, 0.01);
    const QPoint centre(kWidth / 2, kHeight / 2);
    // One pixel of margin on either side of the limb keeps rounding out of the result:
    // floor(31.33) = 31 pixels still hits and ceil(33.33) = 34 misses.
    const int inside = int(std::floor(limb - 1.0));
    const int outside = int(std::ceil(limb + 1.0));
    EXPECT_EQ(m_view->pickObject(centre), sphere.get());
    for (const QPoint& direction : { QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1) }) {
        SCOPED_TRACE(testing::Message() << direction.x() << ", " << direction.y());
        EXPECT_EQ(m_view->pickObject(centre + direction * inside), sphere.get());
        EXPECT_EQ(m_view->pickObject(centre + direction * outside), nullptr);
    }
    // Nothing selected: no visualizer to pick.
    EXPECT_FALSE(m_view->pickAt(centre).visualizer);
}

TEST_F(UniverseViewInputTest, ShortClicksSelectAndMarkInTheLabelColour)
{
    CountedPtr<Body> plain = addSphere("Plain", 20.0, 1000.0, 100.0);
    CountedPtr<Body> coloured = addSphere("Coloured", 20.0, 1000.0, 160.0);
    auto info = std::make_unique<BodyInfo>();
    // Three different channels, so that a swapped or defaulted channel would show in the marker's
    // colour.
    info->labelColor = Eigen::Vector4f(1.0f, 0.5f, 0.25f, 0.0f);
    // release() gives up the test's ownership in handing the pointer to the catalogue.
    m_catalog.setBodyInfo(QStringLiteral("Coloured"), info.release());
    const QPoint plainPoint = windowPoint(offAxis(100.0, 1000.0), 0.0, 1000.0);
    const QPoint colouredPoint = windowPoint(offAxis(160.0, 1000.0), 0.0, 1000.0);

    // Four pixels of motion make a drag.
    drag(plainPoint, plainPoint + QPoint(0, 4), Qt::LeftButton);
    EXPECT_EQ(m_view->selectedEntity(), nullptr);
    // Gives the camera something to stop. The following motion of 2 by 1 pixels is short enough to
    // count as a click.
    m_view->controller()->applyYaw(1.0);
    drag(plainPoint, plainPoint + QPoint(2, 1), Qt::LeftButton);
    EXPECT_EQ(m_view->selectedEntity(), plain.get());
    EXPECT_EQ(m_view->controller()->rotationVelocity(), Eigen::Vector3d::Zero()) << "a click stops the camera";

    click(colouredPoint);
    EXPECT_EQ(m_view->selectedEntity(), coloured.get());
    // A reference to the view's live list: the check at the end sees it emptied by the tick.
    const auto& markers = m_view->markers()->markers();
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0]->body.get(), plain.get());
    // The catalogue entry of this body has no info, so white is used. Only the first three
    // components are compared, which leaves the alpha out.
    EXPECT_EQ(markers[0]->color.head<3>(), Eigen::Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(markers[1]->color.head<3>(), Eigen::Vector3f(1.0f, 0.5f, 0.25f));
    EXPECT_EQ(markers[1]->size, 20.0f);
    EXPECT_EQ(markers[1]->style, 0);
    EXPECT_EQ(markers[1]->lifetime, 0.5);
    EXPECT_EQ(markers[1]->startTime, m_view->tickRealTime());

    // With nobody listening a right click makes no handle (the leak check
    // would see one) and leaves the selection alone.
    click(plainPoint, Qt::RightButton);
    EXPECT_EQ(m_view->selectedEntity(), coloured.get());

    // Empty sky deselects; the tick drops markers half a second old.
    click(QPoint(kWidth - 10, 10));
    EXPECT_EQ(m_view->selectedEntity(), nullptr);
    // The markers were made at the time of the last tick, so after exactly 0.5 s their age equals
    // their lifetime, and that is already old enough to go.
    m_view->tick(0.5);
    EXPECT_TRUE(markers.empty());
}

TEST_F(UniverseViewInputTest, ReleaseRightAfterADoubleClickNeitherSelectsNorStops)
{
    CountedPtr<Body> body = addSphere("Body", 20.0, 1000.0, 100.0);
    const QPoint bodyPoint = windowPoint(offAxis(100.0, 1000.0), 0.0, 1000.0);
    const QPoint empty(kWidth - 10, 10);

    // Follows the order in which Qt reports a double click: press, release, double click in place
    // of the second press, release. All carry the same timestamp, so the click that comes next
    // falls within the quiet time.
    send(QEvent::MouseButtonPress, empty, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, empty, Qt::LeftButton, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, empty, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, empty, Qt::LeftButton, Qt::NoButton);
    // A turning camera makes an ignored click visible: an accepted one would have selected the
    // body and set this velocity to zero.
    m_view->controller()->applyYaw(1.0);
    click(bodyPoint);
    EXPECT_EQ(m_view->selectedEntity(), nullptr);
    EXPECT_EQ(m_view->controller()->rotationVelocity().y(), 1.0);

    // A double click on a body selects it and flies there.
    send(QEvent::MouseButtonPress, bodyPoint, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonDblClick, bodyPoint, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(m_view->selectedEntity(), body.get());
    EXPECT_TRUE(dynamic_cast<GotoObserverAction*>(m_view->currentAction()));
    send(QEvent::MouseButtonRelease, bodyPoint, Qt::LeftButton, Qt::NoButton);
    // Deselecting makes the next click prove itself by selecting the body again. The cast chooses
    // among the overloads for a name, an entity and a handle, which a bare null would leave
    // ambiguous.
    m_view->setSelectedBody(static_cast<Entity*>(nullptr));

    // Past the guard a click is a click again.
    m_eventTimestamp += 250;
    click(bodyPoint);
    EXPECT_EQ(m_view->selectedEntity(), body.get());
    EXPECT_EQ(m_view->controller()->rotationVelocity().y(), 0.0);
}

TEST_F(UniverseViewInputTest, RightClicksOnVisualizersOfTheSelection)
{
    // The selected body carries an arrow 200 km along +x and a name label.
    CountedPtr<Body> selected = addSphere("Ship", 20.0, 1000.0, 60.0);
    // The arrow spans 64 pixels from the ship, reaching 124 right of the centre. That stops short
    // of the other sphere, whose near limb is at about 134, so a click on one cannot meet the
    // other.
    selected->setVisualizer("arrow", makeCounted<FixedVectorVisualizer>(200.0, Eigen::Vector3d::UnitX()));
    CountedPtr<Entity> marked = testsupport::makeFixedEntity(
        "Marked", Eigen::Vector3d(offAxis(10.0, 1000.0), offAxis(60.0, 1000.0), kCameraDistance - 1000.0));
    const CountedPtr<TextureFont> font = makeCounted<TextureFont>();
    auto label = makeCounted<LabelVisualizer>(std::string("Marked"), font.get(), Spectrum(1, 1, 1), 6.0f);
    // The icon is what a click finds.
    label->labelGeometry()->setIcon(new TextureMap("icon", nullptr, TextureProperties()));
    marked->setVisualizer("label", label);
    m_universe->addEntity(marked);

    CountedPtr<Body> other = addSphere("Other", 20.0, 1000.0, 140.0);
    const QPoint onOther = windowPoint(offAxis(140.0, 1000.0), 0.0, 1000.0);
    // A signal spy stores arguments as variants, which needs the handle pointers registered as
    // meta types before the spy is made.
    qRegisterMetaType<VectorVisualizerObject*>();
    qRegisterMetaType<BodyObject*>();
    QSignalSpy vectorMenu(m_view.get(), &UniverseView::vectorMenuTriggered);
    QSignalSpy bodyMenu(m_view.get(), &UniverseView::contextMenuTriggered);
    // Handles that reach no QML engine are freed here.
    const auto takeBody
        = [&](int i) { return std::unique_ptr<BodyObject>(qvariant_cast<BodyObject*>(bodyMenu[i][2])); };
    // 150 km along the arrow is about 48 pixels from the ship's centre, well outside its sphere of
    // 20 km, so a hit here can come only from the arrow.
    const QPoint onArrow = windowPoint(offAxis(60.0, 1000.0) + 150.0, 0.0, 1000.0);

    // Without a selection the arrow is not looked at, nor hit as a body.
    click(onArrow, Qt::RightButton);
    EXPECT_TRUE(vectorMenu.isEmpty());
    EXPECT_TRUE(bodyMenu.isEmpty());

    m_view->setSelectedBody(selected.get());
    ASSERT_EQ(m_view->pickAt(onArrow).name, "arrow");
    click(onArrow, Qt::RightButton);
    ASSERT_EQ(vectorMenu.size(), 1);
    EXPECT_EQ(vectorMenu[0][0].toInt(), onArrow.x());
    EXPECT_EQ(vectorMenu[0][1].toInt(), onArrow.y());
    EXPECT_EQ(vectorMenu[0][3].toString(), QStringLiteral("arrow"));
    // The third argument is the handle, owned here from now on in place of the QML engine that
    // would normally collect it.
    std::unique_ptr<VectorVisualizerObject> handle(qvariant_cast<VectorVisualizerObject*>(vectorMenu[0][2]));
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->visualizer(), selected->visualizer("arrow"));
    // A handle without a parent and under JavaScript ownership is left to the engine's garbage
    // collector. With a parent, or with C++ ownership, each opened menu would leave one behind.
    EXPECT_EQ(handle->parent(), nullptr);
    EXPECT_EQ(QQmlEngine::objectOwnership(handle.get()), QQmlEngine::JavaScriptOwnership);
    EXPECT_TRUE(bodyMenu.isEmpty());

    // Another body opens its own menu.
    click(onOther, Qt::RightButton);
    ASSERT_EQ(bodyMenu.size(), 1);
    EXPECT_EQ(bodyMenu[0][0].toInt(), onOther.x());
    EXPECT_EQ(bodyMenu[0][1].toInt(), onOther.y());
    std::unique_ptr<BodyObject> otherHandle = takeBody(0);
    ASSERT_TRUE(otherHandle);
    EXPECT_EQ(otherHandle->body(), other.get());
    EXPECT_EQ(otherHandle->parent(), nullptr);
    EXPECT_EQ(QQmlEngine::objectOwnership(otherHandle.get()), QQmlEngine::JavaScriptOwnership);
    // Still the one arrow menu from before: a click on another body does not also open the menu of
    // the selection's arrow.
    EXPECT_EQ(vectorMenu.size(), 1);

    // A left click on the arrow selects it and keeps the body.
    click(onArrow);
    EXPECT_EQ(m_view->selectedEntity(), selected.get());
    EXPECT_EQ(m_view->getSelectedVisualizerName(), QStringLiteral("arrow"));
    // The call makes a handle for its caller, hence the owning pointer.
    const std::unique_ptr<QObject> selectedArrow(m_view->getSelectedVisualizer());
    auto* arrowHandle = qobject_cast<VectorVisualizerObject*>(selectedArrow.get());
    ASSERT_NE(arrowHandle, nullptr);
    EXPECT_EQ(arrowHandle->visualizer(), selected->visualizer("arrow"));

    // Labels are found by the scene's pick, as their body: no arrow menu.
    m_view->setSelectedBody(marked.get());
    const QPoint onLabel = windowPoint(offAxis(10.0, 1000.0), offAxis(60.0, 1000.0), 1000.0);
    // The label belongs to the selected body, as the arrow did, but is not offered as a
    // visualizer, so the right click has to fall through to the body menu.
    EXPECT_FALSE(m_view->pickAt(onLabel).visualizer);
    ASSERT_EQ(m_view->pickObject(onLabel), marked.get());
    click(onLabel, Qt::RightButton);
    EXPECT_EQ(vectorMenu.size(), 1);
    ASSERT_EQ(bodyMenu.size(), 2);
    EXPECT_EQ(takeBody(1)->body(), marked.get());
}

// Side by side, each half shows its own eye's view: a click picks what that
// eye sees under the pointer, and the window's middle, where the camera
// itself sees the Earth, shows and picks nothing.
TEST_F(UniverseViewInputTest, SideBySideStereoPicksWithTheHalfUnderThePointer)
{
    // With the panel in place, clicks in the left half would never reach the view.
    m_view->rootObject()->findChild<QQuickItem*>(QStringLiteral("leftPanel"))->setVisible(false);
    m_settings->setStereoMode(SimulationSettings::SideBySide);
    // Three pixels in half size; each eye draws the Earth 4 and Mars 15 pixels
    // from the middle of its half, the eyes' convergence having moved both by 6.
    CountedPtr<Body> earth = addSquare("Earth", Spectrum(0, 0, 1), kCameraDistance / 2.0, 0.0, 3.0);
    // The 60 pixels of height keep the Earth away from Mars' row, so a click there beside Mars
    // meets empty sky. Pure red and pure blue let the two be found by channel in the grabbed
    // frame.
    CountedPtr<Body> mars = addSquare("Mars", Spectrum(1, 0, 0), kCameraDistance / 4.0, 60.0, 3.0);
    // The places to click are read from the rendered picture and not computed, which ties picking
    // to what the user sees instead of to a second copy of the stereo formulas.
    const QImage frame = m_view->grabFrame();
    frame.save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/input_side_by_side_picking.png"));

    qRegisterMetaType<BodyObject*>();
    QSignalSpy bodyMenu(m_view.get(), &UniverseView::contextMenuTriggered);
    const auto menuBody
        = [&](int i) { return std::unique_ptr<BodyObject>(qvariant_cast<BodyObject*>(bodyMenu[i][2])); };
    const int half = kWidth / 2;
    const struct {
        const char* what;
        int x0;
        int x1;
        // The step in x from this half to the same place in the other one: 200 for the left half
        // and -200 for the right.
        int toOtherHalf;
    } halves[] = { { "left half", 0, half, half }, { "right half", half, kWidth, -half } };
    for (const auto& h : halves) {
        SCOPED_TRACE(h.what);
        const std::optional<QPoint> onMars = litCentre(frame, 0, h.x0, h.x1);
        const std::optional<QPoint> onEarth = litCentre(frame, 2, h.x0, h.x1);
        ASSERT_TRUE(onMars && onEarth);
        // Where this half would show Mars if it showed the other eye's view.
        const QPoint otherEyesMars
            = *litCentre(frame, 0, h.x0 + h.toOtherHalf, h.x1 + h.toOtherHalf) - QPoint(h.toOtherHalf, 0);
        // Mars lies 15 pixels to one side for one eye and 15 to the other side for the other, so
        // the two places are about 30 apart, far more than its half size of 3.
        ASSERT_GT(std::abs(otherEyesMars.x() - onMars->x()), 20);
        ASSERT_EQ(qRed(frame.pixel(otherEyesMars)), 0);

        // The first half leaves the Earth selected, so the second starts afresh and the click on
        // Mars is seen to select it.
        m_view->setSelectedBody(static_cast<Entity*>(nullptr));
        click(*onMars);
        EXPECT_EQ(m_view->selectedEntity(), mars.get());
        click(otherEyesMars);
        EXPECT_EQ(m_view->selectedEntity(), nullptr);

        // Emptied so that index 0 is the menu opened in this half.
        bodyMenu.clear();
        click(*onEarth, Qt::RightButton);
        ASSERT_EQ(bodyMenu.size(), 1);
        EXPECT_EQ(bodyMenu[0][0].toInt(), onEarth->x());
        EXPECT_EQ(bodyMenu[0][1].toInt(), onEarth->y());
        EXPECT_EQ(menuBody(0)->body(), earth.get());

        send(QEvent::MouseButtonPress, *onEarth, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonDblClick, *onEarth, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, *onEarth, Qt::LeftButton, Qt::NoButton);
        // Later clicks must not fall into the quiet time after this double click, neither those in
        // the second half nor those in the middle.
        m_eventTimestamp += 1000;
        EXPECT_EQ(m_view->selectedEntity(), earth.get());
        auto* flight = dynamic_cast<GotoObserverAction*>(m_view->currentAction());
        EXPECT_TRUE(flight && flight->target() == earth.get());
        // The flight is dropped before a tick can move the camera, since the positions come from a
        // frame grabbed before it.
        m_view->setCurrentAction(CountedPtr<ObserverAction>());
    }

    // The window's middle, between the halves.
    const QPoint middle(half, kHeight / 2);
    ASSERT_EQ(qBlue(frame.pixel(middle)), 0);
    bodyMenu.clear();
    click(middle);
    // The Earth was still selected from the double click above, so this click has cleared it as
    // one on empty sky does.
    EXPECT_EQ(m_view->selectedEntity(), nullptr);
    click(middle, Qt::RightButton);
    EXPECT_TRUE(bodyMenu.isEmpty());

    // Anaglyph eyes both cover the window, their images either side of the
    // camera's: a click picks what the camera sees, between them.
    m_settings->setStereoMode(SimulationSettings::AnaglyphRedCyan);
    // The Earth is on the camera's axis, so the same point that found nothing side by side now
    // opens its menu.
    click(middle, Qt::RightButton);
    ASSERT_EQ(bodyMenu.size(), 1);
    EXPECT_EQ(menuBody(0)->body(), earth.get());
}

TEST_F(UniverseViewInputTest, HeldKeysTurnAndZoomTheCamera)
{
    struct Case {
        const char* what;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> presses;
        // May carry other modifiers than the press did, as when Shift is let go first. A release
        // has to end what its key began, whichever modifiers it reports, or the motion would go on
        // with no key down.
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> releases;
        Eigen::Vector3d rotation; // given by a tick of 0.1 s: 3.5 rad/s x 0.1
        double distanceFactor;
    };
    // The zoom is a fixed step for each tick, whatever its length: one tick of 0.1 s gives 2^0.02
    // here, and the 100 ticks of 0.01 s in the satellite test give 2^2 = 4.
    const double step = std::pow(2.0, 0.02);
    const Case cases[] = {
        { "roll left", { { Qt::Key_Left, Qt::NoModifier } }, {}, { 0, 0, 0.35 }, 1.0 },
        { "roll right", { { Qt::Key_Right, Qt::NoModifier } }, {}, { 0, 0, -0.35 }, 1.0 },
        { "pitch up", { { Qt::Key_Up, Qt::NoModifier } }, {}, { 0.35, 0, 0 }, 1.0 },
        { "pitch down", { { Qt::Key_Down, Qt::NoModifier } }, {}, { -0.35, 0, 0 }, 1.0 },
        { "roll left with pitch up only rolls", { { Qt::Key_Left, Qt::NoModifier }, { Qt::Key_Up, Qt::NoModifier } },
            {}, { 0, 0, 0.35 }, 1.0 },
        { "zoom in", { { Qt::Key_Up, Qt::ShiftModifier } }, {}, { 0, 0, 0 }, 1.0 / step },
        { "zoom out", { { Qt::Key_Down, Qt::ShiftModifier } }, {}, { 0, 0, 0 }, step },
        { "Up released after Shift stops the zoom", { { Qt::Key_Up, Qt::ShiftModifier } },
            { { Qt::Key_Up, Qt::NoModifier } }, { 0, 0, 0 }, 1.0 },
        { "Down released after Shift stops the zoom", { { Qt::Key_Down, Qt::ShiftModifier } },
            { { Qt::Key_Down, Qt::NoModifier } }, { 0, 0, 0 }, 1.0 },
        { "Up held, Shift pressed, Up released stops the pitch", { { Qt::Key_Up, Qt::NoModifier } },
            { { Qt::Key_Up, Qt::ShiftModifier } }, { 0, 0, 0 }, 1.0 },
        { "Down held, Shift pressed, Down released stops the pitch", { { Qt::Key_Down, Qt::NoModifier } },
            { { Qt::Key_Down, Qt::ShiftModifier } }, { 0, 0, 0 }, 1.0 },
        { "Left released", { { Qt::Key_Left, Qt::NoModifier } }, { { Qt::Key_Left, Qt::NoModifier } }, { 0, 0, 0 },
            1.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the velocity and the changed distance that the case before has left, as both are
        // compared with a fresh start.
        resetCamera();
        for (const auto& press : c.presses) {
            QTest::keyPress(m_view.get(), press.first, press.second);
        }
        for (const auto& release : c.releases) {
            QTest::keyRelease(m_view.get(), release.first, release.second);
        }
        m_view->tick(0.1);
        // The controller damps what the keys gave over the same tick.
        const double decay = std::exp(-0.1 * m_view->controller()->damping());
        // The key's 0.35 is multiplied by exp(-0.1 x damping), because the tick that adds the
        // velocity also damps it. Reading the damping from the controller keeps the test
        // independent of its value.
        EXPECT_LT((m_view->controller()->rotationVelocity() - c.rotation * decay).norm(), 1e-12);
        EXPECT_NEAR(m_view->observer()->position().z() / kCameraDistance, c.distanceFactor, 1e-6);
        // Let go of everything for the next case.
        for (Qt::Key key : { Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down }) {
            QTest::keyRelease(m_view.get(), key, Qt::NoModifier);
        }
    }
}

TEST_F(UniverseViewInputTest, ReleasedKeysStepTheStarsShowingTheLimitAndToggleWireframe)
{
    m_settings->setLimitingMagnitude(10.0);
    QTest::keyClick(m_view.get(), ']');
    EXPECT_EQ(m_view->statusMessage(), QStringLiteral("Limiting magnitude 10.2"));
    // Sixty steps of 0.2 would take 10.2 to 22.2, so the limit of 13.0 is reached and held. Going
    // back, sixty steps from 13.0 would end at 1.0 and stop at 3.0.
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(m_view.get(), ']');
    }
    // Exact equality works because the value is the limit itself and not a sum of rounded steps.
    EXPECT_EQ(m_settings->limitingMagnitude(), 13.0);
    EXPECT_EQ(m_view->statusMessage(), QStringLiteral("Limiting magnitude 13.0"));
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(m_view.get(), '[');
    }
    EXPECT_EQ(m_settings->limitingMagnitude(), 3.0);
    EXPECT_EQ(m_view->statusMessage(), QStringLiteral("Limiting magnitude 3.0"));

    // Alt+W alone must do nothing; the toggle needs Shift too, and a second use turns it off
    // again.
    QTest::keyClick(m_view.get(), Qt::Key_W, Qt::AltModifier);
    EXPECT_FALSE(m_view->isWireframe());
    QTest::keyClick(m_view.get(), Qt::Key_W, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(m_view->isWireframe());
    QTest::keyClick(m_view.get(), Qt::Key_W, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_FALSE(m_view->isWireframe());
}

// Only a bracket typed alone steps the stars: with Ctrl, Alt or Meta the
// keys are other commands' (Ctrl+[ and Ctrl+] step the date), also when the
// modifier is let go before the bracket. Shift counts through the character
// only: a layout that needs it for "]" gives "]", one that does not a brace.
TEST_F(UniverseViewInputTest, OnlyBracketsTypedAloneStepTheStars)
{
    struct Event {
        bool press;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // The character the keyboard layout produces, given apart from the key so that the same
        // key can yield a bracket or a brace.
        const char* text;
    };
    struct Case {
        const char* what;
        // Sent in this order, which matters in the cases where the modifier goes down or up
        // between the bracket's press and its release.
        std::vector<Event> events;
        // The limiting magnitude afterwards, starting from 10.0: one step is 0.2, so 10.2 or 9.8
        // means that the bracket counted and 10.0 that it did not.
        double magnitude;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Together the cases ask for a press and a release that are both free of Ctrl, Alt and Meta.
    // Checking only the release would let "Ctrl let go before ]" step the stars, and checking only
    // the press would let "Ctrl pressed while ] is held" do so.
    const Case cases[] = {
        { "]", { { true, Qt::Key_BracketRight, none, "]" }, { false, Qt::Key_BracketRight, none, "]" } }, 10.2 },
        { "[", { { true, Qt::Key_BracketLeft, none, "[" }, { false, Qt::Key_BracketLeft, none, "[" } }, 9.8 },
        { "Shift+] on a layout that needs Shift",
            { { true, Qt::Key_BracketRight, Qt::ShiftModifier, "]" },
                { false, Qt::Key_BracketRight, Qt::ShiftModifier, "]" } },
            10.2 },
        { "Shift+] giving a brace",
            { { true, Qt::Key_BraceRight, Qt::ShiftModifier, "}" }, { false, Qt::Key_BraceRight, Qt::ShiftModifier, "}" } },
            10.0 },
        { "Ctrl+]",
            { { true, Qt::Key_BracketRight, Qt::ControlModifier, "]" },
                { false, Qt::Key_BracketRight, Qt::ControlModifier, "]" } },
            10.0 },
        { "Ctrl+[",
            { { true, Qt::Key_BracketLeft, Qt::ControlModifier, "[" },
                { false, Qt::Key_BracketLeft, Qt::ControlModifier, "[" } },
            10.0 },
        { "Alt+]",
            { { true, Qt::Key_BracketRight, Qt::AltModifier, "]" }, { false, Qt::Key_BracketRight, Qt::AltModifier, "]" } },
            10.0 },
        { "Meta+[",
            { { true, Qt::Key_BracketLeft, Qt::MetaModifier, "[" }, { false, Qt::Key_BracketLeft, Qt::MetaModifier, "[" } },
            10.0 },
        { "Ctrl+Shift+]",
            { { true, Qt::Key_BraceRight, Qt::ControlModifier | Qt::ShiftModifier, "}" },
                { false, Qt::Key_BraceRight, Qt::ControlModifier | Qt::ShiftModifier, "}" } },
            10.0 },
        { "Ctrl let go before ]",
            { { true, Qt::Key_Control, Qt::ControlModifier, "" }, { true, Qt::Key_BracketRight, Qt::ControlModifier, "]" },
                { false, Qt::Key_Control, none, "" }, { false, Qt::Key_BracketRight, none, "]" } },
            10.0 },
        { "a release whose press went to a shortcut", { { false, Qt::Key_BracketLeft, none, "[" } }, 10.0 },
        { "Ctrl pressed while ] is held",
            { { true, Qt::Key_BracketRight, none, "]" }, { true, Qt::Key_Control, Qt::ControlModifier, "" },
                { false, Qt::Key_BracketRight, Qt::ControlModifier, "]" }, { false, Qt::Key_Control, none, "" } },
            10.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_settings->setLimitingMagnitude(10.0);
        for (const Event& e : c.events) {
            // Built by hand so that key, modifiers and text are set independently, and so that a
            // release can be sent without its press.
            QKeyEvent event(e.press ? QEvent::KeyPress : QEvent::KeyRelease, e.key, e.modifiers,
                QString::fromLatin1(e.text));
            QCoreApplication::sendEvent(m_view.get(), &event);
        }
        // Adding or taking away 0.2 is not exact in binary, hence the tolerance.
        EXPECT_NEAR(m_settings->limitingMagnitude(), c.magnitude, 1e-12);
    }
}

TEST_F(UniverseViewInputTest, EscapeCancelsTheActionThenHidesTheGallery)
{
    // A rotation lasting 10 s, and no tick follows, so it cannot have ended by itself before
    // Escape arrives.
    m_view->setCurrentAction(
        makeCounted<RotateObserverAction>(m_view->observer(), Eigen::Vector3d::UnitY(), 1.0, 10.0, m_view->realTime()));
    m_view->setGalleryVisible(true);
    QTest::keyClick(m_view.get(), Qt::Key_Escape);
    // One press does both: it cancels the action with a message and hides the gallery as well.
    EXPECT_EQ(m_view->statusMessage(), QStringLiteral("Motion canceled"));
    EXPECT_EQ(m_view->currentAction(), nullptr);
    EXPECT_FALSE(m_view->isGalleryVisible());

    // Emptied to show that Escape without a running action reports no cancelled motion, though it
    // still hides the gallery.
    m_view->setStatusMessage(QString());
    m_view->setGalleryVisible(true);
    QTest::keyClick(m_view.get(), Qt::Key_Escape);
    EXPECT_EQ(m_view->statusMessage(), QString());
    EXPECT_FALSE(m_view->isGalleryVisible());
}

TEST_F(UniverseViewInputTest, KeysGoToANamedFocusItemOnly)
{
    QQuickItem* field = m_view->rootObject()->findChild<QQuickItem*>(QStringLiteral("field"));
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    // Key events are sent to the window, which passes them to the item with the focus, so the rest
    // of the test depends on this.
    ASSERT_EQ(m_view->activeFocusItem(), field);

    m_settings->setLimitingMagnitude(10.0);
    QTest::keyClick(m_view.get(), ']');
    QTest::keyPress(m_view.get(), Qt::Key_Left);
    // The tick would turn a held Left into a roll if the view had taken the key along with the
    // field.
    m_view->tick(0.1);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("]"));
    EXPECT_EQ(m_settings->limitingMagnitude(), 10.0);
    EXPECT_EQ(m_view->controller()->rotationVelocity(), Eigen::Vector3d::Zero());
    // Leaves no key held when the test ends.
    QTest::keyRelease(m_view.get(), Qt::Key_Left);
}

// An arrow is selected among the selected body's: a body selected anew, on
// any path and even the same one, leaves none selected for the overlay to name.
TEST_F(UniverseViewInputTest, SelectingABodyClearsTheSelectedArrow)
{
    CountedPtr<Body> ship = addSphere("Ship", 20.0, 1000.0, 60.0);
    ship->setVisualizer("Sun direction", makeCounted<FixedVectorVisualizer>(200.0, Eigen::Vector3d::UnitX()));
    CountedPtr<Body> other = addSphere("Other", 20.0, 1000.0, 140.0);
    const QPoint onArrow = windowPoint(offAxis(60.0, 1000.0) + 150.0, 0.0, 1000.0);
    const QPoint onOther = windowPoint(offAxis(140.0, 1000.0), 0.0, 1000.0);
    Observer* observer = m_view->observer();
    // Held by a counted reference, as the ship replaces it as centre just below and each case
    // returns to it.
    const CountedPtr<Entity> center(observer->center());
    // A URL names a centre.
    observer->setCenter(CountedPtr<Entity>(ship));
    // The other body is selected only while the URL is taken, so that opening the URL later
    // selects it.
    m_view->setSelectedBody(other.get());
    const QUrl selectingOther = m_view->stateUrl();
    const auto viewpoint = makeCounted<Viewpoint>(CountedPtr<Entity>(other), 1000.0);
    viewpoint->setReferenceBody(CountedPtr<Entity>(ship));
    // The frames and the pose are noted before a path has run. Tracking, a viewpoint, a URL or a
    // flight can leave the camera elsewhere, and then onArrow would no longer lie on the arrow.
    const CountedPtr<Frame> positionFrame(observer->positionFrame());
    const CountedPtr<Frame> pointingFrame(observer->pointingFrame());
    const Eigen::Vector3d position = observer->position();
    const Eigen::Quaterniond orientation = observer->orientation();

    const struct {
        const char* path;
        std::function<void()> select;
        // What has to be selected afterwards: the other body, except where the ship itself is
        // selected once more.
        Entity* selected;
    } cases[] = {
        { "click", [&] { click(onOther); }, other.get() },
        { "double click",
            [&] {
                send(QEvent::MouseButtonPress, onOther, Qt::LeftButton, Qt::LeftButton);
                send(QEvent::MouseButtonDblClick, onOther, Qt::LeftButton, Qt::LeftButton);
                send(QEvent::MouseButtonRelease, onOther, Qt::LeftButton, Qt::NoButton);
                // The next case begins with a click on the arrow, which would be ignored within
                // the quiet time after this double click.
                m_eventTimestamp += 1000;
            },
            other.get() },
        { "name", [&] { m_view->setSelectedBody(QStringLiteral("other")); }, other.get() },
        { "handle",
            [&] {
                BodyObject handle(other.get());
                m_view->setSelectedBody(&handle);
            },
            other.get() },
        { "entity", [&] { m_view->setSelectedBody(other.get()); }, other.get() },
        { "the same body", [&] { m_view->setSelectedBody(ship.get()); }, ship.get() },
        { "state URL", [&] { m_view->setStateFromUrl(selectingOther); }, other.get() },
        { "viewpoint", [&] { m_view->setViewpoint(viewpoint.get()); }, other.get() },
        { "tracking", [&] { m_view->trackBody(QStringLiteral("Other")); }, other.get() },
    };
    for (const auto& c : cases) {
        // Any flight ends first, so that it cannot move the camera again after the pose is put
        // back.
        m_view->setCurrentAction(CountedPtr<ObserverAction>());
        observer->setCenter(center);
        observer->setPositionFrame(positionFrame);
        observer->setPointingFrame(pointingFrame);
        observer->setPosition(position);
        observer->setOrientation(orientation);
        // The arrow can be picked only while its body is selected, so the ship comes before the
        // click.
        m_view->setSelectedBody(ship.get());
        click(onArrow);
        ASSERT_EQ(m_view->getSelectedVisualizerName(), QStringLiteral("Sun direction")) << c.path;
        c.select();
        EXPECT_EQ(m_view->selectedEntity(), c.selected) << c.path;
        EXPECT_TRUE(m_view->getSelectedVisualizerName().isEmpty()) << c.path;
        const std::unique_ptr<QObject> arrow(m_view->getSelectedVisualizer());
        // With no arrow selected the call still returns a handle, one that holds no visualizer. A
        // caller has to test the handle's content and not just the pointer.
        auto* handle = qobject_cast<VisualizerObject*>(arrow.get());
        ASSERT_NE(handle, nullptr) << c.path;
        EXPECT_EQ(handle->visualizer(), nullptr) << c.path;
    }
}

TEST_F(UniverseViewInputTest, SelectionByNameAndEntity)
{
    CountedPtr<Body> earth = addSphere("Earth", 10.0, 1000.0);
    CountedPtr<Body> mars = addSphere("Mars", 10.0, 1000.0, 50.0);
    m_view->setSelectedBody(QStringLiteral("EARTH"));
    EXPECT_EQ(m_view->selectedEntity(), earth.get());
    // No such body in the catalogue: an unknown name keeps the selection as it was, while a null
    // entity, an empty handle or a null handle clears it.
    m_view->setSelectedBody(QStringLiteral("Vulcan"));
    EXPECT_EQ(m_view->selectedEntity(), earth.get());
    m_view->setSelectedBody(mars.get());
    EXPECT_EQ(m_view->selectedEntity(), mars.get());
    m_view->setSelectedBody(static_cast<Entity*>(nullptr));
    EXPECT_EQ(m_view->selectedEntity(), nullptr);

    BodyObject marsHandle(mars.get());
    BodyObject emptyHandle;
    m_view->setSelectedBody(&marsHandle);
    EXPECT_EQ(m_view->selectedEntity(), mars.get());
    m_view->setSelectedBody(&emptyHandle);
    EXPECT_EQ(m_view->selectedEntity(), nullptr);
    // Selects Mars again, since the null handle could not show that it clears a selection already
    // empty.
    m_view->setSelectedBody(&marsHandle);
    m_view->setSelectedBody(static_cast<BodyObject*>(nullptr));
    EXPECT_EQ(m_view->selectedEntity(), nullptr);

    EXPECT_FALSE(m_view->isGalleryVisible());
    m_view->toggleGallery();
    EXPECT_TRUE(m_view->isGalleryVisible());
    m_view->toggleGallery();
    EXPECT_FALSE(m_view->isGalleryVisible());
}

TEST_F(UniverseViewInputTest, GalleryTakesTheMouseWhileOpen)
{
    CountedPtr<Body> earth = addSphere("Earth", 10.0, 1000.0);
    CountedPtr<Body> mars = addSphere("Mars", 10.0, 1000.0, 50.0);
    GalleryOverlay* gallery = m_view->gallery();
    for (int i = 0; i < 40; ++i) {
        // Tile 17 is named in lower case while the body is "Mars", so opening it also relies on
        // the lookup ignoring case.
        gallery->addImage(nullptr, i == 17 ? "mars" : i == 18 ? "Relic" : "tile " + std::to_string(i));
    }
    // A body drawn nowhere now: its tile's go-to is refused.
    const CountedPtr<Body> relic = testsupport::makeFixedBody(
        "Relic", Eigen::Vector3d::Constant(std::numeric_limits<double>::quiet_NaN()), nullptr);
    m_universe->addEntity(relic);
    // In the catalogue, so that the name is found and the refusal comes from the missing position.
    m_catalog.addBody(QStringLiteral("Relic"), relic.get(), nullptr);
    // The gallery's camera: 45 degrees high, back along +z.
    const auto tilePoint = [&](const Eigen::Vector3f& point) {
        const double f = 1.0 / std::tan(kPi / 8.0);
        const Eigen::Vector3d eye = point.cast<double>()
            + Eigen::Vector3d(0.0, 0.0, gallery->viewOffset(Eigen::Vector4i(0, 0, kWidth, kHeight)));
        const double aspect = double(kWidth) / kHeight;
        return QPoint(int(kWidth / 2.0 * (1.0 + f / aspect * eye.x() / -eye.z())),
            int(kHeight / 2.0 * (1.0 - f * eye.y() / -eye.z())));
    };
    const QPoint marsTile = tilePoint(gallery->tileCentre(17));
    // Midway between two neighbouring tile centres, which lies in the space between the tiles.
    const QPoint gap = tilePoint((gallery->tileCentre(17) + gallery->tileCentre(18)) / 2.0f);
    ASSERT_GT(marsTile.x(), kWidth / 2) << "right of the panel";

    m_view->setSelectedBody(earth.get());
    m_view->setGalleryVisible(true);
    m_view->tick(1.0);
    // The first move over the window enters the panels' hover area.
    send(QEvent::MouseMove, marsTile + QPoint(1, 0), Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseMove, marsTile, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(gallery->hoverIndex(), 17);
    // A move over the open gallery only changes the hovered tile and leaves the camera at rest.
    EXPECT_EQ(m_view->controller()->orbitVelocity(), Eigen::Vector3d::Zero());

    // Outside every tile: the gallery closes and the selection stays.
    click(gap);
    EXPECT_FALSE(m_view->isGalleryVisible());
    // With the gallery closed, a click that hits nothing clears the selection; here the click is
    // spent on closing it.
    EXPECT_EQ(m_view->selectedEntity(), earth.get());
    EXPECT_EQ(m_view->currentAction(), nullptr);

    m_view->setGalleryVisible(true);
    m_view->tick(1.0);
    click(marsTile);
    EXPECT_FALSE(m_view->isGalleryVisible());
    EXPECT_EQ(m_view->selectedEntity(), mars.get());
    EXPECT_TRUE(dynamic_cast<GotoObserverAction*>(m_view->currentAction()));
    // The tile stays recorded as pressed after the gallery has closed, and half a second later it
    // has grown to 2.5 times the size of its neighbour, which serves as the unpressed measure.
    EXPECT_EQ(gallery->pressedIndex(), 17);
    m_view->tick(0.5);
    EXPECT_NEAR(gallery->tileHalfSize(17) / gallery->tileHalfSize(18), 2.5, 1e-5);

    // A refused go-to changes nothing, the selection included.
    m_view->setCurrentAction(nullptr);
    m_view->setGalleryVisible(true);
    m_view->tick(1.0);
    click(tilePoint(gallery->tileCentre(18)));
    // The click did reach the tile, so the unchanged selection and the missing action come from
    // the refused go-to and not from a miss.
    EXPECT_EQ(gallery->pressedIndex(), 18);
    EXPECT_EQ(m_view->selectedEntity(), mars.get());
    EXPECT_EQ(m_view->currentAction(), nullptr);
}

} // namespace
