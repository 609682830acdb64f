/*
 * Checks a trajectory that adds two others, each scaled by a weight, against values small enough
 * to work out by hand. Fixed points and one-segment linear polynomials serve as parts, so
 * position, velocity and radius follow from simple arithmetic. The later tests cover the period,
 * which is stored on the sum itself, and the time at which the sum is held once a part runs out of
 * data.
 */
#include "app/ephemeris/linear_combination_trajectory.h"

#include "app/ephemeris/chebyshev_poly_trajectory.h"
#include "tavril/scene/fixed_point_trajectory.h"
#include "tests/support/state_expectations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using tavril::makeCounted;

TEST(LinearCombinationTrajectory, WeighsPositionsVelocitiesAndRadii)
{
    const auto first = makeCounted<tavril::FixedPointTrajectory>(Eigen::Vector3d(2.0, 0.0, 0.0));
    const auto second = makeCounted<tavril::FixedPointTrajectory>(Eigen::Vector3d(2.0, 2.0, 0.0));
    // 1·(2, 0, 0) − 0.5·(2, 2, 0) = (1, −1, 0). The radius adds weight magnitudes times part
    // radii, so the negative weight still enlarges the sphere.
    LinearCombinationTrajectory sum(first, 1.0, second, -0.5);
    EXPECT_EQ(sum.position(0.0), Eigen::Vector3d(1.0, -1.0, 0.0));
    EXPECT_DOUBLE_EQ(sum.boundingSphereRadius(), 2.0 + 0.5 * std::sqrt(8.0));

    // x = 10·T1 over [0, 20]: moves at 1 km/s.
    const double ramp[] = { 0.0, 10.0, 0.0, 0.0, 0.0, 0.0 };
    const auto moving = makeCounted<ChebyshevPolyTrajectory>(ramp, 1u, 1, 0.0, 20.0);
    LinearCombinationTrajectory scaled(moving, 3.0, first, 1.0);
    // At t = 15, τ = (15 − 10) / 10 = 0.5 and the ramp is at x = 5, so the sum is at 3·5 + 2 = 17.
    // The fixed part adds nothing to the velocity.
    const tavril::StateVector state = scaled.state(15.0);
    EXPECT_EQ(state.position, Eigen::Vector3d(17.0, 0.0, 0.0));
    EXPECT_EQ(state.velocity, Eigen::Vector3d(3.0, 0.0, 0.0));

    // A null part counts as zero whatever its weight: only 4·2 = 8 remains.
    LinearCombinationTrajectory halfNull(first, 4.0, nullptr, 2.0);
    EXPECT_EQ(halfNull.position(0.0), Eigen::Vector3d(8.0, 0.0, 0.0));
    EXPECT_EQ(halfNull.boundingSphereRadius(), 8.0);
    LinearCombinationTrajectory bothNull(nullptr, 1.0, nullptr, 1.0);
    EXPECT_EQ(bothNull.position(0.0), Eigen::Vector3d::Zero());
}

TEST(LinearCombinationTrajectory, PeriodIsWhatIsSet)
{
    // Null parts are enough here, since the period comes from setPeriod; until then it is 0, which
    // means not periodic.
    LinearCombinationTrajectory combination(nullptr, 1.0, nullptr, 1.0);
    EXPECT_FALSE(combination.isPeriodic());
    EXPECT_EQ(combination.period(), 0.0);
    combination.setPeriod(365.25 * 86400.0);
    EXPECT_TRUE(combination.isPeriodic());
    EXPECT_EQ(combination.period(), 365.25 * 86400.0);
    EXPECT_EQ(combination.className(), "Trajectory");
}

// A sum with a part past its data no longer moves as it should: held where
// that part holds (the first part's time where both do), as a planet about
// the Sun is, both from the planetary file.
TEST(LinearCombinationTrajectory, HeldWhereEitherPartHolds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // x = 10·T1 over [0, 20] and over [0, 30].
    const double linear[] = { 0.0, 10.0, 0.0, 0.0, 0.0, 0.0 };
    const tavril::CountedPtr<tavril::Trajectory> shorter = makeCounted<ChebyshevPolyTrajectory>(linear, 1u, 1, 0.0, 20.0);
    const tavril::CountedPtr<tavril::Trajectory> longer = makeCounted<ChebyshevPolyTrajectory>(linear, 1u, 1, 0.0, 30.0);
    const tavril::CountedPtr<tavril::Trajectory> fixed
        = makeCounted<tavril::FixedPointTrajectory>(Eigen::Vector3d(2.0, 0.0, 0.0));
    const LinearCombinationTrajectory bothHold(longer, 1.0, shorter, -1.0);
    const LinearCombinationTrajectory secondHolds(fixed, 1.0, shorter, 2.0);
    const LinearCombinationTrajectory neither(fixed, 1.0, nullptr, 1.0);
    struct Case {
        const char* sum;
        const LinearCombinationTrajectory* trajectory;
        double t;
        double held;
    };
    // At 25 only the shorter part has run out, so the sum is held at 20 although the first part
    // still moves. At 35 both have, and the first part's end, 30, wins over 20. NaN stands for not
    // held.
    const Case cases[] = {
        { "both hold", &bothHold, 10.0, nan },
        { "both hold", &bothHold, 25.0, 20.0 },
        { "both hold", &bothHold, 35.0, 30.0 },
        { "both hold", &bothHold, -5.0, 0.0 },
        { "the second holds", &secondHolds, 10.0, nan },
        { "the second holds", &secondHolds, 25.0, 20.0 },
        { "neither holds", &neither, 1e300, nan },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sum);
        // NaN compares unequal even to itself, so whether the sum is held is checked apart from
        // the time it is held at.
        EXPECT_EQ(std::isnan(c.trajectory->heldTime(c.t)), std::isnan(c.held)) << c.t;
        if (!std::isnan(c.held)) {
            EXPECT_EQ(c.trajectory->heldTime(c.t), c.held) << c.t;
        }
    }
}
