/*
 * Tests the geometry of ellipsoids aligned with their axes: closest points, planetographic
 * coordinates, plane sections and limbs. Results are compared with reference values, with a
 * brute-force search over surface samples, and with properties that must hold, such as lying on
 * the surface or being perpendicular to it. Coordinates come back as latitude and longitude in
 * radians with a signed height in z, negative inside. Flat rings, point ellipsoids and the centre
 * are included because divisions by a zero semi-axis or a zero length would otherwise spread NaN.
 */
#include "tavril/scene/aligned_ellipsoid.h"
#include "tavril/scene/planetographic.h"

#include "common/constants.h"

#include <Eigen/Geometry>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tavril;

namespace {

double degrees(double radians)
{
    return radians * 180.0 / kPi;
}

// Σ (x_i / s_i)²: 1 on the surface.
double scaledSquaredNorm(const Eigen::Vector3d& x, const Eigen::Vector3d& s)
{
    return x.cwiseQuotient(s).squaredNorm();
}

// Walks the ellipse by parametric angle, not by polar angle about its centre. The formula also
// holds for conjugate semi-axes that are not perpendicular, so callers need not ask for the
// principal ones first.
Eigen::Vector3d pointOf(const OrientedEllipse& ellipse, double angle)
{
    return ellipse.center() + ellipse.semiAxis1() * std::cos(angle) + ellipse.semiAxis2() * std::sin(angle);
}

// False as soon as one component is NaN or infinite, which a tolerance check on a length might
// report less clearly.
bool allFinite(const OrientedEllipse& ellipse)
{
    return ellipse.center().allFinite() && ellipse.semiAxis1().allFinite() && ellipse.semiAxis2().allFinite();
}

} // namespace

// Reference values from ERFA's eraGc2gde (python3-erfa), which takes the
// equatorial radius and the flattening of a spheroid. The solver stops at a
// relative residual of 1e-10 on the surface equation: about a millimetre on
// an Earth-sized body, hence 1e-8° and 1e-6 km.
TEST(AlignedEllipsoid, PlanetographicCoordinatesMatchErfa)
{
    const Eigen::Vector3d earth(6378.0, 6378.0, 6357.0);
    const Eigen::Vector3d mars(3396.19, 3396.19, 3376.20);
    const double c45 = std::cos(kPi / 4);
    struct Case {
        Eigen::Vector3d semiAxes;
        Eigen::Vector3d point;
        double latitudeDegrees;
        double longitudeDegrees;
        double height;
    };
    // On the sphere the height is just 10000 − 6378 = 3622. For the 45° surface point
    // tan(latitude) = 6378/6357, which gives 45.0945°. The other points lie outside and inside, in
    // several octants, so the signs of both angles are covered.
    const Case cases[] = {
        { { 6378.0, 6378.0, 6378.0 }, { 10000.0, 0.0, 0.0 }, 0.0, 0.0, 3622.0 },
        // On the surface at 45° of parametric angle: the normal's latitude, not the geocentric 44.9055°.
        { earth, { 6378.0 * c45, 0.0, 6357.0 * c45 }, 45.09448058729383, 0.0, 0.0 },
        { earth, { 7000.0, -3000.0, 5000.0 }, 33.407511410802186, -23.19859051364819, 2738.7719840790633 },
        { earth, { -20000.0, 15000.0, -30000.0 }, -50.22473802614861, 143.13010235415598, 32685.638908942317 },
        { earth, { 3000.0, 2000.0, 4000.0 }, 48.19097333134459, 33.690067525979785, -981.2170635873993 },
        { earth, { 5000.0, -1000.0, -3000.0 }, -30.64860750276642, -11.309932474020213, -456.49829553598954 },
        { mars, { 1000.0, -2000.0, 2500.0 }, 48.528696608125784, -63.43494882292201, -30.938258779527043 },
    };
    for (const Case& c : cases) {
        const AlignedEllipsoid ellipsoid(c.semiAxes);
        const Eigen::Vector3d coordinates = ellipsoid.planetographicCoordinates(c.point);
        SCOPED_TRACE(testing::Message() << "point " << c.point.transpose());
        EXPECT_NEAR(degrees(coordinates.x()), c.latitudeDegrees, 1e-8);
        EXPECT_NEAR(degrees(coordinates.y()), c.longitudeDegrees, 1e-8);
        EXPECT_NEAR(coordinates.z(), c.height, 1e-6);
        // distance() is unsigned, so it is compared with the magnitude of the height, also for
        // points below the surface.
        EXPECT_NEAR(ellipsoid.distance(c.point), std::abs(c.height), 1e-6);
    }

    // On a sphere the closest point is the input scaled to the radius, with no iteration error to
    // allow for, hence the much tighter relative tolerance.
    const AlignedEllipsoid sphere(Eigen::Vector3d::Constant(6378.0));
    EXPECT_TRUE(sphere.closestPoint({ 10000.0, 0.0, 0.0 }).isApprox(Eigen::Vector3d(6378.0, 0.0, 0.0), 1e-14));
}

// Checked against brute force over surface samples. Several interior points
// here send a plain Newton iteration past the pole of its function, to a
// wrong root; those on a plane of symmetry deep inside have their nearest
// points off that plane.
TEST(AlignedEllipsoid, ClosestPointIsTheNearestFootOfThePerpendicular)
{
    struct Case {
        Eigen::Vector3d semiAxes;
        std::vector<Eigen::Vector3d> points;
    };
    // For a point in the equatorial plane, the nearest surface point leaves that plane once the
    // point is closer to the centre than a − c²/a. For semi-axes 60268 and 54364 that is about
    // 11230, so the points 5000 from the centre fall on one side of the switch and the one at
    // 20000 on the other. For 6378 and 6357 it is about 42, hence the 30.
    const Case cases[] = {
        { { 3.0, 2.0, 1.0 },
            { { 4.0, 3.0, 2.0 }, { -0.5, 0.2, 5.0 }, { 0.1, -6.0, 0.05 }, { 3e7, -2e7, 1e7 }, { 2.0, 1.0, 0.3 },
                { -2.7, -0.4, -0.2 }, { 1.62211635, 0.73855685, -0.1650558 },
                { 0.90188269, 0.92938961, 0.05166029 } } },
        { { 60268.0, 60268.0, 54364.0 },
            { { 8518.39086327, 541.411544, -3172.68540773 }, { -645.2299714, -6097.65597527, -21.23333118 },
                { 1e5, 2e5, -3e5 }, { 5000.0, 0.0, 0.0 }, { 3000.0, -4000.0, 0.0 }, { 20000.0, 0.0, 0.0 } } },
        { { 6378.0, 6378.0, 6357.0 }, { { 30.0, 0.0, 0.0 }, { 0.0, 0.0, 30.0 } } },
    };

    for (const Case& c : cases) {
        const AlignedEllipsoid ellipsoid(c.semiAxes);
        std::vector<Eigen::Vector3d> samples;
        for (int i = 0; i <= 180; ++i) {
            for (int j = 0; j < 360; ++j) {
                const double polar = kPi * i / 180;
                const double azimuth = 2 * kPi * j / 360;
                // Scaling a unit-sphere point by the semi-axes puts it exactly on the ellipsoid.
                // One-degree steps give 181 × 360 samples, with the poles repeated.
                samples.push_back(c.semiAxes.cwiseProduct(Eigen::Vector3d(
                    std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth), std::cos(polar))));
            }
        }
        // One degree of arc at the largest semi-axis, an upper bound for one grid step in either
        // direction: about 0.052 for the first body and 1052 for the second.
        const double sampleSpacing = c.semiAxes.maxCoeff() * kPi / 180;

        for (const Eigen::Vector3d& p : c.points) {
            SCOPED_TRACE(testing::Message() << "semi-axes " << c.semiAxes.transpose() << ", point " << p.transpose());
            const Eigen::Vector3d q = ellipsoid.closestPoint(p);
            EXPECT_NEAR(scaledSquaredNorm(q, c.semiAxes), 1.0, 1e-9);
            // A zero cross product means that the line from q to p is parallel to the surface
            // normal. It holds for either sign, so inner points pass too, but so would the
            // farthest foot; the comparison with the samples below rules that out.
            EXPECT_LE((p - q).normalized().cross(ellipsoid.normal(q)).norm(), 1e-7);

            double nearestSample = INFINITY;
            for (const Eigen::Vector3d& sample : samples) {
                nearestSample = std::min(nearestSample, (p - sample).norm());
            }
            const double distance = ellipsoid.distance(p);
            // The samples lie on the surface, so none can be nearer than the true closest point.
            // The factor only absorbs rounding.
            EXPECT_LE(distance, nearestSample * (1 + 1e-12));
            // Some sample lies within one spacing of the true closest point, so by the triangle
            // inequality the best sample is at most that much farther away.
            EXPECT_GE(distance, nearestSample - sampleSpacing);

            // The scaled norm decides inside or outside without the solver, giving an independent
            // check of the height's sign.
            const bool inside = scaledSquaredNorm(p, c.semiAxes) < 1.0;
            EXPECT_EQ(ellipsoid.planetographicCoordinates(p).z() < 0.0, inside);
        }
    }
}

// Degenerate ellipsoids and the centre give finite answers: the limits of
// thinner and thinner ellipsoids where those exist.
TEST(AlignedEllipsoid, DegenerateCasesGiveFiniteLimits)
{
    struct Case {
        const char* what;
        Eigen::Vector3d semiAxes;
        Eigen::Vector3d point;
        Eigen::Vector3d closest;
        double latitudeDegrees;
        double longitudeDegrees;
        double height;
    };
    // Ties have fixed answers. From the centre of the solid both ends of the shortest axis are
    // equally near and +z is expected; on a ring face the latitude is +90°. Off the rim, the
    // offset from (0, −10, 0) to (0, −13, 4) is (0, −3, 4), so the height is 5 and the latitude
    // atan(4/3) ≈ 53.13°.
    const Case cases[] = {
        { "centre of a solid", { 3, 2, 1 }, { 0, 0, 0 }, { 0, 0, 1 }, 90, 0, -1 },
        { "below a ring face", { 10, 10, 0 }, { 3, 4, -5 }, { 3, 4, 0 }, -90, 0, 5 },
        { "on a ring face", { 10, 10, 0 }, { 3, 4, 0 }, { 3, 4, 0 }, 90, 0, 0 },
        { "above a ring's centre", { 10, 10, 0 }, { 0, 0, 7 }, { 0, 0, 0 }, 90, 0, 7 },
        { "beyond a ring's rim", { 10, 10, 0 }, { 0, 20, 0 }, { 0, 10, 0 }, 0, 90, 10 },
        { "off a ring's rim", { 10, 10, 0 }, { 0, -13, 4 }, { 0, -10, 0 }, 53.13010235415598, -90, 5 },
        { "near a point ellipsoid", { 0, 0, 0 }, { 1, 1, 0 }, { 0, 0, 0 }, 0, 45, std::sqrt(2.0) },
        { "on a point ellipsoid", { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 }, 90, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AlignedEllipsoid ellipsoid(c.semiAxes);
        const Eigen::Vector3d closest = ellipsoid.closestPoint(c.point);
        // The tolerance has an absolute part because several expected points are the origin, where
        // a purely relative comparison would demand an exact match.
        EXPECT_LE((closest - c.closest).norm(), 1e-12 * (1 + c.closest.norm())) << closest.transpose();
        const Eigen::Vector3d coordinates = ellipsoid.planetographicCoordinates(c.point);
        EXPECT_NEAR(degrees(coordinates.x()), c.latitudeDegrees, 1e-9);
        EXPECT_NEAR(degrees(coordinates.y()), c.longitudeDegrees, 1e-9);
        EXPECT_NEAR(coordinates.z(), c.height, 1e-9);
        EXPECT_TRUE(ellipsoid.normal(closest).allFinite());

        // The zero vector defines neither a plane nor a view direction, yet a finite ellipse and a
        // true result are still required. It also puts the limb's viewpoint at the centre.
        for (const Eigen::Vector3d& direction : { Eigen::Vector3d(0, 0, 1), Eigen::Vector3d(1, 0, 0),
                 Eigen::Vector3d(0.6, 0, 0.8), Eigen::Vector3d(0, 0, 0) }) {
            OrientedEllipse section;
            EXPECT_TRUE(ellipsoid.planeIntersection(direction, section));
            EXPECT_TRUE(allFinite(section));
            EXPECT_TRUE(allFinite(ellipsoid.perpendicularSection(direction)));
            EXPECT_TRUE(allFinite(ellipsoid.limb(direction * 100.0)));
        }
    }

    // A ring seen from above is its full disc; seen edge-on, a segment across it.
    const AlignedEllipsoid ring(Eigen::Vector3d(10, 10, 0));
    // principalSemiAxes() returns perpendicular axes with the shorter first, which is why the
    // edge-on case expects length 0 first and 10 second.
    const auto fromAbove = ring.limb({ 0, 0, 1e5 }).principalSemiAxes();
    EXPECT_NEAR(fromAbove.first.norm(), 10.0, 1e-12);
    EXPECT_NEAR(fromAbove.second.norm(), 10.0, 1e-12);
    EXPECT_NEAR(fromAbove.first.z(), 0.0, 1e-12);
    const auto edgeOn = ring.limb({ 1e5, 0, 0 }).principalSemiAxes();
    EXPECT_NEAR(edgeOn.first.norm(), 0.0, 1e-12);
    // An axis may point either way along its line, so the signs are dropped before comparing.
    EXPECT_TRUE(edgeOn.second.cwiseAbs().isApprox(Eigen::Vector3d(0, 10, 0)));
}

TEST(AlignedEllipsoid, LimbOfASphereIsAGreatCircle)
{
    const double radius = 1737.4;
    const AlignedEllipsoid sphere(Eigen::Vector3d::Constant(radius));
    // The viewpoints lie on an axis, off every axis, and almost on z, where a perpendicular basis
    // built from a badly chosen helper axis would lose precision.
    for (const Eigen::Vector3d& viewpoint : { Eigen::Vector3d(1e5, 0, 0), Eigen::Vector3d(0, 0, -4000),
             Eigen::Vector3d(3000, -2000, 1000), Eigen::Vector3d(1e-3, 2e-3, 1e6) }) {
        SCOPED_TRACE(testing::Message() << "viewpoint " << viewpoint.transpose());
        const OrientedEllipse limb = sphere.limb(viewpoint);
        // The limb depends on the direction of view and not on the distance: it is centred and has
        // the full radius even from 4000 away, where the true tangent circle would sit about 755
        // towards the viewer.
        EXPECT_TRUE(limb.center().isZero());
        EXPECT_NEAR(limb.semiAxis1().norm(), radius, 1e-9);
        EXPECT_NEAR(limb.semiAxis2().norm(), radius, 1e-9);
        // The looser tolerance matches the scale of the product: two vectors of length 1737
        // multiply to about 3e6.
        EXPECT_NEAR(limb.semiAxis1().dot(limb.semiAxis2()), 0.0, 1e-6);
        EXPECT_NEAR(limb.semiAxis1().dot(viewpoint.normalized()), 0.0, 1e-9);
        EXPECT_NEAR(limb.semiAxis2().dot(viewpoint.normalized()), 0.0, 1e-9);
    }
}

TEST(AlignedEllipsoid, SectionsLieOnTheSurfaceAndInTheirPlanes)
{
    const Eigen::Vector3d semiAxes(3.0, 2.0, 1.0);
    const AlignedEllipsoid ellipsoid(semiAxes);
    for (const Eigen::Vector3d& normal : { Eigen::Vector3d(0, 0, 1), Eigen::Vector3d(1, 2, 3).normalized(),
             Eigen::Vector3d(-0.3, 0.1, 0.0).normalized() }) {
        SCOPED_TRACE(testing::Message() << "normal " << normal.transpose());
        OrientedEllipse section;
        // The plane passes through the ellipsoid's centre, so the points checked below must have a
        // zero dot product with its normal. The assertion stops the test before an unset section
        // is used.
        ASSERT_TRUE(ellipsoid.planeIntersection(normal, section));
        const OrientedEllipse perpendicular = ellipsoid.perpendicularSection(normal);
        for (int i = 0; i < 12; ++i) {
            const double angle = 2 * kPi * i / 12;
            // The two functions may start their ellipses at different angles, so membership of the
            // surface and the plane is checked for each instead of comparing them point by point.
            for (const OrientedEllipse& ellipse : { section, perpendicular }) {
                const Eigen::Vector3d point = pointOf(ellipse, angle);
                EXPECT_NEAR(scaledSquaredNorm(point, semiAxes), 1.0, 1e-12);
                EXPECT_NEAR(point.dot(normal), 0.0, 1e-12);
            }
        }
    }
    // Across the z axis the section is the equator, semi-axes a and b.
    const auto equator = ellipsoid.perpendicularSection(Eigen::Vector3d::UnitZ()).principalSemiAxes();
    EXPECT_NEAR(equator.first.norm(), 2.0, 1e-12);
    EXPECT_NEAR(equator.second.norm(), 3.0, 1e-12);

    // From far away every limb point is seen along its tangent plane.
    const Eigen::Vector3d viewpoint = 1e6 * Eigen::Vector3d(1, 2, 3);
    const OrientedEllipse limb = ellipsoid.limb(viewpoint);
    for (int i = 0; i < 12; ++i) {
        const Eigen::Vector3d point = pointOf(limb, 2 * kPi * i / 12);
        EXPECT_NEAR(scaledSquaredNorm(point, semiAxes), 1.0, 1e-12);
        // The limb is that of a viewer at infinity, so from a finite distance tangency is only
        // approximate. The error is at most about 3 / 3.7e6 ≈ 8e-7 here, well within 1e-5.
        EXPECT_NEAR(ellipsoid.normal(point).dot((viewpoint - point).normalized()), 0.0, 1e-5);
    }
}

// Reference values from ERFA's eraGd2gce (python3-erfa) on the WGS84
// spheroid, whose geodetic latitude is the planetographic one.
TEST(AlignedEllipsoid, PlanetographicToCartesianMatchesErfaAndInvertsTheCoordinates)
{
    const double a = 6378.137;
    // The polar semi-axis is a(1 − f), about 6356.7523 km.
    const double c = a * (1.0 - 1.0 / 298.257223563);
    struct Case {
        double latitudeDegrees;
        double longitudeDegrees;
        double height;
        Eigen::Vector3d point;
    };
    // Heights above, on and below the surface are mixed with longitudes of both signs. At latitude
    // 89.9° x and y are only a few kilometres, so an error in the horizontal radius stands out.
    const Case cases[] = {
        { 0, 0, 0, { 6378.137000000000, 0.000000000000, 0.000000000000 } },
        { 45, 10, 0, { 4448.958522427663, 784.471423556863, 4487.348408865920 } },
        { -33.9, 151.2, 0.05, { -4643.982394682835, 2553.050926178211, -3537.273235160705 } },
        { 89.9, -120, 8.8, { -5.592375530113, -9.686278553161, 6365.542553706152 } },
        { -60, -75, -0.4, { 827.419792471525, -3087.972704691827, -5500.130723777125 } },
        { 27.98, 86.92, 8.848, { 303.284390763585, 5636.420195367958, 2978.699300387246 } },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.latitudeDegrees << ", " << k.longitudeDegrees);
        const Eigen::Vector3d p = planetographicToCartesian(
            { a, a, c }, k.latitudeDegrees * kRadiansPerDegree, k.longitudeDegrees * kRadiansPerDegree, k.height);
        EXPECT_LT((p - k.point).cwiseAbs().maxCoeff(), 1e-9);
    }

    // Round trips on a triaxial body, above, on and below its surface.
    const Eigen::Vector3d triaxial(3000.0, 2500.0, 2000.0);
    const AlignedEllipsoid ellipsoid(triaxial);
    for (double latitude : { -80.0, -35.0, 0.0, 12.5, 60.0 }) {
        // The values stay clear of ±180°, where longitude wraps, as the latitudes stay clear of
        // the poles, where longitude is undefined. Otherwise a correct result could fail the plain
        // comparison.
        for (double longitude : { -170.0, -90.0, 0.0, 45.0, 135.0 }) {
            // A depth of 150 is far less than the smallest radius of curvature, 2000²/3000 ≈ 1333,
            // so the surface point that the height was measured from is still the closest one.
            for (double height : { -150.0, 0.0, 400.0 }) {
                SCOPED_TRACE(testing::Message() << latitude << ", " << longitude << ", " << height);
                const Eigen::Vector3d p = planetographicToCartesian(
                    triaxial, latitude * kRadiansPerDegree, longitude * kRadiansPerDegree, height);
                const Eigen::Vector3d back = ellipsoid.planetographicCoordinates(p);
                EXPECT_NEAR(degrees(back.x()), latitude, 1e-8);
                EXPECT_NEAR(degrees(back.y()), longitude, 1e-8);
                EXPECT_NEAR(back.z(), height, 1e-6);
            }
        }
    }
}
