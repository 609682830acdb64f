/*
 * Checks the axes and angular velocity of a frame that follows a body's motion: x along the
 * velocity, z along position × velocity, y completing the right-handed set, and a rate of position
 * × velocity / distance². Straight-line trajectories keep the expected values computable by hand.
 * States that define no axes, times outside the body's arc and a null body are covered too.
 */
#include "tavril/scene/relative_velocity_frame.h"

#include "tavril/scene/arc.h"
#include "tavril/scene/inertial_frame.h"

#include "tests/support/eigen_expect.h"
#include "tests/support/linear_trajectory.h"
#include "tests/support/scene_builders.h"

#include <gtest/gtest.h>

using namespace tavril;
using testsupport::LinearTrajectory;
using testsupport::rotationsNear;
using testsupport::vectorsNear;

TEST(RelativeVelocityFrame, AxesComeFromTheTrajectoryStateAsGiven)
{
    // The centre moves and the trajectory frame is turned a quarter turn about
    // z: neither enters the frame, which reads the trajectory's own state.
    auto centre = testsupport::makeEntity(
        "Centre", makeCounted<LinearTrajectory>(Eigen::Vector3d(1e8, 0.0, 0.0), Eigen::Vector3d(0.0, 0.0, 40.0)));
    const double radius = 7000.0;
    const double speed = 7.5;
    auto body = testsupport::makeEntity("Craft",
        makeCounted<LinearTrajectory>(Eigen::Vector3d(radius, 0.0, 0.0), Eigen::Vector3d(0.0, speed, 0.0)), centre);
    // Applied to the velocity, this quarter turn would carry x from (0, 1, 0) to (−1, 0, 0), and
    // the axis checks below would fail.
    testsupport::arcOf(*body)->setTrajectoryFrame(makeCounted<InertialFrame>(
        Eigen::Quaterniond(Eigen::AngleAxisd(1.5707963267948966, Eigen::Vector3d::UnitZ()))));

    auto frame = makeCounted<RelativeVelocityFrame>(body);
    EXPECT_EQ(frame->className(), "Frame");
    const Eigen::Matrix3d axes = frame->orientation(0.0).toRotationMatrix();
    EXPECT_TRUE(vectorsNear(axes.col(0), Eigen::Vector3d(0.0, 1.0, 0.0), 1e-15));
    // y = z × x = (0, 0, 1) × (0, 1, 0) = (−1, 0, 0).
    EXPECT_TRUE(vectorsNear(axes.col(1), Eigen::Vector3d(-1.0, 0.0, 0.0), 1e-15));
    EXPECT_TRUE(vectorsNear(axes.col(2), Eigen::Vector3d(0.0, 0.0, 1.0), 1e-15));
    EXPECT_TRUE(vectorsNear(frame->angularVelocity(0.0), Eigen::Vector3d(0.0, 0.0, speed / radius), 1e-18));

    // Later the position has turned toward the velocity; x stays on the velocity.
    const double t = 1000.0;
    const Eigen::Vector3d p(radius, speed * t, 0.0);
    const Eigen::Vector3d v(0.0, speed, 0.0);
    EXPECT_TRUE(vectorsNear(frame->orientation(t) * Eigen::Vector3d::UnitX(), Eigen::Vector3d::UnitY(), 1e-15));
    // The position is now (7000, 7500, 0), so the rate falls from 1.07e-3 to 52500 / 1.0525e8 ≈
    // 4.99e-4. It is the turning rate of the position's direction; the axes themselves stand still
    // under a constant velocity.
    EXPECT_TRUE(vectorsNear(frame->angularVelocity(t), p.cross(v) / p.squaredNorm(), 1e-18));
}

// Without motion the velocity gives no axes of its own and the frame stands
// in the inertial ones; outside the chronology the body does not exist and
// the frame has no axes at all.
TEST(RelativeVelocityFrame, NoMotionGivesTheInertialAxesAndNoArcNone)
{
    struct Case {
        const char* what;
        Eigen::Vector3d position;
        Eigen::Vector3d velocity;
        double t;
        bool exists;
    };
    // The radial body moves, but position × velocity is zero and gives no normal. At the centre,
    // dividing by distance² would be 0 / 0. The last case is also at rest, which shows that being
    // outside the chronology takes precedence over lack of motion.
    const Case cases[] = {
        { "at rest", Eigen::Vector3d(7000.0, 0.0, 0.0), Eigen::Vector3d::Zero(), 0.0, true },
        { "radial", Eigen::Vector3d(7000.0, 0.0, 0.0), Eigen::Vector3d(2.0, 0.0, 0.0), 0.0, true },
        { "at the centre", Eigen::Vector3d::Zero(), Eigen::Vector3d::Zero(), 0.0, true },
        { "before the chronology", Eigen::Vector3d(7000.0, 0.0, 0.0), Eigen::Vector3d(0.0, 7.0, 0.0),
            testsupport::kArcBeginning - 1.0, false },
        { "after it, at rest", Eigen::Vector3d(7000.0, 0.0, 0.0), Eigen::Vector3d::Zero(),
            testsupport::kArcBeginning + testsupport::kArcDuration + 1.0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto body = testsupport::makeEntity("Craft", makeCounted<LinearTrajectory>(c.position, c.velocity));
        auto frame = makeCounted<RelativeVelocityFrame>(body);
        if (c.exists) {
            EXPECT_TRUE(rotationsNear(frame->orientation(c.t), Eigen::Quaterniond::Identity(), 0.0));
            EXPECT_EQ(frame->angularVelocity(c.t), Eigen::Vector3d::Zero());
        } else {
            // NaN compares unequal even to itself, so the components are tested with isNaN instead
            // of EXPECT_EQ.
            EXPECT_TRUE(frame->orientation(c.t).coeffs().array().isNaN().all());
            EXPECT_TRUE(frame->angularVelocity(c.t).array().isNaN().all());
        }
    }
    // A null body counts as no motion, not as nonexistence: identity and zero, not NaN.
    auto withoutBody = makeCounted<RelativeVelocityFrame>(nullptr);
    EXPECT_TRUE(rotationsNear(withoutBody->orientation(0.0), Eigen::Quaterniond::Identity(), 0.0));
    EXPECT_EQ(withoutBody->angularVelocity(0.0), Eigen::Vector3d::Zero());
}
