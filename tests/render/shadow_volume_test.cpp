#include "tavril/render/shadow_volume.h"

#include "tests/support/eigen_expect.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>

using tavril::makeShadowVolume;
using tavril::ShadowVolume;
using testsupport::vectorsNear;

namespace {

constexpr double kSunRadius = 6.96e5;
constexpr double kDistance = 1.496e8;
constexpr double kMoonRadius = 1737.0;

// A spherical caster kDistance from a light at the origin, along +x.
ShadowVolume sphereVolume(double radius, double lightRadius = kSunRadius)
{
    return makeShadowVolume(nullptr, Eigen::Vector3d::Constant(radius), Eigen::Vector3d(kDistance, 0, 0),
        Eigen::Quaternionf::Identity(), Eigen::Vector3d::Zero(), lightRadius);
}

} // namespace

TEST(ShadowVolume, MoonBehindTheSunCastsPublishedConeLengths)
{
    const ShadowVolume moon = sphereVolume(kMoonRadius);
    EXPECT_NEAR(moon.apexToOccluder, 372426.0, 1.0);
    EXPECT_NEAR(moon.umbraLength, 374289.0, 1.0);
    EXPECT_NEAR(-moon.umbraSin / moon.umbraCos, -0.0046408, 5e-8);
    EXPECT_NEAR(moon.penumbraSin / moon.penumbraCos, 0.0046640, 5e-8);
    EXPECT_NEAR(moon.penumbraLength, 4.2015e6, 100.0);
    EXPECT_TRUE(vectorsNear(moon.direction, Eigen::Vector3d::UnitX(), 0.0));
    EXPECT_TRUE(vectorsNear(moon.penumbraApex, Eigen::Vector3d(kDistance - moon.apexToOccluder, 0, 0), 1e-6));

    struct Case {
        const char* what;
        double radius;
        double lightRadius;
        double penumbraLength;
        double umbraLength;
        double umbraCos;
    };
    const Case cases[] = {
        // s = 69600 km: the penumbra ends at s D / (s − R) − g from its apex.
        { "100 km caster", 100.0, kSunRadius, 236743.0, 100.0 * kDistance / (kSunRadius - 100.0), -1.0 },
        { "caster above a tenth of the light", 1e5, kSunRadius, 1e12, 1e5 * kDistance / (kSunRadius - 1e5), -1.0 },
        { "caster larger than the light", 7e5, kSunRadius, 1e12, 1e12, 0.99999 },
    };
    for (const Case& c : cases) {
        const ShadowVolume volume = sphereVolume(c.radius, c.lightRadius);
        EXPECT_NEAR(volume.penumbraLength, c.penumbraLength, 1.0) << c.what;
        EXPECT_NEAR(volume.umbraLength, c.umbraLength, 1e-6 * c.umbraLength) << c.what;
        if (c.umbraCos > 0.0) {
            EXPECT_DOUBLE_EQ(volume.umbraCos, c.umbraCos) << c.what;
            EXPECT_NEAR(volume.umbraSin, std::sqrt(1.0 - c.umbraCos * c.umbraCos), 1e-12) << c.what;
        }
    }
}

TEST(ShadowVolume, PointLightCastsTheConeFromItsCentre)
{
    // A light without radius (a light entity without geometry) used to give
    // 0/0 for the cone and shadow nothing.
    const ShadowVolume volume = sphereVolume(kMoonRadius, 0.0);
    const double hypotenuse = std::hypot(kDistance, kMoonRadius);
    EXPECT_DOUBLE_EQ(volume.penumbraCos, kDistance / hypotenuse);
    EXPECT_DOUBLE_EQ(volume.penumbraSin, kMoonRadius / hypotenuse);
    EXPECT_TRUE(vectorsNear(volume.penumbraApex, Eigen::Vector3d::Zero(), 0.0));
    EXPECT_DOUBLE_EQ(volume.apexToOccluder, kDistance);
    EXPECT_TRUE(tavril::penumbraReaches(volume, Eigen::Vector3d(kDistance + 1e6, 0, 0), 100.0));
    EXPECT_FALSE(tavril::penumbraReaches(volume, Eigen::Vector3d(kDistance + 1e6, 1e5, 0), 100.0));
}

TEST(ShadowVolume, ConeTestsPlaceSpheresInUmbraPenumbraOrLight)
{
    const ShadowVolume moon = sphereVolume(kMoonRadius);
    const double halfway = kDistance + moon.umbraLength / 2.0;
    struct Case {
        const char* what;
        Eigen::Vector3d centre;
        double radius;
        bool reached;
        bool inUmbra;
    };
    const Case cases[] = {
        { "small, halfway along the umbra", { halfway, 0, 0 }, 100.0, true, true },
        { "large, halfway along the umbra", { halfway, 0, 0 }, 2000.0, true, false },
        { "beside the umbra in the penumbra", { halfway, 1500.0, 0 }, 100.0, true, false },
        { "on the light's side", { kDistance - 1e5, 0, 0 }, 1000.0, false, false },
        { "well off the axis", { halfway, 0, 1e5 }, 1000.0, false, false },
        { "beyond the penumbra's end", { kDistance + 4.3e6, 0, 0 }, 1000.0, false, false },
        { "beyond the umbra's apex", { kDistance + 4e5, 0, 0 }, 10.0, true, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tavril::penumbraReaches(moon, c.centre, c.radius), c.reached) << c.what;
        EXPECT_EQ(tavril::umbraContains(moon, c.centre, c.radius), c.inUmbra) << c.what;
    }
}

TEST(ShadowVolume, ShadowMatrixMapsTheCastersSectionToTheUnitCircle)
{
    // An oblate caster turned about z, lit along +x in world axes: the section
    // across the shadow has semi-axes 1 (the polar one) and 3.
    const Eigen::Quaternionf q(Eigen::AngleAxisf(0.4f, Eigen::Vector3f::UnitZ()));
    const Eigen::Vector3d X(5000.0, 20.0, -30.0);
    ShadowVolume volume = makeShadowVolume(nullptr, Eigen::Vector3d(3, 3, 1), X, q, Eigen::Vector3d(-1e6, 20, -30), 10.0);
    // The orientation is single precision: axes agree to about 1e-7 of their length.
    const tavril::ShadowFrame frame = tavril::computeShadowFrame(volume, Eigen::Vector3d(3, 3, 1));
    EXPECT_TRUE(vectorsNear(frame.center, X, 1e-6));
    EXPECT_NEAR(frame.axis1.norm(), 1.0, 1e-6);
    EXPECT_NEAR(frame.axis2.norm(), 3.0, 1e-6);
    EXPECT_NEAR(frame.axis1.dot(volume.direction), 0.0, 1e-6);
    EXPECT_NEAR(frame.axis2.dot(volume.direction), 0.0, 1e-6);

    // The camera 4000 km before the caster, turned; eye coordinates of a
    // world point p are W⁻¹ (p − camera).
    const Eigen::Quaternionf camera(Eigen::AngleAxisf(1.1f, Eigen::Vector3f(1, -1, 2).normalized()));
    const Eigen::Vector3d cameraPosition(1000.0, 0.0, 0.0);
    const Eigen::Vector3f occluderEye = (X - cameraPosition).cast<float>();
    const Eigen::Matrix4f m = tavril::eclipseShadowMatrix(frame, volume.direction, occluderEye, camera);
    const auto mapped = [&](const Eigen::Vector3d& p) {
        const Eigen::Vector3f e = camera.conjugate() * (p - cameraPosition).cast<float>();
        return (m * e.homogeneous()).head<3>().cast<double>().eval();
    };
    EXPECT_TRUE(vectorsNear(mapped(X), Eigen::Vector3d::Zero(), 1e-3));
    EXPECT_TRUE(vectorsNear(mapped(X + frame.axis1), Eigen::Vector3d(1, 0, 0), 1e-3));
    EXPECT_TRUE(vectorsNear(mapped(X + frame.axis2), Eigen::Vector3d(0, 1, 0), 1e-3));
    EXPECT_TRUE(vectorsNear(mapped(X + 5.0 * volume.direction), Eigen::Vector3d(0, 0, 5), 1e-3));
}

TEST(ShadowVolume, RingMatrixFollowsTheLightDownToTheRingPlane)
{
    // Rings of outer radius 100 in the xy plane; the light shines along (1, 0, 1).
    tavril::ShadowFrame frame;
    frame.center = Eigen::Vector3d::Zero();
    frame.axis1 = Eigen::Vector3d(100, 0, 0);
    frame.axis2 = Eigen::Vector3d(0, 100, 0);
    const Eigen::Quaternionf camera = Eigen::Quaternionf::Identity();
    struct Case {
        const char* what;
        Eigen::Vector3d direction;
        Eigen::Vector3d point;
        Eigen::Vector3d expected;
    };
    const Case cases[] = {
        // From (30, 10, 50) back towards the light the plane is met at (−20, 10, 0).
        { "slanted light", Eigen::Vector3d(1, 0, 1).normalized(), { 30, 10, 50 }, { -0.2, 0.1, 0.5 } },
        // The normal turns to face away from the light, so z stays positive behind the rings.
        { "light from below", Eigen::Vector3d(0, 0, -1), { 40, -20, -50 }, { 0.4, -0.2, 0.5 } },
        { "edge-on light", Eigen::Vector3d(1, 0, 0), { 0, 0, 1e-3 }, { 10000 * 1e-5, 0, 1e-5 } },
    };
    for (const Case& c : cases) {
        const Eigen::Matrix4f m = tavril::ringShadowMatrix(frame, c.direction, Eigen::Vector3f::Zero(), camera);
        const Eigen::Vector3d mapped = (m * c.point.cast<float>().homogeneous()).head<3>().cast<double>();
        EXPECT_TRUE(vectorsNear(mapped, c.expected, 1e-5)) << c.what;
    }
}
