#pragma once

#include "tavril/render/draw_batch.h"
#include "tavril/render/vertex_data.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/object.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavril {

// One block of interleaved vertices of a mesh with the primitive batches
// drawn from it; each batch names its material by index in the owning
// MeshGeometry's material list.
class Submesh : public Object {
public:
    // Bounding box and radius come from the vertices. A null block is an
    // empty submesh.
    explicit Submesh(std::unique_ptr<VertexData> vertices);
    ~Submesh() override;

    std::string className() const { return "Submesh"; }

    // Appends the batch with its material index. A batch that refers to a
    // vertex at or past the vertex count is refused (one debugLog line,
    // nothing appended, the batch deleted): false.
    bool addDrawBatch(std::unique_ptr<DrawBatch> batch, std::uint32_t materialIndex);
    // Ignored when batchIndex is not below the batch count.
    void setMaterialIndex(std::uint32_t batchIndex, std::uint32_t materialIndex);

    const VertexData& vertices() const { return *m_vertices; }
    std::uint32_t batchCount() const { return static_cast<std::uint32_t>(m_batches.size()); }
    const DrawBatch& batch(std::uint32_t index) const { return *m_batches[index]; }
    const std::vector<std::uint32_t>& materialIndices() const { return m_materialIndices; }
    const Eigen::AlignedBox3f& boundingBox() const { return m_boundingBox; }
    float boundingRadius() const { return m_boundingRadius; }

    // Equal stride and equal layout: the blocks can be concatenated.
    bool isCompatible(const Submesh& other) const;

    // Nearest hit, in single precision, of the ray with the triangles of the
    // triangle batches (both sides hit; hits at t <= 0 miss); distance is in
    // units of the direction's length. False without a Float3 or Float4
    // position, without batches, or without a hit.
    bool rayPick(const Eigen::Vector3d& origin, const Eigen::Vector3d& direction, double& distance) const;

    // Narrows every 32-bit index array whose largest index fits 16 bits.
    void compressIndices();

    // A new submesh holding the vertices of all the compatible submeshes in
    // list order, with copies of their batches shifted to the vertices'
    // new places. Null for an empty list, incompatible submeshes, more than
    // 2^32 - 1 vertices or lack of memory (after a message), or an offset
    // that does not fit.
    static CountedPtr<Submesh> MergeSubmeshes(const std::vector<Submesh*>& submeshes);

    // Orders the batches by material index, keeping input order among equal
    // indices, and joins runs of indexed triangle lists of one material.
    // False for a submesh without batches.
    bool mergeDrawBatches();

    // Merges vertices that match within the tolerances (the three are for
    // positions, normals and tangents, texture coordinates) and remaps every
    // batch to the merged block. A submesh without duplicates is not
    // touched. False, with nothing changed, when the batches cannot be
    // remapped.
    bool uniquifyVertices(float positionTolerance, float normalTolerance, float texCoordTolerance);

private:
    std::unique_ptr<VertexData> m_vertices;
    std::vector<std::unique_ptr<DrawBatch>> m_batches;
    std::vector<std::uint32_t> m_materialIndices;
    Eigen::AlignedBox3f m_boundingBox;
    float m_boundingRadius = 0.0f;
};

} // namespace tavril
