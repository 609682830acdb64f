/*
 * Checks how a composite trajectory joins segments, each with its own duration, into one path from
 * a given start time. Fixed points show which segment is in force, circular orbits show the time
 * at which a segment is evaluated, and a short Chebyshev ramp shows what happens when a segment's
 * data end before its share of the composite does. The factory create() returns null for unusable
 * input, so its result is asserted before it is used.
 */
#include "app/ephemeris/composite_trajectory.h"

#include "app/ephemeris/chebyshev_poly_trajectory.h"
#include "common/constants.h"
#include "tavril/scene/fixed_point_trajectory.h"
#include "tavril/scene/keplerian_trajectory.h"
#include "tests/support/state_expectations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using tavril::CountedPtr;
using tavril::makeCounted;
using tavril::Trajectory;

namespace {

CountedPtr<Trajectory> fixedAt(double x, double y, double z)
{
    return makeCounted<tavril::FixedPointTrajectory>(Eigen::Vector3d(x, y, z));
}

// Only the periapsis distance and the mean motion are set; the other elements keep their defaults.
// The mean motion is in radians per unit of time, so a period of 6000 gives 2π / 6000, about
// 0.00105.
CountedPtr<Trajectory> circularOrbit(double radius, double period)
{
    tavril::OrbitalElements elements;
    elements.periapsisDistance = radius;
    elements.meanMotion = 2.0 * kPi / period;
    return makeCounted<tavril::KeplerianTrajectory>(elements);
}

} // namespace

TEST(CompositeTrajectory, EachSegmentOwnsItsEndAndTheEndsHoldOutside)
{
    const Eigen::Vector3d a(1.0, 0.0, 0.0);
    const Eigen::Vector3d b(0.0, 2.0, 0.0);
    // The second list holds durations, not end times: from 0 they put the boundaries at 10 and 20.
    const auto composite = CompositeTrajectory::create({ fixedAt(1, 0, 0), fixedAt(0, 2, 0) }, { 10.0, 10.0 }, 0.0);
    ASSERT_TRUE(composite);
    struct Case {
        double t;
        Eigen::Vector3d position;
    };
    // The boundary at 10 still belongs to the first segment and the second takes over just after
    // it. Times before 0 and after 20 get the first and the last point.
    const Case cases[] = { { -5.0, a }, { 0.0, a }, { 10.0, a }, { 10.001, b }, { 20.0, b }, { 1000.0, b } };
    for (const Case& c : cases) {
        EXPECT_EQ(composite->position(c.t), c.position) << c.t;
    }
    EXPECT_EQ(composite->boundingSphereRadius(), 2.0);
    EXPECT_FALSE(composite->isPeriodic());
    EXPECT_TRUE(std::isinf(composite->startTime()));
    EXPECT_EQ(composite->className(), "Trajectory");
}

TEST(CompositeTrajectory, MovingSegmentsAreEvaluatedAtTheCompositeEndsOutsideIt)
{
    const auto orbit = circularOrbit(7000.0, 6000.0);
    // The composite runs from 100 to 100 + 500 + 700 = 1300, so -5 is evaluated at 100 and 5000 at
    // 1300. Segments receive the absolute time, not the time since their own start: 450 reaches
    // the orbit as 450.
    const auto composite = CompositeTrajectory::create({ orbit, orbit }, { 500.0, 700.0 }, 100.0);
    ASSERT_TRUE(composite);
    EXPECT_EQ(composite->position(-5.0), orbit->position(100.0));
    EXPECT_EQ(composite->velocity(-5.0), orbit->velocity(100.0));
    EXPECT_EQ(composite->position(450.0), orbit->position(450.0));
    EXPECT_EQ(composite->position(5000.0), orbit->position(1300.0));
}

// Outside its span the composite stands at an end: held there, or where the
// end's segment holds itself; inside, the segment in force says.
TEST(CompositeTrajectory, HeldAtTheEndsAndWhereTheSegmentInForceHolds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // x = 10·T1 over the data [0, 20].
    const double linear[] = { 0.0, 10.0, 0.0, 0.0, 0.0, 0.0 };
    // With τ = (t - 10) / 10 the ramp goes from x = -10 at 0 to x = 10 at 20. The coefficients
    // come in pairs per axis, so y and z stay zero.
    const CountedPtr<Trajectory> ramp = makeCounted<ChebyshevPolyTrajectory>(linear, 1u, 1, 0.0, 20.0);
    const auto fixedPoints = CompositeTrajectory::create({ fixedAt(1, 0, 0), fixedAt(0, 2, 0) }, { 10.0, 10.0 }, 0.0);
    // The ramp in force over (10, 40], past its data from 20 on.
    const auto rampLast = CompositeTrajectory::create({ fixedAt(1, 0, 0), ramp }, { 10.0, 30.0 }, 0.0);
    // The ramp from -10, before its data up to 0.
    const auto rampOnly = CompositeTrajectory::create({ ramp }, { 40.0 }, -10.0);
    ASSERT_TRUE(fixedPoints && rampLast && rampOnly);
    struct Case {
        const char* composite;
        // Not owned: the counted pointers above keep the trajectories alive during the loop.
        const Trajectory* trajectory;
        double t;
        // The time whose state is being held, or NaN where nothing is held.
        double held;
    };
    // Two holds can apply in turn. For the last ramp, t = 1000 is first brought back to the
    // composite's end at 40, and there the ramp already stands at its own data end, so the answer
    // is 20. For the lone ramp, -20 goes to -10 and from there to the data start at 0. Exactly at
    // 0 or 20 the fixed points are not yet held.
    const Case cases[] = {
        { "fixed points", fixedPoints.get(), -5.0, 0.0 },
        { "fixed points", fixedPoints.get(), 0.0, nan },
        { "fixed points", fixedPoints.get(), 10.0, nan },
        { "fixed points", fixedPoints.get(), 20.0, nan },
        { "fixed points", fixedPoints.get(), 25.0, 20.0 },
        { "ramp last", rampLast.get(), 15.0, nan },
        { "ramp last", rampLast.get(), 30.0, 20.0 },
        { "ramp last", rampLast.get(), 40.0, 20.0 },
        { "ramp last", rampLast.get(), 1000.0, 20.0 },
        { "ramp only", rampOnly.get(), -20.0, 0.0 },
        { "ramp only", rampOnly.get(), -10.0, 0.0 },
        { "ramp only", rampOnly.get(), -5.0, 0.0 },
        { "ramp only", rampOnly.get(), 5.0, nan },
        { "ramp only", rampOnly.get(), 25.0, 20.0 },
        { "ramp only", rampOnly.get(), nan, nan },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.composite);
        testsupport::expectHeldAt(*c.trajectory, c.t, c.held);
    }
}

TEST(CompositeTrajectory, PeriodIsTheMeanWhenEverySegmentIsPeriodic)
{
    // The periods 100 and 300 average to 200, and the bounding radius is the larger of the two
    // orbits'.
    const auto periodic = CompositeTrajectory::create(
        { circularOrbit(7000.0, 100.0), circularOrbit(8000.0, 300.0) }, { 10.0, 10.0 }, 0.0);
    ASSERT_TRUE(periodic);
    EXPECT_TRUE(periodic->isPeriodic());
    EXPECT_NEAR(periodic->period(), 200.0, 1e-9);
    EXPECT_EQ(periodic->boundingSphereRadius(), 8000.0);

    // One segment without a period is enough to make the whole composite non-periodic, with a
    // period of 0.
    const auto mixed = CompositeTrajectory::create(
        { circularOrbit(7000.0, 100.0), circularOrbit(8000.0, 300.0), fixedAt(1, 1, 1) }, { 10.0, 10.0, 10.0 }, 0.0);
    ASSERT_TRUE(mixed);
    EXPECT_FALSE(mixed->isPeriodic());
    EXPECT_EQ(mixed->period(), 0.0);
}

TEST(CompositeTrajectory, RefusesMismatchedEmptyOrNullSegments)
{
    EXPECT_FALSE(CompositeTrajectory::create({ fixedAt(1, 0, 0), fixedAt(2, 0, 0) }, { 10.0 }, 0.0));
    EXPECT_FALSE(CompositeTrajectory::create({}, {}, 0.0));
    EXPECT_FALSE(CompositeTrajectory::create({ fixedAt(1, 0, 0), nullptr }, { 10.0, 10.0 }, 0.0));
}
