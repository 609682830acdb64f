#include "spice/inertial_frames.h"

#include "common/constants.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>

using spice::InertialFrames;

namespace {

constexpr double kArcsecond = kPi / (180.0 * 3600.0);

Eigen::Vector3d direction(double rightAscension, double declination)
{
    return { std::cos(declination) * std::cos(rightAscension), std::cos(declination) * std::sin(rightAscension),
        std::sin(declination) };
}

double angle(const Eigen::Vector3d& a, const Eigen::Vector3d& b)
{
    return std::atan2(a.cross(b).norm(), a.dot(b));
}

const InertialFrames& frames()
{
    return InertialFrames::instance();
}

} // namespace

TEST(InertialFrames, NamesAndCodesFollowTheToolkitsTable)
{
    const char* const names[] = { "J2000", "B1950", "FK4", "DE-118", "DE-96", "DE-102", "DE-108", "DE-111", "DE-114",
        "DE-122", "DE-125", "DE-130", "GALACTIC", "DE-200", "DE-202", "MARSIAU", "ECLIPJ2000", "ECLIPB1950", "DE-140",
        "DE-142", "DE-143" };
    for (int code = 1; code <= 21; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(frames().nameForCode(code), names[code - 1]);
        EXPECT_EQ(frames().codeForName(names[code - 1]), code);
        const Eigen::Matrix3d& r = frames().rotationFromJ2000(code);
        EXPECT_TRUE((r * r.transpose()).isIdentity(1e-15));
        EXPECT_NEAR(r.determinant(), 1.0, 1e-15);
    }
    EXPECT_EQ(frames().codeForName("  eclipJ2000 "), 17);
    EXPECT_EQ(frames().codeForName("ITRF93"), 0);
    EXPECT_EQ(frames().nameForCode(22), "");
    EXPECT_FALSE(frames().isInertial(0));
}

TEST(InertialFrames, B1950IsTheIau1976PrecessionOfJ2000)
{
    // python3-erfa's pmat76 for Besselian epoch 1950.0: J2000 coordinates into mean B1950 ones.
    Eigen::Matrix3d erfa;
    erfa << 0.9999257079523629, 0.011178938126427576, 0.004859003841454373, -0.01117893813777002, 0.9999375133499887,
        -2.715792625851025e-05, -0.004859003815359215, -2.716259471424639e-05, 0.9999881946023742;
    EXPECT_TRUE(frames().rotation(1, 2).isApprox(erfa, 1e-15)) << frames().rotation(1, 2);
}

TEST(InertialFrames, OffsetsAndObliquitiesAreTheDocumentedOnes)
{
    struct Case {
        int from;
        int to;
        int axis; // 0, 1, 2 for x, y, z
        double arcseconds;
    };
    const Case cases[] = {
        { 2, 3, 2, 0.525 }, // FK4: the equinox offset from B1950
        { 2, 4, 2, 0.53155 }, // DE-118
        { 2, 5, 2, 0.4107 }, // DE-96
        { 2, 11, 2, 0.5754 }, // DE-125
        { 2, 12, 2, 0.5247 }, // DE-130
        { 1, 17, 0, 84381.448 }, // ECLIPJ2000: the mean obliquity of J2000
        { 2, 18, 0, 84404.836 }, // ECLIPB1950
        { 1, 14, 0, 0.0 }, // DE-200 is J2000
        { 1, 15, 0, 0.0 }, // DE-202
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(frames().nameForCode(c.to));
        const Eigen::Matrix3d expected
            = Eigen::AngleAxisd(-c.arcseconds * kArcsecond, Eigen::Vector3d::Unit(c.axis)).toRotationMatrix();
        EXPECT_TRUE(frames().rotation(c.from, c.to).isApprox(expected, 1e-15)) << frames().rotation(c.from, c.to);
    }
    // DE-140 is the given matrix applied to J2000, whose round trips compose.
    EXPECT_NEAR(frames().rotation(1, 19)(0, 1), 0.0111817701197967, 1e-16);
    EXPECT_NEAR(frames().rotation(1, 19)(2, 1), -0.0000271791849815, 1e-16);
    EXPECT_TRUE((frames().rotation(3, 13) * frames().rotation(19, 3)).isApprox(frames().rotation(19, 13), 1e-15));
}

TEST(InertialFrames, GalacticAndMarsAxesPointWherePublished)
{
    // Galactic system II in FK4 (B1950): north pole at 12h 49m, +27.4 degrees; the origin of longitudes at
    // 17h 42m 26.603s, -28 55' 00.445".
    const Eigen::Matrix3d fk4ToGalactic = frames().rotation(3, 13);
    const Eigen::Vector3d pole = fk4ToGalactic.transpose() * Eigen::Vector3d::UnitZ();
    EXPECT_LT(angle(pole, direction(192.25 * kRadiansPerDegree, 27.4 * kRadiansPerDegree)), 1e-12);
    const Eigen::Vector3d centre = fk4ToGalactic.transpose() * Eigen::Vector3d::UnitX();
    const double centreRa = (17.0 + 42.0 / 60.0 + 26.603 / 3600.0) * 15.0 * kRadiansPerDegree;
    const double centreDec = -(28.0 + 55.0 / 60.0 + 0.445 / 3600.0) * kRadiansPerDegree;
    EXPECT_LT(angle(centre, direction(centreRa, centreDec)), 0.002 * kArcsecond * 15.0);

    // MARSIAU: z along the Mars pole, x along the node of Mars's equator on the Earth's, so J2000's z has no
    // component along MARSIAU's x.
    const Eigen::Matrix3d toMars = frames().rotation(1, 16);
    EXPECT_LT(angle(toMars.transpose() * Eigen::Vector3d::UnitZ(),
                  direction(317.681 * kRadiansPerDegree, 52.886 * kRadiansPerDegree)),
        1e-15);
    EXPECT_NEAR((toMars * Eigen::Vector3d::UnitZ()).x(), 0.0, 1e-16);
    EXPECT_GT((toMars * Eigen::Vector3d::UnitZ()).y(), 0.0);
}
