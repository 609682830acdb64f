/*
 * Checks the point lists from which sensor frustums and field-of-view outlines are drawn.
 * sensorFrustumDirections turns two full opening angles into unit vectors about +z, while
 * fieldOfViewOutline joins given boundary vectors and leaves its points unnormalised. Both walk
 * once round the shape from a fixed starting point without repeating it at the end, so a corner or
 * quarter turn can be found by its index.
 */
#include "tavril/visualizers/frustum_shape.h"

#include "common/constants.h"
#include "tests/support/eigen_expect.h"

#include <gtest/gtest.h>

#include <cmath>

using tavril::fieldOfViewOutline;
using tavril::sensorFrustumDirections;
using testsupport::vectorsNear;

TEST(FrustumShape, ConeDirectionsRunRoundTheEllipseFromPlusX)
{
    // 5° by 5°: tan 2.5° = 0.0436609.
    const double fov = 5.0 * kRadiansPerDegree;
    const std::vector<Eigen::Vector3d> cone = sensorFrustumDirections(tavril::Elliptical, fov, fov);
    ASSERT_EQ(cone.size(), std::size_t(tavril::SensorFrustumPointCount));
    // The expected vectors use a tangent rounded to seven decimals, which is why the tolerance is
    // only 1e-7. With 48 points in a full turn, index 12 is a quarter turn and lies towards +y.
    EXPECT_TRUE(vectorsNear(cone[0], Eigen::Vector3d(0.0436609, 0.0, 1.0).normalized(), 1e-7));
    EXPECT_TRUE(vectorsNear(cone[12], Eigen::Vector3d(0.0, 0.0436609, 1.0).normalized(), 1e-7));
    for (const Eigen::Vector3d& u : cone) {
        EXPECT_NEAR(u.norm(), 1.0, 1e-15);
        // Equal angles make a circular cone, so each direction is half the opening angle from +z.
        // Near z = 1, acos magnifies rounding by 1 / sin 2.5°, about 23, so this check is looser
        // than the one on the length.
        EXPECT_NEAR(std::acos(u.z()), 2.5 * kRadiansPerDegree, 1e-12);
    }

    // A wide, flat ellipse: 60° across, 20° high.
    const std::vector<Eigen::Vector3d> flat
        = sensorFrustumDirections(tavril::Elliptical, 60.0 * kRadiansPerDegree, 20.0 * kRadiansPerDegree);
    for (int i = 0; i < tavril::SensorFrustumPointCount; ++i) {
        const double theta = kTwoPi * i / tavril::SensorFrustumPointCount;
        // Dividing by z undoes the normalisation and puts the point back on the plane z = 1. There
        // the curve is an ellipse with semi-axes tan 30° = 0.577 and tan 10° = 0.176, sampled at
        // even steps of theta, not at even angles between directions.
        const Eigen::Vector3d p = flat[std::size_t(i)] / flat[std::size_t(i)].z();
        EXPECT_NEAR(p.x(), std::tan(30.0 * kRadiansPerDegree) * std::cos(theta), 1e-14) << i;
        EXPECT_NEAR(p.y(), std::tan(10.0 * kRadiansPerDegree) * std::sin(theta), 1e-14) << i;
    }
}

TEST(FrustumShape, PyramidCornersLieAtHalfTheTangents)
{
    struct Case {
        int shape;
        double horizontalDegrees;
        double verticalDegrees;
    };
    // Every shape but the ellipse is drawn as the pyramid.
    const Case cases[] = { { tavril::Rectangular, 90.0, 90.0 }, { tavril::Rectangular, 5.0, 2.0 },
        { tavril::Circle, 40.0, 10.0 }, { tavril::Polygon, 10.0, 40.0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shape " << c.shape << ", " << c.horizontalDegrees << "° by "
                                        << c.verticalDegrees << "°");
        // Tangents of the half angles. For 5° by 2° they are 0.0437 and 0.0175, which puts the
        // corners at (±0.0218, ±0.0087, 1) before normalising.
        const double h = std::tan(c.horizontalDegrees * kRadiansPerDegree / 2.0);
        const double v = std::tan(c.verticalDegrees * kRadiansPerDegree / 2.0);
        const std::vector<Eigen::Vector3d> pyramid = sensorFrustumDirections(
            c.shape, c.horizontalDegrees * kRadiansPerDegree, c.verticalDegrees * kRadiansPerDegree);
        // Fatal on failure, because the loops below index up to 47.
        ASSERT_EQ(pyramid.size(), 48u);
        // Lower left, lower right, upper right, upper left: at 90° by 90°, (±0.5, ±0.5, 1).
        const double corners[4][2] = { { -0.5, -0.5 }, { 0.5, -0.5 }, { 0.5, 0.5 }, { -0.5, 0.5 } };
        for (int k = 0; k < 4; ++k) {
            EXPECT_TRUE(vectorsNear(pyramid[std::size_t(12 * k)],
                Eigen::Vector3d(corners[k][0] * h, corners[k][1] * v, 1.0).normalized(), 1e-15))
                << "corner " << k;
        }
        // Each point lies on the edge from its corner to the next, a twelfth further each time.
        for (int i = 0; i < 48; ++i) {
            // For i = 30, k is 2 and s is 0.5: half way from the upper right corner to the upper
            // left, at (0, 0.5 v, 1). The interpolation comes before the normalising, so the
            // points are evenly spaced on the plane z = 1. The modulo 4 closes the last edge back
            // to the first corner.
            const int k = i / 12;
            const double s = (i % 12) / 12.0;
            const Eigen::Vector3d from(corners[k][0] * h, corners[k][1] * v, 1.0);
            const Eigen::Vector3d to(corners[(k + 1) % 4][0] * h, corners[(k + 1) % 4][1] * v, 1.0);
            EXPECT_TRUE(vectorsNear(pyramid[std::size_t(i)], (from + s * (to - from)).normalized(), 1e-15)) << i;
        }
    }
}

TEST(FrustumShape, OutlinesFollowTheBoundsWithTheirSampleCount)
{
    const Eigen::Vector3d b = Eigen::Vector3d::UnitZ();
    // Five corners 72° apart, 0.1 from the boresight on the plane z = 1.
    const std::vector<Eigen::Vector3d> pentagon = [] {
        std::vector<Eigen::Vector3d> corners;
        for (int k = 0; k < 5; ++k) {
            corners.emplace_back(0.1 * std::cos(kTwoPi * k / 5), 0.1 * std::sin(kTwoPi * k / 5), 1.0);
        }
        return corners;
    }();
    struct Case {
        const char* name;
        int shape;
        std::vector<Eigen::Vector3d> bounds;
        int samplesPerEdge;
        std::size_t points;
    };
    // The point count is the number of edges, or of quarter turns for the curved shapes, times the
    // samples per edge: 5 × 12 = 60 and 5 × 3 = 15 for the pentagon, 4 × 1 = 4 for the coarsest
    // circle.
    const Case cases[] = {
        { "circle", tavril::Circle, { { 0.1, 0.0, 1.0 } }, 12, 48 },
        { "ellipse", tavril::Elliptical, { { 0.2, 0.0, 1.0 }, { 0.0, 0.1, 1.0 } }, 12, 48 },
        { "rectangle", tavril::Rectangular, { { 1, 1, 1 }, { -1, 1, 1 }, { -1, -1, 1 }, { 1, -1, 1 } }, 12, 48 },
        { "pentagon", tavril::Polygon, pentagon, 12, 60 },
        { "pentagon, 3 per edge", tavril::Polygon, pentagon, 3, 15 },
        { "circle, 1 per quarter", tavril::Circle, { { 0.1, 0.0, 1.0 } }, 1, 4 },
        // Fewer bounds than the shape needs: nothing to draw.
        { "ellipse of one bound", tavril::Elliptical, { { 0.2, 0.0, 1.0 } }, 12, 0 },
        { "rectangle of three", tavril::Rectangular, { { 1, 1, 1 }, { -1, 1, 1 }, { -1, -1, 1 } }, 12, 0 },
        { "polygon of two", tavril::Polygon, { { 1, 1, 1 }, { -1, 1, 1 } }, 12, 0 },
        { "circle without bounds", tavril::Circle, {}, 12, 0 },
        { "no samples", tavril::Polygon, pentagon, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Eigen::Vector3d> outline = fieldOfViewOutline(c.shape, b, c.bounds, c.samplesPerEdge);
        ASSERT_EQ(outline.size(), c.points);
        for (const Eigen::Vector3d& p : outline) {
            // Every bound has z = 1, and the points between them must stay on that plane.
            EXPECT_NEAR(p.z(), 1.0, 1e-15);
        }
        // An empty outline has no first point, and one of these cases has no first bound either.
        if (c.points == 0) {
            continue;
        }
        EXPECT_TRUE(vectorsNear(outline[0], c.bounds[0], 1e-15));
        if (c.shape == tavril::Circle) {
            // A quarter turn on, counter-clockwise about the boresight.
            EXPECT_TRUE(vectorsNear(outline[std::size_t(c.samplesPerEdge)], Eigen::Vector3d(0, 0.1, 1), 1e-15));
        } else if (c.shape == tavril::Elliptical) {
            EXPECT_TRUE(vectorsNear(outline[12], c.bounds[1], 1e-15));
            // Index 6 of 12 is 45° into the quarter, where both semi-axes are scaled by √0.5,
            // giving (0.141, 0.071, 1).
            EXPECT_TRUE(vectorsNear(outline[6], Eigen::Vector3d(0.2 * std::sqrt(0.5), 0.1 * std::sqrt(0.5), 1), 1e-15));
        } else {
            const std::size_t n = c.bounds.size();
            const int m = c.samplesPerEdge;
            for (std::size_t k = 0; k < n; ++k) {
                // Each vertex has to appear exactly, at a multiple of the sample count, or corners
                // would be cut off.
                EXPECT_TRUE(vectorsNear(outline[k * std::size_t(m)], c.bounds[k], 1e-15)) << "vertex " << k;
                // Half way along each edge, when the count is even.
                if (m % 2 == 0) {
                    // On the rectangle's first edge, index 6 is (0, 1, 1), midway between (1, 1,
                    // 1) and (-1, 1, 1). With three samples the points fall at thirds and none is
                    // at the middle.
                    EXPECT_TRUE(vectorsNear(outline[k * std::size_t(m) + std::size_t(m / 2)],
                        (c.bounds[k] + c.bounds[(k + 1) % n]) / 2, 1e-15));
                }
            }
        }
    }
}

TEST(FrustumShape, ACircleWhoseRimLiesOnTheBoresightIsAPoint)
{
    const Eigen::Vector3d b = Eigen::Vector3d::UnitZ();
    // The single bound equals the boresight, so the radius is zero. The outline keeps its 48
    // points and each must equal the boresight exactly; a NaN from normalising a zero vector would
    // fail the comparison.
    const std::vector<Eigen::Vector3d> outline = fieldOfViewOutline(tavril::Circle, b, { b }, 12);
    ASSERT_EQ(outline.size(), 48u);
    for (const Eigen::Vector3d& p : outline) {
        EXPECT_EQ(p, b);
    }
}
