#include "tavril/scene/observer_controller.h"

#include "common/constants.h"
#include "tavril/scene/body.h"
#include "tavril/scene/frame_axes.h"
#include "tavril/scene/geometry.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/observer.h"
#include "tavril/scene/trajectory.h"

#include "tests/support/eigen_expect.h"
#include "tests/support/linear_trajectory.h"
#include "tests/support/scene_builders.h"
#include "tests/support/sphere_geometry.h"
#include "tests/support/spinning_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace tavril;
using testsupport::rotationsNear;
using testsupport::vectorsNear;

namespace {

// An ellipsoidal geometry that reports the class name it is given, so that a
// globe ("WorldGeometry") can be told from other kinds. Draws nothing.
class EllipsoidStandIn : public Geometry {
public:
    EllipsoidStandIn(const std::string& className, const Eigen::Vector3d& semiAxes)
        : m_className(className)
        , m_semiAxes(semiAxes)
    {
    }

    std::string className() const override { return m_className; }
    void render(RenderContext& /*rc*/, double /*t*/) override { }
    float boundingSphereRadius() const override { return float(m_semiAxes.maxCoeff()); }
    bool isEllipsoidal() const override { return true; }
    AlignedEllipsoid ellipsoid() const override { return AlignedEllipsoid(m_semiAxes); }

private:
    std::string m_className;
    Eigen::Vector3d m_semiAxes;
};

CountedPtr<Entity> makeBody(const CountedPtr<Geometry>& geometry)
{
    auto body = makeCounted<Body>();
    body->setGeometry(geometry);
    return body;
}

CountedPtr<Entity> makeGlobe(const Eigen::Vector3d& semiAxes)
{
    return makeBody(makeCounted<EllipsoidStandIn>("WorldGeometry", semiAxes));
}

struct ControlledObserver {
    CountedPtr<Observer> observer;
    CountedPtr<ObserverController> controller;
};

ControlledObserver controlledObserver(const CountedPtr<Entity>& center, const Eigen::Vector3d& position)
{
    ControlledObserver result { makeCounted<Observer>(center), makeCounted<ObserverController>() };
    result.observer->setPosition(position);
    result.controller->setObserver(result.observer);
    return result;
}

// Uniform motion over the first `covered` seconds of every `period` (from
// t = 0), no state between: a probe's kernel that holds its path in pieces.
class GappyTrajectory : public Trajectory {
public:
    GappyTrajectory(const Eigen::Vector3d& position, const Eigen::Vector3d& velocity, double period, double covered)
        : m_motion(position, velocity)
        , m_period(period)
        , m_covered(covered)
    {
    }

    StateVector state(double t) const override
    {
        const double phase = t - m_period * std::floor(t / m_period);
        if (phase < m_covered) {
            return m_motion.state(t);
        }
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return StateVector(Eigen::Vector3d::Constant(nan), Eigen::Vector3d::Constant(nan));
    }

    double boundingSphereRadius() const override { return m_motion.boundingSphereRadius(); }

private:
    testsupport::LinearTrajectory m_motion;
    double m_period;
    double m_covered;
};

// The distance factor of one tick after dolly(input) from rest, damped first
// by exp(−5 dt) and then raised to dt in milliseconds.
double dollyOverTick(double input, double dt)
{
    return std::pow(input, std::exp(-5.0 * dt) * dt * 1000.0);
}

} // namespace

TEST(ObserverController, StartsAtRestAndStopsEverything)
{
    auto [observer, controller] = controlledObserver(nullptr, Eigen::Vector3d(0.0, 0.0, 100.0));
    EXPECT_EQ(controller->className(), "ObserverController");
    EXPECT_EQ(controller->observer(), observer.get());
    EXPECT_EQ(controller->damping(), 5.0);
    EXPECT_EQ(controller->dollyFactor(), 1.0);

    controller->applyOrbitTorque(Eigen::Vector3d(0.1, 0.2, 0.3));
    controller->applyPitch(0.4);
    controller->applyYaw(0.5);
    controller->applyRoll(0.6);
    controller->applyYaw(0.5);
    controller->dolly(0.9);
    controller->dolly(0.5);
    EXPECT_EQ(controller->orbitVelocity(), Eigen::Vector3d(0.1, 0.2, 0.3));
    EXPECT_EQ(controller->rotationVelocity(), Eigen::Vector3d(0.4, 1.0, 0.6));
    EXPECT_DOUBLE_EQ(controller->dollyFactor(), 0.45);

    controller->stop();
    controller->tick(0.1);
    EXPECT_EQ(controller->orbitVelocity(), Eigen::Vector3d::Zero());
    EXPECT_EQ(controller->rotationVelocity(), Eigen::Vector3d::Zero());
    EXPECT_EQ(controller->dollyFactor(), 1.0);
    EXPECT_EQ(observer->position(), Eigen::Vector3d(0.0, 0.0, 100.0));
    EXPECT_EQ(observer->orientation().coeffs(), Eigen::Quaterniond::Identity().coeffs());
}

TEST(ObserverController, MotionDecaysByEToTheMinusFivePerSecondWhateverTheTickLength)
{
    const std::vector<double> tickLengths[] = {
        { 1.0 },
        std::vector<double>(10, 0.1),
        std::vector<double>(60, 1.0 / 60.0),
        std::vector<double>(1000, 0.001),
        { 0.3, 0.05, 0.4, 0.25 },
    };
    const double decay = std::exp(-5.0);
    for (const auto& ticks : tickLengths) {
        SCOPED_TRACE(::testing::Message() << ticks.size() << " ticks");
        auto [observer, controller] = controlledObserver(nullptr, Eigen::Vector3d(0.0, 0.0, 100.0));
        controller->applyYaw(1.0);
        controller->applyOrbitTorque(Eigen::Vector3d(0.0, 0.0, 2.0));
        controller->dolly(0.99);
        for (double dt : ticks) {
            controller->tick(dt);
        }
        EXPECT_NEAR(controller->rotationVelocity().y(), decay, 1e-14);
        EXPECT_NEAR(decay, 0.0067, 5e-5);
        EXPECT_NEAR(controller->orbitVelocity().z(), 2.0 * decay, 2e-14);
        EXPECT_NEAR(controller->dollyFactor(), std::pow(0.99, decay), 1e-15);
    }
}

TEST(ObserverController, TickOrbitsAndTurnsByTheDampedRatesOverTheTick)
{
    const double dt = 0.1;
    const double damped = std::exp(-5.0 * dt);

    auto [orbiting, orbitControl] = controlledObserver(nullptr, Eigen::Vector3d(0.0, 0.0, 100.0));
    orbitControl->applyOrbitTorque(Eigen::Vector3d(0.0, 2.0, 0.0));
    orbitControl->tick(dt);
    const double orbitAngle = 2.0 * damped * dt;
    EXPECT_TRUE(vectorsNear(
        orbiting->position(), 100.0 * Eigen::Vector3d(std::sin(orbitAngle), 0.0, std::cos(orbitAngle)), 1e-12));
    EXPECT_TRUE(rotationsNear(
        orbiting->orientation(), Eigen::Quaterniond(Eigen::AngleAxisd(orbitAngle, Eigen::Vector3d::UnitY())), 1e-15));

    auto [turning, turnControl] = controlledObserver(nullptr, Eigen::Vector3d(0.0, 0.0, 100.0));
    turnControl->applyPitch(0.3);
    turnControl->applyRoll(-0.4);
    turnControl->tick(dt);
    EXPECT_EQ(turning->position(), Eigen::Vector3d(0.0, 0.0, 100.0));
    EXPECT_TRUE(rotationsNear(turning->orientation(),
        Eigen::Quaterniond(Eigen::AngleAxisd(0.5 * damped * dt, Eigen::Vector3d(0.6, 0.0, -0.8))), 1e-15));
}

// Each case dollies from rest by `input` over one tick of 10 ms.
TEST(ObserverController, DollyScalesTheDistanceOrTheHeightAboveAGlobe)
{
    const double dt = 0.01;
    const Eigen::Vector3d semiAxes(3000.0, 3500.0, 2000.0);
    const double radius = 3500.0;
    const Eigen::Vector3d direction = Eigen::Vector3d(2.0, -1.0, 2.0) / 3.0;

    struct Case {
        const char* what;
        CountedPtr<Entity> center;
        double startDistance;
        double input;
        // The distance after the tick, from the tick's distance factor f.
        double (*expected)(double start, double f);
    };
    auto scaled = [](double start, double f) { return start * f; };
    auto heightScaled = [](double start, double f) { return 3500.0 + (start - 3500.0) * f; };
    auto unchanged = [](double start, double /*f*/) { return start; };
    const Case cases[] = {
        { "no geometry", makeCounted<Entity>(), 1e4, 0.98, scaled },
        { "a geometry that is no globe", makeBody(makeCounted<testsupport::SphereGeometry>(radius)), 1e4, 0.98,
            scaled },
        { "ellipsoidal rings", makeBody(makeCounted<EllipsoidStandIn>("PlanetaryRings", semiAxes)), 1e4, 0.98, scaled },
        { "globe, inward", makeGlobe(semiAxes), 1e4, 0.98, heightScaled },
        { "globe, outward", makeGlobe(semiAxes), 1e4, 1.03, heightScaled },
        // Inside the largest semi-axis the height is negative: the height rule
        // would carry an outward dolly through the centre.
        { "inside a globe, inward", makeGlobe(semiAxes), 1000.0, 0.98, scaled },
        { "inside a globe, outward", makeGlobe(semiAxes), 1000.0, 1.2, scaled },
        { "globe without axes", makeGlobe(Eigen::Vector3d::Zero()), 1e4, 0.98, scaled },
        { "no centre", nullptr, 1e4, 0.98, unchanged },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto [observer, controller] = controlledObserver(c.center, c.startDistance * direction);
        controller->dolly(c.input);
        controller->tick(dt);
        const double f = dollyOverTick(c.input, dt);
        EXPECT_TRUE(vectorsNear(observer->position(), c.expected(c.startDistance, f) * direction, 1e-9));
    }

    // "inside a globe, outward" under the height rule would end up on the far side.
    EXPECT_LT(3500.0 + (1000.0 - 3500.0) * dollyOverTick(1.2, dt), 0.0);
}

TEST(ObserverController, GlobeHeightShrinksGeometricallyAndNeverBelowTheSurface)
{
    const double radius = 6378.137;
    auto globe = makeGlobe(Eigen::Vector3d(radius, radius, 6356.752));
    const Eigen::Vector3d direction = Eigen::Vector3d(1.0, 2.0, -2.0) / 3.0;
    auto [observer, controller] = controlledObserver(globe, (radius + 5e4) * direction);

    // A hard dolly held down for ten seconds of 10 ms ticks: the plain distance
    // change would cross the surface within the first few ticks.
    double height = 5e4;
    for (int i = 0; i < 1000; ++i) {
        controller->dolly(0.9);
        const double damped = std::pow(controller->dollyFactor(), std::exp(-5.0 * 0.01));
        controller->tick(0.01);
        const double expected = height * std::pow(damped, 10.0);
        height = observer->position().norm() - radius;
        ASSERT_NEAR(height, expected, 1e-9 * radius) << "tick " << i;
        ASSERT_GE(height, 0.0) << "tick " << i;
    }
    EXPECT_LT(height, 1e-6);
    EXPECT_TRUE(vectorsNear(observer->position().normalized(), direction, 1e-12));
}

// A camera found below the surface of its centre's globe, or of the globe of a
// body its centre orbits, goes up the line from that globe's centre to just
// above the surface, and the drag or dolly that took it there stops.
TEST(ObserverController, LiftsTheObserverOutOfTheGlobesOfItsCentreAndTheirCentres)
{
    const Eigen::Vector3d semiAxes(3000.0, 3000.0, 2000.0);
    const double clearance = 0.3; // a ten-thousandth of the largest semi-axis
    const CountedPtr<Entity> planet = testsupport::makeFixedBody(
        "Planet", Eigen::Vector3d(1e6, -2e5, 3e4), makeCounted<EllipsoidStandIn>("WorldGeometry", semiAxes));
    const CountedPtr<Entity> probe = testsupport::makeFixedEntity("Probe", Eigen::Vector3d(0.0, 4000.0, 0.0), planet);
    // A globe whose data failed: it is nowhere, and has no inside.
    const CountedPtr<Entity> lost = testsupport::makeFixedBody("Lost",
        Eigen::Vector3d(std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0),
        makeCounted<EllipsoidStandIn>("WorldGeometry", semiAxes));
    const CountedPtr<Entity> rings = testsupport::makeFixedBody("Rings", Eigen::Vector3d::Zero(),
        makeCounted<EllipsoidStandIn>("PlanetaryRings", Eigen::Vector3d(5000.0, 5000.0, 1.0)));
    const Eigen::Vector3d slant(0.6, 0.0, 0.8);
    // Where the line along `slant` leaves the ellipsoid: 1 / |(0.6 / 3000, 0, 0.8 / 2000)|.
    const double slantSurface = std::sqrt(5e6);

    struct Case {
        const char* what;
        CountedPtr<Entity> center;
        Eigen::Vector3d start; // relative to the centre, ICRF axes
        Eigen::Vector3d expected;
        bool lifted;
    };
    const Case cases[] = {
        { "above its centre's globe", planet, { 0.0, 0.0, 2500.0 }, { 0.0, 0.0, 2500.0 }, false },
        { "just under a pole", planet, { 0.0, 0.0, 1999.0 }, { 0.0, 0.0, 2000.0 + clearance }, true },
        { "deep under the equator", planet, { 1500.0, 0.0, 0.0 }, { 3000.0 + clearance, 0.0, 0.0 }, true },
        { "under a slant", planet, 1000.0 * slant, (slantSurface + clearance) * slant, true },
        { "at the very centre", planet, Eigen::Vector3d::Zero(), { 0.0, 0.0, 2000.0 + clearance }, true },
        // The probe 1000 km over the equator, the camera 2500 km below it.
        { "inside the globe its centre orbits", probe, { 0.0, -2500.0, 0.0 }, { 0.0, -1000.0 + clearance, 0.0 },
            true },
        { "inside an ellipsoid that is no globe", rings, { 100.0, 0.0, 0.0 }, { 100.0, 0.0, 0.0 }, false },
        { "without a centre", nullptr, { 0.0, 0.0, 10.0 }, { 0.0, 0.0, 10.0 }, false },
        { "about a globe with no position", lost, { 0.0, 0.0, 10.0 }, { 0.0, 0.0, 10.0 }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto [observer, controller] = controlledObserver(c.center, c.start);
        controller->applyOrbitTorque(Eigen::Vector3d(0.0, 0.5, 0.0));
        controller->dolly(0.9);
        EXPECT_EQ(controller->keepOutsideGlobes(0.0), c.lifted);
        EXPECT_TRUE(vectorsNear(observer->position(), c.expected, 1e-9));
        EXPECT_EQ(controller->orbitVelocity().isZero(), c.lifted);
        EXPECT_EQ(controller->dollyFactor() == 1.0, c.lifted);
    }
}

TEST(ObserverController, DegenerateInputLeavesTheObserverAlone)
{
    const Eigen::Vector3d start(0.0, 3000.0, 4000.0);
    auto globe = makeGlobe(Eigen::Vector3d(3000.0, 3000.0, 3000.0));

    // Dolly factors that are not positive and finite change nothing.
    for (double factor :
        { 0.0, -0.5, -2.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() }) {
        SCOPED_TRACE(factor);
        auto [observer, controller] = controlledObserver(globe, start);
        controller->dolly(factor);
        EXPECT_EQ(controller->dollyFactor(), 1.0);
        controller->tick(0.01);
        EXPECT_EQ(observer->position(), start);
    }

    // A clock that steps back (or reads NaN) counts as no time at all.
    for (double dt : { -0.5, std::numeric_limits<double>::quiet_NaN() }) {
        SCOPED_TRACE(dt);
        auto [observer, controller] = controlledObserver(globe, start);
        controller->applyOrbitTorque(Eigen::Vector3d(1.0, 0.0, 0.0));
        controller->applyYaw(1.0);
        controller->dolly(0.5);
        controller->tick(dt);
        EXPECT_EQ(controller->orbitVelocity(), Eigen::Vector3d(1.0, 0.0, 0.0));
        EXPECT_EQ(controller->rotationVelocity(), Eigen::Vector3d(0.0, 1.0, 0.0));
        EXPECT_EQ(controller->dollyFactor(), 0.5);
        EXPECT_TRUE(vectorsNear(observer->position(), start, 1e-12));
        EXPECT_TRUE(rotationsNear(observer->orientation(), Eigen::Quaterniond::Identity(), 1e-15));
    }

    // At the very centre of a globe, with or without axes, the pose stays finite.
    for (const Eigen::Vector3d& semiAxes :
        { Eigen::Vector3d(3000.0, 3000.0, 3000.0), Eigen::Vector3d(0.0, 0.0, 0.0) }) {
        auto [observer, controller] = controlledObserver(makeGlobe(semiAxes), Eigen::Vector3d::Zero());
        controller->dolly(1.5);
        controller->applyOrbitTorque(Eigen::Vector3d(0.0, 1.0, 0.0));
        controller->tick(0.01);
        EXPECT_EQ(observer->position(), Eigen::Vector3d::Zero());
        EXPECT_TRUE(hasAxes(observer->orientation()));
    }

    // Without an observer a tick does nothing.
    auto idle = makeCounted<ObserverController>();
    idle->applyYaw(1.0);
    idle->tick(0.1);
    EXPECT_EQ(idle->rotationVelocity(), Eigen::Vector3d(0.0, 1.0, 0.0));
}

// A centre or a frame that stops having a finite state as time goes on would
// leave the camera nowhere: it stays where it last was, in inertial axes,
// about the nearest body of its centre's chain that still has a position,
// and its damped motion stops.
TEST(ObserverController, KeepsTheLastFinitePoseWhenItsCentreOrFrameOverflows)
{
    const double later = 100.0 * testsupport::kOrbitOverflowTime;
    const auto overflowing = testsupport::makeEntity("Overflowing", testsupport::makeOverflowingOrbit(7000.0));
    const auto planet = testsupport::makeFixedEntity("Planet", Eigen::Vector3d(1e8, 0.0, 0.0));
    const auto moon = testsupport::makeEntity("Moon", testsupport::makeOverflowingOrbit(7000.0), planet);
    // Turns through an angle that overflows by the later time.
    const auto racing = makeCounted<testsupport::SpinningFrame>(
        Eigen::Quaterniond::Identity(), Eigen::Vector3d(0.0, 1.0, 1.0), 1e301);
    const Eigen::Quaterniond turned(Eigen::AngleAxisd(0.6, Eigen::Vector3d(1.0, -2.0, 0.5).normalized()));

    struct Case {
        const char* what;
        CountedPtr<Entity> center;
        CountedPtr<Frame> frame; // null: the ICRF axes
        Entity* centerAfter;
    };
    const Case cases[] = {
        { "a centre orbiting nothing", overflowing, nullptr, nullptr },
        { "a centre orbiting a planet", moon, nullptr, planet.get() },
        { "a turning frame", planet, racing, planet.get() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto [observer, controller] = controlledObserver(c.center, Eigen::Vector3d(0.0, 3000.0, 4000.0));
        observer->setOrientation(turned);
        if (c.frame) {
            ASSERT_TRUE(observer->updatePositionFrame(c.frame, 0.0));
            ASSERT_TRUE(observer->updatePointingFrame(c.frame, 0.0));
        }
        const Eigen::Vector3d position = observer->absolutePosition(0.0);
        const Eigen::Quaterniond orientation = observer->absoluteOrientation(0.0);
        EXPECT_FALSE(controller->keepFinite(0.0));
        EXPECT_EQ(observer->center(), c.center.get());

        controller->applyYaw(1.0);
        ASSERT_FALSE(observer->absolutePosition(later).allFinite() && hasAxes(observer->absoluteOrientation(later)));
        const ObserverPlacement before = observer->placement();
        ObserverPlacement lost;
        EXPECT_TRUE(controller->keepFinite(later, &lost));
        EXPECT_FALSE(observer->isPlacedAt(before));
        // Held where its pose is sound now, and known so.
        EXPECT_EQ(observer->soundTime(), later);
        EXPECT_TRUE(observer->checkSoundAt(later));
        EXPECT_EQ(lost.center, c.center);
        EXPECT_EQ(lost.position, before.position);
        EXPECT_EQ(lost.orientation.coeffs(), before.orientation.coeffs());
        EXPECT_EQ(observer->center(), c.centerAfter);
        EXPECT_EQ(observer->positionFrame(), InertialFrame::icrf());
        EXPECT_EQ(observer->pointingFrame(), InertialFrame::icrf());
        for (double t : { 0.0, later }) {
            // About the planet, 1e8 km out, a double carries about 1.5e-8 km.
            EXPECT_TRUE(vectorsNear(observer->absolutePosition(t), position, 1e-7)) << t;
            EXPECT_TRUE(rotationsNear(observer->absoluteOrientation(t), orientation, 1e-15)) << t;
        }
        EXPECT_EQ(controller->rotationVelocity(), Eigen::Vector3d::Zero());
        EXPECT_FALSE(controller->keepFinite(later));

        // The placement it lost goes back on only where it is finite again.
        const ObserverPlacement held = observer->placement();
        const int refused = observer->refusedChanges();
        EXPECT_FALSE(observer->setPlacement(lost, later));
        EXPECT_EQ(observer->refusedChanges(), refused + 1);
        EXPECT_TRUE(observer->isPlacedAt(held));
        EXPECT_TRUE(observer->setPlacement(lost, 0.0));
        EXPECT_TRUE(observer->isPlacedAt(before));
    }
}

// Held, the camera keeps the place it last had, never one from before the
// last change: at a lost frame about a centre that has a position (here one
// that moves at 30 km/s), its place relative to the centre in the frame's
// last axes, so its distance stays; at a lost centre, its offset from the
// body that centre moves about. "Last" is the last time its pose was found
// sound, by a check or by a change checked at a time (as a state URL or a
// command makes).
TEST(ObserverController, HeldAtALostFrameOrCentreTheCameraKeepsTheLastPlaceItHad)
{
    const double later = 100.0 * testsupport::kOrbitOverflowTime;
    const double checked = 0.02 * testsupport::kOrbitOverflowTime;
    const double changed = 0.05 * testsupport::kOrbitOverflowTime;
    const auto planet = testsupport::makeEntity("Planet",
        makeCounted<testsupport::LinearTrajectory>(Eigen::Vector3d(1e8, 0.0, 0.0), Eigen::Vector3d(0.0, 30.0, 0.0)));
    const auto moon = testsupport::makeEntity("Moon", testsupport::makeOverflowingOrbit(7000.0), planet);
    // Turns through an angle that overflows by the later time.
    const auto racing = makeCounted<testsupport::SpinningFrame>(
        Eigen::Quaterniond::Identity(), Eigen::Vector3d(0.0, 1.0, 1.0), 1e301);
    ASSERT_FALSE(hasAxes(racing->orientation(later)));
    ASSERT_TRUE(hasAxes(racing->orientation(changed)));
    const CountedPtr<Frame> icrf(InertialFrame::icrf());
    const Eigen::Vector3d first(0.0, 3000.0, 4000.0);
    const Eigen::Vector3d second(-1200.0, 500.0, 9000.0);
    const Eigen::Quaterniond turned(Eigen::AngleAxisd(0.6, Eigen::Vector3d(1.0, -2.0, 0.5).normalized()));

    struct Case {
        const char* what;
        CountedPtr<Entity> center;
        CountedPtr<Frame> frame;
        bool changedAfterTheCheck; // placed anew, checked at a later time
    };
    const Case cases[] = {
        { "a lost frame, after a check", planet, racing, false },
        { "a lost frame, after a change", planet, racing, true },
        { "a lost centre, after a check", moon, icrf, false },
        { "a lost centre, after a change", moon, icrf, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto [observer, controller] = controlledObserver(c.center, first);
        ASSERT_TRUE(observer->setPlacement({ c.center, c.frame, c.frame, first, turned }, 0.0));
        EXPECT_FALSE(controller->keepFinite(checked));
        double last = checked;
        if (c.changedAfterTheCheck) {
            ASSERT_TRUE(observer->setPlacement({ c.center, c.frame, c.frame, second, turned }, changed));
            last = changed;
        }
        const Eigen::Vector3d place = observer->absolutePosition(last);
        const Eigen::Vector3d offset = place - c.center->position(last);
        const Eigen::Quaterniond orientation = observer->absoluteOrientation(last);
        const double distance = observer->position().norm();

        EXPECT_TRUE(controller->keepFinite(later));
        EXPECT_EQ(observer->center(), planet.get());
        EXPECT_TRUE(rotationsNear(observer->absoluteOrientation(later), orientation, 1e-12));
        if (c.center == planet) {
            EXPECT_TRUE(vectorsNear(observer->absolutePosition(later) - planet->position(later), offset, 1e-6));
            EXPECT_NEAR(observer->position().norm(), distance, 1e-9);
        } else {
            // 7.5e9 km out, a double carries about 1e-6 km.
            EXPECT_TRUE(vectorsNear(observer->absolutePosition(later) - planet->position(later),
                place - planet->position(last), 1e-5));
        }
    }
}

// Held at a lost centre, the camera goes on with the body that centre moves
// about: its offset from that body stays as it was at the last sound time,
// however far the clock has gone since, so the body stays where it was in
// the view. A probe 20,000 km from an Earth moving at 29.8 km/s, the camera
// 60,000 km from the probe: one day past two hours of data, and a probe with
// data 1,000 s of every 2,000 s, in steps of a tick at 10,000 and 100,000
// times real time, forward and backward, also when the body between the
// probe and the Earth has no position in the gaps either.
TEST(ObserverController, HeldAtALostCentreTheCameraKeepsItsOffsetFromTheBodyItMovesWith)
{
    const auto earth = testsupport::makeEntity("Earth",
        makeCounted<testsupport::LinearTrajectory>(Eigen::Vector3d(1.496e8, 0.0, 0.0), Eigen::Vector3d(0.0, 29.8, 0.0)));
    const Eigen::Vector3d probeOffset(2e4, 0.0, 0.0);
    const Eigen::Vector3d probeVelocity(0.8, -1.5, 0.3);
    const auto gappy = [&](double period, double covered) {
        return makeCounted<GappyTrajectory>(probeOffset, probeVelocity, period, covered);
    };
    // Two hours of data, then none for a long while.
    const auto shortLived = testsupport::makeEntity("Probe", gappy(1e9, 7200.0), earth);
    const auto flickering = testsupport::makeEntity("Probe", gappy(2000.0, 1000.0), earth);
    const auto relay = testsupport::makeEntity("Relay",
        makeCounted<GappyTrajectory>(Eigen::Vector3d(0.0, 5e3, 0.0), Eigen::Vector3d::Zero(), 2000.0, 1000.0), earth);
    const auto onRelay = testsupport::makeFixedEntity("Probe", probeOffset, relay);
    // A mission's arcs begin and end: before and after them the probe, and
    // what is placed about it, does not exist.
    const auto mission
        = testsupport::makeEntity("Probe", makeCounted<testsupport::LinearTrajectory>(probeOffset, probeVelocity), earth);
    testsupport::setLifetime(*mission, 0.0, 7200.0);
    const auto onMission = testsupport::makeFixedEntity("Plume", Eigen::Vector3d(0.0, 0.0, 30.0), mission);
    const Eigen::Vector3d cameraOffset(0.0, 6e4, 0.0);

    struct Case {
        const char* what;
        CountedPtr<Entity> probe;
        double start; // in data
        double step;
        int steps;
    };
    const Case cases[] = {
        { "one day forward past the end of the data", shortLived, 7000.0, kSecondsPerDay, 1 },
        { "ticks of 1,000 s forward", flickering, 500.0, 1000.0, 12 },
        { "ticks of 1,000 s backward", flickering, 500.0, -1000.0, 12 },
        { "ticks of 1,500 s forward", flickering, 900.0, 1500.0, 12 },
        { "ticks of 10,000 s backward", flickering, 900.0, -1e4 + 300.0, 12 },
        { "the body between also lost, forward", onRelay, 500.0, 1000.0, 12 },
        { "the body between also lost, backward", onRelay, 500.0, -1000.0, 12 },
        { "time running past the last arc", mission, 7000.0, 35.0, 12 },
        { "time running back past the first arc", mission, 200.0, -35.0, 12 },
        { "a day past the last arc", mission, 7000.0, kSecondsPerDay, 1 },
        { "about a body past its last arc", onMission, 7000.0, 35.0, 12 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto [observer, controller] = controlledObserver(c.probe, cameraOffset);
        const CountedPtr<Frame> icrf(InertialFrame::icrf());
        const ObserverPlacement riding { c.probe, icrf, icrf, cameraOffset, Eigen::Quaterniond::Identity() };
        ASSERT_TRUE(observer->setPlacement(riding, c.start));
        double t = c.start;
        Eigen::Vector3d lastOffset = observer->absolutePosition(t) - earth->position(t);
        int losses = 0;
        for (int i = 0; i < c.steps; ++i) {
            t += c.step;
            // With data again the camera goes back onto the probe, as the view puts it.
            if (!observer->isPlacedAt(riding) && observer->setPlacement(riding, t)) {
                lastOffset = observer->absolutePosition(t) - earth->position(t);
                continue;
            }
            const bool held = controller->keepFinite(t);
            const Eigen::Vector3d offset = observer->absolutePosition(t) - earth->position(t);
            if (held) {
                ++losses;
                EXPECT_EQ(observer->center(), earth.get()) << t;
                // 1.5e8 km out, a double carries about 3e-8 km.
                EXPECT_TRUE(vectorsNear(offset, lastOffset, 1e-6)) << t;
            }
            lastOffset = offset;
        }
        EXPECT_GT(losses, 0);
    }
}
