#pragma once

#include <Eigen/Core>

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace tavril {

class Frustum;
class GlobeTilePool;
class HierarchicalTiledMap;
class Material;
class RenderContext;
class VertexLayout;
class WorldGeometry;
class WorldLayer;

// One cell of the quadtree that covers an ellipsoid (or the unit sphere of
// the sky) in longitude and latitude, rebuilt every frame from the eye. Angles
// are in units of π radians: longitude −1 … 1 from −180°, latitude −0.5 … 0.5
// from the south pole. Tile (level, column, row) has the keys of tiled maps:
// 2^(level+1) columns by 2^level rows, row 0 at the south pole. A leaf is drawn
// as a 17 × 17 grid of vertices on the unit sphere (the owner scales the
// model-view by the semi-axes), its sides stitched to coarser neighbours.
// Plain records living in a GlobeTilePool for one frame.
class GlobeTile {
public:
    enum Side { East = 0, North = 1, West = 2, South = 3 };
    enum Quadrant { NorthEast = 0, NorthWest = 1, SouthWest = 2, SouthEast = 3 };

    // Vertex flag bits of the drawing walks.
    static constexpr int TangentsFlag = 1;
    static constexpr int NormalsFlag = 2;

    // The layout of the vertices drawn with the given flags: position and
    // texture coordinate, with a normal, and with a tangent.
    static const VertexLayout& vertexLayout(int vertexFlags);

    // Cells per side of a leaf and vertices per row of its grid.
    static constexpr int GridCells = 16;
    static constexpr int GridVertices = GridCells + 1;
    static constexpr int VertexCount = GridVertices * GridVertices;

    // Deepest level the tree is split to. An eye on or under the surface
    // passes every split test; tiled-map keys end at level 23 and vertex
    // angles stay exact in single precision to about level 20.
    static constexpr int MaxLevel = 20;

    // The index list drawn for a neighbour mask (bit i set when side i has no
    // same-level neighbour and is stitched to a coarser tile): counter-clockwise
    // triangles, as seen from outside, over vertex index i + 17·j. Built once
    // per process on first use; masks outside 0 … 15 are taken modulo 16.
    static const std::vector<std::uint16_t>& indexPattern(unsigned mask);

    // The texture tile a leaf of the given key asks a tiled map for: one level
    // up for each halving of the tile's apparent size (pixels) below the map's
    // tile size (pixels), never above level 0. A non-positive or non-finite
    // size takes level 0.
    struct TileKey {
        std::uint32_t level = 0;
        std::uint32_t column = 0;
        std::uint32_t row = 0;
    };
    static TileKey textureTileKey(
        std::uint32_t level, std::uint32_t column, std::uint32_t row, float projectedSize, int tileSize);

    // The split test of tessellate for a tile of the given bounding radius and
    // extent (units of π) at distance d from the eye: too large in angle, or a
    // grid cell's bulge over half a pixel. Angles in radians; maxSemiAxis in the
    // units of d.
    static bool needsSplit(float boundingRadius, float extent, double distance, double maxSemiAxis,
        double splitThreshold, double pixelSize);

    // Subdivides below this tile against the eye (owner's frame, units of
    // semiAxes), six culling planes (a, b, c, d; inside when a·x + b·y + c·z + d ≥ 0),
    // the split threshold and the pixel size (radians).
    void tessellate(const Eigen::Vector3f& eye, const Eigen::Vector4f planes[6], const Eigen::Vector3f& semiAxes,
        float splitThreshold, float pixelSize);
    // Creates the four children once, first splitting the parent's neighbours
    // where this tile lacks one so that adjacent leaves differ by one level at most.
    void split(const Eigen::Vector4f planes[6], const Eigen::Vector3f& semiAxes);

    // Drawing walks: culled tiles are skipped, split tiles recurse, leaves draw.
    // Whole-globe texture coordinates, the material already bound.
    void render(RenderContext& rc, int vertexFlags) const;
    // The leaf's tile of tiledMap as the material's base texture; tiled leaves
    // always carry normals (8-float vertices), whatever the vertex flags say.
    // A null map draws the leaves without a base texture.
    void renderTiled(RenderContext& rc, Material& material, HierarchicalTiledMap* tiledMap, int vertexFlags) const;
    // Base and normal tiles brought to one level, 11-float vertices with
    // tangents. While the two maps have fallen back by different numbers of
    // levels, both are asked again for the coarser level either reached.
    void renderTiledWithNormals(RenderContext& rc, Material& material, HierarchicalTiledMap* tiledBaseMap,
        HierarchicalTiledMap* tiledNormalMap) const;
    // Hands every visible leaf to layer.
    void renderLayer(RenderContext& rc, const WorldGeometry* globe, WorldLayer* layer) const;
    // Draws the vertex pointers bound for this leaf with the index list of its mask.
    void drawPatch(RenderContext& rc) const;

    bool isSplit() const { return children[0] != nullptr; }
    // Bit i set when neighbors[i] is null.
    unsigned neighborMask() const;

    GlobeTile* parent = nullptr;
    // Same-level tiles on each side (Side order); null where a coarser tile or a pole is.
    GlobeTile* neighbors[4] = { nullptr, nullptr, nullptr, nullptr };
    // Quadrant order; all null for a leaf.
    GlobeTile* children[4] = { nullptr, nullptr, nullptr, nullptr };
    GlobeTilePool* pool = nullptr;
    std::int32_t level = 0;
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    // Edges and extent in units of π radians.
    float west = 0.0f;
    float south = 0.0f;
    float extent = 0.0f;
    // Bounding sphere in the units of the semi-axes.
    Eigen::Vector3f center = Eigen::Vector3f::Zero();
    float boundingRadius = 0.0f;
    // Apparent bounding radius in pixels, written by tessellate.
    float projectedSize = 0.0f;
    bool culled = false;

private:
    void setBoundingSphere(const Eigen::Vector3f& semiAxes);
    // Fills vertices with the leaf's grid: position and, by the flags, normal,
    // texture coordinate over (uMin, vMin)–(uMax, vMax) of a texture whose v
    // runs north to south, tangent. Returns the floats per vertex.
    int buildVertices(float* vertices, int vertexFlags, float uMin, float vMin, float uMax, float vMax) const;
    // Calls visit on every leaf below this tile that is not culled.
    template <typename Visit> void forEachVisibleLeaf(const Visit& visit) const
    {
        if (culled) {
            return;
        }
        if (!isSplit()) {
            visit(*this);
            return;
        }
        for (const GlobeTile* child : children) {
            child->forEachVisibleLeaf(visit);
        }
    }
    void drawTiledLeaf(
        RenderContext& rc, Material& material, HierarchicalTiledMap* baseMap, HierarchicalTiledMap* normalMap) const;

    friend class GlobeTilePool;
};

// The tiles of one frame's tree. Records never move once added: tiles point
// at their neighbours and children.
class GlobeTilePool {
public:
    // Forgets all tiles; their records are reused by the next frame's tree.
    void clear();
    std::size_t size() const { return m_used; }
    GlobeTile* addRootTile(std::uint32_t row, std::uint32_t column, float west, float south, float extent,
        const Eigen::Vector3f& semiAxes);
    GlobeTile* addChildTile(GlobeTile* parent, int quadrant, const Eigen::Vector3f& semiAxes);

private:
    GlobeTile& append();

    std::deque<GlobeTile> m_tiles;
    std::size_t m_used = 0;
};

// Empties pool and adds the western (column 0) and eastern (column 1) level-0
// tiles, each the other's east and west neighbour across ±180°.
std::pair<GlobeTile*, GlobeTile*> createRootTiles(GlobeTilePool* pool, const Eigen::Vector3f& semiAxes);

// The six culling planes of tessellate in the frame that modelView maps into
// camera space: the frustum's four side planes and near plane, and a far plane
// farDistance ahead of the camera (the caller clamps it to the view's range).
// A camera-space plane p becomes modelViewᵀ·p.
void globeCullingPlanes(
    const Frustum& frustum, const Eigen::Matrix4f& modelView, float farDistance, Eigen::Vector4f planes[6]);

} // namespace tavril
