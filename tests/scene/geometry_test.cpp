/*
 * Pins down where a ray meets a sphere, what a geometry answers when its kind overrides almost
 * nothing, and how picking combines a bounding sphere with an exact test. PlainGeometry supplies a
 * radius and an empty render, so its other answers come from the base class. The sphere kinds from
 * the test support bring an exact test, which counts once the ray has met the bounding sphere. The
 * distance argument of a pick carries a value in as well as out, so it is set beforehand where a
 * miss must leave it alone.
 */
#include "tavril/scene/geometry.h"

#include "tavril/scene/counted_ptr.h"

#include "tests/support/nan_distance_geometry.h"
#include "tests/support/sphere_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavril;
using testsupport::NanDistanceGeometry;
using testsupport::SphereGeometry;

namespace {

// A kind that keeps every default.
class PlainGeometry : public Geometry {
public:
    explicit PlainGeometry(float radius)
        : m_radius(radius)
    {
    }
    void render(RenderContext&, double) override { }
    float boundingSphereRadius() const override { return m_radius; }

private:
    float m_radius;
};

} // namespace

TEST(Geometry, RaySphereIntersection)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        Eigen::Vector3d origin;
        Eigen::Vector3d direction;
        Eigen::Vector3d center;
        double radius;
        bool hit;
        double distance;
    };
    // A tangent ray and a zero radius count as misses. For the offset sphere the ray passes the
    // centre at a distance of 1 after 5 units, so half the chord is sqrt(2² − 1²) = sqrt(3) and
    // the near root is 5 − sqrt(3). From (0, 0, −1) inside radius 2 the roots are −1 and 3, and
    // the positive one is expected.
    const Case cases[] = {
        { "from outside", { 0, 0, -10 }, { 0, 0, 1 }, { 0, 0, 0 }, 2, true, 8 },
        { "off-axis from outside", { 1, 2, 3 }, Eigen::Vector3d(-1, -2, -3).normalized(), { 0, 0, 0 }, 1, true,
            std::sqrt(14.0) - 1 },
        { "offset sphere", { 0, 0, 0 }, { 1, 0, 0 }, { 5, 1, 0 }, 2, true, 5 - std::sqrt(3.0) },
        { "from inside, the far root", { 0, 0, -1 }, { 0, 0, 1 }, { 0, 0, 0 }, 2, true, 3 },
        { "from the centre", { 7, 7, 7 }, { 0, 1, 0 }, { 7, 7, 7 }, 0.5, true, 0.5 },
        { "tangent", { 2, 0, -10 }, { 0, 0, 1 }, { 0, 0, 0 }, 2, false, 0 },
        { "wide", { 3, 0, -10 }, { 0, 0, 1 }, { 0, 0, 0 }, 2, false, 0 },
        { "behind the origin", { 0, 0, 10 }, { 0, 0, 1 }, { 0, 0, 0 }, 2, false, 0 },
        { "zero radius", { 0, 0, -10 }, { 0, 0, 1 }, { 0, 0, 0 }, 0, false, 0 },
        { "NaN direction", { 0, 0, -10 }, { nan, 0, 1 }, { 0, 0, 0 }, 2, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No hit in the table has a negative distance, so a −1 still standing after the call shows
        // that a miss wrote nothing.
        double distance = -1.0;
        EXPECT_EQ(testRaySphereIntersection(c.origin, c.direction, c.center, c.radius, &distance), c.hit);
        // The distance pointer may be left out, and the answer must not change.
        EXPECT_EQ(testRaySphereIntersection(c.origin, c.direction, c.center, c.radius), c.hit);
        if (c.hit) {
            EXPECT_NEAR(distance, c.distance, 1e-12);
        } else {
            EXPECT_EQ(distance, -1.0); // untouched
        }
    }
}

TEST(Geometry, DefaultsAndFlags)
{
    auto geometry = makeCounted<PlainGeometry>(5.0f);
    EXPECT_EQ(geometry->className(), "Geometry");
    EXPECT_FALSE(geometry->isFixedApparentSize());
    EXPECT_FALSE(geometry->isShadowCaster());
    EXPECT_FALSE(geometry->isShadowReceiver());
    EXPECT_EQ(geometry->depthSpanPolicy(), Geometry::NearFromRadius);
    EXPECT_FALSE(geometry->isOpaque());
    EXPECT_FALSE(geometry->isEllipsoidal());
    EXPECT_TRUE(geometry->ellipsoid().semiAxes().isZero());
    EXPECT_EQ(geometry->apparentSize(), 1.0f);
    // The length of (3, 4, 12) is 13, so the near plane lies at 13 − 5 = 8, where the bounding
    // sphere begins.
    EXPECT_FLOAT_EQ(geometry->nearPlaneDistance(Eigen::Vector3f(3.0f, 4.0f, 12.0f)), 13.0f - 5.0f);

    // Each flag is its own bit.
    geometry->setShadowCaster(true);
    EXPECT_TRUE(geometry->isShadowCaster());
    EXPECT_FALSE(geometry->isFixedApparentSize() || geometry->isShadowReceiver());
    geometry->setFixedApparentSize(true);
    geometry->setShadowReceiver(true);
    // Clearing one flag while the other two are set shows that the clear leaves their bits alone.
    geometry->setShadowCaster(false);
    EXPECT_TRUE(geometry->isFixedApparentSize() && geometry->isShadowReceiver());
    EXPECT_FALSE(geometry->isShadowCaster());

    geometry->setDepthSpanPolicy(Geometry::PaddedNearFar);
    // Compared with the bare number, so renumbering the enumerators fails here.
    EXPECT_EQ(geometry->depthSpanPolicy(), 3);
}

TEST(Geometry, RayPickNeedsTheBoundingSphereAndAnExactTest)
{
    const Eigen::Vector3d origin(0, 0, -100);
    const Eigen::Vector3d direction(0, 0, 1);

    // Without an exact test a kind is never hit, however large its bounding sphere.
    double distance = 42.0;
    EXPECT_FALSE(makeCounted<PlainGeometry>(1e9f)->rayPick(origin, direction, 0.0, distance));
    EXPECT_EQ(distance, 42.0);

    // The exact test refines the distance the caller passes in.
    auto sphere = makeCounted<SphereGeometry>(10.0);
    // The ray starts 100 from the centre, so it enters this bounding sphere at 50 but meets the
    // real surface, of radius 10, at 90.
    sphere->setBoundingRadius(50.0f);
    distance = 50.0;
    EXPECT_TRUE(sphere->rayPick(origin, direction, 0.0, distance));
    EXPECT_DOUBLE_EQ(distance, 90.0);

    // The bounding sphere gates the exact test.
    sphere->setBoundingRadius(1.0f);
    // At 5 off the axis the ray would hit the sphere of radius 10, but it passes outside the
    // bounding radius of 1.
    EXPECT_FALSE(sphere->rayPick(Eigen::Vector3d(5, 0, -100), direction, 0.0, distance));

    // An off-centre sphere in body coordinates.
    auto offset = makeCounted<SphereGeometry>(1.0, Eigen::Vector3d(0, 3, 0));
    // Along the z axis the ray passes 3 from the centre of a sphere of radius 1; started at y = 3
    // it runs through the centre and hits at 100 − 1 = 99.
    EXPECT_FALSE(offset->rayPick(origin, direction, 0.0, distance));
    EXPECT_TRUE(offset->rayPick(Eigen::Vector3d(0, 3, -100), direction, 0.0, distance));
    EXPECT_DOUBLE_EQ(distance, 99.0);

    // A NaN distance is a miss and leaves the caller's value alone.
    distance = 7.0;
    EXPECT_FALSE(makeCounted<NanDistanceGeometry>(10.0)->rayPick(origin, direction, 0.0, distance));
    EXPECT_EQ(distance, 7.0);
}
