/*
 * Drives camera actions with chosen times and compares the observer's pose, centre and frames with
 * values worked out by hand. A test builds an action, calls update() with a real time and a
 * simulation time, and reads the observer back; update() returns true once the action is finished.
 * Real time sets the progress, while simulation time says where the bodies are. Since an action
 * may change the centre or the frames on the way, position() and orientation() can jump while the
 * absolute pose stays continuous, so many checks look at both. Separate tests cover the easing
 * curves and direction interpolation.
 */
#include "app/view/observer_action.h"

#include "app/catalog/viewpoint.h"
#include "common/constants.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body_fixed_frame.h"
#include "tavril/scene/constant_frame_direction.h"
#include "tavril/scene/fixed_rotation_model.h"
#include "tavril/scene/frame_axes.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/observer.h"
#include "tavril/scene/two_vector_frame.h"
#include "tavril/visualizers/fixed_vector_visualizer.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/linear_trajectory.h"
#include "tests/support/scene_builders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

using namespace tavril;
using testsupport::rotationsNear;
using testsupport::vectorsNear;

namespace {

// The ecliptic frame's z axis expressed in inertial axes. Home flights are expected to end on this
// line from the Sun, which is tilted from the inertial +z that sets the camera's up.
const Eigen::Vector3d kEclipticNorth = InertialFrame::eclipticJ2000()->orientation(0.0) * Eigen::Vector3d::UnitZ();

// Where the camera looks and which way is up, in inertial axes.
Eigen::Vector3d viewDirection(const Observer& observer, double t)
{
    // The camera looks along its own -z axis, so turning that axis by the absolute orientation
    // gives the line of sight whatever pointing frame is set.
    return observer.absoluteOrientation(t) * -Eigen::Vector3d::UnitZ();
}

Eigen::Vector3d upDirection(const Observer& observer, double t)
{
    return observer.absoluteOrientation(t) * Eigen::Vector3d::UnitY();
}

bool poseFinite(const Observer& observer, double t)
{
    return observer.absolutePosition(t).allFinite() && hasAxes(observer.absoluteOrientation(t));
}

// An entity at rest, turned by a fixed rotation from the ICRF axes.
CountedPtr<Entity> makeTurnedEntity(
    const std::string& name, const Eigen::Vector3d& position, const Eigen::Quaterniond& orientation)
{
    // The helper supplies an entity at rest, and the rotation model is then set on its arc. The
    // turned axes let the tests tell body-fixed coordinates from inertial ones, which would
    // coincide on an unturned body.
    CountedPtr<Entity> entity = testsupport::makeFixedEntity(name, position);
    testsupport::arcOf(*entity)->setRotationModel(makeCounted<FixedRotationModel>(orientation));
    return entity;
}

TEST(EasingCurves, EndsMiddlesAndShapes)
{
    // Starting speeds from nearly zero to 0.1, since the rate that makes the curve end at 1 has to
    // be solved anew for each b.
    for (const double b : { 1e-10, 1e-3, 0.05, 0.1 }) {
        SCOPED_TRACE(b);
        EXPECT_NEAR(expEase(1.0, b, 0.5), 1.0, 1e-9);
        EXPECT_EQ(expEase(0.0, b, 0.5), 0.0);
        // The speed starts at b: the rate solves the normalisation, not just any curve.
        EXPECT_NEAR(expEase(1e-9, b, 0.5) / 1e-9, b, 1e-6 * b);
        EXPECT_NEAR(expEaseInOut(0.5, b, 0.5), 0.5, 1e-12);
        double previous = 0.0;
        for (int i = 0; i <= 1000; ++i) {
            const double t = i / 1000.0;
            const double h = expEaseInOut(t, b, 0.5);
            // The curve is symmetric about its midpoint: if it has covered 0.1 at some time t, it
            // must have covered 0.9 at 1 - t. Together with the check that it never decreases,
            // this rules out overshoot and backward motion.
            EXPECT_NEAR(h + expEaseInOut(1.0 - t, b, 0.5), 1.0, 1e-9) << t;
            EXPECT_GE(h, previous) << t;
            previous = h;
        }
        EXPECT_NEAR(previous, 1.0, 1e-12);
    }

    // At 0.25 the cubic 3t² - 2t³ gives 0.1875 - 0.03125 = 0.15625, and the quintic 6t⁵ - 15t⁴ +
    // 10t³ gives 0.103515625. The ends and the middle agree for both, so only the quarter point
    // tells them apart.
    struct Case {
        double t;
        double smooth;
        double smoother;
    } cases[] = { { 0.0, 0.0, 0.0 }, { 0.25, 0.15625, 0.103515625 }, { 0.5, 0.5, 0.5 }, { 1.0, 1.0, 1.0 } };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(smoothstep(c.t), c.smooth);
        EXPECT_DOUBLE_EQ(smootherstep(c.t), c.smoother);
    }

    const Eigen::Vector3d x = Eigen::Vector3d::UnitX();
    const Eigen::Vector3d y = Eigen::Vector3d::UnitY();
    EXPECT_TRUE(vectorsNear(slerpDirection(x, y, 0.5), Eigen::Vector3d(1.0, 1.0, 0.0) / std::sqrt(2.0), 1e-15));
    // A third of the right angle between x and y is 30 degrees, or pi/6. Blending the vectors
    // linearly and normalising would give about 26.6 degrees instead.
    EXPECT_TRUE(vectorsNear(
        slerpDirection(x, y, 1.0 / 3.0), Eigen::Vector3d(std::cos(kPi / 6.0), std::sin(kPi / 6.0), 0.0), 1e-15));
    // Equal directions span no angle, so a plain slerp would divide zero by zero. The zero
    // tolerance demands the input back exactly.
    EXPECT_TRUE(vectorsNear(slerpDirection(x, x, 0.3), x, 0.0));
}

// The camera starts at the origin's entity, looking along −z with +y up.
class ObserverActions : public ::testing::Test {
protected:
    // Must stay declared before observer: members are initialised in declaration order, and the
    // observer's initialiser uses this entity.
    CountedPtr<Entity> origin = testsupport::makeFixedEntity("Origin", Eigen::Vector3d::Zero());
    CountedPtr<Observer> observer = makeCounted<Observer>(origin);
};

TEST_F(ObserverActions, RotateTurnsWithTheSmoothstepProfile)
{
    // A start orientation about a skew axis, so that turning about the camera's own y axis and
    // about the inertial y axis give different results.
    const Eigen::Quaterniond start(Eigen::AngleAxisd(0.3, Eigen::Vector3d(1.0, 2.0, 3.0).normalized()));
    observer->setOrientation(start);
    const auto rotate = makeCounted<RotateObserverAction>(observer.get(), Eigen::Vector3d::UnitY(), kPi, 2.0, 10.0);

    // The turn runs from real time 10 for 2 seconds. At 10.5 a quarter of the time is gone, so the
    // angle is 0.15625 pi, about 28 degrees; at 11 it is 90 degrees.
    struct Step {
        double realTime;
        double angle;
        bool finished;
    } steps[] = { { 10.0, 0.0, false }, { 10.5, kPi * smoothstep(0.25), false }, { 11.0, kPi / 2.0, false },
        { 12.0, kPi, true } };
    for (const Step& step : steps) {
        EXPECT_EQ(rotate->update(observer.get(), step.realTime, 0.0), step.finished) << step.realTime;
        // The turn is multiplied on the right of the start orientation, which makes the axis one
        // of the camera's own axes.
        EXPECT_TRUE(rotationsNear(observer->orientation(),
            start * Eigen::Quaterniond(Eigen::AngleAxisd(step.angle, Eigen::Vector3d::UnitY())), 1e-12))
            << step.realTime;
    }
    // A pure rotation reports no frame setting, unlike the flights below.
    EXPECT_FALSE(rotate->observerFrameSetting());
}

TEST_F(ObserverActions, GotoTurnsFliesSwitchesAndStopsShort)
{
    const CountedPtr<Entity> body = testsupport::makeFixedEntity("Target", Eigen::Vector3d(1e6, 0.0, 0.0));
    // Lasts 4 seconds from real time 100 and stops 3e4 km short of the body, so the camera has 1e6
    // - 3e4 = 9.7e5 km to cover.
    const auto flight = makeCounted<GotoObserverAction>(observer.get(), body, 4.0, 100.0, 0.0, 3e4);

    // After a quarter of the time the camera already faces the body, and up is still +y because
    // the turn was about that axis.
    EXPECT_FALSE(flight->update(observer.get(), 101.0, 0.0));
    EXPECT_TRUE(vectorsNear(viewDirection(*observer, 0.0), Eigen::Vector3d::UnitX(), 1e-12));
    EXPECT_TRUE(vectorsNear(upDirection(*observer, 0.0), Eigen::Vector3d::UnitY(), 1e-12));

    EXPECT_FALSE(flight->update(observer.get(), 102.0, 0.0));
    // Half of the 9.7e5 km to go.
    EXPECT_TRUE(vectorsNear(observer->absolutePosition(0.0), Eigen::Vector3d(4.85e5, 0.0, 0.0), 1e-6));
    // At exactly half time the old centre still holds; the update a millisecond later makes the
    // switch.
    EXPECT_EQ(observer->center(), origin.get());

    EXPECT_FALSE(flight->update(observer.get(), 102.001, 0.0));
    EXPECT_EQ(observer->center(), body.get());
    EXPECT_EQ(observer->positionFrame(), InertialFrame::icrf());
    EXPECT_EQ(observer->pointingFrame(), InertialFrame::icrf());

    EXPECT_TRUE(flight->update(observer.get(), 104.0, 0.0));
    // Measured from the new centre, the body, so the stopping distance shows up as -3e4 on x. The
    // absolute x would be 9.7e5.
    EXPECT_TRUE(vectorsNear(observer->position(), Eigen::Vector3d(-3e4, 0.0, 0.0), 1e-6));
    EXPECT_EQ(flight->observerFrameSetting(), std::optional<int>(0));
}

TEST_F(ObserverActions, GotoFollowsAMovingBodyAlongTheLineFromTheStart)
{
    observer->setPosition(Eigen::Vector3d(0.0, 0.0, 2e5));
    // Kept as an absolute point, because the flight is expected to end on the line from here to
    // wherever the body is at the last update.
    const Eigen::Vector3d start = observer->absolutePosition(0.0);
    const CountedPtr<Entity> body = testsupport::makeEntity("Mover",
        makeCounted<testsupport::LinearTrajectory>(Eigen::Vector3d(1e6, 0.0, 0.0), Eigen::Vector3d(0.0, 50.0, 0.0)));
    const auto flight = makeCounted<GotoObserverAction>(observer.get(), body, 10.0, 0.0, 0.0, 3e4);
    double simTime = 0.0;
    // The step in simulation time sits in the loop body, so it is skipped once update() returns
    // true. The tenth update finishes at simulation time 5400, and simTime still holds that value
    // for the checks below.
    for (double realTime = 1.0; !flight->update(observer.get(), realTime, simTime); realTime += 1.0) {
        simTime += 600.0;
    }
    const Eigen::Vector3d last = body->position(simTime);
    // Aims at the body's last position, not its first: from there, step back 3e4 km towards the
    // start. A flight that fixed its target at launch would miss this point.
    const Eigen::Vector3d expected = last - 3e4 * (last - start).normalized();
    EXPECT_TRUE(vectorsNear(observer->absolutePosition(simTime), expected, 1e-6));
    EXPECT_TRUE(vectorsNear(observer->position(), expected - last, 1e-6));
}

TEST_F(ObserverActions, ReplacedGotoSwitchesCentreOnlyPastHalfTime)
{
    const CountedPtr<Entity> body = testsupport::makeFixedEntity("Target", Eigen::Vector3d(1e6, 0.0, 0.0));
    // One stop on each side of the half-way mark of a one-second flight, so the action is
    // abandoned once before and once after it has changed the centre.
    for (const double stopAt : { 0.4, 0.6 }) {
        observer = makeCounted<Observer>(origin);
        const auto flight = makeCounted<GotoObserverAction>(observer.get(), body, 1.0, 0.0, 0.0, 3e4);
        flight->update(observer.get(), stopAt, 0.0);
        const Eigen::Vector3d reached = observer->absolutePosition(0.0);

        // The new action starts from whatever state the abandoned one left. The update at stopAt +
        // 2 lies past its one-second duration, so it finishes in a single call.
        const auto turn = makeCounted<PointAtObserverAction>(observer.get(), origin, 1.0, stopAt, 0.0);
        EXPECT_TRUE(turn->update(observer.get(), stopAt + 2.0, 0.0));
        EXPECT_EQ(observer->center(), stopAt < 0.5 ? origin.get() : body.get()) << stopAt;
        // Only the direction may change. The centre may be either entity here, so the comparison
        // has to use absolute positions.
        EXPECT_TRUE(vectorsNear(observer->absolutePosition(0.0), reached, 1e-9));
        // The camera was stopped on the +x side of the origin, so looking at the origin means
        // looking along -x.
        EXPECT_TRUE(vectorsNear(viewDirection(*observer, 0.0), -Eigen::Vector3d::UnitX(), 1e-12));
    }
}

TEST_F(ObserverActions, HomeFlightRecedesThenSettlesAboveTheEclipticPole)
{
    const CountedPtr<Entity> sun = testsupport::makeFixedEntity("Sun", Eigen::Vector3d::Zero());
    const CountedPtr<Entity> earth = testsupport::makeFixedEntity("Earth", Eigen::Vector3d(1.5e8, 0.0, 0.0));
    observer = makeCounted<Observer>(earth);
    // A 3-4-5 triangle puts the camera 5000 km from the Earth, which makes the distance at half
    // time easy to check.
    const Eigen::Vector3d start(3000.0, 4000.0, 0.0);
    observer->setPosition(start);
    const auto home = makeCounted<OrbitGotoObserverAction>(observer.get(), sun, 8.0, 0.0, 0.0, 1e9);

    EXPECT_FALSE(home->update(observer.get(), 4.0, 0.0));
    EXPECT_EQ(observer->center(), earth.get());
    // At half time the camera has backed straight away from its old centre to 51 times the
    // starting distance, 255,000 km here, in an unchanged direction.
    EXPECT_TRUE(vectorsNear(observer->position(), 51.0 * start, 1e-6));

    // Both times lie in the second half, where the Sun is the centre. The facing and up checks
    // must hold during the approach as well as at the end.
    for (const double realTime : { 6.0, 8.0 }) {
        EXPECT_EQ(home->update(observer.get(), realTime, 0.0), realTime == 8.0);
        EXPECT_EQ(observer->center(), sun.get());
        // Facing the Sun with the inertial +z as up.
        EXPECT_TRUE(vectorsNear(viewDirection(*observer, 0.0), -observer->position().normalized(), 1e-12));
        // The columns are the camera's right, up and backward axes in inertial coordinates. A
        // right axis with no z part keeps the horizon level, and a positive z in the up axis
        // excludes the upside-down solution.
        const Eigen::Matrix3d camera = observer->absoluteOrientation(0.0).toRotationMatrix();
        EXPECT_NEAR(camera.col(0).z(), 0.0, 1e-12);
        EXPECT_GT(camera.col(1).z(), 0.0);
    }
    EXPECT_TRUE(vectorsNear(observer->position(), 1e9 * kEclipticNorth, 1e-6));
    EXPECT_EQ(home->observerFrameSetting(), std::optional<int>(0));
}

TEST_F(ObserverActions, MoveToPointOfViewWaitsTravelsAndEndsWhereTheJumpLands)
{
    const Eigen::Quaterniond bodyAxes(Eigen::AngleAxisd(0.7, Eigen::Vector3d(1.0, -1.0, 2.0).normalized()));
    const CountedPtr<Entity> body = makeTurnedEntity("Body", Eigen::Vector3d(2e5, -1e5, 3e4), bodyAxes);
    const Eigen::Vector3d position(1e4, 0.0, 0.0);
    const Eigen::Vector3d look(-1.0, 0.0, 0.0);
    const Eigen::Vector3d up(0.0, 0.0, 1.0);
    observer->setPosition(Eigen::Vector3d(-5e3, 2e3, 1e3));
    const Eigen::Vector3d start = observer->absolutePosition(0.0);
    // The viewpoint is given in body axes, so it has to be turned into inertial axes before it is
    // added to the body's position.
    const Eigen::Vector3d destination = body->position(0.0) + bodyAxes * position;

    const auto move = makeCounted<MoveToPovObserverAction>(observer.get(), body, position, look, up, 4.0, 0.0, 0.0);
    // Through the first quarter of the 4 seconds the camera stays in place and only turns; by 1.0
    // it faces the destination.
    EXPECT_FALSE(move->update(observer.get(), 0.5, 0.0));
    EXPECT_TRUE(vectorsNear(observer->absolutePosition(0.0), start, 1e-9));
    EXPECT_FALSE(move->update(observer.get(), 1.0, 0.0));
    EXPECT_TRUE(vectorsNear(observer->absolutePosition(0.0), start, 1e-9));
    EXPECT_TRUE(vectorsNear(viewDirection(*observer, 0.0), (destination - start).normalized(), 1e-12));

    EXPECT_FALSE(move->update(observer.get(), 2.0, 0.0));
    // By half time the centre is already the body but the position frame is still inertial. The
    // midpoint check on the absolute position shows that the change of centre did not move the
    // camera.
    EXPECT_EQ(observer->center(), body.get());
    EXPECT_EQ(observer->positionFrame(), InertialFrame::icrf());
    EXPECT_TRUE(vectorsNear(observer->absolutePosition(0.0), 0.5 * (start + destination), 1e-6));

    EXPECT_FALSE(move->update(observer.get(), 3.5, 0.0));
    // Both frames have become body-fixed before the end. The cast checks the kind of frame, and
    // the next checks that it belongs to the target and is shared by position and pointing.
    const auto* frame = dynamic_cast<const BodyFixedFrame*>(observer->pointingFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->body(), body.get());
    EXPECT_EQ(observer->positionFrame(), observer->pointingFrame());
    EXPECT_TRUE(move->update(observer.get(), 4.0, 0.0));

    // A second observer jumps to the same viewpoint as a reference. Comparing absolute and local
    // poses catches both a wrong place and a right place expressed in a different frame.
    const auto jumper = makeCounted<Observer>(origin);
    const auto jump = makeCounted<JumpToPovObserverAction>(jumper.get(), body, position, look, up);
    EXPECT_TRUE(jump->update(jumper.get(), 0.0, 0.0));
    EXPECT_TRUE(vectorsNear(observer->absolutePosition(0.0), jumper->absolutePosition(0.0), 1e-6));
    EXPECT_TRUE(vectorsNear(observer->position(), position, 1e-6));
    EXPECT_TRUE(rotationsNear(observer->absoluteOrientation(0.0), jumper->absoluteOrientation(0.0), 1e-9));
    EXPECT_TRUE(rotationsNear(observer->orientation(), jumper->orientation(), 1e-9));
    EXPECT_TRUE(vectorsNear(viewDirection(*jumper, 0.0), bodyAxes * look, 1e-12));
    EXPECT_TRUE(vectorsNear(upDirection(*jumper, 0.0), bodyAxes * up, 1e-12));
    EXPECT_EQ(move->observerFrameSetting(), std::optional<int>(1));
    EXPECT_EQ(jump->observerFrameSetting(), std::optional<int>(1));
}

TEST_F(ObserverActions, ViewAlongVectorStandsOnTheArrowTip)
{
    const Eigen::Quaterniond bodyAxes(Eigen::AngleAxisd(0.4, Eigen::Vector3d::UnitZ()));
    const CountedPtr<Entity> body = makeTurnedEntity("Craft", Eigen::Vector3d(7e3, 0.0, 0.0), bodyAxes);
    // The arrow is 1000 km long before scaling and 2000 km after setScale(2.0). The direction's
    // own length of 3 must not enter, or the camera would stand 6000 km out.
    const auto arrow = makeCounted<FixedVectorVisualizer>(1000.0, Eigen::Vector3d(0.0, 3.0, 0.0));
    arrow->setScale(2.0);
    const Eigen::Vector3d along = bodyAxes * Eigen::Vector3d::UnitY();

    const auto twoVector = makeCounted<TwoVectorFrame>(
        makeCounted<ConstantFrameDirection>(CountedPtr<Frame>(InertialFrame::icrf()), Eigen::Vector3d::UnitX()),
        TwoVectorFrame::PositiveX,
        makeCounted<ConstantFrameDirection>(CountedPtr<Frame>(InertialFrame::icrf()), Eigen::Vector3d::UnitZ()),
        TwoVectorFrame::PositiveY);
    // The distance is 2000 km at the tip when looking outwards, and 1980 km, or 99 percent of it,
    // when looking back. The setting number follows the frame: 1 for body-fixed, 0 for the
    // inertial frame and 5 for the two-vector frame.
    struct Case {
        CountedPtr<Frame> frame;
        bool opposite;
        double distance;
        int setting;
    } cases[] = {
        { makeCounted<BodyFixedFrame>(body), false, 2000.0, 1 },
        { makeCounted<BodyFixedFrame>(body), true, 1980.0, 1 },
        { InertialFrame::eclipticJ2000(), false, 2000.0, 0 },
        { twoVector, true, 1980.0, 5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.setting << (c.opposite ? " opposite" : ""));
        observer = makeCounted<Observer>(origin);
        const auto view = makeCounted<ViewAlongVectorAction>(body, arrow, c.frame, c.opposite);
        EXPECT_TRUE(view->update(observer.get(), 0.0, 0.0));
        EXPECT_EQ(observer->center(), body.get());
        EXPECT_EQ(observer->positionFrame(), c.frame.get());
        EXPECT_EQ(observer->pointingFrame(), c.frame.get());
        // The expected place and view are the same for every frame, since the frame only decides
        // how the pose is stored and how it is carried along afterwards.
        EXPECT_TRUE(vectorsNear(observer->absolutePosition(0.0), body->position(0.0) + c.distance * along, 1e-9));
        EXPECT_TRUE(vectorsNear(viewDirection(*observer, 0.0), c.opposite ? -along : along, 1e-12));
        // The camera's up stays as near the old one (+y) as the view allows.
        EXPECT_NEAR(upDirection(*observer, 0.0).dot(along), 0.0, 1e-12);
        EXPECT_EQ(view->observerFrameSetting(), std::optional<int>(c.setting));
    }
}

// Every kind started with a zero duration ends at its first update where the
// same kind with a duration ends.
TEST_F(ObserverActions, ZeroDurationCompletesAtTheFirstUpdate)
{
    const CountedPtr<Entity> body = makeTurnedEntity(
        "Body", Eigen::Vector3d(4e5, 3e5, -2e5), Eigen::Quaterniond(Eigen::AngleAxisd(1.1, Eigen::Vector3d::UnitX())));
    using Factory = std::function<CountedPtr<ObserverAction>(Observer*, double duration)>;
    // Dividing by 3 makes this a unit vector, as 1 + 4 + 4 = 9. It also serves as the up vector of
    // the viewpoint move, where it is deliberately not perpendicular to look: their dot product is
    // -2/3.
    const Eigen::Vector3d axis = Eigen::Vector3d(1.0, 2.0, 2.0) / 3.0;
    const Eigen::Vector3d look(0.0, 0.0, -1.0);
    const Eigen::Vector3d pov(0.0, 0.0, 5e3);
    const struct {
        const char* name;
        Factory make;
    } kinds[] = {
        { "goto", [&](Observer* o, double d) { return makeCounted<GotoObserverAction>(o, body, d, 0.0, 0.0, 3e4); } },
        { "home",
            [&](Observer* o, double d) { return makeCounted<OrbitGotoObserverAction>(o, body, d, 0.0, 0.0, 1e9); } },
        { "point at", [&](Observer* o, double d) { return makeCounted<PointAtObserverAction>(o, body, d, 0.0, 0.0); } },
        { "adjust",
            [&](Observer* o, double d) {
                return makeCounted<AdjustOrientationObserverAction>(o, body, look, axis, d, 0.0, 0.0);
            } },
        { "move to pov",
            [&](Observer* o, double d) {
                return makeCounted<MoveToPovObserverAction>(o, body, pov, look, axis, d, 0.0, 0.0);
            } },
        { "move", [&](Observer* o, double d) { return makeCounted<MoveObserverAction>(o, axis, 700.0, d, 0.0); } },
        { "translate",
            [&](Observer* o, double d) { return makeCounted<TranslateObserverAction>(o, axis, 700.0, d, 0.0); } },
        { "orbit", [&](Observer* o, double d) { return makeCounted<OrbitObserverAction>(o, axis, 2.0, d, 0.0); } },
        { "rotate", [&](Observer* o, double d) { return makeCounted<RotateObserverAction>(o, axis, 2.0, d, 0.0); } },
    };
    const Eigen::Quaterniond startOrientation(Eigen::AngleAxisd(0.5, Eigen::Vector3d::UnitY()));
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        CountedPtr<Observer> observers[2];
        // Both observers get the same pose, so a difference at the end can only come from the
        // duration.
        for (auto& o : observers) {
            o = makeCounted<Observer>(origin);
            o->setPosition(Eigen::Vector3d(1e3, -2e3, 500.0));
            o->setOrientation(startOrientation);
        }
        const CountedPtr<ObserverAction> instant = kind.make(observers[0].get(), 0.0);
        EXPECT_TRUE(instant->update(observers[0].get(), 0.0, 0.0));

        const CountedPtr<ObserverAction> timed = kind.make(observers[1].get(), 10.0);
        // Stops on both sides of half time let the timed action go through its intermediate stages
        // before it ends, while the instant one has to reach the same result in one call.
        for (const double realTime : { 2.0, 6.0, 8.0 }) {
            EXPECT_FALSE(timed->update(observers[1].get(), realTime, 0.0));
        }
        EXPECT_TRUE(timed->update(observers[1].get(), 10.0, 0.0));

        EXPECT_EQ(observers[0]->center(), observers[1]->center());
        // Absolute poses are compared, and the centre above, so a zero duration may not skip the
        // change of centre that a timed flight makes.
        EXPECT_TRUE(vectorsNear(observers[0]->absolutePosition(0.0), observers[1]->absolutePosition(0.0), 1e-6));
        EXPECT_TRUE(
            rotationsNear(observers[0]->absoluteOrientation(0.0), observers[1]->absoluteOrientation(0.0), 1e-9));
    }
}

// Geometry that has no direction or no duration leaves the camera somewhere
// sensible, never at NaN or far away.
TEST_F(ObserverActions, DegenerateCasesKeepThePoseFinite)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const CountedPtr<Entity> near = testsupport::makeFixedEntity("Near", Eigen::Vector3d(1e4, 0.0, 0.0));
    const CountedPtr<Entity> sun = testsupport::makeFixedEntity("Sun", Eigen::Vector3d(0.0, 1e8, 0.0));
    struct Case {
        const char* name;
        // The cases store factories rather than finished actions, because an action has to be
        // built after the observer has been placed at this start.
        Eigen::Vector3d start; // relative to the origin
        std::function<CountedPtr<ObserverAction>(Observer*)> make;
        // Checked after each update, so it catches a camera that overshoots on the way and still
        // ends in the right place. For the home flight from the origin, 1.1e9 is the 1e8 km to the
        // Sun plus the final 1e9.
        double maxTravel; // farthest the camera may get from its start
        Eigen::Vector3d end; // absolute
    } cases[] = {
        // The body is closer than the final distance: back off along the line.
        { "D = -0.1 km", Eigen::Vector3d::Zero(),
            [&](Observer* o) { return makeCounted<GotoObserverAction>(o, near, 1.0, 0.0, 0.0, 1e4 + 0.1); }, 0.1,
            Eigen::Vector3d(-0.1, 0.0, 0.0) },
        { "D = -500 km", Eigen::Vector3d::Zero(),
            [&](Observer* o) { return makeCounted<GotoObserverAction>(o, near, 1.0, 0.0, 0.0, 1e4 + 500.0); }, 500.0,
            Eigen::Vector3d(-500.0, 0.0, 0.0) },
        // Home flight from a camera exactly on its centre, and one on the Sun.
        { "r = 0", Eigen::Vector3d::Zero(),
            [&](Observer* o) { return makeCounted<OrbitGotoObserverAction>(o, sun, 1.0, 0.0, 0.0, 1e9); }, 1.1e9,
            sun->position(0.0) + 1e9 * kEclipticNorth },
        { "on the Sun, at once", Eigen::Vector3d(0.0, 1e8, 0.0),
            [&](Observer* o) { return makeCounted<OrbitGotoObserverAction>(o, sun, 0.0, 0.0, 0.0, 1e9); }, 1e9,
            sun->position(0.0) + 1e9 * kEclipticNorth },
        // Durations from scripts and stored settings that are not positive and finite.
        { "goto for -2 s", Eigen::Vector3d::Zero(),
            [&](Observer* o) { return makeCounted<GotoObserverAction>(o, near, -2.0, 0.0, 0.0, 3000.0); }, 7000.0,
            Eigen::Vector3d(7000.0, 0.0, 0.0) },
        { "move to pov for NaN s", Eigen::Vector3d::Zero(),
            [&](Observer* o) {
                // The expected end is 100 km above the body in z, and the travel bound is the sum
                // of the two legs, slightly more than the direct path.
                return makeCounted<MoveToPovObserverAction>(o, near, Eigen::Vector3d(0.0, 0.0, 100.0),
                    -Eigen::Vector3d::UnitZ(), Eigen::Vector3d::UnitY(), nan, 0.0, 0.0);
            },
            1e4 + 100.0, Eigen::Vector3d(1e4, 0.0, 100.0) },
        { "move for -2 s", Eigen::Vector3d(1.0, 0.0, 0.0),
            [&](Observer* o) { return makeCounted<MoveObserverAction>(o, Eigen::Vector3d::UnitZ(), 50.0, -2.0, 0.0); },
            50.0, Eigen::Vector3d(1.0, 0.0, 50.0) },
        { "orbit for NaN s", Eigen::Vector3d(0.0, 0.0, 10.0),
            [&](Observer* o) { return makeCounted<OrbitObserverAction>(o, Eigen::Vector3d::UnitY(), kPi, nan, 0.0); },
            20.0, Eigen::Vector3d(0.0, 0.0, -10.0) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        observer = makeCounted<Observer>(origin);
        observer->setPosition(c.start);
        const CountedPtr<ObserverAction> action = c.make(observer.get());
        bool finished = false;
        // Real time rises in steps of 1/40 up to 1 second, the longest valid duration in the
        // table, so each action has to finish within these updates.
        for (int i = 0; i <= 40 && !finished; ++i) {
            finished = action->update(observer.get(), i / 40.0, 0.0);
            ASSERT_TRUE(poseFinite(*observer, 0.0)) << i;
            // The relative term allows for rounding on long flights, the fixed one on short ones.
            EXPECT_LE((observer->absolutePosition(0.0) - c.start).norm(), c.maxTravel * (1.0 + 1e-12) + 1e-9) << i;
        }
        EXPECT_TRUE(finished);
        // The tolerance grows with the distance: 1e-6 km for ends within 1000 km of the origin and
        // about 1 km for ends near 1e9 km.
        EXPECT_TRUE(vectorsNear(observer->absolutePosition(0.0), c.end, 1e-9 * std::max(1e3, c.end.norm())));
    }
}

TEST(SlerpDirection, UnitVectorsAtRightAnglesStayFinite)
{
    // A fixed seed makes the engine give the same sequence on every run, so a failure can be
    // repeated.
    std::mt19937 generator(54);
    std::normal_distribution<double> normal;
    int sinesAboveOne = 0;
    for (int i = 0; i < 2000; ++i) {
        const Eigen::Vector3d u = Eigen::Vector3d(normal(generator), normal(generator), normal(generator)).normalized();
        Eigen::Vector3d v(normal(generator), normal(generator), normal(generator));
        // Removes the part of v along u, leaving a vector perpendicular to it. Both are unit
        // vectors only up to rounding, which is what the test needs.
        v = (v - v.dot(u) * u).normalized();
        // The length of the cross product is the sine of the angle. For perpendicular unit vectors
        // it is 1, but rounding can push it just above, where asin has no real result.
        if (u.cross(v).norm() > 1.0) {
            ++sinesAboveOne;
        }
        // Halfway between two unit vectors lies their normalised sum, which gives an independent
        // expected value that needs no angle.
        const Eigen::Vector3d half = slerpDirection(u, v, 0.5);
        ASSERT_TRUE(half.allFinite()) << u.transpose() << " / " << v.transpose();
        // The angle comes from asin, which loses half the digits near 90°.
        EXPECT_TRUE(vectorsNear(half, (u + v).normalized(), 1e-7));
    }
    // The fixture reaches the rounding that used to give NaN.
    EXPECT_GT(sinesAboveOne, 0);
}

} // namespace
