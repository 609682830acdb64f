/*
 * Checks where entities are, how they are turned and what they report when they have no place or
 * axes. Most tests build a chain with addArc: each entity gets one Arc with a trajectory, a centre
 * and frames, and a position is the centre's position plus the offset turned by the trajectory
 * frame. NaN coordinates mean that there is no position, and they pass down the chain to what is
 * placed about it. Arcs hold their centres by counted references, so a test that closes a loop of
 * centres has to break it before it ends.
 */
#include "common/constants.h"
#include "tavril/scene/body.h"
#include "tavril/scene/body_fixed_frame.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/constant_frame_direction.h"
#include "tavril/scene/dun_body_fixed_frame.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/fixed_point_trajectory.h"
#include "tavril/scene/fixed_rotation_model.h"
#include "tavril/scene/frame_axes.h"
#include "tavril/scene/geometry.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/intermediate_frame.h"
#include "tavril/scene/keplerian_trajectory.h"
#include "tavril/scene/light_source.h"
#include "tavril/scene/relative_position_vector.h"
#include "tavril/scene/relative_velocity_frame.h"
#include "tavril/scene/two_body_rotating_frame.h"
#include "tavril/scene/two_vector_frame.h"
#include "tavril/scene/visualizer.h"
#include "tavril/render/texture_map.h"

#include "tests/support/debug_log_capture.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/linear_trajectory.h"
#include "tests/support/spinning_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavril;
using testsupport::DebugLogCapture;
using testsupport::rotationsNear;
using testsupport::rotationX;
using testsupport::rotationZ;
using testsupport::SpinningFrame;
using testsupport::vectorsNear;

namespace {

// Gives the entity one arc from `beginning` lasting `duration`.
CountedPtr<Arc> addArc(Entity& entity, const Eigen::Vector3d& position, const CountedPtr<Entity>& center = nullptr,
    const CountedPtr<Frame>& frame = nullptr, double beginning = -1e9, double duration = 2e9)
{
    auto arc = makeCounted<Arc>();
    arc->setCenter(center);
    arc->setTrajectory(makeCounted<FixedPointTrajectory>(position));
    // Without a frame the arc keeps its default, the ICRF axes, in which offsets are added
    // unturned.
    if (frame) {
        arc->setTrajectoryFrame(frame);
    }
    // The duration has to be set before the chronology takes the arc, because the total span is
    // summed then. Set later, it would leave a span of 0.
    arc->setDuration(duration);
    // The beginning belongs to the whole chronology, so a second call for one entity would move
    // its first arc as well. The defaults cover -1e9 to 1e9 seconds.
    entity.chronology()->setBeginning(beginning);
    entity.chronology()->addArc(arc);
    // The arc is shared with the chronology, so changes a test makes to its frames, centre or
    // trajectory later take effect on the entity.
    return arc;
}

// Orientation and spin are set apart and do not follow from each other: the orientation stays the
// same at all times even with a spin that is not zero. That lets a test see what is done to each
// one.
class ConstantSpinModel : public RotationModel {
public:
    ConstantSpinModel(const Eigen::Quaterniond& orientation, const Eigen::Vector3d& spin)
        : m_orientation(orientation)
        , m_spin(spin)
    {
    }
    Eigen::Quaterniond orientation(double) const override { return m_orientation; }
    Eigen::Vector3d angularVelocity(double) const override { return m_spin; }

private:
    Eigen::Quaterniond m_orientation;
    Eigen::Vector3d m_spin;
};

// A frame that follows the orientation of an entity, as body-fixed frames do.
class AttitudeOfFrame : public Frame {
public:
    explicit AttitudeOfFrame(const Entity* entity)
        : m_entity(entity)
    {
    }
    // Both calls lead back into the entity, so an entity that has this frame on its own arc asks
    // itself again, without end unless something stops it.
    Eigen::Quaterniond orientation(double t) const override { return m_entity->orientation(t); }
    Eigen::Vector3d angularVelocity(double t) const override { return m_entity->angularVelocity(t); }
    // Not carried to other bodies.
    CountedPtr<Frame> withBodiesReplaced(const EntityReplacement&) override { return nullptr; }

private:
    const Entity* m_entity; // not counted: the entity holds this frame
};

// At rest at a position, standing for a kind fed by data over [dataStart,
// dataEnd] that holds the state of the nearer end outside it.
class HoldingTrajectory : public Trajectory {
public:
    HoldingTrajectory(const Eigen::Vector3d& position, double dataStart, double dataEnd)
        : m_position(position)
        , m_dataStart(dataStart)
        , m_dataEnd(dataEnd)
    {
    }
    StateVector state(double) const override { return StateVector(m_position, Eigen::Vector3d::Zero()); }
    double boundingSphereRadius() const override { return m_position.norm(); }
    double heldTime(double t) const override
    {
        // With data from 0 to 50, a time of -5 gives 0 and 60 gives 50. NaN means that nothing is
        // held, and a NaN time gives NaN too, since both comparisons are then false.
        return t < m_dataStart ? m_dataStart : t > m_dataEnd ? m_dataEnd : std::numeric_limits<double>::quiet_NaN();
    }

private:
    Eigen::Vector3d m_position;
    double m_dataStart;
    double m_dataEnd;
};

class CountingGeometry : public Geometry {
public:
    // The counter is kept by reference and has to outlive the geometry, or the destructor would
    // write to a variable that is gone.
    explicit CountingGeometry(int& destroyed)
        : m_destroyed(destroyed)
    {
    }
    ~CountingGeometry() override { ++m_destroyed; }
    void render(RenderContext&, double) override { }
    float boundingSphereRadius() const override { return 1.0f; }

private:
    int& m_destroyed;
};

class CountingVisualizer : public Visualizer {
public:
    explicit CountingVisualizer(int& destroyed)
        : Visualizer(nullptr)
        , m_destroyed(destroyed)
    {
    }
    ~CountingVisualizer() override { ++m_destroyed; }

private:
    int& m_destroyed;
};

} // namespace

// Outside its chronology an entity does not exist: it has no position, and
// neither has anything placed about it, however deep, so that nothing is
// drawn, picked or followed at the origin.
TEST(Entity, FixedPointInsideChronologyAndNoPositionOutside)
{
    auto entity = makeCounted<Entity>();
    // The arc runs from 0 to 100 with both ends included, as the next two checks show.
    addArc(*entity, Eigen::Vector3d(1.0, 2.0, 3.0), nullptr, nullptr, 0.0, 100.0);
    EXPECT_EQ(entity->position(0.0), Eigen::Vector3d(1.0, 2.0, 3.0));
    EXPECT_EQ(entity->position(100.0), Eigen::Vector3d(1.0, 2.0, 3.0));
    EXPECT_EQ(entity->state(50.0).position, Eigen::Vector3d(1.0, 2.0, 3.0));

    auto plume = makeCounted<Entity>();
    // The plume and the lamp exist from -1000 to 1000, longer than the entity, so at -0.5 and
    // 100.5 they lack a position only because a centre up the chain is absent.
    addArc(*plume, Eigen::Vector3d(0.0, 0.0, 0.5), entity, nullptr, -1e3, 2e3);
    auto lamp = makeCounted<Entity>();
    addArc(*lamp, Eigen::Vector3d(0.1, 0.0, 0.0), plume, nullptr, -1e3, 2e3);
    EXPECT_EQ(lamp->position(50.0), Eigen::Vector3d(1.1, 2.0, 3.5));

    for (const double t : { -0.5, 100.5, std::numeric_limits<double>::quiet_NaN() }) {
        SCOPED_TRACE(t);
        for (const Entity* absent : { entity.get(), plume.get(), lamp.get() }) {
            // NaN is unequal to itself, so comparing with a NaN vector could not pass; the
            // coordinates are asked for one by one.
            EXPECT_TRUE(absent->position(t).array().isNaN().all());
            EXPECT_TRUE(absent->state(t).position.array().isNaN().all());
            EXPECT_TRUE(absent->state(t).velocity.array().isNaN().all());
        }
        PositionBound bound;
        EXPECT_FALSE(plume->positionBound(t, bound));
    }
    // The axes behave differently from the position here: outside the chronology the orientation
    // is the identity and the spin zero, not NaN.
    EXPECT_TRUE(entity->orientation(-1.0).isApprox(Eigen::Quaterniond::Identity()));
    EXPECT_EQ(entity->angularVelocity(-1.0), Eigen::Vector3d::Zero());
}

// The point rests in the frame, so its whole velocity comes from the frame's spin. The quarter
// turn carries x to y, and a spin of 1e-3 about z at 7000 along y gives -7 along x.
TEST(Entity, StateInRotatingFrameAddsFrameSpin)
{
    const double r = 7000.0;
    const double omega = 1e-3;
    auto entity = makeCounted<Entity>();
    addArc(*entity, Eigen::Vector3d(r, 0.0, 0.0), nullptr,
        makeCounted<SpinningFrame>(rotationZ(kPi / 2), Eigen::Vector3d::UnitZ(), omega));
    const StateVector state = entity->state(0.0);
    EXPECT_TRUE(vectorsNear(state.position, Eigen::Vector3d(0.0, r, 0.0), 1e-9));
    EXPECT_TRUE(vectorsNear(state.velocity, Eigen::Vector3d(-omega * r, 0.0, 0.0), 1e-12));
}

TEST(Entity, MoonPlanetSunChainSumsPositionsAndVelocities)
{
    const Eigen::Vector3d sunPosition(1e8, 2e7, -3e6);
    const double planetDistance = 1.5e8;
    const double planetRate = 2e-7;
    const double moonDistance = 4e5;
    const double moonRate = 3e-6;

    auto sun = makeCounted<Entity>();
    auto planet = makeCounted<Body>();
    auto moon = makeCounted<Body>();
    addArc(*sun, sunPosition);
    // A point at rest in a spinning frame moves on a circle, which makes an orbit whose position
    // and velocity are known in closed form.
    addArc(*planet, Eigen::Vector3d(planetDistance, 0.0, 0.0), sun,
        makeCounted<SpinningFrame>(Eigen::Quaterniond::Identity(), Eigen::Vector3d::UnitZ(), planetRate));
    addArc(*moon, Eigen::Vector3d(0.0, moonDistance, 0.0), planet,
        makeCounted<SpinningFrame>(Eigen::Quaterniond::Identity(), Eigen::Vector3d::UnitX(), moonRate));

    for (double t : { 0.0, 1.0e5, 3.3e6 }) {
        const double a = planetRate * t;
        const double b = moonRate * t;
        // The offsets are added as they are: the moon's circle turns with its own frame about x
        // and is not turned by the planet's frame about z.
        const Eigen::Vector3d expectedPosition = sunPosition
            + planetDistance * Eigen::Vector3d(std::cos(a), std::sin(a), 0.0)
            + moonDistance * Eigen::Vector3d(0.0, std::cos(b), std::sin(b));
        const Eigen::Vector3d expectedVelocity
            = planetDistance * planetRate * Eigen::Vector3d(-std::sin(a), std::cos(a), 0.0)
            + moonDistance * moonRate * Eigen::Vector3d(0.0, -std::sin(b), std::cos(b));

        const StateVector state = moon->state(t);
        EXPECT_TRUE(vectorsNear(moon->position(t), expectedPosition, 1e-6));
        EXPECT_TRUE(vectorsNear(state.position, expectedPosition, 1e-6));
        EXPECT_TRUE(vectorsNear(state.velocity, expectedVelocity, 1e-10));

        // The velocity is the rate of change of the position.
        const double h = 1.0;
        // The central difference is limited by rounding. Coordinates near 2.5e8 step by about
        // 3e-8, so the match is asked to 1e-6, where the closed form is held to 1e-10.
        const Eigen::Vector3d difference = (moon->position(t + h) - moon->position(t - h)) / (2.0 * h);
        EXPECT_TRUE(vectorsNear(state.velocity, difference, 1e-6));
    }
}

// A point moving along x at 1 km/s that counts its evaluations.
class CountingTrajectory : public Trajectory {
public:
    StateVector state(double t) const override
    {
        // Positions are counted as well, because position() is not overridden here and is worked
        // out from the state.
        ++evaluations;
        return StateVector(Eigen::Vector3d(t, 0.0, 0.0), Eigen::Vector3d::UnitX());
    }
    double boundingSphereRadius() const override { return 1e9; }
    // Mutable, because state() is const and still has to count.
    mutable int evaluations = 0;
};

TEST(Entity, OpenPositionCacheEvaluatesEachBodyOncePerTime)
{
    // Two satellites of one planet: without the cache each position asked
    // for evaluates the planet again.
    auto planetMotion = makeCounted<CountingTrajectory>();
    auto planet = makeCounted<Body>();
    addArc(*planet, Eigen::Vector3d::Zero())->setTrajectory(planetMotion);
    auto first = makeCounted<Body>();
    auto second = makeCounted<Body>();
    addArc(*first, Eigen::Vector3d(10.0, 0.0, 0.0), planet);
    addArc(*second, Eigen::Vector3d(0.0, 20.0, 0.0), planet);

    // Each call asks for six positions, and every one of them needs the planet's position at t as
    // its centre.
    const auto askThreeTimes = [&](double t) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(vectorsNear(first->position(t), Eigen::Vector3d(t + 10.0, 0.0, 0.0), 1e-12));
            EXPECT_TRUE(vectorsNear(second->position(t), Eigen::Vector3d(t, 20.0, 0.0), 1e-12));
        }
    };
    askThreeTimes(5.0);
    EXPECT_EQ(planetMotion->evaluations, 6);

    // The cache is not tied to one entity and stays open until it is closed, so a test that opens
    // it has to close it or later tests would run with it.
    openPositionCache();
    planetMotion->evaluations = 0;
    askThreeTimes(5.0);
    EXPECT_EQ(planetMotion->evaluations, 1);
    askThreeTimes(7.0);
    // The new time costs one evaluation more: a stored position answers only for the time it was
    // worked out for.
    EXPECT_EQ(planetMotion->evaluations, 2);
    // A new cache forgets the old one's positions.
    openPositionCache();
    askThreeTimes(7.0);
    EXPECT_EQ(planetMotion->evaluations, 3);
    closePositionCache();

    planetMotion->evaluations = 0;
    askThreeTimes(7.0);
    // With the cache closed the count is back at two satellites times three rounds.
    EXPECT_EQ(planetMotion->evaluations, 6);
    closePositionCache();
}

TEST(Entity, PositionBoundHoldsThePositionWithoutEvaluatingIt)
{
    // A moving centre, and an inclined orbit in a spinning frame about it.
    auto centerMotion = makeCounted<CountingTrajectory>();
    auto center = makeCounted<Entity>();
    addArc(*center, Eigen::Vector3d::Zero())->setTrajectory(centerMotion);
    OrbitalElements elements;
    // With eccentricity 0.5 the semi-major axis is 2e4 / (1 - 0.5) = 4e4, so the farthest point
    // lies at 4e4 * 1.5 = 6e4. These are the two radii expected of the bound below.
    elements.periapsisDistance = 2e4;
    elements.eccentricity = 0.5;
    elements.inclination = 0.8;
    elements.argumentOfPeriapsis = 2.0;
    elements.meanMotion = 2.0 * kPi / 5e4;
    auto orbit = makeCounted<KeplerianTrajectory>(elements);
    auto body = makeCounted<Entity>();
    // The fixed point given to addArc is only there until the orbit replaces it on the returned
    // arc.
    addArc(*body, Eigen::Vector3d::Zero(), center,
        makeCounted<SpinningFrame>(rotationX(0.3), Eigen::Vector3d(1.0, 2.0, 3.0), 1e-4))
        ->setTrajectory(orbit);

    for (double t : { 0.0, 1.3e4, 4.1e4 }) {
        PositionBound bound;
        ASSERT_TRUE(body->positionBound(t, bound)) << t;
        EXPECT_TRUE(vectorsNear(bound.center, Eigen::Vector3d(t, 0.0, 0.0), 1e-12));
        EXPECT_DOUBLE_EQ(bound.innerRadius, 2e4);
        EXPECT_DOUBLE_EQ(bound.outerRadius, 6e4);
        const Eigen::Vector3d offset = body->position(t) - bound.center;
        // The offset has to lie in the orbit plane after the frame has turned it, so its part
        // along the bound's normal is compared with its own length.
        EXPECT_LE(std::abs(offset.dot(bound.planeNormal)), 1e-9 * offset.norm()) << t;
        EXPECT_NEAR(bound.nearestDistance(body->position(t)), 0.0, 1e-6) << t;
        // The spinning frame turns the plane: the bound is promised at t alone.
        EXPECT_EQ(bound.centerEntity, center.get());
        EXPECT_EQ(bound.from, t);
        EXPECT_EQ(bound.to, t);
    }
    // In an inertial frame it holds over the arc, moving with the centre.
    body->chronology()->firstArc()->setTrajectoryFrame(InertialFrame::eclipticJ2000());
    PositionBound overArc;
    ASSERT_TRUE(body->positionBound(1.3e4, overArc));
    // The limits are those of the arc, not the time asked for, so one bound can serve for any time
    // within it as long as the centre is taken anew.
    EXPECT_EQ(overArc.from, -1e9);
    EXPECT_EQ(overArc.to, 1e9);
    for (double t : { -5e8, 0.0, 4.1e4 }) {
        PositionBound atT;
        ASSERT_TRUE(body->positionBound(t, atT));
        EXPECT_TRUE(vectorsNear(atT.planeNormal, overArc.planeNormal, 1e-15)) << t;
        EXPECT_TRUE(vectorsNear(atT.center, center->position(t), 1e-12)) << t;
    }

    // The centre was asked, the body's own trajectory never was.
    struct SpyTrajectory : KeplerianTrajectory {
        using KeplerianTrajectory::KeplerianTrajectory;
        // Both state() and position() are overridden, as KeplerianTrajectory has its own version
        // of each; counting only one would miss a call to the other.
        StateVector state(double t) const override
        {
            ++evaluations;
            return KeplerianTrajectory::state(t);
        }
        Eigen::Vector3d position(double t) const override
        {
            ++evaluations;
            return KeplerianTrajectory::position(t);
        }
        mutable int evaluations = 0;
    };
    auto spy = makeCounted<SpyTrajectory>(elements);
    body->chronology()->firstArc()->setTrajectory(spy);
    PositionBound bound;
    EXPECT_TRUE(body->positionBound(7.0, bound));
    EXPECT_EQ(spy->evaluations, 0);

    // No bound: a trajectory that promises none, a time outside the arcs, a
    // body that is its own centre.
    body->chronology()->firstArc()->setTrajectory(makeCounted<CountingTrajectory>());
    // No real radius is negative, so this mark shows whether a failed call wrote to the bound. The
    // successful calls above have already filled it in.
    bound.innerRadius = -1.0;
    EXPECT_FALSE(body->positionBound(0.0, bound));
    body->chronology()->firstArc()->setTrajectory(orbit);
    // The arc ends at 1e9, so 5e9 has no arc to take a bound from.
    EXPECT_FALSE(body->positionBound(5e9, bound));
    body->chronology()->firstArc()->setCenter(body);
    EXPECT_FALSE(body->positionBound(0.0, bound));
    EXPECT_EQ(bound.innerRadius, -1.0) << "left alone";
    body->chronology()->firstArc()->setCenter(nullptr); // break the reference cycle
}

TEST(PositionBound, NearestAndFarthestDistancesOfShellsAndRings)
{
    // With no plane normal set, the bound is the whole shell between two spheres; the copy below
    // gets a normal and becomes a flat ring.
    PositionBound shell;
    shell.center = Eigen::Vector3d(10.0, 0.0, 0.0);
    shell.innerRadius = 1.0;
    shell.outerRadius = 2.0;
    PositionBound ring = shell;
    ring.planeNormal = Eigen::Vector3d::UnitZ();
    // For the ring, the nearest distance joins height and radius: 3 above the middle, the inner
    // edge is sqrt(9 + 1) away. The farthest distance leaves the plane out and adds the outer
    // radius to the distance from the centre, so the same point gives 3 + 2 = 5 for shell and ring
    // alike, an upper limit for the ring.
    const struct {
        const PositionBound& bound;
        Eigen::Vector3d point;
        double nearest;
        double farthest;
    } cases[] = {
        { shell, Eigen::Vector3d(10.0, 0.0, 3.0), 1.0, 5.0 },
        { shell, Eigen::Vector3d(10.5, 0.0, 0.0), 0.5, 2.5 },
        { shell, Eigen::Vector3d(11.5, 0.0, 0.0), 0.0, 3.5 },
        { ring, Eigen::Vector3d(10.0, 0.0, 3.0), std::sqrt(10.0), 5.0 },
        { ring, Eigen::Vector3d(15.0, 0.0, 0.0), 3.0, 7.0 },
        { ring, Eigen::Vector3d(11.5, 0.0, -0.5), 0.5, 2.0 + std::sqrt(2.5) },
        { ring, Eigen::Vector3d(10.0, 0.5, 0.0), 0.5, 2.5 },
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(c.bound.nearestDistance(c.point), c.nearest, 1e-12) << c.point.transpose();
        EXPECT_NEAR(c.bound.farthestDistance(c.point), c.farthest, 1e-12) << c.point.transpose();
    }
}

TEST(Entity, OrientationIsBodyFrameTimesRotationModel)
{
    auto entity = makeCounted<Entity>();
    auto arc = addArc(*entity, Eigen::Vector3d::Zero());
    arc->setRotationModel(makeCounted<ConstantSpinModel>(rotationZ(kPi / 2), Eigen::Vector3d(0.0, 0.0, 0.25)));
    arc->setBodyFrame(makeCounted<InertialFrame>(rotationX(kPi / 2)));

    // The model turns body x to y first, then the frame turns y to z.
    EXPECT_TRUE(vectorsNear(entity->orientation(0.0) * Eigen::Vector3d::UnitX(), Eigen::Vector3d::UnitZ(), 1e-15));
    // The frame's quarter turn about x carries z to -y, so the model's spin of 0.25 along z reads
    // as -0.25 along y.
    EXPECT_TRUE(vectorsNear(entity->angularVelocity(0.0), Eigen::Vector3d(0.0, -0.25, 0.0), 1e-15));

    // The body frame's own spin is not part of the body's angular velocity.
    arc->setBodyFrame(makeCounted<SpinningFrame>(rotationX(kPi / 2), Eigen::Vector3d::UnitY(), 5.0));
    EXPECT_TRUE(vectorsNear(entity->angularVelocity(0.0), Eigen::Vector3d(0.0, -0.25, 0.0), 1e-15));
}

TEST(Entity, OwnCenterIsReportedAndTreatedAsAbsent)
{
    DebugLogCapture log;
    auto entity = makeCounted<Entity>();
    entity->setName("Ouroboros");
    auto arc
        = addArc(*entity, Eigen::Vector3d(0.0, 5.0, 0.0), nullptr, makeCounted<InertialFrame>(rotationZ(-kPi / 2)));
    // The arc now holds the entity that holds the arc, so neither would be deleted without the
    // reset at the end.
    arc->setCenter(entity);

    // The offset is still turned by the trajectory frame, from 5 along y to 5 along x, and then
    // added to nothing, as for an arc without a centre.
    EXPECT_TRUE(vectorsNear(entity->position(0.0), Eigen::Vector3d(5.0, 0.0, 0.0), 1e-12));
    EXPECT_EQ(log.text(), "Erroneous center definition: Ouroboros is its own center.\n\n");
    // The log is emptied between the two calls to show that the state gives the same place without
    // a second message.
    log.clear();
    EXPECT_TRUE(vectorsNear(entity->state(0.0).position, Eigen::Vector3d(5.0, 0.0, 0.0), 1e-12));
    EXPECT_EQ(log.text(), "");

    arc->setCenter(nullptr); // break the reference cycle
}

// A loop has no place to give: past the depth guard there is no position,
// as for lost data, rather than the origin, and so for what is placed about it.
TEST(Entity, LoopOfCentersGivesNoPositionAndOneMessage)
{
    DebugLogCapture log;
    auto a = makeCounted<Entity>();
    auto b = makeCounted<Entity>();
    a->setName("A");
    b->setName("B");
    auto arcA = addArc(*a, Eigen::Vector3d(1.0, 0.0, 0.0), b);
    auto arcB = addArc(*b, Eigen::Vector3d(0.0, 1.0, 0.0), a);
    // This entity is not part of the loop itself; it is placed about one that is.
    auto about = makeCounted<Entity>();
    addArc(*about, Eigen::Vector3d(0.0, 0.0, 1.0), a);

    // Position and state are each asked for three times, so the single message expected below
    // shows that the report is not repeated from call to call.
    for (int call = 0; call < 3; ++call) {
        EXPECT_TRUE(a->position(0.0).array().isNaN().all());
        const StateVector state = a->state(0.0);
        EXPECT_TRUE(state.position.array().isNaN().all() && state.velocity.array().isNaN().all());
    }
    EXPECT_EQ(log.messages().size(), 1u) << log.text();
    // The NaN position of the centre passes through the sum to the entity placed about it.
    EXPECT_TRUE(about->position(0.0).array().isNaN().all());
    EXPECT_TRUE(about->state(0.0).position.array().isNaN().all());

    // Each arc holds the other entity, so the two would keep each other alive; both links are cut
    // here.
    arcA->setCenter(nullptr);
    arcB->setCenter(nullptr);
}

// The depth guard's message says what the loop takes: a loop of centres the
// position, a loop through body frames alone the axes, leaving the position.
TEST(Entity, ALoopsMessageSaysWhatTheLoopTakes)
{
    struct Case {
        const char* loop;
        bool throughCenters;
        const char* message;
    };
    const Case cases[] = {
        { "of centres", true,
            "Entity 'A': its centres or frames refer back to it (more than 64 levels deep); it has no position "
            "there." },
        { "of body frames", false,
            "Entity 'A': its centres or frames refer back to it (more than 64 levels deep); it has no axes there." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loop);
        DebugLogCapture log;
        auto a = makeCounted<Entity>();
        auto b = makeCounted<Entity>();
        a->setName("A");
        b->setName("B");
        auto arcA = addArc(*a, Eigen::Vector3d(1.0, 0.0, 0.0), c.throughCenters ? b : nullptr);
        auto arcB = addArc(*b, Eigen::Vector3d(0.0, 1.0, 0.0), c.throughCenters ? a : nullptr);
        if (!c.throughCenters) {
            // This frame keeps a plain pointer, so the loop through body frames makes no cycle of
            // references. It also means that both entities have to outlive the calls below.
            arcA->setBodyFrame(makeCounted<AttitudeOfFrame>(b.get()));
            arcB->setBodyFrame(makeCounted<AttitudeOfFrame>(a.get()));
        }
        // The position does not read the body frame, and the orientation does not read the centre,
        // so each kind of loop takes away one and leaves the other.
        EXPECT_EQ(a->position(0.0).allFinite(), !c.throughCenters);
        EXPECT_EQ(hasAxes(a->orientation(0.0)), c.throughCenters);
        ASSERT_EQ(log.messages().size(), 1u) << log.text();
        EXPECT_EQ(log.messages()[0], c.message);
        arcA->setCenter(nullptr);
        arcB->setCenter(nullptr);
    }
}

TEST(Entity, FrameThatEvaluatesItsOwnEntityGivesNoAxesNorPosition)
{
    DebugLogCapture log;
    auto entity = makeCounted<Entity>();
    auto arc = addArc(*entity, Eigen::Vector3d(1.0, 0.0, 0.0));
    arc->setBodyFrame(makeCounted<AttitudeOfFrame>(entity.get()));
    // With the trajectory frame also taken from the entity, the position needs the axes that the
    // first loop takes away, so it is lost too, although the arc has no centre.
    arc->setTrajectoryFrame(makeCounted<AttitudeOfFrame>(entity.get()));

    EXPECT_TRUE(entity->orientation(0.0).coeffs().array().isNaN().all());
    EXPECT_TRUE(entity->angularVelocity(0.0).array().isNaN().all());
    EXPECT_TRUE(entity->position(0.0).array().isNaN().all());
    EXPECT_TRUE(entity->state(0.0).position.array().isNaN().all());
    EXPECT_EQ(log.messages().size(), 1u) << log.text();
}

// A frame that turns with a body that does not exist has no axes, so a body
// placed in it has none of its own either, whatever kind the frame is: a
// body about the Earth in the axes of a probe that exists for one day is
// nowhere outside that day rather than in the inertial axes. Within the day
// it is where the frame puts it, and its turning axes are the probe's.
TEST(Entity, ABodyInTheAxesOfABodyThatDoesNotExistHasNoPosition)
{
    constexpr double kDay = 86400.0;
    constexpr double kSpinRate = 2e-3;
    auto earth = makeCounted<Entity>();
    addArc(*earth, Eigen::Vector3d(1.496e8, 0.0, 0.0));
    auto probe = makeCounted<Entity>();
    // The probe exists from 0 to 86400 and the Earth for the default span, so outside that day
    // only the probe is absent.
    auto probeArc = addArc(*probe, Eigen::Vector3d(7000.0, 0.0, 0.0), earth, nullptr, 0.0, kDay);
    // The probe moves across its direction from the Earth, so the frames built on its velocity or
    // on the line to it have axes that are well defined at the times asked.
    probeArc->setTrajectory(
        makeCounted<testsupport::LinearTrajectory>(Eigen::Vector3d(7000.0, 0.0, 0.0), Eigen::Vector3d(0.0, 7.5, 0.0)));
    probeArc->setBodyFrame(makeCounted<SpinningFrame>(rotationX(0.4), Eigen::Vector3d::UnitZ(), kSpinRate));
    const CountedPtr<Entity> probeHeld(probe);

    const struct {
        const char* what;
        CountedPtr<Frame> frame;
    } frames[] = {
        { "body-fixed", makeCounted<BodyFixedFrame>(probeHeld) },
        { "half-turned body-fixed", makeCounted<DunBodyFixedFrame>(probeHeld) },
        { "intermediate", makeCounted<IntermediateFrame>(probeHeld) },
        { "along its velocity", makeCounted<RelativeVelocityFrame>(probeHeld) },
        { "rotating with it about the Earth", makeCounted<TwoBodyRotatingFrame>(earth, probeHeld) },
        { "toward it, up its z axis",
            makeCounted<TwoVectorFrame>(makeCounted<RelativePositionVector>(earth, probeHeld),
                TwoVectorFrame::PositiveX,
                makeCounted<ConstantFrameDirection>(makeCounted<BodyFixedFrame>(probeHeld), Eigen::Vector3d::UnitZ()),
                TwoVectorFrame::PositiveZ) },
    };
    const Eigen::Vector3d offset(0.0, 4e4, 1e3);
    for (const auto& f : frames) {
        SCOPED_TRACE(f.what);
        auto companion = makeCounted<Entity>();
        // One frame is tried in both places: here it turns the offset of a position, and for the
        // next entity it gives the body's own axes.
        addArc(*companion, offset, earth, f.frame);
        auto turned = makeCounted<Entity>();
        addArc(*turned, Eigen::Vector3d(1e6, 0.0, 0.0))->setBodyFrame(f.frame);
        // Both ends of the day count as inside it, so the frames have axes at exactly 0 and 86400.
        for (const double t : { 0.0, 0.5 * kDay, kDay }) {
            SCOPED_TRACE(t);
            const Eigen::Quaterniond axes = f.frame->orientation(t);
            ASSERT_TRUE(hasAxes(axes));
            // The comparison is exact, which holds only while the entity computes the centre plus
            // the turned offset in the same way as this line.
            EXPECT_EQ(companion->position(t), earth->position(t) + axes * offset);
            EXPECT_TRUE(companion->state(t).position.allFinite());
            EXPECT_TRUE(rotationsNear(turned->orientation(t), axes, 1e-15));
        }
        for (const double t : { -1.0, kDay + 1.0, 400.0 * kDay }) {
            SCOPED_TRACE(t);
            // A NaN orientation is how a frame says that it has no axes. The identity would be
            // taken as real axes and put the companion in a place where it is not.
            EXPECT_TRUE(f.frame->orientation(t).coeffs().array().isNaN().all());
            EXPECT_TRUE(companion->position(t).array().isNaN().all());
            const StateVector state = companion->state(t);
            EXPECT_TRUE(state.position.array().isNaN().all() && state.velocity.array().isNaN().all());
            EXPECT_TRUE(turned->orientation(t).coeffs().array().isNaN().all());
            // The body turned by those axes has its place, not its axes.
            EXPECT_EQ(turned->position(t), Eigen::Vector3d(1e6, 0.0, 0.0));
        }
    }
    // The probe's own axes turn as its spin says within its day.
    const BodyFixedFrame probeAxes(probeHeld);
    // After 1000 s the spin has turned by 2 rad about z. That turn is applied after the tilt about
    // x, so it stands on the left of the product.
    EXPECT_TRUE(rotationsNear(probeAxes.orientation(1000.0),
        Eigen::Quaterniond(Eigen::AngleAxisd(kSpinRate * 1000.0, Eigen::Vector3d::UnitZ())) * rotationX(0.4), 1e-15));
}

// A body held at the end of its data says so itself; a body carried by a
// held centre, at any depth, names the nearest such centre; a body whose
// trajectory computes any time, about nothing held, is held by nothing.
TEST(Entity, HeldStateNamesTheNearestHeldBodyUpTheChain)
{
    // The sun has data from -100 to 100 and the planet from 0 to 50. At 60 only the planet is
    // held, at 150 both are, and at 10 neither is.
    auto sun = makeCounted<Entity>();
    addArc(*sun, Eigen::Vector3d::Zero())->setTrajectory(
        makeCounted<HoldingTrajectory>(Eigen::Vector3d::Zero(), -100.0, 100.0));
    auto planet = makeCounted<Entity>();
    addArc(*planet, Eigen::Vector3d::Zero(), sun)
        ->setTrajectory(makeCounted<HoldingTrajectory>(Eigen::Vector3d(1e8, 0.0, 0.0), 0.0, 50.0));
    auto moon = makeCounted<Entity>();
    // The moon and the probe sit at fixed points that hold for any time, so what holds them can
    // come only from a centre above.
    addArc(*moon, Eigen::Vector3d(4e5, 0.0, 0.0), planet);
    auto probe = makeCounted<Entity>();
    addArc(*probe, Eigen::Vector3d(2e3, 0.0, 0.0), moon);
    auto free = makeCounted<Entity>();
    addArc(*free, Eigen::Vector3d(5.0, 0.0, 0.0));

    struct Case {
        const char* what;
        const Entity* body;
        double t;
        const Entity* heldBody;
        double time;
    };
    // The walk goes from the body up its centres and stops at the first one that is held. At 150
    // the probe meets the planet before the sun, so the planet and its time 50 are given. Outside
    // the chronology no body is named, though the planet's data ended long before.
    const Case cases[] = {
        { "a moon inside the data", moon.get(), 10.0, nullptr, 0.0 },
        { "a planet past its data", planet.get(), 60.0, planet.get(), 50.0 },
        { "a planet before its data", planet.get(), -5.0, planet.get(), 0.0 },
        { "a moon about it", moon.get(), 60.0, planet.get(), 50.0 },
        { "a probe about the moon", probe.get(), 60.0, planet.get(), 50.0 },
        { "the nearer of two held centres", probe.get(), 150.0, planet.get(), 50.0 },
        { "the sun past its data", sun.get(), 150.0, sun.get(), 100.0 },
        { "no range at all", free.get(), 9e8, nullptr, 0.0 },
        { "outside the chronology", moon.get(), 2e9, nullptr, 0.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Entity::HeldState held = c.body->heldState(c.t);
        EXPECT_EQ(held.entity, c.heldBody);
        // Without a held body the time has no meaning, so it is not compared.
        if (c.heldBody) {
            EXPECT_EQ(held.time, c.time);
        }
    }

    // A loop of centres ends at the depth guard, with its one message.
    DebugLogCapture log;
    auto a = makeCounted<Entity>();
    auto b = makeCounted<Entity>();
    auto arcA = addArc(*a, Eigen::Vector3d(1.0, 0.0, 0.0), b);
    auto arcB = addArc(*b, Eigen::Vector3d(0.0, 1.0, 0.0), a);
    // The two fixed points hold nothing, so the walk round the loop finds no body and ends with
    // none.
    EXPECT_EQ(a->heldState(0.0).entity, nullptr);
    EXPECT_EQ(log.messages().size(), 1u) << log.text();
    arcA->setCenter(nullptr);
    arcB->setCenter(nullptr);
}

// What a body without a position or axes lacks them for is the body up its
// centres and frames that does not exist then, or whose own data fail: the
// one an author must mend, however far up the chains it lies.
TEST(Entity, TheMissingEntityIsTheOneUpTheChainsThatIsAbsent)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Exists from 0 to 100 only.
    auto planet = makeCounted<Entity>();
    addArc(*planet, Eigen::Vector3d(1e8, 0.0, 0.0), nullptr, nullptr, 0.0, 100.0);
    auto moon = makeCounted<Entity>();
    addArc(*moon, Eigen::Vector3d(4e5, 0.0, 0.0), planet);
    auto probe = makeCounted<Entity>();
    addArc(*probe, Eigen::Vector3d(2e3, 0.0, 0.0), moon);
    auto broken = makeCounted<Entity>();
    // One NaN coordinate is enough for the entity to count as failed, although its arc is in
    // effect.
    addArc(*broken, Eigen::Vector3d(nan, 0.0, 0.0));
    auto rider = makeCounted<Entity>();
    addArc(*rider, Eigen::Vector3d(1.0, 0.0, 0.0), broken);
    auto placed = makeCounted<Entity>();
    // The planet is reached by two ways, as the centre's centre and as the body whose axes turn
    // the offset.
    addArc(*placed, Eigen::Vector3d(5e3, 0.0, 0.0), moon, makeCounted<BodyFixedFrame>(planet));
    auto spinner = makeCounted<Entity>();
    addArc(*spinner, Eigen::Vector3d(1.0, 0.0, 0.0))->setBodyFrame(makeCounted<BodyFixedFrame>(planet));
    auto turned = makeCounted<Entity>();
    // The chain runs through axes alone: this entity turns with the spinner, and the spinner with
    // the planet. At 200 the spinner still exists but has no axes, so the search has to go on to
    // the planet.
    addArc(*turned, Eigen::Vector3d(2.0, 0.0, 0.0))->setBodyFrame(makeCounted<BodyFixedFrame>(spinner));
    auto tumbling = makeCounted<Entity>();
    addArc(*tumbling, Eigen::Vector3d(3.0, 0.0, 0.0))
        ->setRotationModel(makeCounted<ConstantSpinModel>(
            Eigen::Quaterniond(nan, nan, nan, nan), Eigen::Vector3d::Zero()));

    struct Case {
        const char* what;
        const Entity* body;
        double t;
        const Entity* missing;
        // Tells the two causes apart: false for an entity outside its lifetime, true for one that
        // exists but whose own position or rotation comes out as NaN.
        bool exists;
    };
    const Case cases[] = {
        { "present", probe.get(), 50.0, nullptr, false },
        { "placed and turned while its frame's body exists", placed.get(), 50.0, nullptr, false },
        { "itself outside its lifetime", planet.get(), 200.0, planet.get(), false },
        { "two centres up, outside its lifetime", probe.get(), 200.0, planet.get(), false },
        { "its own data fail", broken.get(), 50.0, broken.get(), true },
        { "its centre's data fail", rider.get(), 50.0, broken.get(), true },
        { "in the axes of one outside its lifetime", placed.get(), 200.0, planet.get(), false },
        { "turned with one turned with one outside its lifetime", turned.get(), 200.0, planet.get(), false },
        { "its own rotation fails", tumbling.get(), 50.0, tumbling.get(), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MissingEntity missing = findMissingEntity(*c.body, c.t);
        EXPECT_EQ(missing.entity, c.missing);
        // When nothing is missing, the flag says nothing and is not compared.
        if (c.missing) {
            EXPECT_EQ(missing.exists, c.exists);
        }
    }
}

TEST(Arc, DefaultsAndNullSettersKeepPreviousValues)
{
    auto arc = makeCounted<Arc>();
    EXPECT_EQ(arc->center(), nullptr);
    // The pointers are compared, so icrf() has to hand out the same shared frame at each call.
    EXPECT_EQ(arc->trajectoryFrame(), InertialFrame::icrf());
    EXPECT_EQ(arc->bodyFrame(), InertialFrame::icrf());
    EXPECT_EQ(arc->trajectory()->position(0.0), Eigen::Vector3d::Zero());
    EXPECT_TRUE(arc->rotationModel()->orientation(0.0).isApprox(Eigen::Quaterniond::Identity()));
    EXPECT_EQ(arc->duration(), 0.0);
    EXPECT_EQ(arc->className(), "Arc");

    DebugLogCapture log;
    // The pointers are read before the null calls, so the checks below show that the same objects
    // stayed in place and not just equal ones.
    const Frame* trajectoryFrame = arc->trajectoryFrame();
    const Frame* bodyFrame = arc->bodyFrame();
    const Trajectory* trajectory = arc->trajectory();
    const RotationModel* rotationModel = arc->rotationModel();
    arc->setTrajectoryFrame(nullptr);
    arc->setBodyFrame(nullptr);
    arc->setTrajectory(nullptr);
    arc->setRotationModel(nullptr);
    EXPECT_EQ(arc->trajectoryFrame(), trajectoryFrame);
    EXPECT_EQ(arc->bodyFrame(), bodyFrame);
    EXPECT_EQ(arc->trajectory(), trajectory);
    EXPECT_EQ(arc->rotationModel(), rotationModel);
    // Each of the four refused calls writes one message.
    EXPECT_EQ(log.messages().size(), 4u);
}

TEST(Entity, SetVisualizerReplacesAndReleases)
{
    int destroyed = 0;
    auto entity = makeCounted<Entity>();
    EXPECT_FALSE(entity->hasVisualizers());
    EXPECT_EQ(entity->visualizer("axes"), nullptr);

    entity->setVisualizer("axes", makeCounted<CountingVisualizer>(destroyed));
    entity->setVisualizer("label", makeCounted<CountingVisualizer>(destroyed));
    // The test keeps its own reference to this one, so removing it from the entity later does not
    // delete it.
    auto replacement = makeCounted<CountingVisualizer>(destroyed);
    entity->setVisualizer("axes", replacement);
    // Setting a tag that is in use drops the entity's reference to the old visualizer, which was
    // the only one.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(entity->visualizer("axes"), replacement.get());

    {
        DebugLogCapture log;
        // A null visualizer is refused with a message and leaves the old one in place; taking one
        // away needs removeVisualizer.
        entity->setVisualizer("axes", nullptr);
        EXPECT_EQ(entity->visualizer("axes"), replacement.get());
        EXPECT_EQ(log.messages().size(), 1u);
    }

    ASSERT_NE(entity->visualizers(), nullptr);
    EXPECT_EQ(entity->visualizers()->begin()->first, "axes"); // tag order

    entity->removeVisualizer("axes");
    EXPECT_TRUE(entity->hasVisualizers());
    entity->removeVisualizer("label");
    // Removing a tag that is not there does nothing.
    entity->removeVisualizer("missing");
    EXPECT_FALSE(entity->hasVisualizers());
    // The container stays once it has been made, so a pointer that is not null does not mean that
    // there are visualizers; hasVisualizers tells that.
    EXPECT_NE(entity->visualizers(), nullptr);
    // Only the first axes visualizer and the label are gone. The replacement has left the entity
    // but lives until the test lets go of it, which brings the count to 3.
    EXPECT_EQ(destroyed, 2);
    replacement.reset();
    EXPECT_EQ(destroyed, 3);
}

TEST(Entity, CountedPartsLiveAsLongAsTheirHolders)
{
    int geometryDestroyed = 0;
    auto body = makeCounted<Body>();
    EXPECT_EQ(body->className(), "Body");
    EXPECT_TRUE(body->isVisible());
    body->setVisible(false);
    EXPECT_FALSE(body->isVisible());
    EXPECT_EQ(body->geometry(), nullptr);

    body->setGeometry(makeCounted<CountingGeometry>(geometryDestroyed));
    ASSERT_NE(body->geometry(), nullptr);
    // The test class gives no name of its own, so the name is that of the base class.
    EXPECT_EQ(body->geometry()->className(), "Geometry");
    body->setGeometry(nullptr); // a body may have no geometry
    EXPECT_EQ(geometryDestroyed, 1);

    auto light = makeCounted<LightSource>();
    auto texture = makeCounted<TextureMap>("glare.png", nullptr, TextureProperties());
    light->setGlareTexture(texture);
    // One reference is the test's and one is the light's.
    EXPECT_EQ(texture->refCount(), 2);
    body->setLightSource(light);
    // The body now holds the only reference to the light.
    light.reset();
    EXPECT_NE(body->lightSource(), nullptr);
    body->setLightSource(nullptr);
    // Letting go of the light deletes it, and with it goes its reference to the texture, which
    // leaves the test's own.
    EXPECT_EQ(texture->refCount(), 1);
}
