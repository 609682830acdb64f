#include "tavril/geometry/world_geometry.h"

#include "tavril/geometry/atmosphere.h"
#include "tavril/geometry/planetary_rings.h"
#include "tavril/render/frustum.h"
#include "tavril/render/texture_map.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/globe_switches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using tavril::Atmosphere;
using tavril::CountedPtr;
using tavril::makeCounted;
using tavril::PlanetaryRings;
using tavril::WorldGeometry;

namespace {

CountedPtr<WorldGeometry> sphere(float radius)
{
    auto globe = makeCounted<WorldGeometry>();
    globe->setEllipsoidAxes(Eigen::Vector3f::Constant(2.0f * radius));
    return globe;
}

tavril::Frustum frustum(float nearDistance, float farDistance)
{
    // 90° square view: side normals at 45° to the view axis.
    const double s = std::sqrt(0.5);
    return tavril::Frustum(nearDistance, farDistance,
        { Eigen::Vector3d(s, 0, -s), Eigen::Vector3d(-s, 0, -s), Eigen::Vector3d(0, s, -s),
            Eigen::Vector3d(0, -s, -s) });
}

} // namespace

TEST(WorldGeometry, ShellsHorizonsAndNearPlanes)
{
    // Axes (2000, 2000, 2000), camera 3000 km from the centre on +z looking at it:
    // h = 2000 km and the far plane lies √((2000 + 2000)·2000) km away.
    Eigen::Matrix4f modelView = Eigen::Matrix4f::Identity();
    modelView(2, 3) = -3000.0f;
    Eigen::Vector4f planes[6];
    const double horizon = tavril::globeHorizonDistance(3000.0, 1000.0, 1000.0);
    EXPECT_NEAR(horizon, 2828.43, 0.005);
    tavril::horizonCullingPlanes(modelView, frustum(1.0f, 1.0e6f), horizon, planes);
    // The far plane in the globe's frame: z = 3000 − 2828.43, inside towards the eye.
    const Eigen::Vector4f far = planes[5];
    EXPECT_NEAR(-far.w() / far.z(), 3000.0 - 2828.43, 0.01);
    EXPECT_GT(far.z(), 0.0f);
    // The near plane: 1 km in front of the eye.
    EXPECT_NEAR(-planes[4].w() / planes[4].z(), 2999.0, 1e-3);
    // A far plane nearer than the view's near distance is moved out to it,
    // one beyond the view's far distance in to it.
    tavril::horizonCullingPlanes(modelView, frustum(1.0f, 1.0e6f), 0.0, planes);
    EXPECT_NEAR(-planes[5].w() / planes[5].z(), 2999.0, 1e-3);
    tavril::horizonCullingPlanes(modelView, frustum(1.0f, 2000.0f), horizon, planes);
    EXPECT_NEAR(-planes[5].w() / planes[5].z(), 1000.0, 1e-3);

    EXPECT_EQ(tavril::globeHorizonDistance(900.0, 1000.0, 1000.0), 0.0);
    EXPECT_NEAR(tavril::atmosphereHorizonDistance(1000.5, 1000.0, 1000.0, 64.0),
        std::sqrt(2000.5 * 0.5) + std::sqrt(1064.0 * 1064.0 - 1e6), 1e-9);
    // Over the cloud shell at 1006 km, its own horizon; under it, the surface's
    // horizon and the shell beyond.
    EXPECT_NEAR(tavril::cloudHorizonDistance(1010.0, 1000.0, 1000.0, 6.0), std::sqrt((2012.0 + 4.0) * 4.0), 1e-9);
    EXPECT_NEAR(tavril::cloudHorizonDistance(1003.0, 1000.0, 1000.0, 6.0),
        std::sqrt(2003.0 * 3.0) + std::sqrt(1006.0 * 1006.0 - 1e6), 1e-9);

    // Radius 1000 km with clouds at 6 km: 1003 km from the centre is under the
    // clouds, 1010 km over them.
    const Eigen::Vector3f semiAxes = Eigen::Vector3f::Constant(1000.0f);
    EXPECT_TRUE(tavril::isInsideCloudShell(Eigen::Vector3d(0, 0, -1003), semiAxes, 6.0f));
    EXPECT_FALSE(tavril::isInsideCloudShell(Eigen::Vector3d(0, 0, -1010), semiAxes, 6.0f));

    // R = 1000 km, rings 1500–2500 km, camera at (1800, 0, 100): over the rings,
    // 100 km above their plane.
    const auto globe = sphere(1000.0f);
    EXPECT_NEAR(globe->nearPlaneDistance(Eigen::Vector3f(1800, 0, 100)), std::hypot(1800.0, 100.0) - 1000.0, 1e-3);
    globe->setRingSystem(makeCounted<PlanetaryRings>(1500.0f, 2500.0f).get());
    EXPECT_FLOAT_EQ(globe->nearPlaneDistance(Eigen::Vector3f(1800, 0, 100)), 100.0f);
    // Beside the rings the edge counts; the distance is never under 1 km.
    EXPECT_FLOAT_EQ(globe->nearPlaneDistance(Eigen::Vector3f(3000, 0, 10)), 500.0f);
    EXPECT_FLOAT_EQ(globe->nearPlaneDistance(Eigen::Vector3f(2500, 0, 0)), 1.0f);
    // The surface is nearer than the ring plane.
    EXPECT_NEAR(globe->nearPlaneDistance(Eigen::Vector3f(0, 0, 1200)), 200.0f, 1e-3f);
}

TEST(WorldGeometry, RingsAndBoundingRadiusFollowTheSwitches)
{
    const testsupport::GlobeSwitches restore;
    const auto rings = makeCounted<PlanetaryRings>(74500.0f, 140000.0f);
    EXPECT_EQ(rings->className(), "PlanetaryRings");
    EXPECT_FLOAT_EQ(rings->boundingSphereRadius(), 140000.0f);
    EXPECT_TRUE(rings->isEllipsoidal());
    EXPECT_FALSE(rings->isOpaque());
    EXPECT_TRUE(rings->isShadowCaster());
    EXPECT_TRUE(testsupport::vectorsNear(rings->ellipsoid().semiAxes(), Eigen::Vector3d(140000, 140000, 0), 0.0));
    double distance = 0.0;
    EXPECT_FALSE(rings->rayPick(Eigen::Vector3d(0, 100000, 1000), Eigen::Vector3d(0, 0, -1), 0.0, distance));

    const auto globe = sphere(1000.0f);
    EXPECT_EQ(globe->className(), "WorldGeometry");
    EXPECT_TRUE(globe->isOpaque());
    EXPECT_TRUE(globe->isEllipsoidal());
    EXPECT_TRUE(globe->isShadowCaster());
    EXPECT_EQ(globe->depthSpanPolicy(), tavril::Geometry::MinimalNear);
    EXPECT_FLOAT_EQ(globe->boundingSphereRadius(), 1000.0f);

    auto atmosphere = makeCounted<Atmosphere>();
    atmosphere->setMieScaleHeight(10.0f);
    globe->setAtmosphere(atmosphere.get());
    globe->cloudAltitude = 100.0f;
    // The cloud altitude counts only with a cloud map, and while clouds are shown.
    EXPECT_FLOAT_EQ(globe->boundingSphereRadius(), 1080.0f);
    globe->setCloudMap(makeCounted<tavril::TextureMap>("clouds.png", nullptr, tavril::TextureProperties()).get());
    struct Case {
        bool atmospheres;
        bool clouds;
        float radius;
    };
    for (const Case& c : { Case{ true, true, 1100.0f }, Case{ false, true, 1100.0f }, Case{ true, false, 1080.0f },
             Case{ false, false, 1080.0f } }) {
        SCOPED_TRACE(std::to_string(c.atmospheres) + " " + std::to_string(c.clouds));
        WorldGeometry::setAtmospheresVisible(c.atmospheres);
        WorldGeometry::setCloudsVisible(c.clouds);
        EXPECT_FLOAT_EQ(globe->boundingSphereRadius(), c.radius);
    }

    globe->setRingSystem(rings.get());
    EXPECT_FALSE(globe->isOpaque());
    EXPECT_FLOAT_EQ(globe->boundingSphereRadius(), 140000.0f);
    globe->setRingSystem(nullptr);
    EXPECT_TRUE(globe->isOpaque());

    globe->setEmissive(true);
    EXPECT_FALSE(globe->isShadowCaster());
    globe->setEmissive(false);
    EXPECT_TRUE(globe->isShadowCaster());
}

TEST(WorldGeometry, PicksTheEllipsoid)
{
    const auto globe = makeCounted<WorldGeometry>();
    // Powers of two, so that the tangent ray's discriminant is exactly 0.
    globe->setEllipsoidAxes(Eigen::Vector3f(2048.0f, 1024.0f, 512.0f));
    EXPECT_TRUE(testsupport::vectorsNear(globe->ellipsoid().semiAxes(), Eigen::Vector3d(1024, 512, 256), 0.0));
    struct Case {
        const char* name;
        Eigen::Vector3d origin;
        Eigen::Vector3d direction;
        bool hit;
        double distance;
    };
    const Case cases[] = {
        { "from outside along x", { 3000, 0, 0 }, { -1, 0, 0 }, true, 1976.0 },
        { "from the centre: the exit", { 0, 0, 0 }, { 0, 1, 0 }, true, 512.0 },
        { "from inside off centre", { 512, 0, 0 }, { 1, 0, 0 }, true, 512.0 },
        { "unnormalised direction", { 0, 0, 1000 }, { 0, 0, -2 }, true, 372.0 },
        { "tangent at the pole", { 100, 0, 256 }, { -1, 0, 0 }, false, 0.0 },
        { "pointing away", { 0, 0, 1000 }, { 0, 0, 1 }, false, 0.0 },
        { "missing beside", { 0, 600, 1000 }, { 0, 0, -1 }, false, 0.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double distance = -1.0;
        EXPECT_EQ(globe->rayPick(c.origin, c.direction, 0.0, distance), c.hit);
        if (c.hit) {
            EXPECT_NEAR(distance, c.distance, 1e-9);
        }
        float floatDistance = -1.0f;
        EXPECT_EQ(tavril::testRayEllipsoidIntersection<float>(c.origin.cast<float>(), c.direction.cast<float>(),
                      Eigen::Vector3f(1024, 512, 256), &floatDistance),
            c.hit);
        if (c.hit) {
            EXPECT_NEAR(floatDistance, c.distance, 1e-2);
        }
    }

    // Axes zero (not yet set) or not finite: never hit.
    for (const Eigen::Vector3f& axes : { Eigen::Vector3f(0, 0, 0), Eigen::Vector3f(2000, 2000, 0),
             Eigen::Vector3f(2000, std::numeric_limits<float>::quiet_NaN(), 2000),
             Eigen::Vector3f(std::numeric_limits<float>::infinity(), 2000, 2000) }) {
        globe->setEllipsoidAxes(axes);
        double distance = 0.0;
        EXPECT_FALSE(globe->handleRayPick(Eigen::Vector3d(0, 0, 5000), Eigen::Vector3d(0, 0, -1), 0.0, distance));
    }
}
