#pragma once

#include "tavril/geometry/submesh.h"
#include "tavril/render/gl_vertex_buffer.h"
#include "tavril/render/material.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/geometry.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstdint>
#include <string>
#include <vector>

namespace tavril {

class TextureMapLoader;

// A model mesh (spacecraft, small bodies, instruments): submeshes whose
// batches refer by index to one list of materials. Drawn in the opaque pass.
class MeshGeometry : public Geometry {
public:
    // Loads a mesh file by its extension (after the path's last ".", ASCII
    // lower-cased): "3ds" through read3dsFile, "obj" with its
    // material library from the file's directory; only regular files within
    // the reader's size cap are opened. The loader may be null. Null, after
    // a debugLog line, for any other extension or a file that cannot be
    // read; `reason` (when given) then gets a one-line reason without the
    // path, such as "File larger than 128 MiB".
    static CountedPtr<MeshGeometry> loadFromFile(
        const std::string& path, TextureMapLoader* textureLoader, std::string* reason = nullptr);

    // Vertex blocks of at most this many bytes draw from client memory.
    static constexpr std::uint64_t ClientMemoryLimit = 4096;

    MeshGeometry();
    ~MeshGeometry() override;

    std::string className() const override;
    void render(RenderContext& rc, double t) override;
    // Draws the batches that cast shadows (material opacity above 0.5, or a
    // material index out of range) with one default material.
    void renderShadow(RenderContext& rc, double t) override;
    float boundingSphereRadius() const override;
    bool isOpaque() const override;
    // Nearest triangle hit in the mesh's frame; distance in the ray's units.
    bool handleRayPick(const Eigen::Vector3d& origin, const Eigen::Vector3d& direction, double t,
        double& distance) const override;

    // Null is ignored.
    void addMaterial(Material* material);
    // Null is ignored. Grows the bounding radius and box; the realized flag stays.
    void addSubmesh(Submesh* submesh);

    std::uint32_t submeshCount() const { return static_cast<std::uint32_t>(m_submeshes.size()); }
    Submesh* submesh(std::uint32_t index) const { return m_submeshes[index].get(); }
    std::uint32_t materialCount() const { return static_cast<std::uint32_t>(m_materials.size()); }
    Material* material(std::uint32_t index) const { return m_materials[index].get(); }
    // Box and radius of the submeshes added, in mesh units; zero when empty.
    const Eigen::AlignedBox3f& boundingBox() const { return m_boundingBox; }
    float boundingRadius() const { return m_boundingRadius; }
    const Eigen::Vector3f& scale() const { return m_scale; }
    const Eigen::Vector3f& offset() const { return m_offset; }

    // Builds a GL buffer for each vertex block larger than ClientMemoryLimit
    // (smaller ones and all blocks without buffer-object support draw from
    // client memory). False, after "Failed to create vertex buffer", when a
    // buffer could not be made; that block then draws from client memory.
    bool realize();
    bool isRealized() const { return m_realized; }
    // The buffer submesh index draws from; null for client memory.
    const GLVertexBuffer* vertexBuffer(std::uint32_t index) const;

    // Clean-up after import, in the order the catalog runs them:
    // mergeSubmeshes, uniquifyVertices(0, 0, 0), mergeMaterials, compressIndices.

    // One submesh per group of compatible submeshes, in the order each layout
    // first occurs. False, with the submeshes unchanged, when a merge fails.
    bool mergeSubmeshes();
    // Collapses equal materials (stable: the first of equals survives, the
    // list in material order) and merges each submesh's batches by material.
    // Indices not below the old material count are left as they are. False
    // at the first submesh without batches.
    bool mergeMaterials();
    bool uniquifyVertices(float positionTolerance, float normalTolerance, float texCoordTolerance);
    void compressIndices();

private:
    void draw(RenderContext& rc, bool shadow);

    std::vector<CountedPtr<Submesh>> m_submeshes;
    std::vector<CountedPtr<Material>> m_materials;
    float m_boundingRadius = 0.0f;
    Eigen::AlignedBox3f m_boundingBox { Eigen::Vector3f::Zero(), Eigen::Vector3f::Zero() };
    Eigen::Vector3f m_scale { 1.0f, 1.0f, 1.0f };
    Eigen::Vector3f m_offset { 0.0f, 0.0f, 0.0f };
    std::vector<CountedPtr<GLVertexBuffer>> m_vertexBuffers;
    bool m_realized = false;
    // The batches of a submesh drawn with the material bound, gathered while
    // drawing; it keeps its capacity from frame to frame.
    std::vector<const DrawBatch*> m_run;
};

} // namespace tavril
