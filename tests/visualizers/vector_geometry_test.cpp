#include "tavril/visualizers/vector_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using tavril::arrowLabelOffset;
using tavril::testRayConeIntersection;
using tavril::testRayCylinderIntersection;
using tavril::VectorGeometry;

namespace {

// The proportions of the view's arrows: one unit long, the head 0.1 of it.
VectorGeometry viewArrow()
{
    return VectorGeometry(0.9f, 0.01f, 0.1f, 0.02f);
}

constexpr double kUntouched = 123.0;

} // namespace

TEST(VectorGeometry, BoundingSphereScalesTheMeshRadius)
{
    VectorGeometry arrow = viewArrow();
    EXPECT_FLOAT_EQ(arrow.meshRadius(), 1.0f);
    EXPECT_FLOAT_EQ(arrow.boundingSphereRadius(), 1.0f);
    arrow.setScale(2.0);
    arrow.setSize(1000.0);
    EXPECT_FLOAT_EQ(arrow.boundingSphereRadius(), 2000.0f * arrow.meshRadius());
    EXPECT_FALSE(arrow.isOpaque());
    EXPECT_FALSE(arrow.isFixedApparentSize() || arrow.isShadowCaster() || arrow.isShadowReceiver());
    EXPECT_EQ(arrow.depthSpanPolicy(), tavril::Geometry::NearFromRadius);
    EXPECT_EQ(arrow.color(), tavril::Spectrum(1.0f, 1.0f, 0.7f));
    EXPECT_EQ(arrow.label(), "X");
    EXPECT_FALSE(arrow.isLabelEnabled());
    EXPECT_EQ(arrow.font(), nullptr);

    // A head wider than the arrow is long reaches past the tip's distance.
    EXPECT_FLOAT_EQ(VectorGeometry(0.5f, 0.1f, 0.5f, 3.0f).meshRadius(), std::hypot(0.5f, 3.0f));
}

TEST(VectorGeometry, PicksTheShaftAtItsEntryAndTheHeadWithoutMovingTheDistance)
{
    const Eigen::Vector3d down(0, 0, -1);
    const Eigen::Vector3d back(-1, 0, 0);
    // Parallel to the upper side line of the cone (11.31° off the axis),
    // 0.012 above the xy plane: clear of the shaft, it crosses the lower side
    // once, where the cone's radius is 0.016.
    const Eigen::Vector3d sideLine = Eigen::Vector3d(-1, 0.2, 0).normalized();
    const Eigen::Vector3d sideLineCrossing(0.92, -std::sqrt(0.016 * 0.016 - 0.012 * 0.012), 0.012);

    struct Case {
        std::string name;
        Eigen::Vector3d origin;
        Eigen::Vector3d direction;
        bool hit;
        double distance;
    };
    const std::vector<Case> cases = {
        { "across the shaft at x = 0.5", { 0.5, 0, 5 }, down, true, 5.0 - double(0.01f) },
        { "across the cone", { 0.95, 0, 5 }, down, true, kUntouched },
        { "along the axis from beyond the tip", { 2, 0, 0 }, back, true, kUntouched },
        { "along the axis from behind the base", { -2, 0, 0 }, -back, true, kUntouched },
        { "parallel to the axis at radius 0.015", { 2, 0.015, 0 }, back, true, kUntouched },
        { "parallel to the axis at radius 0.015, from behind", { -2, 0, -0.015 }, -back, true, kUntouched },
        { "parallel to the axis at radius 0.03", { 2, 0.03, 0 }, back, false, kUntouched },
        { "along a side line of the cone", sideLineCrossing - 2 * sideLine, sideLine, true, kUntouched },
        { "shaft behind the origin", { 0.5, 0, -5 }, down, false, kUntouched },
        { "beside the arrow", { 0.5, 0.05, 5 }, down, false, kUntouched },
        { "past the foot of the shaft", { -0.01, 0, 5 }, down, false, kUntouched },
    };
    const VectorGeometry arrow = viewArrow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double distance = kUntouched;
        EXPECT_EQ(arrow.handleRayPick(c.origin, c.direction, 0.0, distance), c.hit);
        EXPECT_NEAR(distance, c.distance, 1e-12);
    }

    // Size and scale stretch the arrow: 200 km long, the shaft 4 km thick.
    const double entry = 500.0 - 200.0 * double(0.01f);
    VectorGeometry stretched = viewArrow();
    stretched.setSize(50.0);
    stretched.setScale(4.0);
    double distance = kUntouched;
    EXPECT_TRUE(stretched.handleRayPick({ 100, 0, 500 }, down, 0.0, distance));
    EXPECT_NEAR(distance, entry, 1e-12);
    EXPECT_TRUE(stretched.handleRayPick({ 190, 0, 500 }, down, 0.0, distance));
    EXPECT_FALSE(stretched.handleRayPick({ 201, 0, 500 }, down, 0.0, distance));
    EXPECT_FALSE(stretched.handleRayPick({ 100, 2.5, 500 }, down, 0.0, distance));
    EXPECT_NEAR(distance, entry, 1e-12);
}

TEST(VectorGeometry, RayTestsWithAVanishingLeadingCoefficient)
{
    // A cone with radius half its height: the side lines run at slope 0.5, so
    // along (−1, 0.5, 0) the quadratic's leading coefficient is exactly 0 and
    // the single crossing is the linear root.
    const Eigen::Vector3d slope = Eigen::Vector3d(-1, 0.5, 0).normalized();
    double distance = kUntouched;
    ASSERT_TRUE(testRayConeIntersection({ 2, -0.7, 0 }, slope, 1.0, 0.5, 0.25, &distance));
    EXPECT_NEAR(distance, 1.2 * std::sqrt(1.25), 1e-12);
    // The same line past the base misses.
    EXPECT_FALSE(testRayConeIntersection({ 2, -1.2, 0 }, slope, 1.0, 0.5, 0.25));

    // Parallel to the cylinder's axis the side is never crossed.
    distance = kUntouched;
    EXPECT_FALSE(testRayCylinderIntersection({ -1, 0.5, 0 }, { 1, 0, 0 }, 1.0, 2.0, &distance));
    EXPECT_FALSE(testRayCylinderIntersection({ -1, 1.0, 0 }, { 1, 0, 0 }, 1.0, 2.0, &distance));
    EXPECT_EQ(distance, kUntouched);

    // From inside the cylinder the ray leaves through the far side.
    EXPECT_TRUE(testRayCylinderIntersection({ 1, 0, 0 }, { 0, 0.6, 0.8 }, 1.0, 2.0, &distance));
    EXPECT_NEAR(distance, 1.0, 1e-15);
}

TEST(VectorGeometry, LabelSitsBesideTheTipAwayFromTheArrow)
{
    constexpr float kTextWidth = 30.0f;
    constexpr float kLetterWidth = 7.0f;
    // Screen x and y of the arrow's unit tip, in normalised device
    // coordinates: with the arrow's z along the screen's axes.
    const auto towards = [](float x, float y) {
        Eigen::Matrix4f matrix = Eigen::Matrix4f::Identity();
        matrix.col(2) << x, y, 0.0f, 0.0f;
        return matrix;
    };
    struct Case {
        std::string name;
        Eigen::Matrix4f projectionModelView;
        Eigen::Vector2f offset;
    };
    const std::vector<Case> cases = {
        { "right", towards(0.5f, 0.0f), { 0.0f, 0.0f } },
        { "up", towards(0.0f, 0.5f), { 0.0f, 0.0f } },
        { "left", towards(-0.5f, 0.0f), { -kTextWidth, 0.0f } },
        { "down", towards(0.0f, -0.5f), { 0.0f, -2.0f * kLetterWidth } },
        { "left and down", towards(-0.1f, -0.1f), { -kTextWidth, -2.0f * kLetterWidth } },
        { "straight at the eye", Eigen::Matrix4f::Identity(), { 0.0f, 0.0f } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float lastDx = 0.0f;
        float lastDy = 0.0f;
        EXPECT_EQ(arrowLabelOffset(c.projectionModelView, 256, 128, kTextWidth, kLetterWidth, lastDx, lastDy), c.offset);
        // The screen direction in pixels is remembered.
        EXPECT_FLOAT_EQ(lastDx, c.projectionModelView(0, 2) * 128.0f);
        EXPECT_FLOAT_EQ(lastDy, c.projectionModelView(1, 2) * 64.0f);
    }
}

TEST(VectorGeometry, LabelKeepsItsSideUnderChangesBelowAThousandthOfAPixel)
{
    // The arrow pointed 0.0005 px right and up; now 0.0004 px left and down.
    float lastDx = 0.0005f;
    float lastDy = 0.0005f;
    Eigen::Matrix4f matrix = Eigen::Matrix4f::Identity();
    matrix.col(2) << -0.0004f / 128.0f, -0.0004f / 64.0f, 0.0f, 0.0f;
    EXPECT_EQ(arrowLabelOffset(matrix, 256, 128, 30.0f, 7.0f, lastDx, lastDy), Eigen::Vector2f::Zero());
    EXPECT_EQ(lastDx, 0.0005f);
    EXPECT_EQ(lastDy, 0.0005f);

    // 0.002 px the other way is a real turn.
    matrix.col(2) << -0.0015f / 128.0f, -0.0015f / 64.0f, 0.0f, 0.0f;
    EXPECT_EQ(arrowLabelOffset(matrix, 256, 128, 30.0f, 7.0f, lastDx, lastDy), Eigen::Vector2f(-30.0f, -14.0f));
    EXPECT_FLOAT_EQ(lastDx, -0.0015f);
    EXPECT_FLOAT_EQ(lastDy, -0.0015f);
}
