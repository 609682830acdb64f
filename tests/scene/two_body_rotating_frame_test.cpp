/*
 * Checks the rotating frame of two bodies against axes and a spin worked out from the bodies' own
 * positions and velocities. Both bodies move in straight lines at constant speed, so the expected
 * values are plain vector algebra. The first test compares them at several times and then
 * differentiates the axes numerically; the second takes pairs that can't define such axes.
 */
#include "tavril/scene/two_body_rotating_frame.h"

#include "tests/support/eigen_expect.h"
#include "tests/support/linear_trajectory.h"
#include "tests/support/scene_builders.h"

#include <gtest/gtest.h>

using namespace tavril;
using testsupport::LinearTrajectory;
using testsupport::rotationsNear;
using testsupport::vectorsNear;

namespace {

CountedPtr<Entity> makeMover(const char* name, const Eigen::Vector3d& start, const Eigen::Vector3d& velocity)
{
    return testsupport::makeEntity(name, makeCounted<LinearTrajectory>(start, velocity));
}

} // namespace

TEST(TwoBodyRotatingFrame, XFollowsThePairAndZTheirAngularMomentum)
{
    auto primary = makeMover("Primary", Eigen::Vector3d(1e6, 2e6, -5e5), Eigen::Vector3d(3.0, -1.0, 0.5));
    auto secondary = makeMover("Secondary", Eigen::Vector3d(1.3e6, 1.6e6, -4e5), Eigen::Vector3d(-2.0, 4.0, 1.5));
    auto frame = makeCounted<TwoBodyRotatingFrame>(primary, secondary);
    EXPECT_EQ(frame->className(), "TwoBodyRotatingFrame");

    for (double t : { -2e4, 0.0, 5e4 }) {
        SCOPED_TRACE(t);
        // Relative motion is secondary minus primary. Swapping the bodies would reverse x but
        // leave z alone, since dp and dv would both change sign.
        const Eigen::Vector3d dp = secondary->position(t) - primary->position(t);
        const Eigen::Vector3d dv = secondary->state(t).velocity - primary->state(t).velocity;
        const Eigen::Matrix3d axes = frame->orientation(t).toRotationMatrix();
        EXPECT_TRUE(vectorsNear(axes.col(0), dp.normalized(), 1e-14));
        EXPECT_TRUE(vectorsNear(axes.col(2), dp.cross(dv).normalized(), 1e-14));
        EXPECT_NEAR(axes.determinant(), 1.0, 1e-14);

        const Eigen::Vector3d spin = frame->angularVelocity(t);
        // For these movers dp × dv stays (-9e5, -8e5, -5e5), because adding dv * t to dp doesn't
        // change the product; only the squared distance varies with t. The spin at t = 0 is about
        // 5e-6 rad/s, so the tolerance has to be this small to mean anything.
        EXPECT_TRUE(vectorsNear(spin, dp.cross(dv) / dp.squaredNorm(), 1e-20));

        // The axes turn at the reported rate: each changes as spin × axis.
        const double h = 10.0;
        const Eigen::Matrix3d rate
            = (frame->orientation(t + h).toRotationMatrix() - frame->orientation(t - h).toRotationMatrix()) / (2 * h);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(vectorsNear(rate.col(i), spin.cross(axes.col(i)), 1e-6 * spin.norm())) << "axis " << i;
        }
    }
}

TEST(TwoBodyRotatingFrame, DegeneratePairsGiveTheInertialAxes)
{
    auto primary = makeMover("Primary", Eigen::Vector3d(1e6, 0.0, 0.0), Eigen::Vector3d(0.0, 1.0, 0.0));
    struct Case {
        const char* what;
        CountedPtr<Entity> secondary;
    };
    // At t = 0 the twin has dp = 0 and the escort dv = 0, while the leaver's dp = (1e6, 0, 0) is
    // parallel to its dv = (5, 0, 0). In each of these dp × dv is zero and gives no z axis.
    const Case cases[] = {
        { "same place", makeMover("Twin", Eigen::Vector3d(1e6, 0.0, 0.0), Eigen::Vector3d(0.0, 3.0, 0.0)) },
        { "same velocity", makeMover("Escort", Eigen::Vector3d(2e6, 0.0, 0.0), Eigen::Vector3d(0.0, 1.0, 0.0)) },
        { "radial motion", makeMover("Leaver", Eigen::Vector3d(2e6, 0.0, 0.0), Eigen::Vector3d(5.0, 1.0, 0.0)) },
        { "missing body", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto frame = makeCounted<TwoBodyRotatingFrame>(primary, c.secondary);
        EXPECT_TRUE(rotationsNear(frame->orientation(0.0), Eigen::Quaterniond::Identity(), 0.0));
        EXPECT_EQ(frame->angularVelocity(0.0), Eigen::Vector3d::Zero());
    }
}
