#include "tavril/scene/oriented_ellipse.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavril;

TEST(OrientedEllipse, PrincipalSemiAxesOfConjugateDiameters)
{
    const OrientedEllipse ellipse(Eigen::Vector3d(5, 5, 5), Eigen::Vector3d(2, 0, 0), Eigen::Vector3d(1, 1, 0));
    const auto [shorter, longer] = ellipse.principalSemiAxes();
    EXPECT_NEAR(shorter.norm(), std::sqrt(3 - std::sqrt(5.0)), 1e-12);
    EXPECT_NEAR(longer.norm(), std::sqrt(3 + std::sqrt(5.0)), 1e-12);
    EXPECT_NEAR(shorter.dot(longer), 0.0, 1e-12);

    // Both are points of the ellipse (about its centre): s1 cos θ + s2 sin θ
    // with θ solved from the y component, then checked on x.
    for (const Eigen::Vector3d& axis : { shorter, longer }) {
        const double sine = axis.y();
        const double cosine = (axis.x() - sine) / 2;
        EXPECT_NEAR(cosine * cosine + sine * sine, 1.0, 1e-12) << axis.transpose();
    }

    const auto zero = OrientedEllipse().principalSemiAxes();
    EXPECT_TRUE(zero.first.isZero());
    EXPECT_TRUE(zero.second.isZero());
}
