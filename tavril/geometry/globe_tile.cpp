/*
 * Covers a globe with a quadtree of tiles whose visible leaves are each drawn as a grid patch.
 * createRootTiles() makes two hemispheres, tessellate() splits tiles by distance and curvature,
 * and the render methods then draw the leaves. Angles are in units of π: west starts at −1, south
 * at −0.5. A null side link makes a leaf stitch that edge to half the resolution, so tessellation
 * must be finished before drawing starts. Tiles live in a GlobeTilePool and point at one another,
 * so they last only until the pool is cleared and reused.
 */
#include "tavril/geometry/globe_tile.h"

#include "common/constants.h"
#include "tavril/geometry/world_layer.h"
#include "tavril/render/draw_batch.h"
#include "tavril/render/frustum.h"
#include "tavril/render/hierarchical_tiled_map.h"
#include "tavril/render/material.h"
#include "tavril/render/render_context.h"
#include "tavril/render/vertex_layout.h"
#include "tavril/scene/saturating_cast.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavril {

namespace {

// Position 3, normal 3, texture coordinates 2 and tangent 3: the largest stride buildVertices()
// returns.
constexpr int MaxFloatsPerVertex = 11;

struct GridPoint {
    int i;
    int j;
};

using Triangle = std::array<GridPoint, 3>;

// A quarter turn counter-clockwise about the grid's centre: the east side
// becomes the north side, north west, west south.
GridPoint rotateQuarter(GridPoint p)
{
    return { GlobeTile::GridCells - p.j, p.i };
}

void appendTriangle(std::vector<std::uint16_t>& indices, const Triangle& triangle)
{
    for (const GridPoint& p : triangle) {
        indices.push_back(static_cast<std::uint16_t>(p.i + GlobeTile::GridVertices * p.j));
    }
}

// Two triangles of a full cell, the diagonal alternating with the parity of
// i + j so that the cells fan around every other vertex.
void appendCell(std::vector<std::uint16_t>& indices, int i, int j)
{
    if ((i + j) % 2 == 0) {
        appendTriangle(indices, { { { i, j }, { i + 1, j }, { i + 1, j + 1 } } });
        appendTriangle(indices, { { { i, j }, { i + 1, j + 1 }, { i, j + 1 } } });
    } else {
        appendTriangle(indices, { { { i + 1, j }, { i + 1, j + 1 }, { i, j + 1 } } });
        appendTriangle(indices, { { { i + 1, j }, { i, j + 1 }, { i, j } } });
    }
}

// The triangles of the east side, at full resolution or stitched to a
// tile of half the resolution; the other sides are these turned.
std::vector<Triangle> eastSideTriangles(bool stitched)
{
    constexpr int n = GlobeTile::GridCells;
    std::vector<Triangle> triangles;
    if (!stitched) {
        // Just the outer halves of the two corner cells; buildIndexPattern() adds the cells
        // between them. The other half of each corner comes from the adjoining side, so stitched
        // and full sides combine freely.
        triangles.push_back({ { { n, 0 }, { n, 1 }, { n - 1, 1 } } });
        triangles.push_back({ { { n - 1, n - 1 }, { n, n - 1 }, { n, n } } });
        return triangles;
    }
    for (int k = 0; k < n; k += 2) {
        // One long edge skips the odd border vertex, which a half-resolution neighbour does not
        // have; using it would open a crack. With k = 2 the triangle is (16,2), (16,4), (15,3).
        triangles.push_back({ { { n, k }, { n, k + 2 }, { n - 1, k + 1 } } });
        // At a corner this triangle would cover the adjoining side's half of the corner cell, so
        // the first step omits it, as the last step omits its counterpart below.
        if (k != 0) {
            triangles.push_back({ { { n - 1, k }, { n, k }, { n - 1, k + 1 } } });
        }
        if (k != n - 2) {
            triangles.push_back({ { { n - 1, k + 1 }, { n, k + 2 }, { n - 1, k + 2 } } });
        }
    }
    return triangles;
}

// Builds one patch from the inner cells and four sides; bit s of mask set means side s is
// stitched. Mask 0 gives 392 inner and 4 · 30 side triangles, 512 in all, two for each cell; a
// stitched side has 22 instead of 30.
std::vector<std::uint16_t> buildIndexPattern(unsigned mask)
{
    constexpr int n = GlobeTile::GridCells;
    std::vector<std::uint16_t> indices;
    for (int j = 1; j < n - 1; ++j) {
        for (int i = 1; i < n - 1; ++i) {
            appendCell(indices, i, j);
        }
    }
    for (int side = 0; side < 4; ++side) {
        const bool stitched = (mask >> side) & 1u;
        if (!stitched) {
            // The side's middle cells, in the grid's own parity.
            for (int k = 1; k < n - 1; ++k) {
                switch (side) {
                case GlobeTile::East:
                    appendCell(indices, n - 1, k);
                    break;
                case GlobeTile::North:
                    appendCell(indices, k, n - 1);
                    break;
                case GlobeTile::West:
                    appendCell(indices, 0, k);
                    break;
                default:
                    appendCell(indices, k, 0);
                    break;
                }
            }
        }
        for (Triangle triangle : eastSideTriangles(stitched)) {
            for (GridPoint& p : triangle) {
                // The side number is the count of quarter turns from east, so the side constants
                // must run counter-clockwise. Turning, unlike mirroring, keeps the winding.
                for (int turn = 0; turn < side; ++turn) {
                    p = rotateQuarter(p);
                }
            }
            appendTriangle(indices, triangle);
        }
    }
    return indices;
}

// How many levels a tiled map climbed for a rectangle of this width: each
// level up halves it. A border inset shrinks the width by well under a half.
int fallbackDepth(float width)
{
    if (!(width > 0.0f)) {
        return 0;
    }
    // A width of 0.25 gives 2; one inset to 0.24 gives log2(4.17) ≈ 2.06 and still rounds to 2.
    // Widths above 1 clamp to 0.
    return std::max(0, saturatingCast<int>(std::lround(std::log2(1.0 / width))));
}

} // namespace

const std::vector<std::uint16_t>& GlobeTile::indexPattern(unsigned mask)
{
    // Built on first use and kept for the life of the process.
    static const std::array<std::vector<std::uint16_t>, 16>& patterns = *[] {
        auto* built = new std::array<std::vector<std::uint16_t>, 16>;
        for (unsigned m = 0; m < 16; ++m) {
            (*built)[m] = buildIndexPattern(m);
        }
        return built;
    }();
    return patterns[mask & 15u];
}

GlobeTile::TileKey GlobeTile::textureTileKey(
    std::uint32_t level, std::uint32_t column, std::uint32_t row, float projectedSize, int tileSize)
{
    TileKey key { level, column, row };
    const double size = projectedSize;
    // The climb is one level for each binary digit of floor(tileSize / size). With tiles of 256
    // and size 100 that is 2, binary 10, so level 5 column 13 becomes level 3 column 3.
    if (!(size >= tileSize)) {
        // A zero or tiny apparent size saturates, an unknown one climbs all
        // the way; the climb stops at level 0 anyway.
        std::uint64_t k = saturatingCast<std::uint64_t>(std::floor(tileSize / size));
        if (!(size > 0.0)) {
            k = ~std::uint64_t(0);
        }
        while (k != 0 && key.level != 0) {
            k >>= 1;
            --key.level;
            key.column >>= 1;
            key.row >>= 1;
        }
    }
    return key;
}

bool GlobeTile::needsSplit(
    float boundingRadius, float extent, double distance, double maxSemiAxis, double splitThreshold, double pixelSize)
{
    if (boundingRadius / distance > splitThreshold) {
        return true;
    }
    // The bulge (sagitta) of one of the 16 grid cells, in pixels, against half a pixel.
    const double sagitta = 1.0 - std::cos(extent * kPi / (2.0 * GridCells));
    // A cell spans extent · π / 16, and the cosine takes half that angle. For extent 1, semi-axis
    // 1, distance 1 and pixelSize 0.001 the bulge is about 4.8 pixels, which splits; each halving
    // of the extent cuts it to about a quarter, so extent 0.25 gives 0.3 and passes.
    return sagitta * maxSemiAxis / (distance * pixelSize) > 0.5;
}

void GlobeTile::tessellate(const Eigen::Vector3f& eye, const Eigen::Vector4f planes[6], const Eigen::Vector3f& semiAxes,
    float splitThreshold, float pixelSize)
{
    const Eigen::Vector3d eyeD = eye.cast<double>();
    const Eigen::Vector3d axes = semiAxes.cast<double>();
    const double eyeDistance = eyeD.norm();
    // The surface radius towards the eye is estimated by weighting the semi-axes with the eye's
    // unit direction, which is exact for a sphere. The floor of 1e-6 avoids dividing by zero with
    // the eye at the centre.
    const double altitude = eyeDistance - eyeD.cwiseProduct(axes).norm() / std::max(eyeDistance, 1.0e-6);
    // Takes the larger of the distance to the bounding sphere and the height. The first turns
    // negative with the eye inside the sphere, and the floor keeps the divisors below positive.
    const double d = std::max({ (eyeD - center.cast<double>()).norm() - boundingRadius, std::abs(altitude), 1.0e-6 });
    projectedSize = static_cast<float>((boundingRadius / d) / pixelSize);

    if (culled || level >= MaxLevel
        || !needsSplit(boundingRadius, extent, d, axes.maxCoeff(), splitThreshold, pixelSize)) {
        return;
    }
    split(planes, semiAxes);
    for (GlobeTile* child : children) {
        child->tessellate(eye, planes, semiAxes, splitThreshold, pixelSize);
    }
}

void GlobeTile::split(const Eigen::Vector4f planes[6], const Eigen::Vector3f& semiAxes)
{
    // A neighbour may already have forced this split; making the children twice would orphan the
    // linked ones.
    if (isSplit()) {
        return;
    }
    // Keeps adjoining tiles within one level of each other. Where this tile has no neighbour of
    // its own level but its parent has one, that coarser tile is split first, and its link() calls
    // fill in this tile's missing link. At a pole the parent has none either, so there is nothing
    // to split.
    if (parent) {
        for (int side = 0; side < 4; ++side) {
            if (!neighbors[side] && parent->neighbors[side]) {
                parent->neighbors[side]->split(planes, semiAxes);
            }
        }
    }

    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        GlobeTile* child = pool->addChildTile(this, quadrant, semiAxes);
        if (!culled) {
            child->culled = false;
            for (int p = 0; p < 6; ++p) {
                // The sphere is outside when its centre lies more than a radius behind one plane,
                // which presumes unit normals. A sphere that straddles a plane counts as visible.
                if (planes[p].head<3>().dot(child->center) + planes[p].w() < -child->boundingRadius) {
                    child->culled = true;
                    break;
                }
            }
        }
        children[quadrant] = child;
    }

    GlobeTile* ne = children[NorthEast];
    GlobeTile* nw = children[NorthWest];
    GlobeTile* sw = children[SouthWest];
    GlobeTile* se = children[SouthEast];
    ne->neighbors[South] = se;
    se->neighbors[North] = ne;
    nw->neighbors[South] = sw;
    sw->neighbors[North] = nw;
    ne->neighbors[West] = nw;
    nw->neighbors[East] = ne;
    se->neighbors[West] = sw;
    sw->neighbors[East] = se;

    // Each child faces two of the neighbour's children; a link exists only
    // where that neighbour has been split.
    const auto link = [](GlobeTile* child, int side, GlobeTile* neighbor, int neighborQuadrant) {
        // Null while the neighbour is unsplit; when it splits later, its own link() call sets both
        // ends. (side + 2) % 4 is the opposite side, so a northward link is answered by a
        // southward one.
        GlobeTile* other = neighbor->children[neighborQuadrant];
        child->neighbors[side] = other;
        if (other) {
            other->neighbors[(side + 2) % 4] = child;
        }
    };
    if (GlobeTile* n = neighbors[North]) {
        link(ne, North, n, SouthEast);
        link(nw, North, n, SouthWest);
    }
    if (GlobeTile* w = neighbors[West]) {
        link(nw, West, w, NorthEast);
        link(sw, West, w, SouthEast);
    }
    if (GlobeTile* s = neighbors[South]) {
        link(se, South, s, NorthEast);
        link(sw, South, s, NorthWest);
    }
    if (GlobeTile* e = neighbors[East]) {
        link(se, East, e, SouthWest);
        link(ne, East, e, NorthWest);
    }
}

// A null link means a coarser neighbour or a pole. Stitching at a pole opens no gap, because the
// vertices of that edge all fall on one point.
unsigned GlobeTile::neighborMask() const
{
    unsigned mask = 0;
    for (int side = 0; side < 4; ++side) {
        if (!neighbors[side]) {
            mask |= 1u << side;
        }
    }
    return mask;
}

// Writes the grid as interleaved floats and returns the number per vertex. Positions lie on the
// unit sphere, with no semi-axes applied, unlike in setBoundingSphere(), and so double as normals.
// Tangents imply normals. The array needs room for the whole grid at that stride.
int GlobeTile::buildVertices(float* vertices, int vertexFlags, float uMin, float vMin, float uMax, float vMax) const
{
    const bool tangents = (vertexFlags & TangentsFlag) != 0;
    const bool normals = tangents || (vertexFlags & NormalsFlag) != 0;
    const int stride = tangents ? 11 : (normals ? 8 : 5);

    std::array<float, GridVertices> cosLon;
    std::array<float, GridVertices> sinLon;
    std::array<float, GridVertices> cosLat;
    std::array<float, GridVertices> sinLat;
    for (int k = 0; k < GridVertices; ++k) {
        const double step = double(extent) * k / GridCells;
        const double longitude = (west + step) * kPi;
        const double latitude = (south + step) * kPi;
        cosLon[k] = static_cast<float>(std::cos(longitude));
        sinLon[k] = static_cast<float>(std::sin(longitude));
        cosLat[k] = static_cast<float>(std::cos(latitude));
        sinLat[k] = static_cast<float>(std::sin(latitude));
    }

    const float du = (uMax - uMin) / GridCells;
    const float dv = (vMax - vMin) / GridCells;
    float* v = vertices;
    for (int j = 0; j < GridVertices; ++j) {
        // Rows run north while t runs south, hence the flip: with v from 0 to 1 the southern row
        // gets t = 1 and the northern t = 0.
        const float t = 1.0f - (vMin + j * dv);
        for (int i = 0; i < GridVertices; ++i) {
            const float x = cosLon[i] * cosLat[j];
            const float y = sinLon[i] * cosLat[j];
            const float z = sinLat[j];
            *v++ = x;
            *v++ = y;
            *v++ = z;
            if (normals) {
                *v++ = x;
                *v++ = y;
                *v++ = z;
            }
            *v++ = uMin + i * du;
            *v++ = t;
            // The unit vector pointing east; leaving out the cosine of latitude keeps its length
            // at the poles.
            if (tangents) {
                *v++ = -sinLon[i];
                *v++ = cosLon[i];
                *v++ = 0.0f;
            }
        }
    }
    return stride;
}

const VertexLayout& GlobeTile::vertexLayout(int vertexFlags)
{
    if (vertexFlags & TangentsFlag) {
        return VertexLayout::PositionNormalTexTangentLayout();
    }
    if (vertexFlags & NormalsFlag) {
        return VertexLayout::PositionNormalTexLayout();
    }
    return VertexLayout::PositionTexLayout();
}

void GlobeTile::render(RenderContext& rc, int vertexFlags) const
{
    forEachVisibleLeaf([&rc, vertexFlags](const GlobeTile& leaf) {
        // s = 0.5 + λ/2π runs 0 … 1 from −180° to +180°; t = 0.5 − φ/π from the north pole down.
        const float uMin = 0.5f * (leaf.west + 1.0f);
        // A leaf at west 0, south 0 with extent 0.5 takes u from 0.5 to 0.75 and v from 0.5 to 1;
        // u grows half as fast because longitude spans twice as much as latitude.
        const float vMin = leaf.south + 0.5f;
        float vertices[VertexCount * MaxFloatsPerVertex];
        const int stride
            = leaf.buildVertices(vertices, vertexFlags, uMin, vMin, uMin + 0.5f * leaf.extent, vMin + leaf.extent);
        rc.bindVertexPointers(vertexLayout(vertexFlags), vertices, stride * sizeof(float));
        leaf.drawPatch(rc);
    });
}

void GlobeTile::renderTiled(RenderContext& rc, Material& material, HierarchicalTiledMap* tiledMap, int) const
{
    forEachVisibleLeaf([&](const GlobeTile& leaf) { leaf.drawTiledLeaf(rc, material, tiledMap, nullptr); });
}

void GlobeTile::renderTiledWithNormals(RenderContext& rc, Material& material, HierarchicalTiledMap* tiledBaseMap,
    HierarchicalTiledMap* tiledNormalMap) const
{
    forEachVisibleLeaf([&](const GlobeTile& leaf) { leaf.drawTiledLeaf(rc, material, tiledBaseMap, tiledNormalMap); });
}

void GlobeTile::drawTiledLeaf(
    RenderContext& rc, Material& material, HierarchicalTiledMap* baseMap, HierarchicalTiledMap* normalMap) const
{
    TextureSubrect base;
    TextureSubrect normal;
    std::uint32_t requestLevel = static_cast<std::uint32_t>(level);
    if (baseMap) {
        const TileKey key = textureTileKey(level, column, row, projectedSize, baseMap->tileSize());
        requestLevel = key.level;
        base = baseMap->tile(key.level, key.column, key.row);
        if (normalMap) {
            // Both textures share one set of coordinates, so both must be tiles
            // of one level: while the two maps fell back by different numbers
            // of levels, ask both again at the coarser of the two levels they
            // reached. Every round climbs at least one level, and at level 0
            // neither can fall back.
            normal = normalMap->tile(key.level, key.column, key.row);
            while (base.texture && normal.texture) {
                const int baseDepth = fallbackDepth(base.uMax - base.uMin);
                const int normalDepth = fallbackDepth(normal.uMax - normal.uMin);
                if (baseDepth == normalDepth) {
                    break;
                }
                // With depths 0 and 2 at level 5 the climb is 2, and both maps are asked again at
                // level 3. The cap at requestLevel keeps the unsigned subtraction from wrapping.
                const std::uint32_t climb = std::min<std::uint32_t>(
                    static_cast<std::uint32_t>(std::max(baseDepth, normalDepth)), requestLevel);
                if (climb == 0) {
                    break;
                }
                requestLevel -= climb;
                // Counted from the leaf's own level, since column and row are the leaf's, not
                // those of the last request.
                const std::uint32_t shift = static_cast<std::uint32_t>(level) - requestLevel;
                base = baseMap->tile(requestLevel, column >> shift, row >> shift);
                normal = normalMap->tile(requestLevel, column >> shift, row >> shift);
            }
        }
    }

    float uMin = base.uMin;
    float vMin = base.vMin;
    float width = base.uMax - base.uMin;
    float height = base.vMax - base.vMin;
    if (requestLevel < static_cast<std::uint32_t>(level)) {
        // The requested tile covers 2^(level − L) leaves a side; keep this leaf's part.
        const std::uint32_t shift = static_cast<std::uint32_t>(level) - requestLevel;
        // For level 5 and request level 3, w is 4; column 13 has 13 & 3 = 1, so the leaf takes the
        // second quarter of the tile's width.
        const std::uint32_t w = 1u << shift;
        width /= static_cast<float>(w);
        height /= static_cast<float>(w);
        uMin += static_cast<float>(column & (w - 1)) * width;
        vMin += static_cast<float>(row & (w - 1)) * height;
    }

    material.setBaseTexture(base.texture);
    if (normalMap) {
        material.setNormalTexture(normal.texture);
    }
    rc.bindMaterial(material);

    const int vertexFlags = normalMap ? (TangentsFlag | NormalsFlag) : NormalsFlag;
    float vertices[VertexCount * MaxFloatsPerVertex];
    const int stride = buildVertices(vertices, vertexFlags, uMin, vMin, uMin + width, vMin + height);
    rc.bindVertexPointers(vertexLayout(vertexFlags), vertices, stride * sizeof(float));
    drawPatch(rc);
}

void GlobeTile::renderLayer(RenderContext& rc, const WorldGeometry* globe, WorldLayer* layer) const
{
    forEachVisibleLeaf([&](const GlobeTile& leaf) { layer->renderTile(rc, globe, &leaf); });
}

void GlobeTile::drawPatch(RenderContext& rc) const
{
    const std::vector<std::uint16_t>& indices = indexPattern(neighborMask());
    rc.drawIndexedPrimitives(
        DrawBatch::TriangleList, static_cast<std::uint32_t>(indices.size()), false, indices.data());
}

// Centres the sphere on the surface point at the tile's middle angles, so west, south and extent
// must be set before. The west corner stands for the east one too, which is equally far when the x
// and y semi-axes are equal.
void GlobeTile::setBoundingSphere(const Eigen::Vector3f& semiAxes)
{
    const Eigen::Vector3d axes = semiAxes.cast<double>();
    const auto surfacePoint = [&axes](double longitude, double latitude) {
        return Eigen::Vector3d(axes.x() * std::cos(longitude) * std::cos(latitude),
            axes.y() * std::sin(longitude) * std::cos(latitude), axes.z() * std::sin(latitude));
    };
    const double centerLongitude = (west + extent * 0.5) * kPi;
    const double centerLatitude = (south + extent * 0.5) * kPi;
    const Eigen::Vector3d middle = surfacePoint(centerLongitude, centerLatitude);
    // The corner on the edge nearer the equator is the farthest from the centre.
    const double cornerLatitude = (south >= 0.0f ? south : south + extent) * kPi;
    const Eigen::Vector3d corner = surfacePoint(west * kPi, cornerLatitude);
    center = middle.cast<float>();
    boundingRadius = static_cast<float>((corner - middle).norm());
}

// Resets the count alone; the records stay until append() overwrites them, after which earlier
// pointers show other tiles.
void GlobeTilePool::clear()
{
    m_used = 0;
}

GlobeTile& GlobeTilePool::append()
{
    // Records of earlier frames are reused, so a steady view allocates nothing.
    if (m_used == m_tiles.size()) {
        // Tiles hold pointers to one another, so the container must not move its elements when it
        // grows.
        m_tiles.emplace_back();
    } else {
        m_tiles[m_used] = GlobeTile();
    }
    return m_tiles[m_used++];
}

GlobeTile* GlobeTilePool::addRootTile(
    std::uint32_t row, std::uint32_t column, float west, float south, float extent, const Eigen::Vector3f& semiAxes)
{
    GlobeTile& tile = append();
    tile.pool = this;
    tile.row = row;
    tile.column = column;
    tile.west = west;
    tile.south = south;
    tile.extent = extent;
    tile.setBoundingSphere(semiAxes);
    return &tile;
}

GlobeTile* GlobeTilePool::addChildTile(GlobeTile* parent, int quadrant, const Eigen::Vector3f& semiAxes)
{
    GlobeTile& tile = append();
    tile.parent = parent;
    tile.pool = this;
    tile.level = parent->level + 1;
    tile.extent = parent->extent * 0.5f;
    // A tile split for a neighbour's sake may have children that tessellate() does not reach; they
    // are drawn with this inherited size.
    tile.projectedSize = parent->projectedSize;
    tile.culled = parent->culled;
    const bool east = quadrant == GlobeTile::NorthEast || quadrant == GlobeTile::SouthEast;
    const bool north = quadrant == GlobeTile::NorthEast || quadrant == GlobeTile::NorthWest;
    // Column 3 becomes 6 in the west and 7 in the east, which the shift by one in textureTileKey()
    // undoes. Rows count from the south.
    tile.column = 2 * parent->column + (east ? 1 : 0);
    tile.row = 2 * parent->row + (north ? 1 : 0);
    tile.west = parent->west + (east ? tile.extent : 0.0f);
    tile.south = parent->south + (north ? tile.extent : 0.0f);
    tile.setBoundingSphere(semiAxes);
    return &tile;
}

// Starts a new tree of two tiles, each 180° square, and returns the west one first. Clearing the
// pool ends the use of the previous tree's tiles.
std::pair<GlobeTile*, GlobeTile*> createRootTiles(GlobeTilePool* pool, const Eigen::Vector3f& semiAxes)
{
    pool->clear();
    GlobeTile* westRoot = pool->addRootTile(0, 0, -1.0f, -0.5f, 1.0f, semiAxes);
    GlobeTile* eastRoot = pool->addRootTile(0, 1, 0.0f, -0.5f, 1.0f, semiAxes);
    // The globe wraps at ±180°.
    westRoot->neighbors[GlobeTile::East] = eastRoot;
    westRoot->neighbors[GlobeTile::West] = eastRoot;
    eastRoot->neighbors[GlobeTile::East] = westRoot;
    eastRoot->neighbors[GlobeTile::West] = westRoot;
    return { westRoot, eastRoot };
}

// Expresses six eye-space planes in globe space, positive inside. For a plane p and a point x, p ·
// (M x) = (Mᵀ p) · x, so the transpose does it without an inverse. The normals keep the unit
// length split() needs only while modelView does not scale.
void globeCullingPlanes(
    const Frustum& frustum, const Eigen::Matrix4f& modelView, float farDistance, Eigen::Vector4f planes[6])
{
    const Eigen::Matrix4f transpose = modelView.transpose();
    const Frustum::Side sides[4] = { Frustum::Left, Frustum::Right, Frustum::Bottom, Frustum::Top };
    for (int i = 0; i < 4; ++i) {
        const Eigen::Vector3f normal = frustum.planeNormal(sides[i]).cast<float>();
        planes[i] = transpose * Eigen::Vector4f(normal.x(), normal.y(), normal.z(), 0.0f);
    }
    // The eye looks along −z: with near 1, a point at z = −5 gives 5 − 1 = 4, inside.
    planes[4] = transpose * Eigen::Vector4f(0.0f, 0.0f, -1.0f, -frustum.near());
    planes[5] = transpose * Eigen::Vector4f(0.0f, 0.0f, 1.0f, farDistance);
}

} // namespace tavril
