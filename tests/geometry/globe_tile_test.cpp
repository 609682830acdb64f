/*
 * Tests the quadtree of tiles that covers the globe: the shared index patterns, the trees grown
 * from two root tiles, the split rule, the choice of a texture tile and the tile pool. The tree
 * tests go through Tree, which tessellates both roots and then flattens the result into lists and
 * key sets, so that coverage, level steps and neighbour links can be checked without walking the
 * tree again. Longitudes and latitudes are in units of π, west to east from -1 to 1 and south to
 * north from -0.5 to 0.5. Tile edges are therefore exact binary fractions, and many comparisons
 * need no tolerance.
 */
#include "tavril/geometry/globe_tile.h"

#include "common/constants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using tavril::createRootTiles;
using tavril::GlobeTile;
using tavril::GlobeTilePool;

namespace {

// Cells along one side of a tile; vertex positions run from 0 to n inclusive, so 0 and n are the
// outer edges.
constexpr int n = GlobeTile::GridCells;

struct Vertex {
    int i;
    int j;
};

// Undoes the row-major numbering j * GridVertices + i. With 17 vertices to a row, index 20 is
// vertex (3, 1).
Vertex gridVertex(std::uint16_t index)
{
    return { index % GlobeTile::GridVertices, index / GlobeTile::GridVertices };
}

// Both ends must lie on the same outer side. A diagonal that cuts a corner, from (0, 1) to (1, 0),
// has both ends on the outline but runs through the inside, and gives false.
bool onOutline(Vertex a, Vertex b)
{
    return (a.i == b.i && (a.i == 0 || a.i == n)) || (a.j == b.j && (a.j == 0 || a.j == n));
}

// Whether vertex v lies on the given side's edge at an odd position.
bool oddOnSide(Vertex v, int side)
{
    // A neighbour one level coarser has vertices only at the even positions of the common edge, so
    // an odd vertex used here would open a crack against it. The default case is the south side.
    switch (side) {
    case GlobeTile::East:
        return v.i == n && v.j % 2 == 1;
    case GlobeTile::North:
        return v.j == n && v.i % 2 == 1;
    case GlobeTile::West:
        return v.i == 0 && v.j % 2 == 1;
    default:
        return v.j == 0 && v.i % 2 == 1;
    }
}

TEST(GlobeTileIndexPatterns, EveryMaskTilesTheSquareOnceWithoutCracks)
{
    // Each of the four bits stitches one side, so 16 masks are all the combinations there are.
    for (unsigned mask = 0; mask < 16; ++mask) {
        SCOPED_TRACE("mask " + std::bitset<4>(mask).to_string());
        const std::vector<std::uint16_t>& indices = GlobeTile::indexPattern(mask);
        ASSERT_EQ(indices.size() % 3, 0u);
        const int stitchedSides = static_cast<int>(std::bitset<4>(mask).count());
        // Unstitched, 16 × 16 cells give 512 triangles. Each stitched side drops its 8 odd
        // vertices, and dropping a vertex on the outline costs one triangle: two stitched sides
        // leave 496.
        EXPECT_EQ(indices.size() / 3, static_cast<std::size_t>(512 - 8 * stitchedSides));

        std::map<std::pair<int, int>, int> directedEdges;
        long doubledArea = 0;
        for (std::size_t t = 0; t < indices.size(); t += 3) {
            const Vertex v[3] = { gridVertex(indices[t]), gridVertex(indices[t + 1]), gridVertex(indices[t + 2]) };
            for (const Vertex& vertex : v) {
                // The modulo in gridVertex() keeps i within a row whatever the index, so an index
                // past the grid shows only in j.
                ASSERT_LE(vertex.j, n);
                for (int side = 0; side < 4; ++side) {
                    if (mask & (1u << side)) {
                        EXPECT_FALSE(oddOnSide(vertex, side)) << "vertex (" << vertex.i << ", " << vertex.j << ")";
                    }
                }
            }
            // Twice the signed area, positive for counter-clockwise corners; half a cell gives 1.
            // The sum over the pattern must be 2 * n * n, twice the area of the square.
            const long cross = long(v[1].i - v[0].i) * (v[2].j - v[0].j) - long(v[1].j - v[0].j) * (v[2].i - v[0].i);
            EXPECT_GT(cross, 0) << "triangle " << t / 3 << " is not counter-clockwise";
            doubledArea += cross;
            for (int e = 0; e < 3; ++e) {
                ++directedEdges[{ indices[t + e], indices[t + (e + 1) % 3] }];
            }
        }
        // Every edge once per direction; inner edges in both directions, the
        // outline in one: with the area, the square is covered exactly once.
        EXPECT_EQ(doubledArea, 2L * n * n);
        for (const auto& [edge, count] : directedEdges) {
            EXPECT_EQ(count, 1);
            // Two counter-clockwise triangles run along their common edge in opposite directions.
            // An edge without its reverse has a triangle on one side only, which is right on the
            // outline and a crack anywhere else.
            const bool reversed = directedEdges.count({ edge.second, edge.first }) != 0;
            EXPECT_EQ(reversed, !onOutline(gridVertex(edge.first), gridVertex(edge.second)))
                << "edge " << edge.first << " -> " << edge.second;
        }
    }
}

// With a zero normal and offset 1 every point has distance 1 to each plane, so these planes cull
// nothing.
const Eigen::Vector4f openPlanes[6]
    = { { 0, 0, 0, 1 }, { 0, 0, 0, 1 }, { 0, 0, 0, 1 }, { 0, 0, 0, 1 }, { 0, 0, 0, 1 }, { 0, 0, 0, 1 } };

constexpr float EarthRadius = 6378.0f;
constexpr float SplitThreshold = 0.5f;
constexpr float PixelSize = 0.001f;

// The tiles belong to the pool, and the lists only point into it, so they last as long as the tree
// and until the pool is started afresh. build() does not clear the lists: use one Tree for each
// build.
struct Tree {
    GlobeTilePool pool;
    std::vector<const GlobeTile*> tiles;
    std::vector<const GlobeTile*> leaves;
    std::set<std::tuple<int, std::uint32_t, std::uint32_t>> leafKeys;
    std::set<std::tuple<int, std::uint32_t, std::uint32_t>> tileKeys;

    void build(const Eigen::Vector3f& eye, const Eigen::Vector4f* planes, const Eigen::Vector3f& semiAxes,
        float splitThreshold = SplitThreshold)
    {
        const auto roots = createRootTiles(&pool, semiAxes);
        // Both roots are tessellated before either is collected. Levels may differ by at most one
        // across the roots' common edges, so a split in the second root may call for one in the
        // first.
        roots.first->tessellate(eye, planes, semiAxes, splitThreshold, PixelSize);
        roots.second->tessellate(eye, planes, semiAxes, splitThreshold, PixelSize);
        collect(roots.first);
        collect(roots.second);
    }

    void collect(const GlobeTile* tile)
    {
        tiles.push_back(tile);
        tileKeys.insert({ tile->level, tile->column, tile->row });
        if (tile->isSplit()) {
            for (const GlobeTile* child : tile->children) {
                collect(child);
            }
        } else {
            leaves.push_back(tile);
            leafKeys.insert({ tile->level, tile->column, tile->row });
        }
    }

    // The level of the leaf covering the point (units of π), −1 past a pole.
    int leafLevelAt(double longitude, double latitude) const
    {
        // Past a pole there is no leaf. The −1 is below every real level, so callers can treat the
        // pole as an even coarser neighbour.
        if (latitude <= -0.5 || latitude >= 0.5) {
            return -1;
        }
        // Wraps the longitude into −1..1 across the seam: 1.01 becomes −0.99 and −1.01 becomes
        // 0.99. Adding 3 first keeps the argument of fmod() positive, since its result takes the
        // sign of that argument.
        longitude = std::fmod(longitude + 3.0, 2.0) - 1.0;
        // Tries the cell holding the point on each level, roots first. At level 1 the point (0.3,
        // 0.1) gives column floor(1.3 · 2) = 2 and row floor(0.6 · 2) = 1.
        for (int level = 0; level <= GlobeTile::MaxLevel; ++level) {
            const double cells = std::ldexp(1.0, level);
            const auto column = static_cast<std::uint32_t>(std::floor((longitude + 1.0) * cells));
            const auto row = static_cast<std::uint32_t>(std::floor((latitude + 0.5) * cells));
            if (leafKeys.count({ level, column, row })) {
                return level;
            }
        }
        // No leaf covers the point, so the tree has a hole; the value differs from the pole's −1
        // so that the caller can fail on it.
        return -2;
    }
};

// Unit vector with longitude 0 on +x and the north pole on +z, worked out in double and rounded to
// float only at the end.
Eigen::Vector3f direction(double longitudeDegrees, double latitudeDegrees)
{
    const double lon = longitudeDegrees * kPi / 180.0;
    const double lat = latitudeDegrees * kPi / 180.0;
    return Eigen::Vector3d(std::cos(lon) * std::cos(lat), std::sin(lon) * std::cos(lat), std::sin(lat)).cast<float>();
}

TEST(GlobeTileTree, FarEyeDrawsOnlyTheTwoRootsStitchedAtThePoles)
{
    Tree tree;
    const Eigen::Vector3f semiAxes(EarthRadius, EarthRadius, EarthRadius);
    tree.build(direction(0, 0) * 1.0e7f, openPlanes, semiAxes);
    ASSERT_EQ(tree.leaves.size(), 2u);
    for (const GlobeTile* root : tree.leaves) {
        // Bits 1 and 3 are north and south, the poles. East and west of each root lies the other
        // root on the same level, so those sides stay unstitched.
        EXPECT_EQ(root->neighborMask(), 0b1010u);
        EXPECT_EQ(GlobeTile::indexPattern(root->neighborMask()).size() / 3, 496u);
        const auto& indices = GlobeTile::indexPattern(root->neighborMask());
        // The last vertex is the corner (n, n). It lies at an even position on both its sides, so
        // stitching must not drop it.
        EXPECT_EQ(*std::max_element(indices.begin(), indices.end()), GlobeTile::VertexCount - 1);
    }
}

TEST(GlobeTileTree, LeavesCoverTheGlobeOnceAsARestrictedQuadtree)
{
    struct Case {
        std::string name;
        Eigen::Vector3f eye;
        bool reachesCap;
        float splitThreshold = SplitThreshold;
    };
    const Case cases[] = {
        { "far", direction(30, 20) * 1.0e6f, false },
        { "low over a point", direction(30, 20) * (EarthRadius + 50.0f), false },
        // Only tiles very near the eye pass a threshold of 4: without the
        // restricted tree, levels would jump by several across an edge.
        { "low, splitting only near the eye", direction(30, 20) * (EarthRadius + 0.01f), false, 4.0f },
        { "over the north pole", direction(0, 90) * (EarthRadius + 300.0f), false },
        { "over the seam", direction(180, -10) * (EarthRadius + 100.0f), false },
        { "on the surface", direction(-45, 10) * EarthRadius, true },
    };
    const Eigen::Vector3f semiAxes(EarthRadius, EarthRadius, EarthRadius);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        tree.build(c.eye, openPlanes, semiAxes, c.splitThreshold);

        // Each leaf's rectangle matches its key; no leaf lies inside another,
        // and the areas add up to the whole globe.
        double area = 0.0;
        int deepest = 0;
        for (const GlobeTile* leaf : tree.leaves) {
            // A root has extent 1 and each level halves it. Powers of two are exact in float and
            // double, which is why the edges and the total area are compared for equality.
            const double extent = std::ldexp(1.0, -leaf->level);
            EXPECT_EQ(leaf->extent, extent);
            EXPECT_EQ(leaf->west, -1.0 + leaf->column * extent);
            EXPECT_EQ(leaf->south, -0.5 + leaf->row * extent);
            area += extent * extent;
            deepest = std::max(deepest, leaf->level);
            // Shifting column and row right by one gives the parent's key: leaf 3/13/6 lies in
            // 2/6/3, 1/3/1 and 0/1/0. None of these may be a leaf as well, or the globe would be
            // covered twice there.
            for (int up = 1; up <= leaf->level; ++up) {
                EXPECT_EQ(tree.leafKeys.count({ leaf->level - up, leaf->column >> up, leaf->row >> up }), 0u);
            }
        }
        EXPECT_EQ(area, 2.0);
        EXPECT_LE(deepest, GlobeTile::MaxLevel);
        if (c.reachesCap) {
            EXPECT_EQ(deepest, GlobeTile::MaxLevel);
        } else {
            EXPECT_LT(deepest, GlobeTile::MaxLevel);
        }
        if (c.name != "far") {
            EXPECT_GT(deepest, 2);
        }

        // Across each side, sampled where any finer leaf would show: levels
        // differ by at most one, and the side is stitched exactly where the
        // leaf beyond is coarser or the pole.
        for (const GlobeTile* leaf : tree.leaves) {
            const double e = leaf->extent;
            // Just far enough to land beyond the edge, inside even a much finer neighbour.
            const double step = e / 1024.0;
            for (int side = 0; side < 4; ++side) {
                // Starts at the finest level allowed beyond the edge; the samples can only lower
                // it.
                int coarsest = leaf->level + 1;
                // Samples at 1/8, 3/8, 5/8 and 7/8 of the side put one in each quarter, so a leaf
                // two levels finer beyond the edge would be hit. For an extent of 0.5 they lie
                // 0.0625, 0.1875, 0.3125 and 0.4375 along.
                for (int m = 0; m < 4; ++m) {
                    const double along = (2 * m + 1) * e / 8.0;
                    double longitude = leaf->west + along;
                    double latitude = leaf->south + along;
                    switch (side) {
                    case GlobeTile::East:
                        longitude = leaf->west + e + step;
                        latitude = leaf->south + along;
                        break;
                    case GlobeTile::North:
                        latitude = leaf->south + e + step;
                        break;
                    case GlobeTile::West:
                        longitude = leaf->west - step;
                        latitude = leaf->south + along;
                        break;
                    default:
                        latitude = leaf->south - step;
                        break;
                    }
                    const int other = tree.leafLevelAt(longitude, latitude);
                    ASSERT_NE(other, -2);
                    if (other >= 0) {
                        EXPECT_LE(std::abs(other - leaf->level), 1)
                            << "leaf " << leaf->level << "/" << leaf->column << "/" << leaf->row;
                    }
                    coarsest = std::min(coarsest, other);
                }
                const bool stitched = (leaf->neighborMask() >> side) & 1u;
                EXPECT_EQ(stitched, coarsest < leaf->level)
                    << "leaf " << leaf->level << "/" << leaf->column << "/" << leaf->row << " side " << side;
            }
        }

        // Links point at the same-level tile on that side and back.
        for (const GlobeTile* tile : tree.tiles) {
            // Columns wrap around the globe, rows do not. South of row 0 the unsigned row wraps to
            // 4294967295, which no tile has, so a link across a pole fails the row check below.
            const std::uint32_t columns = 2u << tile->level;
            const std::uint32_t expected[4][2]
                = { { (tile->column + 1) % columns, tile->row }, { tile->column, tile->row + 1 },
                      { (tile->column + columns - 1) % columns, tile->row }, { tile->column, tile->row - 1 } };
            for (int side = 0; side < 4; ++side) {
                const GlobeTile* neighbor = tile->neighbors[side];
                if (!neighbor) {
                    continue;
                }
                EXPECT_EQ(neighbor->level, tile->level);
                EXPECT_EQ(neighbor->column, expected[side][0]);
                EXPECT_EQ(neighbor->row, expected[side][1]);
                // Sides count round the tile, so two further on is the opposite side: the east
                // neighbour must link back through its west side.
                EXPECT_EQ(neighbor->neighbors[(side + 2) % 4], tile);
            }
        }
    }
}

TEST(GlobeTileTree, SplitTestCoversAngleAndCellBulge)
{
    struct Case {
        float boundingRadius;
        float extent;
        double distance;
        bool split;
    };
    // Threshold 0.5 rad, pixel 0.001 rad, globe radius 1000.
    const Case cases[] = {
        { 100.0f, 1.0f / 64, 150.0, true }, // 0.67 rad across
        { 100.0f, 1.0f / 64, 250.0, false }, // 0.4 rad, bulge 0.024 px
        // A cell of a 1/8 tile bulges (1 − cos(π/256))·1000 = 0.0753: 0.75 px at 100, 0.38 at 200.
        { 1.0f, 1.0f / 8, 100.0, true },
        { 1.0f, 1.0f / 8, 200.0, false },
    };
    // Either reason alone splits a tile. A bounding radius of 100 at distance 150 gives 0.67,
    // above the threshold of 0.5. A radius of 1 at distance 100 gives only 0.01, yet the tile
    // splits because its cells bulge by 0.75 pixels.
    for (const Case& c : cases) {
        EXPECT_EQ(GlobeTile::needsSplit(c.boundingRadius, c.extent, c.distance, 1000.0, 0.5, 0.001), c.split)
            << c.boundingRadius << " " << c.extent << " " << c.distance;
    }
}

TEST(GlobeTileTree, CulledTilesForcedToSplitHaveOnlyCulledChildren)
{
    // Keep the half towards longitude −2.7° (its edge is the meridian of
    // 87.3°, off the tile grid) and fly low just inside that edge: the
    // restricted tree must split culled tiles beyond it.
    const Eigen::Vector3f normal = direction(-2.7, 0);
    Eigen::Vector4f planes[6];
    for (auto& plane : planes) {
        plane = Eigen::Vector4f(normal.x(), normal.y(), normal.z(), 0.0f);
    }
    const Eigen::Vector3f semiAxes(EarthRadius, EarthRadius, EarthRadius);
    Tree tree;
    tree.build(direction(87.29, 0) * (EarthRadius + 0.1f), planes, semiAxes);
    int forced = 0;
    for (const GlobeTile* tile : tree.tiles) {
        // A culled tile is split only for the sake of a finer neighbour on the visible side. Its
        // children cover the same ground and must stay culled.
        if (tile->culled && tile->isSplit()) {
            ++forced;
            for (const GlobeTile* child : tile->children) {
                EXPECT_TRUE(child->culled);
            }
        }
        if (!tile->culled) {
            // A visible tile's bounding sphere must reach the kept half: its centre may lie beyond
            // the plane by no more than the radius.
            EXPECT_GE(tile->center.dot(normal), -tile->boundingRadius);
        }
    }
    // Without a single forced split the loop above would have checked nothing about such tiles.
    EXPECT_GT(forced, 0);
}

TEST(GlobeTileTextureTiles, LevelClimbsOneLevelPerHalvingAndStopsAtZero)
{
    struct Case {
        std::uint32_t level;
        float projectedSize;
        std::uint32_t expectedLevel;
    };
    const Case cases[] = {
        { 5, 100.0f, 2 }, // k = 5 → 2 → 1 → 0
        { 2, 100.0f, 0 },
        { 5, 512.0f, 5 },
        { 5, 300.0f, 4 },
        { 5, 0.0f, 0 },
        { 5, 1.0e-30f, 0 },
        { 5, -3.0f, 0 },
        { 5, std::nanf(""), 0 },
        { 23, 1.0e-45f, 0 },
    };
    // A size of 300 needs one doubling to reach 512 and climbs one level; 100 needs three, from
    // level 5 to 2. Zero, negative, NaN and tiny sizes must end at level 0, even where 512 divided
    // by the size is past the range of a float.
    for (const Case& c : cases) {
        const std::uint32_t column = 0b101101u << (c.level > 5 ? c.level - 5 : 0);
        const std::uint32_t row = 0b10110u & ((1u << c.level) - 1u);
        const GlobeTile::TileKey key = GlobeTile::textureTileKey(c.level, column, row, c.projectedSize, 512);
        EXPECT_EQ(key.level, c.expectedLevel) << c.level << " " << c.projectedSize;
        // The key names the ancestor of the tile: from level 5 to 2, column 45 becomes 45 >> 3 = 5
        // and row 22 becomes 2.
        EXPECT_EQ(key.column, column >> (c.level - c.expectedLevel));
        EXPECT_EQ(key.row, row >> (c.level - c.expectedLevel));
    }
}

TEST(GlobeTilePool, ChildrenTakeTheirQuadrantAndBoundTheirSurface)
{
    GlobeTilePool pool;
    const Eigen::Vector3f semiAxes(2.0f, 2.0f, 2.0f);
    const auto roots = createRootTiles(&pool, semiAxes);
    GlobeTile* parent = roots.second;
    // Differs from the 0 a fresh root has, so finding it in the children shows that they inherit
    // it.
    parent->projectedSize = 42.0f;
    struct Case {
        int quadrant;
        std::uint32_t column;
        std::uint32_t row;
        float west;
        float south;
    };
    const Case cases[] = { { GlobeTile::NorthEast, 3, 1, 0.5f, 0.0f }, { GlobeTile::NorthWest, 2, 1, 0.0f, 0.0f },
        { GlobeTile::SouthWest, 2, 0, 0.0f, -0.5f }, { GlobeTile::SouthEast, 3, 0, 0.5f, -0.5f } };
    // The parent has column 1 and row 0, so its children have columns 2 and 3 and rows 0 and 1.
    // The north-east child starts at west −1 + 3 · 0.5 = 0.5.
    for (const Case& c : cases) {
        const GlobeTile* child = pool.addChildTile(parent, c.quadrant, semiAxes);
        EXPECT_EQ(child->level, 1);
        EXPECT_EQ(child->column, c.column);
        EXPECT_EQ(child->row, c.row);
        EXPECT_EQ(child->west, c.west);
        EXPECT_EQ(child->south, c.south);
        EXPECT_EQ(child->extent, 0.5f);
        EXPECT_EQ(child->projectedSize, 42.0f);
        // Every surface point of the child lies within its bounding sphere.
        for (int a = 0; a <= 8; ++a) {
            for (int b = 0; b <= 8; ++b) {
                const double lon = (child->west + a * child->extent / 8.0) * kPi;
                const double lat = (child->south + b * child->extent / 8.0) * kPi;
                const Eigen::Vector3f p(float(2.0 * std::cos(lon) * std::cos(lat)),
                    float(2.0 * std::sin(lon) * std::cos(lat)), float(2.0 * std::sin(lat)));
                EXPECT_LE((p - child->center).norm(), child->boundingRadius * 1.0001f);
            }
        }
    }
    EXPECT_EQ(pool.size(), 6u);

    // The next frame's tree starts afresh in the same records.
    const auto again = createRootTiles(&pool, semiAxes);
    // Starting afresh hands out the same records again, so pointers into an earlier tree then see
    // the new one. The split and the size of 42 must be gone from the root.
    EXPECT_EQ(pool.size(), 2u);
    EXPECT_EQ(again.first, roots.first);
    EXPECT_FALSE(again.second->isSplit());
    EXPECT_EQ(again.second->projectedSize, 0.0f);
}

} // namespace
