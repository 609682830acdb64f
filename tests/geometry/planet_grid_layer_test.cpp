/*
 * Checks the arithmetic behind a globe's longitude and latitude grid, with nothing drawn. The
 * tests follow the calculation: altitude gives a target spacing, the target picks a line spacing
 * and an opacity, the spacing gives the range of line numbers in a tile, and that range gives
 * label positions and texts. The last two tests move a label from its surface point onto a plane
 * in front of the eye. Tables are written in degrees and converted for comparison, because the
 * grid keeps its spacings, label positions and label anchor in radians.
 */
#include "tavril/geometry/planet_grid_layer.h"

#include "common/constants.h"
#include "tavril/geometry/surface_label_placement.h"
#include "tavril/scene/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using tavril::PlanetGridLayer;
using tavril::SurfaceLabelPlacement;

namespace {

constexpr double Degree = kRadiansPerDegree;

// The frame has +x through (0°, 0°), +y through 90° east and +z through the north pole. The result
// is in the unit of distance: 7378 / 6378 puts an eye 1000 km up in the unit-sphere frame, 6378
// gives a surface point in kilometres.
Eigen::Vector3d overLongitudeLatitude(double longitudeDegrees, double latitudeDegrees, double distance)
{
    const double lon = longitudeDegrees * Degree;
    const double lat = latitudeDegrees * Degree;
    return distance * Eigen::Vector3d(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat));
}

TEST(PlanetGridLayer, SpacingFollowsAltitudeAndFadesWhenCoarse)
{
    struct SpacingCase {
        double target;
        double spacing;
    };
    // The chosen step lies below the target: 1.693 gives 1, and 30 gives 15 because a step equal
    // to the target is passed over. A target of 100 stops at 30°, while zero and NaN fall to one
    // arc minute, so the result is a usable step even then.
    const SpacingCase spacings[] = { { 1.693, 1.0 }, { 30.0, 15.0 }, { 100.0, 30.0 }, { 0.0, 1.0 / 60.0 },
        { 0.4, 1.0 / 3.0 }, { std::numeric_limits<double>::quiet_NaN(), 1.0 / 60.0 } };
    for (const SpacingCase& c : spacings) {
        EXPECT_DOUBLE_EQ(PlanetGridLayer::chooseSpacing(c.target), c.spacing) << c.target;
    }

    // 1000 km over an Earth-sized globe with a milliradian per pixel:
    // 360 / (6.378 / 0.001 / 30) degrees, drawn at 1° and full opacity.
    const double target = PlanetGridLayer::targetSpacing(6378.0, 1000.0, 0.001);
    EXPECT_NEAR(target, 1.6933, 1e-4);
    EXPECT_EQ(PlanetGridLayer::chooseSpacing(target), 1.0);
    EXPECT_FLOAT_EQ(PlanetGridLayer::fadedOpacity(0.5f, target), 0.5f);
    // The factor fits (90 − target) / 45, held between 0 and 1: at 60° it is 30 / 45, so 0.6
    // becomes 0.4, and from 90° on nothing is left.
    EXPECT_FLOAT_EQ(PlanetGridLayer::fadedOpacity(0.6f, 60.0), 0.4f);
    EXPECT_FLOAT_EQ(PlanetGridLayer::fadedOpacity(1.0f, 90.0), 0.0f);
    EXPECT_FLOAT_EQ(PlanetGridLayer::fadedOpacity(1.0f, 400.0), 0.0f);
    // Below 1 km the altitude counts as 1 km.
    EXPECT_DOUBLE_EQ(
        PlanetGridLayer::targetSpacing(6378.0, -5.0, 0.001), PlanetGridLayer::targetSpacing(6378.0, 1.0, 0.001));

    struct EyeCase {
        const char* name;
        Eigen::Vector3d eye; // unit-sphere frame
        double latitudeSpacing; // degrees
        double longitudeSpacing;
    };
    // Meridians draw together with the cosine of the latitude, so the longitude target is divided
    // by it: at 60° 1.6933 / 0.5 = 3.39 picks 3°, while the parallels stay at 1°. An eye without a
    // direction gets zero for both spacings.
    const EyeCase eyes[] = {
        { "over the equator", overLongitudeLatitude(20.0, 0.0, 7378.0 / 6378.0), 1.0, 1.0 },
        { "at 60 degrees", overLongitudeLatitude(20.0, 60.0, 7378.0 / 6378.0), 1.0, 3.0 },
        // The meridian spread is held at 0.01: chooseSpacing(169.3°).
        { "over the pole", Eigen::Vector3d(0.0, 0.0, 7378.0 / 6378.0), 1.0, 30.0 },
        { "at the centre", Eigen::Vector3d::Zero(), 0.0, 0.0 },
        { "not finite", Eigen::Vector3d(std::numeric_limits<double>::quiet_NaN(), 0.0, 1.0), 0.0, 0.0 },
    };
    for (const EyeCase& c : eyes) {
        const PlanetGridLayer::Spacing spacing = PlanetGridLayer::gridSpacing(target, c.eye);
        EXPECT_NEAR(spacing.latitude, c.latitudeSpacing * Degree, 1e-12) << c.name;
        EXPECT_NEAR(spacing.longitude, c.longitudeSpacing * Degree, 1e-12) << c.name;
    }
}

TEST(PlanetGridLayer, FormatsCoordinates)
{
    struct Case {
        double degrees;
        bool isLatitude;
        const char* text;
    };
    // The number is rounded to two decimals, so 1/60 reads 0.02, and the hemisphere letter is
    // dropped when the rounded value is 0° or 180°. An empty text means no label: −180° is the
    // meridian 180° already names, and −1.0e-5 is a negative value that rounds to zero, unlike
    // −0.0, which still reads 0°.
    const Case cases[] = {
        { 30.0, true, "30\u00b0N" },
        { 45.0, false, "45\u00b0E" },
        { 0.0, true, "0\u00b0" },
        { -0.0, false, "0\u00b0" },
        { -180.0, false, "" },
        { 180.0, false, "180\u00b0" },
        { -12.5, false, "12.5\u00b0W" },
        { -30.0, true, "30\u00b0S" },
        { 1.0 / 3.0, true, "0.33\u00b0N" },
        { 1.0 / 60.0, false, "0.02\u00b0E" },
        { -1.0e-5, true, "" },
        { 179.9999, false, "180\u00b0" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlanetGridLayer::formatCoordinate(c.degrees * Degree, c.isLatitude), c.text) << c.degrees;
    }
}

TEST(PlanetGridLayer, LabelsRunAlongTheParallelAndMeridianNearTheEye)
{
    const PlanetGridLayer::Spacing spacing { 15.0 * Degree, 15.0 * Degree };
    // Tile from 0° to 45° east and north: lines 0, 15, 30, 45 each way.
    const PlanetGridLayer::TileLines lines = PlanetGridLayer::tileLines(0.0f, 0.0f, 0.25f, spacing);
    // Lines are numbered in spacings from 0°, and both edges of the tile count. The extent is a
    // fraction of 180°: 0.25 × 180° = 45°, and 45 / 15 = 3 is the last number each way.
    EXPECT_EQ(lines.firstMeridian, 0);
    EXPECT_EQ(lines.lastMeridian, 3);
    EXPECT_EQ(lines.firstParallel, 0);
    EXPECT_EQ(lines.lastParallel, 3);

    struct Expected {
        double longitude; // degrees
        double latitude;
        const char* text;
    };
    // A failed ASSERT_EQ returns from the lambda alone, which keeps the loop from indexing past
    // the shorter vector but lets the test go on.
    const auto check = [](const std::vector<PlanetGridLayer::Label>& labels, const std::vector<Expected>& expected) {
        ASSERT_EQ(labels.size(), expected.size());
        for (std::size_t i = 0; i < labels.size(); ++i) {
            EXPECT_NEAR(labels[i].longitude, expected[i].longitude * Degree, 1e-12) << i;
            EXPECT_NEAR(labels[i].latitude, expected[i].latitude * Degree, 1e-12) << i;
            EXPECT_EQ(labels[i].text, expected[i].text) << i;
        }
    };

    // Label meridian 45°E, label parallel 30°N: the crossing names both.
    std::vector<PlanetGridLayer::Label> labels;
    // The 3 and 2 are line numbers, 3 × 15° = 45°E and 2 × 15° = 30°N. Meridians are named first,
    // west to east along the parallel, then parallels south to north along the meridian. The
    // crossing is not repeated in the second run, so 4 + 3 = 7 labels come out.
    PlanetGridLayer::tileLabels(lines, spacing, 3, 2, labels);
    check(labels,
        { { 0.0, 30.0, "0\u00b0" }, { 15.0, 30.0, "15\u00b0E" }, { 30.0, 30.0, "30\u00b0E" },
            { 45.0, 30.0, "30\u00b0N,45\u00b0E" }, { 45.0, 0.0, "0\u00b0" }, { 45.0, 15.0, "15\u00b0N" },
            { 45.0, 45.0, "45\u00b0N" } });

    // A tile beside −180° labels neither parallel nor meridian it lacks, and
    // the −180° meridian carries no label.
    labels.clear();
    const PlanetGridLayer::TileLines west = PlanetGridLayer::tileLines(-1.0f, 0.0f, 0.25f, spacing);
    // −1.0 stands for −180°, and −180 / 15 = −12. The tile ends at −135°, line −9, so meridian 3
    // lies outside it and no parallel is named.
    EXPECT_EQ(west.firstMeridian, -12);
    PlanetGridLayer::tileLabels(west, spacing, 3, 2, labels);
    check(labels, { { -165.0, 30.0, "165\u00b0W" }, { -150.0, 30.0, "150\u00b0W" }, { -135.0, 30.0, "135\u00b0W" } });
    labels.clear();
    // Parallel 7 would be at 105°, outside the tile's 0° to 45°, and meridian 3 is outside too, so
    // neither run of labels has a line to follow.
    PlanetGridLayer::tileLabels(west, spacing, 3, 7, labels);
    EXPECT_TRUE(labels.empty());

    // No spacing, no lines.
    const PlanetGridLayer::TileLines none = PlanetGridLayer::tileLines(0.0f, 0.0f, 0.25f, {});
    // An empty range has its last number below its first, so a loop from first to last does not
    // run.
    EXPECT_LT(none.lastMeridian, none.firstMeridian);
    EXPECT_LT(none.lastParallel, none.firstParallel);
}

TEST(PlanetGridLayer, LabelAnchorMovesOnlyPastHalfADegree)
{
    PlanetGridLayer grid;
    grid.followEye(overLongitudeLatitude(10.0, 20.0, 2.0));
    EXPECT_NEAR(grid.labelLongitude(), 10.0 * Degree, 1e-6);
    EXPECT_NEAR(grid.labelLatitude(), 20.0 * Degree, 1e-6);

    struct Step {
        double longitude; // degrees
        double latitude;
        double labelLongitude;
        double labelLatitude;
    };
    // One grid takes all the steps, so each row starts from the anchor the row before it left, and
    // reordering them changes the expected values. 10.4° is within half a degree of 10° and is
    // ignored, 10.6° is not. 89.97° is 0.03°, about 0.0005 rad, short of the pole, where a tiny
    // move of the eye can swing its longitude widely; the latitude is still followed.
    const Step steps[] = {
        { 10.4, 20.4, 10.0, 20.0 },
        { 10.6, 20.0, 10.6, 20.0 },
        { 10.6, 20.6, 10.6, 20.6 },
        // Within 0.001 rad of the pole the longitude is not followed.
        { 120.0, 89.97, 10.6, 89.97 },
        // Just short of −180° counts as +180°.
        { -179.99, 0.0, 180.0, 0.0 },
    };
    for (const Step& s : steps) {
        grid.followEye(overLongitudeLatitude(s.longitude, s.latitude, 2.0));
        EXPECT_NEAR(grid.labelLongitude(), s.labelLongitude * Degree, 1e-6) << s.longitude << ", " << s.latitude;
        EXPECT_NEAR(grid.labelLatitude(), s.labelLatitude * Degree, 1e-6) << s.longitude << ", " << s.latitude;
    }
    // From the centre nothing moves.
    grid.followEye(Eigen::Vector3d::Zero());
    // This is the 180° left by the last step.
    EXPECT_NEAR(grid.labelLongitude(), kPi, 1e-6);
}

// Points of a sphere of radius 6378 km seen from 1000 km over (0°, 0°), with
// the grid's own plane: 0.95 of the way to the occluder 0.999 inside.
TEST(SurfaceLabelPlacement, LabelsOnlyTheNearSideThroughThePlaneAhead)
{
    const Eigen::Vector3f occluder = Eigen::Vector3f::Constant(6378.0f * 0.999f);
    const Eigen::Vector3f eye(7378.0f, 0.0f, 0.0f);
    // The occluder's radius is 6371.6, so the plane lies 0.95 × 1006.4 = 956 km ahead of the eye,
    // in front of the ground 1000 km below it.
    const SurfaceLabelPlacement placement(eye, occluder, 0.95f * (7378.0f - occluder.x()));
    ASSERT_TRUE(placement.isUsable());
    const auto surface = [](double longitude, double latitude) -> Eigen::Vector3f {
        return overLongitudeLatitude(longitude, latitude, 6378.0).cast<float>();
    };
    // The limb seen from 7378 km lies at acos(6378 / 7378) = 30.17° from the sub-eye point.
    const double limb = std::acos(6378.0 / 7378.0) / Degree;
    struct Case {
        const char* name;
        Eigen::Vector3f point;
        bool placed;
    };
    const Case cases[] = {
        { "below the eye", surface(0.0, 0.0), true },
        { "near side", surface(10.0, 20.0), true },
        { "inside the limb", surface(limb - 5.0, 0.0), true },
        // A sight line this close to the limb runs under the surface by less
        // than the occluder's margin (6.4 km) and misses it.
        { "a degree inside the limb", surface(limb - 1.0, 0.0), false },
        { "on the limb", surface(limb, 0.0), false },
        { "beyond the limb", surface(limb + 1.0, 0.0), false },
        { "far side", surface(180.0, 0.0), false },
        { "behind the eye", Eigen::Vector3f(8000.0f, 0.0f, 0.0f), false },
    };
    const Eigen::Vector3f normal = -eye.normalized();
    const float planeOffset = 0.95f * (7378.0f - occluder.x());
    for (const Case& c : cases) {
        // A refused point must leave the caller's anchor untouched; the −1 fill makes a stray
        // write show.
        Eigen::Vector3f anchor = Eigen::Vector3f::Constant(-1.0f);
        EXPECT_EQ(placement.place(c.point, &anchor), c.placed) << c.name;
        if (c.placed) {
            // On the plane, and on the line of sight through the point.
            EXPECT_NEAR(normal.dot(anchor - eye), planeOffset, 1e-2) << c.name;
            // A cosine of 1 also demands the same side of the eye; the plane check alone would
            // accept an anchor anywhere on the plane.
            EXPECT_NEAR((anchor - eye).normalized().dot((c.point - eye).normalized()), 1.0, 1e-6) << c.name;
        } else {
            EXPECT_EQ(anchor, Eigen::Vector3f::Constant(-1.0f)) << c.name;
        }
    }
}

TEST(SurfaceLabelPlacement, NoPlaneAtTheCentreBehindTheEyeOrAcrossIt)
{
    struct Case {
        const char* name;
        Eigen::Vector3f eye;
        float planeDistance;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Eigen::Vector3f occluder(6378.0f, 6378.0f, 6357.0f);
    // The third eye is 10 km above the pole of the flattened occluder yet inside its equatorial
    // radius, so a distance taken from 6378 comes out at −10.9 km, behind the eye.
    const Case unusable[] = {
        { "eye at the centre", Eigen::Vector3f::Zero(), 0.0f },
        { "eye at the centre, positive plane", Eigen::Vector3f::Zero(), 100.0f },
        { "plane behind the eye", Eigen::Vector3f(0.0f, 0.0f, 6367.0f), 0.99f * (6367.0f - 6378.0f) },
        { "plane not finite", Eigen::Vector3f(7000.0f, 0.0f, 0.0f), nan },
        { "eye not finite", Eigen::Vector3f(nan, 0.0f, 0.0f), 10.0f },
    };
    for (const Case& c : unusable) {
        const SurfaceLabelPlacement placement(c.eye, occluder, c.planeDistance);
        EXPECT_FALSE(placement.isUsable()) << c.name;
        Eigen::Vector3f anchor;
        // Callers that skip isUsable() are still refused here. The anchor has no initial value, so
        // the return value is all that may be read.
        EXPECT_FALSE(placement.place(Eigen::Vector3f(0.0f, 0.0f, 6357.0f), &anchor)) << c.name;
    }

    // Close over a strongly flattened globe a visible point's line of sight
    // can run away from the centre (n·dir < 0): the plane is crossed behind
    // the eye only, and the point is not labelled rather than mirrored.
    const Eigen::Vector3d axes(1000.0, 1000.0, 500.0);
    const double b = 45.0 * Degree;
    const Eigen::Vector3d ground(axes.x() * std::cos(b), 0.0, axes.z() * std::sin(b));
    // Dividing the point by the squared axes gives the gradient of the ellipsoid, which is normal
    // to its surface; the eye stands one unit out along it.
    const Eigen::Vector3d eye = ground + ground.cwiseQuotient(axes.cwiseProduct(axes)).normalized();
    const double c = 44.0 * Degree;
    const Eigen::Vector3d point(axes.x() * std::cos(c), 0.0, axes.z() * std::sin(c));
    const Eigen::Vector3d sight = point - eye;
    // With the eye near (707.5, 0, 354.4) and the point near (719.3, 0, 347.3), the sight line
    // gains more in x than it loses in z, and the product is about −7.4.
    ASSERT_LT((-eye.normalized()).dot(sight), 0.0);
    double hit = 0.0;
    ASSERT_TRUE(tavril::testRayEllipsoidIntersection<double>(eye, sight.normalized(), axes * 0.999, &hit));
    // The sight line meets the occluder beyond the point, so nothing hides the point and the
    // refusal below has to come from the plane.
    ASSERT_GT(hit, sight.norm());
    const Eigen::Vector3f occluderFlat = (axes * 0.999).cast<float>();
    // The shortest axis keeps the plane distance positive: 0.95 × (791.4 − 499.5) is about 277,
    // whereas the long axis of 999 would put the plane behind the eye.
    const SurfaceLabelPlacement flat(
        eye.cast<float>(), occluderFlat, 0.95f * (float(eye.norm()) - occluderFlat.minCoeff()));
    ASSERT_TRUE(flat.isUsable());
    Eigen::Vector3f anchor;
    EXPECT_FALSE(flat.place(point.cast<float>(), &anchor));
    // The point below the eye is still labelled.
    EXPECT_TRUE(flat.place(ground.cast<float>(), &anchor));
}

} // namespace
