/*
 * Checks a rotation model that interpolates between timed orientation samples. Between samples the
 * orientation follows a slerp and the angular velocity is that of the step; outside them the end
 * orientations are held. Tables with no sample, one sample or two equal ones must give defined
 * results as well.
 */
#include "app/ephemeris/interpolated_rotation.h"

#include "common/constants.h"
#include "tavril/scene/counted_ptr.h"
#include "tests/support/eigen_expect.h"

#include <gtest/gtest.h>

#include <cmath>

using tavril::makeCounted;
using testsupport::rotationZ;

TEST(InterpolatedRotation, SlerpsBetweenSamplesAndSpinsAtTheStepRate)
{
    // The second sample is also given with its sign flipped: the same
    // orientation, which must give the same motion.
    for (double sign : { 1.0, -1.0 }) {
        Eigen::Quaterniond quarter = rotationZ(kPi / 2.0);
        // Negating all four coefficients leaves the rotation unchanged. Interpolated the long way
        // round, though, the midpoint would be -135° instead of 45°.
        quarter.coeffs() *= sign;
        auto model = makeCounted<InterpolatedRotation>(
            std::vector<InterpolatedRotation::Sample> { { 0.0, Eigen::Quaterniond::Identity() }, { 100.0, quarter } });
        EXPECT_LT(model->orientation(50.0).angularDistance(rotationZ(kPi / 4.0)), 1e-12) << sign;
        EXPECT_EQ(model->className(), "RotationModel");

        const Eigen::Vector3d spin(0.0, 0.0, kPi / 200.0);
        // The quarter turn in 100 gives π/200. The same rate is expected at -1 and 200, outside
        // the samples.
        for (double t : { 50.0, -1.0, 200.0 }) {
            EXPECT_LT((model->angularVelocity(t) - spin).norm(), 1e-15) << sign << " " << t;
        }
    }
}

TEST(InterpolatedRotation, HoldsEndOrientationsOutsideAndDefaultsWithoutSamples)
{
    const Eigen::Quaterniond first = rotationZ(0.3);
    const Eigen::Quaterniond last = rotationZ(0.9);
    InterpolatedRotation model({ { 0.0, first }, { 10.0, rotationZ(0.6) }, { 20.0, last } });
    EXPECT_EQ(model.orientation(-5.0).coeffs(), first.coeffs());
    EXPECT_EQ(model.orientation(0.0).coeffs(), first.coeffs());
    EXPECT_EQ(model.orientation(25.0).coeffs(), last.coeffs());
    EXPECT_LT(model.orientation(15.0).angularDistance(rotationZ(0.75)), 1e-12);

    InterpolatedRotation empty({});
    EXPECT_EQ(empty.orientation(1.0).coeffs(), Eigen::Quaterniond::Identity().coeffs());
    EXPECT_EQ(empty.angularVelocity(1.0), Eigen::Vector3d::Zero());
    InterpolatedRotation single({ { 0.0, first } });
    EXPECT_EQ(single.angularVelocity(1.0), Eigen::Vector3d::Zero());
    // Equal samples have no rotation axis between them, so the rate must come out as exactly zero,
    // not as NaN.
    InterpolatedRotation still({ { 0.0, first }, { 10.0, first } });
    EXPECT_EQ(still.angularVelocity(5.0), Eigen::Vector3d::Zero());
}
