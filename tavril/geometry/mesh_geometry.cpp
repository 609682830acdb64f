/*
 * Holds a mesh as submeshes plus one shared material list and draws it, picks it with rays and
 * tidies it after import. Both render entry points go through one draw routine, which builds GL
 * buffers first whenever the realized flag is down, then walks the submeshes and sends their
 * batches in runs that share a material. Buffers are matched to submeshes by position in their
 * lists, so operations that replace submeshes, vertices or indices lower the flag to have the
 * buffers rebuilt at the next draw. Batches refer to materials by index, so merging materials has
 * to rewrite those indices too.
 */
#include "tavril/geometry/mesh_geometry.h"

#include "tavril/geometry/mesh_cleanup.h"
#include "tavril/render/render_context.h"
#include "tavril/scene/debug_log.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

namespace tavril {

MeshGeometry::MeshGeometry()
{
    setShadowCaster(true);
    setShadowReceiver(true);
}

MeshGeometry::~MeshGeometry() = default;

std::string MeshGeometry::className() const
{
    return "MeshGeometry";
}

// Upper bound of the drawn extent around the origin: the offset's length plus the radius stretched
// by the largest scale factor. With offset (3, 4, 0), scale (1, 2, 1) and mesh radius 10 it gives
// 5 + 2 * 10 = 25.
float MeshGeometry::boundingSphereRadius() const
{
    return m_offset.norm() + m_scale.maxCoeff() * m_boundingRadius;
}

// A constant: material opacity does not change the answer, it only matters to the shadow pass in
// draw.
bool MeshGeometry::isOpaque() const
{
    return true;
}

void MeshGeometry::addMaterial(Material* material)
{
    if (material) {
        m_materials.emplace_back(material);
    }
}

void MeshGeometry::addSubmesh(Submesh* submesh)
{
    if (!submesh) {
        return;
    }
    m_boundingRadius = std::max(m_boundingRadius, submesh->boundingRadius());
    // The first submesh's box replaces the initial one instead of being merged with it; that box
    // is the point at the origin, and merging would stretch the result to include the origin for a
    // mesh lying away from it.
    m_boundingBox = m_submeshes.empty() ? submesh->boundingBox() : m_boundingBox.merged(submesh->boundingBox());
    m_submeshes.emplace_back(submesh);
}

// Null also covers an index past the list, as for a submesh added after realize or when buffer
// objects are not supported; draw then uses client memory.
const GLVertexBuffer* MeshGeometry::vertexBuffer(std::uint32_t index) const
{
    return index < m_vertexBuffers.size() ? m_vertexBuffers[index].get() : nullptr;
}

bool MeshGeometry::realize()
{
    // Raised before any work and kept on failure, so draw does not try again every frame. Creating
    // the buffers needs a current GL context.
    m_realized = true;
    if (!GLBufferObject::supported()) {
        return true;
    }
    m_vertexBuffers.clear();
    bool result = true;
    for (const auto& submesh : m_submeshes) {
        const VertexData& vertices = submesh->vertices();
        // Widened to 64 bits before multiplying so that a large block cannot wrap around to a
        // small size. With a stride of 32, 128 vertices make 4096 bytes and stay in client memory,
        // while 129 get a buffer.
        const std::uint64_t size = std::uint64_t(vertices.vertexCount()) * vertices.stride();
        CountedPtr<GLVertexBuffer> buffer;
        if (size > ClientMemoryLimit) {
            buffer = makeCounted<GLVertexBuffer>(static_cast<GLsizeiptr>(size), GL_STATIC_DRAW, vertices.vertices());
            if (buffer->handle() == 0 || !buffer->isValid()) {
                debugLog("Failed to create vertex buffer");
                buffer = CountedPtr<GLVertexBuffer>();
                result = false;
            }
        }
        // Pushed even when null, so that entry i belongs to submesh i.
        m_vertexBuffers.push_back(buffer);
    }
    return result;
}

void MeshGeometry::render(RenderContext& rc, double /*t*/)
{
    draw(rc, false);
}

void MeshGeometry::renderShadow(RenderContext& rc, double /*t*/)
{
    draw(rc, true);
}

void MeshGeometry::draw(RenderContext& rc, bool shadow)
{
    if (!m_realized) {
        realize();
    }
    if (shadow) {
        // One default material is bound for the whole shadow pass, so the loop below only has to
        // choose batches and never binds another.
        rc.bindMaterial(Material());
    }
    rc.pushModelView();
    // Translation before scaling means a vertex p lands at offset + scale * p: the offset itself
    // is not scaled, which boundingSphereRadius relies on.
    rc.translateModelView(m_offset);
    rc.scaleModelView(m_scale);

    const auto materialCount = static_cast<std::uint32_t>(m_materials.size());
    bool anyBound = false;
    std::uint32_t lastMaterial = 0;
    // The material last bound: the batches of the run drawn with it.
    const Material* bound = nullptr;
    const GLVertexBuffer* previousBuffer = nullptr;
    for (std::uint32_t i = 0; i < m_submeshes.size(); ++i) {
        const Submesh& submesh = *m_submeshes[i];
        const VertexData& vertices = submesh.vertices();
        const GLVertexBuffer* buffer = vertexBuffer(i);
        if (buffer) {
            rc.bindGLVertexBuffer(vertices.layout(), buffer, vertices.stride());
        } else {
            // While a buffer is bound, GL takes vertex pointers as offsets into it, so it must be
            // released before client memory is used. Going from one buffer to the next needs no
            // release, as the new binding replaces the old.
            if (previousBuffer) {
                previousBuffer->unbind();
            }
            rc.bindVertexData(vertices);
        }
        previousBuffer = buffer;

        m_run.clear();
        for (std::uint32_t j = 0; j < submesh.batchCount(); ++j) {
            const std::uint32_t m = submesh.materialIndices()[j];
            if (shadow) {
                // Translucent surfaces (opacity 0.5 or less) cast no shadow.
                if (m >= materialCount || m_materials[m]->opacity > 0.5f) {
                    m_run.push_back(&submesh.batch(j));
                }
                continue;
            }
            // A material that would set the state already set (textures
            // still loading count as none) joins the run: a model whose
            // textures wait for room draws like one of a single material. A
            // submesh's first batch looks again, as the material bound stands
            // in for another only under the attributes it was compared with.
            if ((!anyBound || m != lastMaterial || j == 0) && m < materialCount) {
                const Material& material = *m_materials[m];
                if (&material != bound && (!bound || !rc.bindsAlike(*bound, material))) {
                    // The gathered batches belong to the material still bound, so they are drawn
                    // before the new one is set. For materials 0, 0, 1 that do not bind alike, the
                    // first batch flushes an empty run and binds 0, the second joins it, and the
                    // third draws those two and binds 1.
                    rc.drawPrimitives(m_run.data(), m_run.size());
                    m_run.clear();
                    rc.bindMaterial(material);
                    bound = &material;
                }
            }
            m_run.push_back(&submesh.batch(j));
            lastMaterial = m;
            anyBound = true;
        }
        // The last run must go out before the next submesh replaces the vertex data its batches
        // refer to.
        rc.drawPrimitives(m_run.data(), m_run.size());
    }
    if (previousBuffer) {
        previousBuffer->unbind();
    }
    rc.popModelView();
}

bool MeshGeometry::handleRayPick(
    const Eigen::Vector3d& origin, const Eigen::Vector3d& direction, double /*t*/, double& distance) const
{
    const Eigen::Vector3d scale = m_scale.cast<double>();
    // The ray is brought into unscaled mesh units by dividing by the scale, so each scale
    // component must be nonzero. Normalizing makes the hits of all submeshes comparable lengths in
    // those units.
    const Eigen::Vector3d o = origin.cwiseQuotient(scale);
    const Eigen::Vector3d d = direction.cwiseQuotient(scale).normalized();
    double best = std::numeric_limits<double>::infinity();
    for (const auto& submesh : m_submeshes) {
        double hit = 0.0;
        if (submesh->rayPick(o, d, hit) && hit < best) {
            best = hit;
        }
    }
    if (best == std::numeric_limits<double>::infinity()) {
        return false;
    }
    // Converts the length back along the ray's own direction, which also holds for uneven scales.
    // With scale 2, origin (0, 0, 10) and direction (0, 0, -1), a surface at mesh z = 1 is hit at
    // 4 from z = 5, giving 4 * 2 = 8. Nothing is written to distance on a miss.
    distance = best * scale.cwiseProduct(d).norm();
    return true;
}

bool MeshGeometry::mergeSubmeshes()
{
    if (m_submeshes.size() < 2) {
        return true;
    }
    // Works on copies of the pointers, so m_submeshes is untouched until every merge has succeeded
    // and also keeps the submeshes in the raw pointer groups alive.
    std::vector<CountedPtr<Submesh>> pending = m_submeshes;
    std::vector<CountedPtr<Submesh>> result;
    // Each round takes out the submeshes compatible with the first one left; layouts A, B, A give
    // {A, A} and then {B}. The loop ends because a submesh is expected to be compatible with
    // itself, so each round shrinks the list.
    while (!pending.empty()) {
        const Submesh& key = *pending.front();
        std::vector<Submesh*> group;
        std::vector<CountedPtr<Submesh>> rest;
        for (const auto& submesh : pending) {
            if (key.isCompatible(*submesh)) {
                group.push_back(submesh.get());
            } else {
                rest.push_back(submesh);
            }
        }
        if (group.size() == 1) {
            result.emplace_back(group.front());
        } else {
            CountedPtr<Submesh> merged = Submesh::MergeSubmeshes(group);
            if (!merged) {
                return false;
            }
            result.push_back(merged);
        }
        pending = std::move(rest);
    }
    m_submeshes = std::move(result);
    // The buffers still follow the old submesh list; the next draw calls realize, which starts a
    // new one.
    m_realized = false;
    return true;
}

bool MeshGeometry::mergeMaterials()
{
    const std::size_t count = m_materials.size();
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    // Sorting puts equal materials side by side, so comparing neighbours finds them all, provided
    // materialLess and materialsEqual agree. Stability keeps the lowest old index first in each
    // group.
    std::stable_sort(order.begin(), order.end(),
        [this](std::uint32_t a, std::uint32_t b) { return materialLess(*m_materials[a], *m_materials[b]); });

    std::vector<CountedPtr<Material>> merged;
    std::vector<std::uint32_t> map(count);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const CountedPtr<Material>& material = m_materials[order[k]];
        if (k == 0 || !materialsEqual(*m_materials[order[k - 1]], *material)) {
            merged.push_back(material);
        }
        // Maps old index to new. If materials 0 and 2 are equal and sort before 1, order is {0, 2,
        // 1}, merged holds two entries and map becomes {0, 1, 0}.
        map[order[k]] = static_cast<std::uint32_t>(merged.size() - 1);
    }

    // Without duplicates neither the list nor the indices change, so the materials then keep their
    // old order.
    if (merged.size() < count) {
        m_materials = std::move(merged);
        for (const auto& submesh : m_submeshes) {
            for (std::uint32_t j = 0; j < submesh->batchCount(); ++j) {
                // Out-of-range indices (a 3DS face without material) have no
                // entry and stay out of range.
                const std::uint32_t old = submesh->materialIndices()[j];
                if (old < count) {
                    submesh->setMaterialIndex(j, map[old]);
                }
            }
        }
    }

    // Runs even when no materials were merged, since a submesh may already hold several batches
    // with the same material.
    for (const auto& submesh : m_submeshes) {
        if (!submesh->mergeDrawBatches()) {
            debugLog("Error occurred in while merging mesh materials.");
            return false;
        }
    }
    return true;
}

bool MeshGeometry::uniquifyVertices(float positionTolerance, float normalTolerance, float texCoordTolerance)
{
    for (const auto& submesh : m_submeshes) {
        if (!submesh->uniquifyVertices(positionTolerance, normalTolerance, texCoordTolerance)) {
            debugLog("Error occurred in while uniquifying mesh vertices.");
            return false;
        }
    }
    // The existing buffers hold the vertices from before; lowering the flag makes the next draw
    // upload the new ones.
    m_realized = false;
    return true;
}

void MeshGeometry::compressIndices()
{
    for (const auto& submesh : m_submeshes) {
        submesh->compressIndices();
    }
    m_realized = false;
}

} // namespace tavril
