/*
 * Checks where arrow visualizers point, how they turn and colour their arrow, and which bodies
 * they refer to. Scene supplies a moving ship whose trajectory, body frame and rotation model are
 * turned differently, so expected directions can be composed by hand from those turns. The
 * direction tables hold visualizers through their base class and run them through the same checks,
 * first as built and then reversed. Later tests take the turn from +x on its own, the accessors
 * that reach the arrow geometry, and the references that lead through frames, sensors and switched
 * geometry to an entity.
 */
#include "tavril/visualizers/vector_visualizer.h"

#include "tavril/scene/arc.h"
#include "tavril/scene/body_fixed_frame.h"
#include "tavril/scene/fixed_rotation_model.h"
#include "tavril/scene/frame_axes.h"
#include "tavril/scene/two_body_rotating_frame.h"
#include "tavril/visualizers/body_fixed_frame_visualizer.h"
#include "tavril/visualizers/direction_vector_visualizer.h"
#include "tavril/visualizers/fixed_vector_visualizer.h"
#include "tavril/visualizers/frame_visualizer.h"
#include "tavril/visualizers/intermediate_frame_visualizer.h"
#include "tavril/visualizers/plane_visualizer.h"
#include "tavril/visualizers/sensor_frustum_geometry.h"
#include "tavril/visualizers/time_switched_geometry.h"
#include "tavril/visualizers/trajectory_geometry.h"
#include "tavril/visualizers/velocity_vector_visualizer.h"
#include "tavril/visualizers/view_ellipse_visualizer.h"

#include "tests/support/circular_trajectory.h"
#include "tests/support/constant_frame.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/scene_builders.h"
#include "tests/support/spinning_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using tavril::BodyFixedFrameVisualizer;
using tavril::CountedPtr;
using tavril::DirectionVectorVisualizer;
using tavril::Entity;
using tavril::FixedVectorVisualizer;
using tavril::FrameVisualizer;
using tavril::IntermediateFrameVisualizer;
using tavril::makeCounted;
using tavril::rotationFromTo;
using tavril::Spectrum;
using tavril::VectorVisualizer;
using tavril::VelocityVectorVisualizer;
using testsupport::kArcBeginning;
using testsupport::vectorsNear;

namespace {

// Red, green and blue are expected for axes named exactly "X", "Y" and "Z"; the arrows with
// another name or no axis at all are expected in white.
const Spectrum kRed(1, 0, 0);
const Spectrum kGreen(0, 1, 0);
const Spectrum kBlue(0, 0, 1);
const Spectrum kWhite(1, 1, 1);

Eigen::Quaterniond turn(double angle, const Eigen::Vector3d& axis)
{
    // AngleAxisd needs a unit axis to give a pure rotation, so callers may pass one such as (1, 1,
    // 0), whose length is √2.
    return Eigen::Quaterniond(Eigen::AngleAxisd(angle, axis.normalized()));
}

// A ship on a circle of 7000 km about the origin, whose arc has a turned
// trajectory frame, a turned body frame and a rotation model on top of it.
struct Scene {
    // The three turns have different axes and angles, so using the wrong one, leaving one out or
    // multiplying two in the wrong order changes the expected vectors.
    const Eigen::Quaterniond trajectoryTurn = turn(0.4, { 1, 0, 0 });
    const Eigen::Quaterniond bodyFrameTurn = turn(0.9, { 0, 0, 1 });
    const Eigen::Quaterniond rotationTurn = turn(-0.6, { 1, 1, 0 });
    CountedPtr<Entity> ship = testsupport::makeEntity("Ship", makeCounted<testsupport::CircularTrajectory>(7000, 6000));
    CountedPtr<Entity> moon = testsupport::makeFixedEntity("Moon", { 3e5, -4e5, 1.2e5 });
    CountedPtr<Entity> origin = testsupport::makeFixedEntity("Origin", Eigen::Vector3d::Zero());

    Scene()
    {
        // The turns sit on the ship's arc rather than on the ship, which is why a time outside the
        // arc leaves the visualizers without them.
        tavril::Arc* arc = testsupport::arcOf(*ship);
        arc->setTrajectoryFrame(makeCounted<testsupport::ConstantFrame>(trajectoryTurn));
        arc->setBodyFrame(makeCounted<testsupport::ConstantFrame>(bodyFrameTurn));
        arc->setRotationModel(makeCounted<tavril::FixedRotationModel>(rotationTurn));
    }
};

} // namespace

TEST(VectorVisualizer, KindsPointWhereTheirDirectionsLie)
{
    const Scene scene;
    const double t = 250.0;
    // The rightmost turn acts first: a body axis goes through the rotation model, then through the
    // body frame. The trajectory's turn has no part in the attitude, only in position and
    // velocity.
    const Eigen::Quaterniond attitude = scene.bodyFrameTurn * scene.rotationTurn;
    // This frame's orientation depends on time, so the frame cases below pass only if the
    // visualizer asks for it at the same t as the expectation does.
    const auto spinning = makeCounted<testsupport::SpinningFrame>(turn(0.3, { 0, 1, 1 }), Eigen::Vector3d::UnitX(), 1e-3);
    // Returns the base pointer so that the result fits the table. The frame has to be set here,
    // because a FrameVisualizer without one falls back to the bare axis, as FallbackDirections
    // shows.
    const auto framed = [&](const std::string& axis) {
        auto visualizer = makeCounted<FrameVisualizer>(axis, 10.0);
        visualizer->setFrame(spinning);
        return CountedPtr<VectorVisualizer>(visualizer);
    };
    // The circle's velocity at t, in the trajectory frame, points along +y turned by 2π t / 6000.
    const double phase = 2 * EIGEN_PI * t / 6000;
    // The tangent of the circle, already of unit length: at t = 250 the phase is 2π · 250 / 6000,
    // or 15°, giving about (−0.259, 0.966, 0) before the trajectory frame turns it. The visualizer
    // is therefore expected to drop the speed and return a unit vector.
    const Eigen::Vector3d velocity = scene.trajectoryTurn * Eigen::Vector3d(-std::sin(phase), std::cos(phase), 0);
    // At 15° this is about (6761, 1812, 0) km before the turn. It is needed because the direction
    // to the Moon starts at the ship, not at the origin.
    const Eigen::Vector3d shipPosition = scene.trajectoryTurn * (7000 * Eigen::Vector3d(std::cos(phase), std::sin(phase), 0));
    // Its length is 3, not 1, to show that a fixed vector comes back rotated but not normalised,
    // unlike the target and velocity directions.
    const Eigen::Vector3d boresight(1, 2, 2);

    struct Case {
        std::string name;
        CountedPtr<VectorVisualizer> visualizer;
        Eigen::Vector3d direction;
        Spectrum color;
        std::string label;
    };
    // The "W" and "x" rows cover names that are not an axis: they point along +x, stay white and
    // keep the given name as label. The lower-case "x" also shows that the match is
    // case-sensitive. The intermediate rows leave out the rotation model's turn, which is what
    // sets them apart from the body rows.
    const std::vector<Case> cases = {
        { "body X", makeCounted<BodyFixedFrameVisualizer>("X", 10), attitude * Eigen::Vector3d::UnitX(), kRed, "X" },
        { "body Y", makeCounted<BodyFixedFrameVisualizer>("Y", 10), attitude * Eigen::Vector3d::UnitY(), kGreen, "Y" },
        { "body Z", makeCounted<BodyFixedFrameVisualizer>("Z", 10), attitude * Eigen::Vector3d::UnitZ(), kBlue, "Z" },
        { "body W", makeCounted<BodyFixedFrameVisualizer>("W", 10), attitude * Eigen::Vector3d::UnitX(), kWhite, "W" },
        { "intermediate X", makeCounted<IntermediateFrameVisualizer>("X", 10),
            scene.bodyFrameTurn * Eigen::Vector3d::UnitX(), kRed, "X" },
        { "intermediate Y", makeCounted<IntermediateFrameVisualizer>("Y", 10),
            scene.bodyFrameTurn * Eigen::Vector3d::UnitY(), kGreen, "Y" },
        { "intermediate Z", makeCounted<IntermediateFrameVisualizer>("Z", 10),
            scene.bodyFrameTurn * Eigen::Vector3d::UnitZ(), kBlue, "Z" },
        { "frame X", framed("X"), spinning->orientation(t) * Eigen::Vector3d::UnitX(), kRed, "X" },
        { "frame Y", framed("Y"), spinning->orientation(t) * Eigen::Vector3d::UnitY(), kGreen, "Y" },
        { "frame Z", framed("Z"), spinning->orientation(t) * Eigen::Vector3d::UnitZ(), kBlue, "Z" },
        { "frame other name", framed("x"), spinning->orientation(t) * Eigen::Vector3d::UnitX(), kWhite, "x" },
        { "fixed vector", makeCounted<FixedVectorVisualizer>(10, boresight), attitude * boresight, kWhite, "" },
        { "direction", makeCounted<DirectionVectorVisualizer>(10, scene.moon),
            (scene.moon->position(t) - shipPosition).normalized(), kWhite, "Moon" },
        { "velocity", makeCounted<VelocityVectorVisualizer>(10), velocity, kWhite, "Velocity" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared without normalising, so the length counts as well: the fixed vector must still
        // measure 3 here.
        EXPECT_TRUE(vectorsNear(c.visualizer->direction(scene.ship.get(), t), c.direction, 1e-12));
        EXPECT_EQ(c.visualizer->color(), c.color);
        EXPECT_EQ(c.visualizer->label(), c.label);
        EXPECT_FALSE(c.visualizer->isLabelEnabled());
        EXPECT_EQ(c.visualizer->vectorGeometry()->size(), 10.0);
        // The arrow turns +x onto the direction.
        const Eigen::Vector3d unit = c.direction.normalized();
        // Only the image of +x is compared, since the roll about the arrow's own line is not fixed
        // by its direction.
        EXPECT_TRUE(vectorsNear(c.visualizer->orientation(scene.ship.get(), t) * Eigen::Vector3d::UnitX(), unit, 1e-12));

        // Changes the visualizer held in the table, so the checks of the plain direction have to
        // come before this line.
        c.visualizer->setAntiVector(true);
        EXPECT_TRUE(vectorsNear(c.visualizer->direction(scene.ship.get(), t), -c.direction, 1e-12));
        EXPECT_TRUE(
            vectorsNear(c.visualizer->orientation(scene.ship.get(), t) * Eigen::Vector3d::UnitX(), -unit, 1e-12));
    }
}

TEST(VectorVisualizer, FallbackDirections)
{
    const Scene scene;
    // One second before the ship's arc begins, so there is no arc to give a velocity or a body
    // frame.
    const double outside = kArcBeginning - 1.0;
    // Used with the entity at the origin, so the offset is also the separation between holder and
    // target. The table keeps the target alive through the visualizer it is handed to.
    const auto nearby = [&](const Eigen::Vector3d& offset) {
        return makeCounted<DirectionVectorVisualizer>(1, testsupport::makeFixedEntity("Near", offset));
    };
    const auto frameless = makeCounted<FrameVisualizer>("Y", 1.0);

    struct Case {
        std::string name;
        CountedPtr<VectorVisualizer> visualizer;
        const Entity* entity;
        double t;
        Eigen::Vector3d direction;
        Eigen::Vector3d antiDirection;
    };
    const Eigen::Vector3d x = Eigen::Vector3d::UnitX();
    // Two kinds of fallback meet here. A missing or coincident target gives +x, which the reversal
    // still flips to −x, while a velocity that cannot be found or is zero gives +x both ways.
    // Frame and body axes fall back to their own untransformed axis. The pair at 0.9e-12 and 2e-12
    // km brackets the separation below which a target counts as coincident: the first gives +x,
    // the second the true direction +y.
    const std::vector<Case> cases = {
        { "target at the entity", makeCounted<DirectionVectorVisualizer>(1, scene.origin), scene.origin.get(), 0, x, -x },
        { "target 0.9e-12 km away", nearby({ 0, 0.9e-12, 0 }), scene.origin.get(), 0, x, -x },
        { "target 2e-12 km away", nearby({ 0, 2e-12, 0 }), scene.origin.get(), 0, Eigen::Vector3d::UnitY(),
            -Eigen::Vector3d::UnitY() },
        { "no target", makeCounted<DirectionVectorVisualizer>(1, nullptr), scene.ship.get(), 0, x, -x },
        { "direction without entity", nearby({ 0, 5, 0 }), nullptr, 0, x, -x },
        { "velocity outside every arc", makeCounted<VelocityVectorVisualizer>(1), scene.ship.get(), outside, x, x },
        { "velocity at rest", makeCounted<VelocityVectorVisualizer>(1), scene.origin.get(), 0, x, x },
        { "velocity without entity", makeCounted<VelocityVectorVisualizer>(1), nullptr, 0, x, x },
        { "intermediate outside every arc", makeCounted<IntermediateFrameVisualizer>("Z", 1), scene.ship.get(), outside,
            Eigen::Vector3d::UnitZ(), -Eigen::Vector3d::UnitZ() },
        { "body axes without entity", makeCounted<BodyFixedFrameVisualizer>("Y", 1), nullptr, 0,
            Eigen::Vector3d::UnitY(), -Eigen::Vector3d::UnitY() },
        { "fixed vector without entity", makeCounted<FixedVectorVisualizer>(1, Eigen::Vector3d(0, 0, 3)), nullptr, 0,
            Eigen::Vector3d(0, 0, 3), Eigen::Vector3d(0, 0, -3) },
        { "frame not yet set", frameless, scene.ship.get(), 0, Eigen::Vector3d::UnitY(), -Eigen::Vector3d::UnitY() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(vectorsNear(c.visualizer->direction(c.entity, c.t), c.direction, 1e-15));
        // Reversing the same object, rather than building a second one, also shows that the flag
        // takes effect after a direction has been computed.
        c.visualizer->setAntiVector(true);
        EXPECT_TRUE(vectorsNear(c.visualizer->direction(c.entity, c.t), c.antiDirection, 1e-15));
    }
}

// Toward a body with no position, or from one, an arrow has no direction:
// its turn is not finite, which the renderer leaves undrawn.
TEST(VectorVisualizer, ArrowsWithoutADirectionHaveNoTurn)
{
    const Scene scene;
    // A single NaN coordinate is enough to make the distance to this body NaN, so no direction can
    // be derived from it.
    const auto lost = testsupport::makeFixedEntity("Lost", Eigen::Vector3d(std::nan(""), 0.0, 0.0));
    const auto toLost = makeCounted<DirectionVectorVisualizer>(1, lost);
    const auto toMoon = makeCounted<DirectionVectorVisualizer>(1, scene.moon);
    // Handed a NaN target directly, rotationFromTo answers with the identity, as the next test
    // shows. If that came through here, the arrow would be drawn along +x as though it had a
    // direction.
    EXPECT_FALSE(tavril::hasAxes(toLost->orientation(scene.origin.get(), 0.0)));
    EXPECT_FALSE(tavril::hasAxes(toMoon->orientation(lost.get(), 0.0)));
    // The visualizer that has just failed from the lost body works from a body with a position, so
    // the failure belongs to the call and does not stick to the object.
    EXPECT_TRUE(tavril::hasAxes(toMoon->orientation(scene.origin.get(), 0.0)));
}

TEST(VectorVisualizer, RotationFromToTurnsOntoTheTarget)
{
    const Eigen::Vector3d x = Eigen::Vector3d::UnitX();
    // isApprox compares the four coefficients, so the identity has to come out with w = +1; the
    // equivalent rotation with w = −1 would fail.
    EXPECT_TRUE(rotationFromTo(x, x).isApprox(Eigen::Quaterniond::Identity()));
    EXPECT_TRUE(rotationFromTo(x, Eigen::Vector3d(4, 0, 0)).isApprox(Eigen::Quaterniond::Identity()));

    // Opposite vectors: a half turn about an axis perpendicular to both.
    for (const Eigen::Vector3d& from : { x, Eigen::Vector3d(1, -2, 0.5), Eigen::Vector3d(0, 0, 1) }) {
        SCOPED_TRACE(testing::Message() << "from " << from.transpose());
        // The cross product of opposite vectors is zero and gives no axis, so one has to be
        // chosen. The three start vectors are linearly independent, so no single fixed axis is
        // perpendicular to them all. The factor 3 shows that lengths do not matter.
        const Eigen::Quaterniond halfTurn = rotationFromTo(from, -3 * from);
        EXPECT_NEAR(halfTurn.norm(), 1.0, 1e-15);
        EXPECT_NEAR(Eigen::AngleAxisd(halfTurn).angle(), EIGEN_PI, 1e-12);
        // The vector part of the quaternion lies along the rotation axis, so a zero dot product
        // means that the axis is perpendicular to the start vector.
        EXPECT_NEAR(halfTurn.vec().dot(from), 0.0, 1e-12);
        EXPECT_TRUE(vectorsNear(halfTurn * from, -from, 1e-12));
    }

    // A unit vector, since 4 + 9 + 36 = 49 = 7². The call below passes it 7 times as long and
    // still expects the unit vector back.
    const Eigen::Vector3d to = Eigen::Vector3d(-2, 3, 6) / 7.0;
    EXPECT_TRUE(vectorsNear(rotationFromTo(x, 7 * to) * x, to, 1e-15));

    // Nothing to turn onto: the arrow keeps +x rather than a scaled, non-unit turn.
    for (const Eigen::Vector3d& degenerate : { Eigen::Vector3d(0, 0, 0), Eigen::Vector3d(NAN, 0, 1),
             Eigen::Vector3d(INFINITY, 0, 0) }) {
        EXPECT_TRUE(rotationFromTo(x, degenerate).isApprox(Eigen::Quaterniond::Identity())) << degenerate.transpose();
    }
}

TEST(VectorVisualizer, AccessorsReachTheArrow)
{
    VelocityVectorVisualizer velocity(250.0);
    tavril::VectorGeometry* arrow = velocity.vectorGeometry();
    // An ASSERT, because the checks below write through the visualizer and read through this
    // pointer, which is meaningful only if both are the same geometry.
    ASSERT_EQ(velocity.geometry(), arrow);
    EXPECT_EQ(arrow->shaftLength(), 0.9f);
    EXPECT_EQ(arrow->shaftRadius(), 0.01f);
    EXPECT_EQ(arrow->headLength(), 0.1f);
    EXPECT_EQ(arrow->headRadius(), 0.02f);
    // The size of 250 given to the constructor leaves the scale at 1; the two are separate
    // factors.
    EXPECT_EQ(arrow->scale(), 1.0);
    EXPECT_EQ(arrow->opacity(), 1.0f);
    EXPECT_FALSE(velocity.isAntiVector());

    velocity.setColor(Spectrum(0.25f, 1.0f, 1.0f));
    velocity.setOpacity(0.6f);
    velocity.setScale(3.0);
    velocity.setLabel("Anti-Velocity");
    velocity.setLabelEnabled(true);
    EXPECT_EQ(arrow->color(), Spectrum(0.25f, 1.0f, 1.0f));
    EXPECT_EQ(arrow->opacity(), 0.6f);
    EXPECT_EQ(arrow->scale(), 3.0);
    EXPECT_EQ(arrow->label(), "Anti-Velocity");
    EXPECT_TRUE(arrow->isLabelEnabled());
    EXPECT_EQ(velocity.className(), "Visualizer");
    EXPECT_EQ(arrow->className(), "Geometry");
}

// What a visualizer draws toward or about, beyond the body holding it, is what
// it refers to: an arrow's target, an axis's or a plane's frame, a limb's body
// and viewpoint, a plot's frame, a sensor's source and target (a sensor and a
// time-switched geometry of one let go of them). Arrows that point by their
// holder alone refer to nothing.
TEST(VectorVisualizer, VisualizersReferToWhatTheyDrawTowardOrIn)
{
    const Scene scene;
    // The Moon is reached only through this frame, so the axis and plane cases pass only if the
    // visualizer passes the question on to its frame.
    const CountedPtr<tavril::Frame> moonFixed = makeCounted<tavril::BodyFixedFrame>(scene.moon);
    const auto axis = makeCounted<FrameVisualizer>("X", 10.0);
    axis->setFrame(moonFixed);
    const auto plane = makeCounted<tavril::PlaneVisualizer>(10.0);
    plane->setFrame(moonFixed);
    const auto plot = makeCounted<tavril::TrajectoryGeometry>();
    plot->setFrame(makeCounted<tavril::TwoBodyRotatingFrame>(scene.origin, scene.moon));
    const auto sensor = makeCounted<tavril::SensorFrustumGeometry>();
    sensor->setSource(scene.ship.get());
    sensor->setTarget(scene.moon.get());
    const auto switched = makeCounted<tavril::TimeSwitchedGeometry>();
    // The visualizer holds the switched geometry, which holds the sensor, so a query must go down
    // two levels to find the ship and the Moon.
    switched->addGeometry(0.0, sensor.get());
    const auto switchedSensor = makeCounted<tavril::Visualizer>(switched);
    struct Case {
        const char* name;
        CountedPtr<tavril::Visualizer> visualizer;
        std::string referred; // the names of Ship, Moon and Origin it refers to
    };
    const Case cases[] = {
        { "toward the Moon", makeCounted<DirectionVectorVisualizer>(10.0, scene.moon), "Moon" },
        { "velocity", makeCounted<VelocityVectorVisualizer>(10.0), "" },
        { "body axes", makeCounted<BodyFixedFrameVisualizer>("X", 10.0), "" },
        { "the Moon's axes", axis, "Moon" },
        { "plane in the Moon's axes", plane, "Moon" },
        { "the Moon's limb seen from the ship", makeCounted<tavril::ViewEllipseVisualizer>(scene.moon, scene.ship),
            "ShipMoon" },
        { "plot turning with the Moon", makeCounted<tavril::Visualizer>(plot), "MoonOrigin" },
        { "plot in inertial axes", makeCounted<tavril::Visualizer>(makeCounted<tavril::TrajectoryGeometry>()), "" },
        { "sensor, switched in", switchedSensor, "ShipMoon" },
    };
    // Asks about one body at a time and in a fixed order, so the result is "ShipMoon" whichever of
    // the two the visualizer looks at first. Bodies are matched by address; their names only make
    // the result readable.
    const auto referred = [&scene](const tavril::Visualizer& visualizer) {
        std::string names;
        for (const CountedPtr<Entity>& body : { scene.ship, scene.moon, scene.origin }) {
            if (visualizer.refersTo([&body](const Entity& entity) { return &entity == body.get(); })) {
                names += body->name();
            }
        }
        return names;
    };
    for (const Case& c : cases) {
        EXPECT_EQ(referred(*c.visualizer), c.referred) << c.name;
    }

    // Called on the outer geometry but checked on the sensor inside it: only the entity that the
    // predicate picks is dropped, and the source stays.
    switched->forgetEntities([&scene](const Entity& entity) { return &entity == scene.moon.get(); });
    EXPECT_EQ(sensor->source(), scene.ship.get());
    EXPECT_EQ(sensor->target(), nullptr);
    EXPECT_EQ(referred(*switchedSensor), "Ship");
}
