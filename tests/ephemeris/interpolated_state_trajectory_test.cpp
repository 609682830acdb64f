/*
 * Checks a trajectory interpolated from a table of samples, given either as full states or as
 * positions alone. States are joined by cubic Hermite pieces; for positions the velocities are
 * first estimated from the slopes between neighbours. Outside the table the end sample's state is
 * returned, velocity included, and the tests on holding check which sample time that state belongs
 * to. An empty table must still answer every query used here.
 */
#include "app/ephemeris/interpolated_state_trajectory.h"

#include "tavril/scene/counted_ptr.h"

#include "tests/support/state_expectations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using tavril::makeCounted;
using tavril::StateVector;
using Position = InterpolatedStateTrajectory::PositionSample;
using State = InterpolatedStateTrajectory::StateSample;

TEST(InterpolatedStateTrajectory, HermiteBetweenStatesAndEndStatesOutside)
{
    const Eigen::Vector3d unitX = Eigen::Vector3d::UnitX();
    // Uniform motion along x. At -3 and 12 the position stops at the end sample while the velocity
    // stays that sample's, not zero.
    auto trajectory = makeCounted<InterpolatedStateTrajectory>(std::vector<State> {
        { 0.0, StateVector(Eigen::Vector3d::Zero(), unitX) }, { 10.0, StateVector(10.0 * unitX, unitX) } });
    testsupport::expectStateNear(trajectory->state(5.0), 5.0 * unitX, unitX);
    testsupport::expectStateNear(trajectory->state(-3.0), Eigen::Vector3d::Zero(), unitX);
    testsupport::expectStateNear(trajectory->state(0.0), Eigen::Vector3d::Zero(), unitX);
    testsupport::expectStateNear(trajectory->state(12.0), 10.0 * unitX, unitX);
    EXPECT_EQ(trajectory->startTime(), 0.0);
    EXPECT_EQ(trajectory->endTime(), 10.0);
    EXPECT_EQ(trajectory->boundingSphereRadius(), 10.0);
    EXPECT_FALSE(trajectory->isPeriodic());
    EXPECT_EQ(trajectory->sampleCount(), 2u);
    EXPECT_EQ(trajectory->sampleTime(1), 10.0);
    // An index past the last sample gives 0 instead of failing.
    EXPECT_EQ(trajectory->sampleTime(2), 0.0);

    // A cubic path is reproduced exactly from its own states.
    auto cubic = [](double t) { return Eigen::Vector3d(t * t * t, -2.0 * t * t, 5.0); };
    // The derivative of the path above. Two end states give four conditions per axis, which fix a
    // cubic completely, so t = 2.2 must return the path itself: x = 10.648 with rate 14.52.
    auto cubicRate = [](double t) { return Eigen::Vector3d(3.0 * t * t, -4.0 * t, 0.0); };
    InterpolatedStateTrajectory exact(std::vector<State> {
        { 1.0, StateVector(cubic(1.0), cubicRate(1.0)) }, { 3.0, StateVector(cubic(3.0), cubicRate(3.0)) } });
    testsupport::expectStateNear(exact.state(2.2), cubic(2.2), cubicRate(2.2));
}

TEST(InterpolatedStateTrajectory, EstimatesVelocitiesFromPositions)
{
    // The slopes are 10 / 10 = 1 and 30 / 10 = 3. The end samples have one neighbour and take that
    // slope; the middle one takes the mean.
    auto trajectory
        = makeCounted<InterpolatedStateTrajectory>(std::vector<Position> { { 0.0, Eigen::Vector3d(0.0, 0.0, 0.0) },
            { 10.0, Eigen::Vector3d(10.0, 0.0, 0.0) }, { 20.0, Eigen::Vector3d(40.0, 0.0, 0.0) } });
    // Estimates: 1, (1 + 3) / 2 = 2 and 3 km/s.
    testsupport::expectStateNear(trajectory->state(-1.0), Eigen::Vector3d::Zero(), Eigen::Vector3d(1.0, 0.0, 0.0));
    testsupport::expectStateNear(
        trajectory->state(10.0), Eigen::Vector3d(10.0, 0.0, 0.0), Eigen::Vector3d(2.0, 0.0, 0.0));
    testsupport::expectStateNear(
        trajectory->state(25.0), Eigen::Vector3d(40.0, 0.0, 0.0), Eigen::Vector3d(3.0, 0.0, 0.0));
    EXPECT_EQ(trajectory->velocity(15.0), trajectory->state(15.0).velocity);
    EXPECT_EQ(trajectory->boundingSphereRadius(), 40.0);

    // A lone sample has no slope to estimate from, so it is a fixed point at all times.
    InterpolatedStateTrajectory single(std::vector<Position> { { 5.0, Eigen::Vector3d(1.0, 2.0, 2.0) } });
    testsupport::expectStateNear(single.state(100.0), Eigen::Vector3d(1.0, 2.0, 2.0), Eigen::Vector3d::Zero());
}

TEST(InterpolatedStateTrajectory, WithoutSamplesIsUnboundedAndAtRest)
{
    // The vector's type is spelled out to select the constructor for positions; there is another
    // for states.
    InterpolatedStateTrajectory empty(std::vector<Position> {});
    testsupport::expectStateNear(empty.state(3.0), Eigen::Vector3d::Zero(), Eigen::Vector3d::Zero());
    // Infinity has no sign in isinf's answer, so each end is compared with zero as well.
    EXPECT_TRUE(std::isinf(empty.startTime()) && empty.startTime() < 0.0);
    EXPECT_TRUE(std::isinf(empty.endTime()) && empty.endTime() > 0.0);
    EXPECT_EQ(empty.sampleCount(), 0u);
    EXPECT_EQ(empty.sampleTime(0), 0.0);
    EXPECT_EQ(empty.boundingSphereRadius(), 0.0);
}

// Before the first sample and after the last the state stands at that
// sample's, whatever valid range an arc gives the table; without samples
// there is nothing to hold.
TEST(InterpolatedStateTrajectory, HeldAtTheSampleWhoseStateItGives)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Eigen::Vector3d unitX = Eigen::Vector3d::UnitX();
    const auto states = makeCounted<InterpolatedStateTrajectory>(std::vector<State> {
        { 0.0, StateVector(Eigen::Vector3d::Zero(), unitX) }, { 10.0, StateVector(10.0 * unitX, unitX) } });
    const auto positions
        = makeCounted<InterpolatedStateTrajectory>(std::vector<Position> { { 0.0, Eigen::Vector3d(0.0, 0.0, 0.0) },
            { 10.0, Eigen::Vector3d(10.0, 0.0, 0.0) }, { 20.0, Eigen::Vector3d(40.0, 0.0, 0.0) } });
    const auto widened = makeCounted<InterpolatedStateTrajectory>(std::vector<Position> {
        { 0.0, Eigen::Vector3d(0.0, 0.0, 0.0) }, { 10.0, Eigen::Vector3d(10.0, 0.0, 0.0) } });
    // The valid range now reaches far beyond the samples at 0 and 10. A time such as 1e6 lies
    // inside it, yet the state is still held at the last sample.
    widened->setValidRange(-1e9, 1e9);
    const auto empty = makeCounted<InterpolatedStateTrajectory>(std::vector<Position> {});
    struct Case {
        const char* table;
        // Points into the counted pointers above, which must outlive the loop.
        const InterpolatedStateTrajectory* trajectory;
        double t;
        // The sample time whose state is given, or NaN where nothing is held.
        double held;
    };
    // Exactly at an end sample nothing counts as held, although the state equals the one given
    // beyond it. With no samples even t = 1e300 is not held.
    const Case cases[] = {
        { "states", states.get(), -3.0, 0.0 },
        { "states", states.get(), 0.0, nan },
        { "states", states.get(), 5.0, nan },
        { "states", states.get(), 10.0, nan },
        { "states", states.get(), 12.0, 10.0 },
        { "positions", positions.get(), -1.0, 0.0 },
        { "positions", positions.get(), 15.0, nan },
        { "positions", positions.get(), 25.0, 20.0 },
        { "an arc's range", widened.get(), 1e6, 10.0 },
        { "an arc's range", widened.get(), -1e6, 0.0 },
        { "no samples", empty.get(), 3.0, nan },
        { "no samples", empty.get(), 1e300, nan },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        testsupport::expectHeldAt(*c.trajectory, c.t, c.held);
    }
}
