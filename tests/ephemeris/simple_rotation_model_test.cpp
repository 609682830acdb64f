/*
 * Checks a uniform rotation model against closed-form results: the orientation at a given time,
 * the fixed pole, and the angular velocity. The constructor takes inclination, node, rate,
 * meridian angle at epoch and epoch, in radians and seconds. The cases go from an untilted axis,
 * through tilted ones, to a time span long enough for rounding in the angle to matter.
 */
#include "app/ephemeris/simple_rotation_model.h"

#include "common/constants.h"
#include "tavril/scene/counted_ptr.h"
#include "tests/support/eigen_expect.h"

#include <gtest/gtest.h>

#include <cmath>

using tavril::makeCounted;
using testsupport::vectorsNear;

TEST(SimpleRotationModel, EquatorialPoleTurnsAboutZ)
{
    const double rate = 2.0 * kPi / 86164.0905;
    const double meridian = 0.3;
    const double epoch = 1000.0;
    auto model = makeCounted<SimpleRotationModel>(0.0, 0.0, rate, meridian, epoch);
    EXPECT_EQ(model->className(), "RotationModel");

    // The last time lies before the epoch and gives about 0.3 − 72.9 = −72.6 rad, so negative
    // angles of several turns are covered too.
    for (double t : { epoch, epoch + 3600.0, epoch - 1e6 }) {
        const double w = meridian + rate * (t - epoch);
        const Eigen::Quaterniond expected(Eigen::AngleAxisd(w, Eigen::Vector3d::UnitZ()));
        // isApprox compares quaternion coefficients, and q and −q differ there although they are
        // the same rotation. The expected angle is therefore left unreduced: dropping an odd
        // number of turns would flip the sign.
        EXPECT_TRUE(model->orientation(t).isApprox(expected, 1e-12)) << t;
        EXPECT_TRUE(vectorsNear(model->angularVelocity(t), Eigen::Vector3d(0.0, 0.0, rate), 1e-18));
    }
}

TEST(SimpleRotationModel, PoleAndMeridianFollowInclinationAndNode)
{
    struct Case {
        double inclination;
        double node;
        Eigen::Vector3d pole; // (sin i sin Ω, −sin i cos Ω, cos i)
    };
    const Case cases[] = {
        { kPi / 2, 0.0, Eigen::Vector3d(0.0, -1.0, 0.0) },
        { kPi / 2, kPi / 2, Eigen::Vector3d(1.0, 0.0, 0.0) },
        { 0.4, 1.1, Eigen::Vector3d(std::sin(0.4) * std::sin(1.1), -std::sin(0.4) * std::cos(1.1), std::cos(0.4)) },
    };
    const double rate = 1e-4;
    for (const Case& c : cases) {
        SimpleRotationModel model(c.inclination, c.node, rate, 0.0, 0.0);
        // A nonzero time shows that the spin leaves the pole where it is.
        EXPECT_TRUE(vectorsNear(model.orientation(123.0) * Eigen::Vector3d::UnitZ(), c.pole, 1e-12));
        EXPECT_TRUE(vectorsNear(model.angularVelocity(0.0), rate * c.pole, 1e-16));

        // At meridian angle 0 the prime meridian points at the ascending node.
        EXPECT_TRUE(vectorsNear(model.orientation(0.0) * Eigen::Vector3d::UnitX(),
            Eigen::Vector3d(std::cos(c.node), std::sin(c.node), 0.0), 1e-12));

        // The angular velocity is the one of the orientation's motion.
        const double h = 1.0;
        // The central difference falls short of the true speed by about rate³·h²/6 ≈ 1.7e-13,
        // which fits within the 1e-12 tolerance below.
        const Eigen::Vector3d x0 = model.orientation(-h) * Eigen::Vector3d::UnitX();
        const Eigen::Vector3d x1 = model.orientation(h) * Eigen::Vector3d::UnitX();
        const Eigen::Vector3d x = model.orientation(0.0) * Eigen::Vector3d::UnitX();
        EXPECT_TRUE(vectorsNear((x1 - x0) / (2.0 * h), model.angularVelocity(0.0).cross(x), 1e-12));
    }
}

TEST(SimpleRotationModel, AngleIsNotReducedOverLongSpans)
{
    const double rate = 7.292115e-5;
    SimpleRotationModel model(0.0, 0.0, rate, 0.0, 0.0);
    const double t = 3.0e9; // a century: many thousand turns
    // The product is about 218763 rad, or 34817 turns, where neighbouring doubles lie about 3e-11
    // apart, far below the 1e-6 allowed.
    const double w = std::fmod(rate * t, 2.0 * kPi);
    const Eigen::Quaterniond expected(Eigen::AngleAxisd(w, Eigen::Vector3d::UnitZ()));
    // Unlike isApprox, angularDistance ignores the quaternion's sign, so the reduced angle can
    // serve as reference.
    EXPECT_LT(model.orientation(t).angularDistance(expected), 1e-6);
}
