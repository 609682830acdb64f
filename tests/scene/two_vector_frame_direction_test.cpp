/*
 * Checks the vectors that can steer a two-vector frame: one fixed in a frame and turned with it,
 * and the position and velocity of a target relative to an observer. The expected values are
 * worked by hand from a steady spin or from linear motion. Lengths matter as well as directions,
 * since the vectors aren't normalized, and a missing frame or body must give exactly zero.
 */
#include "common/constants.h"
#include "tavril/scene/constant_frame_direction.h"
#include "tavril/scene/relative_position_vector.h"
#include "tavril/scene/relative_velocity_vector.h"

#include "tavril/scene/entity.h"

#include "tests/support/eigen_expect.h"
#include "tests/support/linear_trajectory.h"
#include "tests/support/scene_builders.h"
#include "tests/support/spinning_frame.h"

#include <gtest/gtest.h>

using namespace tavril;
using testsupport::LinearTrajectory;
using testsupport::vectorsNear;

TEST(ConstantFrameDirection, TurnsItsVectorWithTheFrame)
{
    // The frame starts on the inertial axes and turns about z at 0.01 rad/s, so 50π s later it has
    // turned by 0.5π.
    auto frame
        = makeCounted<testsupport::SpinningFrame>(Eigen::Quaterniond::Identity(), Eigen::Vector3d::UnitZ(), 0.01);
    auto direction = makeCounted<ConstantFrameDirection>(frame, Eigen::Vector3d(2.0, 0.0, 1.0));
    EXPECT_TRUE(vectorsNear(direction->direction(0.0), Eigen::Vector3d(2.0, 0.0, 1.0), 1e-15));
    // A quarter turn later the vector's x part points along +y.
    EXPECT_TRUE(vectorsNear(direction->direction(50.0 * kPi), Eigen::Vector3d(0.0, 2.0, 1.0), 1e-14));

    auto withoutFrame = makeCounted<ConstantFrameDirection>(nullptr, Eigen::Vector3d(2.0, 0.0, 1.0));
    EXPECT_EQ(withoutFrame->direction(0.0), Eigen::Vector3d::Zero());
}

TEST(RelativeVectors, TargetMinusObserverOrZeroWithoutBoth)
{
    auto observer = testsupport::makeEntity(
        "Observer", makeCounted<LinearTrajectory>(Eigen::Vector3d(1.0, 2.0, 3.0), Eigen::Vector3d(0.5, 0.0, -1.0)));
    auto target = testsupport::makeEntity(
        "Target", makeCounted<LinearTrajectory>(Eigen::Vector3d(10.0, -4.0, 3.0), Eigen::Vector3d(2.0, 1.0, 1.0)));

    // The observer comes first in both constructors. At t = 10 the position is (9, -6, 0) + 10 *
    // (1.5, 1, 2) = (24, 4, 20), while the velocity stays (1.5, 1, 2).
    auto position = makeCounted<RelativePositionVector>(observer, target);
    auto velocity = makeCounted<RelativeVelocityVector>(observer, target);
    EXPECT_TRUE(vectorsNear(position->direction(0.0), Eigen::Vector3d(9.0, -6.0, 0.0), 1e-15));
    EXPECT_TRUE(vectorsNear(position->direction(10.0), Eigen::Vector3d(24.0, 4.0, 20.0), 1e-13));
    EXPECT_TRUE(vectorsNear(velocity->direction(10.0), Eigen::Vector3d(1.5, 1.0, 2.0), 1e-15));

    // One body alone must not count as relative to the origin: with only the target, the position
    // is zero and not (10, -4, 3).
    const CountedPtr<Entity> pairs[][2] = { { nullptr, target }, { observer, nullptr }, { nullptr, nullptr } };
    for (const auto& pair : pairs) {
        EXPECT_EQ(makeCounted<RelativePositionVector>(pair[0], pair[1])->direction(0.0), Eigen::Vector3d::Zero());
        EXPECT_EQ(makeCounted<RelativeVelocityVector>(pair[0], pair[1])->direction(0.0), Eigen::Vector3d::Zero());
    }
}
