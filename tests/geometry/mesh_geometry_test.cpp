/*
 * Checks ray picking on hand-made triangles, by geometry alone and without drawing. The Submesh
 * test casts rays straight down on a unit square to see which triangles each kind of batch yields,
 * with indices and without. The MeshGeometry tests then cast rays from inside and outside a closed
 * cube and at meshes with nothing to hit. Expected distances follow from the coordinates, and -1
 * stands for a miss.
 */
#include "tavril/geometry/mesh_geometry.h"

#include "tavril/geometry/submesh.h"
#include "tests/support/mesh_builders.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using tavril::CountedPtr;
using tavril::DrawBatch;
using tavril::makeCounted;
using tavril::MeshGeometry;
using tavril::Submesh;
using testsupport::positionVertices;

namespace {

// Vertices 0..9 lie far off; 10..13 are the corners (0,0), (1,0), (0,1),
// (1,1) of a unit square in the plane z = 0.
std::vector<Eigen::Vector3f> squareAfterTenFarPoints()
{
    // The far points make a mistake visible: a batch that ignored its first vertex or its indices
    // would build triangles near (100, 100), and the rays would miss.
    std::vector<Eigen::Vector3f> points(10, Eigen::Vector3f(100, 100, 0));
    points.insert(points.end(), { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 } });
    return points;
}

// Distance of the hit of a ray straight down from 5 above (x, y); -1 for a miss.
double pickDown(const Submesh& submesh, float x, float y)
{
    // The direction has length 1, so the distance reported for a hit in the plane z = 0 is 5.
    double distance = -1.0;
    return submesh.rayPick(Eigen::Vector3d(x, y, 5), Eigen::Vector3d(0, 0, -1), distance) ? distance : -1.0;
}

TEST(SubmeshPick, NumbersListStripAndFanTriangles)
{
    // The fan goes round the square, so the corner (1,1), vertex 13, comes before (0,1), vertex
    // 12; a strip takes them in stored order.
    const std::uint16_t fan16[] = { 10, 11, 13, 12 };
    // The same triangle as the list from vertex 11 but wound the other way. Both rows expect the
    // same hits, so winding must not matter.
    const std::uint32_t list32[] = { 13, 12, 11 };
    struct Case {
        const char* name;
        // A function instead of a batch, because the submesh takes over a unique_ptr and the cases
        // are const; each call builds a new one.
        std::function<std::unique_ptr<DrawBatch>()> batch;
        // Hits at the points (0.2, 0.3), (0.8, 0.7), (0.7, 0.2), (0.2, 0.7), none on a diagonal.
        bool hits[4];
    };
    const Case cases[] = {
        { "strip of 2 from vertex 10: (10, 11, 12) and (11, 12, 13)",
            [] { return std::make_unique<DrawBatch>(DrawBatch::TriangleStrip, 2, 10u); }, { true, true, true, true } },
        { "strip of 1 from vertex 10", [] { return std::make_unique<DrawBatch>(DrawBatch::TriangleStrip, 1, 10u); },
            { true, false, true, true } },
        { "list from vertex 11: (11, 12, 13)",
            [] { return std::make_unique<DrawBatch>(DrawBatch::TriangleList, 1, 11u); }, { false, true, false, false } },
        { "16-bit fan (10, 11, 13), (10, 13, 12)",
            [&] { return std::make_unique<DrawBatch>(DrawBatch::TriangleFan, fan16, 2); },
            { true, true, true, true } },
        { "16-bit fan of 1: (10, 11, 13)", [&] { return std::make_unique<DrawBatch>(DrawBatch::TriangleFan, fan16, 1); },
            { false, true, true, false } },
        { "32-bit list (13, 12, 11)", [&] { return std::make_unique<DrawBatch>(DrawBatch::TriangleList, list32, 1); },
            { false, true, false, false } },
        { "line list over the square is skipped",
            [] { return std::make_unique<DrawBatch>(DrawBatch::LineList, 2, 10u); }, { false, false, false, false } },
    };
    // Which triangle holds a point follows from the diagonals. (10, 11, 12) has x + y < 1, so it
    // misses only (0.8, 0.7); (10, 11, 13) has x > y, so it holds (0.8, 0.7) and (0.7, 0.2).
    const float points[4][2] = { { 0.2f, 0.3f }, { 0.8f, 0.7f }, { 0.7f, 0.2f }, { 0.2f, 0.7f } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Submesh submesh(positionVertices(squareAfterTenFarPoints()));
        // If adding failed unnoticed, the line list row would pass merely because the submesh was
        // empty.
        ASSERT_TRUE(submesh.addDrawBatch(c.batch(), 0));
        for (int p = 0; p < 4; ++p) {
            const double distance = pickDown(submesh, points[p][0], points[p][1]);
            if (c.hits[p]) {
                EXPECT_NEAR(distance, 5.0, 1e-6) << p;
            } else {
                EXPECT_EQ(distance, -1.0) << p;
            }
        }
    }
}

// The 12 triangles of the cube [-1, 1]³, wound as they come.
CountedPtr<Submesh> closedCube()
{
    std::vector<Eigen::Vector3f> corners;
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of the index choose the sign of x, y and z: corner 5 is (1, -1, 1).
        corners.emplace_back(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
    }
    // Six indices per face, in the order z = -1, z = 1, y = -1, y = 1, x = -1, x = 1. Opposite
    // faces are wound alike, so one faces outwards and the other inwards, and picking has to
    // accept both.
    const std::uint16_t faces[] = { 0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4, 2, 3, 7, 2, 7, 6, 0, 2, 6,
        0, 6, 4, 1, 3, 7, 1, 7, 5 };
    auto cube = makeCounted<Submesh>(positionVertices(corners));
    cube->addDrawBatch(std::make_unique<DrawBatch>(DrawBatch::TriangleList, faces, 12), 0);
    return cube;
}

TEST(MeshGeometryPick, RayFromInsideHitsTheFarWallAndHitsBehindMiss)
{
    auto cube = closedCube();
    MeshGeometry mesh;
    mesh.addSubmesh(cube.get());
    struct Case {
        Eigen::Vector3d origin, direction;
        double expected;
    };
    // From x = 0.25 the walls at 1 and -1 are 0.75 and 1.25 away. Rays through the centre of a
    // face meet the diagonal shared by its two triangles, so a hit on an edge has to count.
    const Case cases[] = {
        { { 0.25, 0, 0 }, { 1, 0, 0 }, 0.75 },
        { { 0.25, 0, 0 }, { -1, 0, 0 }, 1.25 },
        { { 0.25, 0.5, -0.5 }, { 0, 0, 1 }, 1.5 },
        // From outside: the near wall.
        { { 0, 0, 5 }, { 0, 0, -1 }, 4.0 },
        // The cube lies behind.
        { { 0, 0, 5 }, { 0, 0, 1 }, -1.0 },
        // On the wall, going away: t = 0 is no hit.
        { { 1, 0, 0 }, { 1, 0, 0 }, -1.0 },
    };
    for (const Case& c : cases) {
        double distance = -1.0;
        const bool hit = mesh.rayPick(c.origin, c.direction, 0.0, distance);
        // One number serves both checks: a positive value means a hit at that distance, and -1
        // means a miss that leaves the preset distance as it was.
        EXPECT_EQ(hit, c.expected > 0) << c.origin.transpose() << " / " << c.direction.transpose();
        EXPECT_NEAR(distance, c.expected, 1e-6) << c.origin.transpose() << " / " << c.direction.transpose();
    }
}

TEST(MeshGeometryPick, EmptyMeshIsNeverHit)
{
    MeshGeometry empty;
    EXPECT_EQ(empty.boundingSphereRadius(), empty.offset().norm());
    EXPECT_EQ(empty.boundingSphereRadius(), 0.0f);
    // An arbitrary preset, so that a miss which wrote to the distance would be noticed.
    double distance = 7.0;
    EXPECT_FALSE(empty.handleRayPick(Eigen::Vector3d(0, 0, 5), Eigen::Vector3d(0, 0, -1), 0.0, distance));
    EXPECT_EQ(distance, 7.0);

    // A submesh without batches is never hit either.
    auto noBatches = makeCounted<Submesh>(positionVertices(squareAfterTenFarPoints()));
    // The ray below passes through the square these vertices span, so only the lack of batches can
    // make it miss.
    empty.addSubmesh(noBatches.get());
    EXPECT_FALSE(empty.handleRayPick(Eigen::Vector3d(0.2, 0.2, 5), Eigen::Vector3d(0, 0, -1), 0.0, distance));
}

} // namespace
