/*
 * Checks that the constant trajectory and constant rotation model return exactly what they were
 * built with, whatever time is asked for, and report zero motion.
 */
#include "tavril/scene/fixed_point_trajectory.h"
#include "tavril/scene/fixed_rotation_model.h"
#include "tavril/scene/counted_ptr.h"

#include <gtest/gtest.h>

#include <cmath>

using tavril::FixedPointTrajectory;
using tavril::FixedRotationModel;
using tavril::makeCounted;

TEST(FixedPointTrajectory, StaysPutWithZeroVelocityAtAnyTime)
{
    auto trajectory = makeCounted<FixedPointTrajectory>(Eigen::Vector3d(3.0, 4.0, 0.0));
    // The radius is the point's distance from the origin: sqrt(3² + 4² + 0²) = 5.
    EXPECT_DOUBLE_EQ(trajectory->boundingSphereRadius(), 5.0);
    EXPECT_FALSE(trajectory->isPeriodic());
    EXPECT_EQ(trajectory->period(), 0.0);
    EXPECT_EQ(trajectory->className(), "FixedPointTrajectory");
    // std::isinf accepts either sign, so the comparison with zero pins down which end is
    // unbounded.
    EXPECT_TRUE(std::isinf(trajectory->startTime()) && trajectory->startTime() < 0.0);
    EXPECT_TRUE(std::isinf(trajectory->endTime()) && trajectory->endTime() > 0.0);

    for (double t : { -1e300, 0.0, 1e300 }) {
        const tavril::StateVector state = trajectory->state(t);
        EXPECT_EQ(state.position, Eigen::Vector3d(3.0, 4.0, 0.0));
        EXPECT_EQ(state.velocity, Eigen::Vector3d::Zero());
        // The separate accessors must agree exactly with the combined state.
        EXPECT_EQ(trajectory->position(t), state.position);
        EXPECT_EQ(trajectory->velocity(t), state.velocity);
    }
}

TEST(FixedRotationModel, KeepsNonUnitQuaternionUnchanged)
{
    // Eigen takes w first here; the squared norm is 4 + 0.25 + 1 + 9 = 14.25, so any normalization
    // would change the coefficients compared below.
    const Eigen::Quaterniond q(2.0, 0.5, -1.0, 3.0);
    auto model = makeCounted<FixedRotationModel>(q);
    EXPECT_EQ(model->className(), "FixedRotationModel");
    const Eigen::Quaterniond result = model->orientation(12345.0);
    EXPECT_EQ(result.coeffs(), q.coeffs());
    EXPECT_EQ(model->angularVelocity(0.0), Eigen::Vector3d::Zero());
}
