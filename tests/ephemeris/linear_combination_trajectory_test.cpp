#include "app/ephemeris/linear_combination_trajectory.h"

#include "app/ephemeris/chebyshev_poly_trajectory.h"
#include "tavril/scene/fixed_point_trajectory.h"

#include <gtest/gtest.h>

#include <cmath>

using tavril::makeCounted;

TEST(LinearCombinationTrajectory, WeighsPositionsVelocitiesAndRadii)
{
    const auto first = makeCounted<tavril::FixedPointTrajectory>(Eigen::Vector3d(2.0, 0.0, 0.0));
    const auto second = makeCounted<tavril::FixedPointTrajectory>(Eigen::Vector3d(2.0, 2.0, 0.0));
    LinearCombinationTrajectory sum(first, 1.0, second, -0.5);
    EXPECT_EQ(sum.position(0.0), Eigen::Vector3d(1.0, -1.0, 0.0));
    EXPECT_DOUBLE_EQ(sum.boundingSphereRadius(), 2.0 + 0.5 * std::sqrt(8.0));

    // x = 10·T1 over [0, 20]: moves at 1 km/s.
    const double ramp[] = { 0.0, 10.0, 0.0, 0.0, 0.0, 0.0 };
    const auto moving = makeCounted<ChebyshevPolyTrajectory>(ramp, 1u, 1, 0.0, 20.0);
    LinearCombinationTrajectory scaled(moving, 3.0, first, 1.0);
    const tavril::StateVector state = scaled.state(15.0);
    EXPECT_EQ(state.position, Eigen::Vector3d(17.0, 0.0, 0.0));
    EXPECT_EQ(state.velocity, Eigen::Vector3d(3.0, 0.0, 0.0));

    LinearCombinationTrajectory halfNull(first, 4.0, nullptr, 2.0);
    EXPECT_EQ(halfNull.position(0.0), Eigen::Vector3d(8.0, 0.0, 0.0));
    EXPECT_EQ(halfNull.boundingSphereRadius(), 8.0);
    LinearCombinationTrajectory bothNull(nullptr, 1.0, nullptr, 1.0);
    EXPECT_EQ(bothNull.position(0.0), Eigen::Vector3d::Zero());
}

TEST(LinearCombinationTrajectory, PeriodIsWhatIsSet)
{
    LinearCombinationTrajectory combination(nullptr, 1.0, nullptr, 1.0);
    EXPECT_FALSE(combination.isPeriodic());
    EXPECT_EQ(combination.period(), 0.0);
    combination.setPeriod(365.25 * 86400.0);
    EXPECT_TRUE(combination.isPeriodic());
    EXPECT_EQ(combination.period(), 365.25 * 86400.0);
    EXPECT_EQ(combination.className(), "Trajectory");
}
