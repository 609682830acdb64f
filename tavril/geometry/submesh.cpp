/*
 * Keeps a vertex block and the batches that index it consistent while they are checked, picked,
 * merged and renumbered. addDrawBatch is the gate: it compares a batch's vertex range with the
 * block before storing it. Batches and material indices are parallel arrays, so code that reorders
 * one has to reorder the other. The merging methods build their results in locals and hand them
 * over last, so a failure on the way leaves the existing submeshes as they were. Picking runs on
 * the CPU, straight from the raw vertex bytes.
 */
#include "tavril/geometry/submesh.h"

#include "tavril/geometry/mesh_cleanup.h"
#include "tavril/scene/debug_log.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>

namespace tavril {

namespace {

constexpr std::uint64_t kMax16BitIndex = 0xFFFF;
constexpr std::uint64_t kMaxVertexCount = 0xFFFFFFFF;

// The last vertex a batch draws from, plus one (0 for a batch drawing nothing).
std::uint64_t vertexSpan(const DrawBatch& batch)
{
    if (batch.indexCount() == 0) {
        return 0;
    }
    return batch.isIndexed() ? batch.maxIndex() + 1 : batch.maxIndex();
}

// Such batches can be joined by appending index arrays. A strip or fan would gain triangles across
// the seam, and a batch without indices has no array to append.
bool isJoinable(const DrawBatch& batch)
{
    return batch.primitiveType() == DrawBatch::TriangleList && batch.isIndexed();
}

// One TriangleList over the members' index arrays in order: 32-bit when any
// member is, else 16-bit.
std::unique_ptr<DrawBatch> joinTriangleLists(const std::vector<const DrawBatch*>& members)
{
    bool wide = false;
    std::uint64_t total = 0;
    for (const DrawBatch* member : members) {
        wide = wide || member->indices32();
        total += member->indexCount();
    }
    // Fits a signed 32-bit value because mergeDrawBatches ends a run before the summed primitive
    // count passes 2^31 - 1. Members of 6 and 9 indices give 15 / 3 = 5 triangles.
    const auto primitives = static_cast<std::int32_t>(total / 3);
    if (wide) {
        std::vector<std::uint32_t> indices;
        indices.reserve(total);
        for (const DrawBatch* member : members) {
            const std::uint64_t n = member->indexCount();
            if (const std::uint32_t* p = member->indices32()) {
                indices.insert(indices.end(), p, p + n);
            } else {
                // The range insert widens each 16-bit value. The numbers need no shift, since the
                // members draw from the same vertex block.
                indices.insert(indices.end(), member->indices16(), member->indices16() + n);
            }
        }
        return std::make_unique<DrawBatch>(DrawBatch::TriangleList, indices.data(), primitives);
    }
    std::vector<std::uint16_t> indices;
    indices.reserve(total);
    for (const DrawBatch* member : members) {
        // With no 32-bit member, each one has a 16-bit array, as isJoinable lets in indexed
        // batches only.
        indices.insert(indices.end(), member->indices16(), member->indices16() + member->indexCount());
    }
    return std::make_unique<DrawBatch>(DrawBatch::TriangleList, indices.data(), primitives);
}

} // namespace

Submesh::Submesh(std::unique_ptr<VertexData> vertices)
    : m_vertices(std::move(vertices))
{
    // From here on m_vertices is non-null, which the other methods rely on when they dereference
    // it untested.
    if (!m_vertices) {
        m_vertices = std::make_unique<VertexData>(std::vector<unsigned char>(), 0, VertexLayout::PositionLayout());
    }
    // Taken once. uniquifyVertices does not refresh these values; it only drops vertices, so the
    // old bounds still enclose the remaining ones.
    m_boundingBox = m_vertices->boundingBox();
    m_boundingRadius = m_vertices->boundingRadius();
}

Submesh::~Submesh() = default;

bool Submesh::addDrawBatch(std::unique_ptr<DrawBatch> batch, std::uint32_t materialIndex)
{
    if (!batch) {
        return false;
    }
    const std::uint64_t span = vertexSpan(*batch);
    // A span equal to the count passes: 4 vertices allow indices 0 to 3, which is span 4. A batch
    // drawing nothing has span 0 and is accepted even by an empty submesh. Past this test span is
    // at least 1, so span - 1 in the message cannot wrap.
    if (span > m_vertices->vertexCount()) {
        debugLog("Draw batch refers to vertex %llu of a submesh with %u vertices; batch ignored.",
            static_cast<unsigned long long>(span - 1), m_vertices->vertexCount());
        return false;
    }
    m_batches.push_back(std::move(batch));
    m_materialIndices.push_back(materialIndex);
    return true;
}

void Submesh::setMaterialIndex(std::uint32_t batchIndex, std::uint32_t materialIndex)
{
    if (batchIndex < m_materialIndices.size()) {
        m_materialIndices[batchIndex] = materialIndex;
    }
}

bool Submesh::isCompatible(const Submesh& other) const
{
    return m_vertices->stride() == other.m_vertices->stride() && m_vertices->layout() == other.m_vertices->layout();
}

// Tests each triangle in turn: it intersects the ray with the triangle's plane, then solves for
// the coordinates u and v of that point along the two edges from the first corner. The direction
// is not normalized. The distance is written only on a hit.
bool Submesh::rayPick(const Eigen::Vector3d& origin, const Eigen::Vector3d& direction, double& distance) const
{
    const VertexLayout& layout = m_vertices->layout();
    const std::uint32_t positionIndex = layout.attributeIndex(VertexAttribute::Position);
    if (layout.attributeCount() == 0 || positionIndex == VertexLayout::NoAttribute || m_batches.empty()) {
        return false;
    }
    const VertexAttribute::Format format = layout.attribute(positionIndex).format;
    const std::uint32_t stride = m_vertices->stride();
    const std::uint32_t positionOffset = layout.offset(positionIndex);
    // Positions are read as three floats, so the fourth component of a Float4 is ignored. The
    // offset test keeps the read inside one vertex: with stride 16, offset 4 passes (4 + 12 = 16)
    // and offset 8 does not.
    if ((format != VertexAttribute::Float3 && format != VertexAttribute::Float4)
        || std::uint64_t(positionOffset) + 3 * sizeof(float) > stride) {
        return false;
    }

    const std::uint64_t vertexCount = m_vertices->vertexCount();
    const unsigned char* base = m_vertices->vertices();
    auto position = [&](std::uint64_t vertex) {
        Eigen::Vector3f p;
        // Copied byte by byte because an arbitrary stride and offset need not leave the floats
        // aligned.
        std::memcpy(p.data(), base + vertex * stride + positionOffset, 3 * sizeof(float));
        return p;
    };

    const Eigen::Vector3f o = origin.cast<float>();
    const Eigen::Vector3f d = direction.cast<float>();
    float best = std::numeric_limits<float>::infinity();
    for (const auto& batch : m_batches) {
        const DrawBatch::PrimitiveType type = batch->primitiveType();
        if (type != DrawBatch::TriangleList && type != DrawBatch::TriangleStrip && type != DrawBatch::TriangleFan) {
            continue;
        }
        const std::uint16_t* indices16 = batch->indices16();
        const std::uint32_t* indices32 = batch->indices32();
        // Turns the nth corner of the batch into a vertex number, through the index array if there
        // is one, else by counting on from firstVertex().
        auto vertexNumber = [&](std::uint64_t n) -> std::uint64_t {
            if (indices32) {
                return indices32[n];
            }
            if (indices16) {
                return indices16[n];
            }
            return batch->firstVertex() + n;
        };
        const std::uint64_t primitives = batch->indexCount() == 0 ? 0 : std::uint64_t(batch->primitiveCount());
        for (std::uint64_t k = 0; k < primitives; ++k) {
            std::uint64_t corners[3];
            // For k = 2 a list takes corners 6, 7, 8, a strip 2, 3, 4 and a fan 0, 3, 4. The
            // alternating winding of a strip is not undone, which is harmless here because both
            // sides of a triangle count as hits.
            if (type == DrawBatch::TriangleList) {
                corners[0] = 3 * k, corners[1] = 3 * k + 1, corners[2] = 3 * k + 2;
            } else if (type == DrawBatch::TriangleStrip) {
                corners[0] = k, corners[1] = k + 1, corners[2] = k + 2;
            } else {
                corners[0] = 0, corners[1] = k + 1, corners[2] = k + 2;
            }
            const std::uint64_t v0 = vertexNumber(corners[0]);
            const std::uint64_t v1 = vertexNumber(corners[1]);
            const std::uint64_t v2 = vertexNumber(corners[2]);
            // position() reads without a bounds check, so a triangle with a corner outside the
            // block is skipped first.
            if (v0 >= vertexCount || v1 >= vertexCount || v2 >= vertexCount) {
                continue;
            }
            const Eigen::Vector3f p0 = position(v0);
            const Eigen::Vector3f e1 = position(v1) - p0;
            const Eigen::Vector3f e2 = position(v2) - p0;
            const Eigen::Vector3f n = e1.cross(e2);
            const float nd = n.dot(d);
            // The ray is parallel to the plane or the triangle has no area; the division below
            // would give an infinity or NaN.
            if (nd == 0.0f) {
                continue;
            }
            const float t = n.dot(p0 - o) / nd;
            // Negated so that a NaN t is rejected as well. Comparing with the best hit here spares
            // the edge computation for triangles farther away.
            if (!(t > 0.0f && t < best)) {
                continue;
            }
            const float a = e1.dot(e1);
            const float b = e1.dot(e2);
            const float c = e2.dot(e2);
            // Equals the squared length of e1 × e2 in exact arithmetic, but rounding can still
            // bring it to 0 for a very thin triangle whose normal passed the test above.
            const float det = a * c - b * b;
            if (det == 0.0f) {
                continue;
            }
            const Eigen::Vector3f w = o + t * d - p0;
            // With e1 = (2, 0, 0), e2 = (0, 2, 0) and w = (1, 0.5, 0), a and c are 4, b is 0 and
            // det is 16. Then u = 4 * 2 / 16 = 0.5 and v = 4 * 1 / 16 = 0.25; their sum 0.75 is at
            // most 1, so the point is inside.
            const float u = (c * w.dot(e1) - b * w.dot(e2)) / det;
            const float v = (a * w.dot(e2) - b * w.dot(e1)) / det;
            if (u >= 0.0f && v >= 0.0f && u + v <= 1.0f) {
                best = t;
            }
        }
    }
    if (best == std::numeric_limits<float>::infinity()) {
        return false;
    }
    distance = best;
    return true;
}

void Submesh::compressIndices()
{
    for (auto& batch : m_batches) {
        if (batch->uses32BitIndices()) {
            batch->compressIndices();
        }
    }
}

// Copies the blocks one after another and shifts each submesh's batches by the number of vertices
// before it. The sources are only read. Batches are not joined here; mergeDrawBatches does that as
// a separate step.
CountedPtr<Submesh> Submesh::MergeSubmeshes(const std::vector<Submesh*>& submeshes)
{
    if (submeshes.empty() || !submeshes.front()) {
        return CountedPtr<Submesh>();
    }
    const Submesh& first = *submeshes.front();
    std::uint64_t totalVertices = 0;
    for (const Submesh* submesh : submeshes) {
        // Comparing each one with the first is enough, as equal stride and layout carry over
        // between the others.
        if (!submesh || !first.isCompatible(*submesh)) {
            debugLog("MergeSubmeshes attempted on incompatible submeshes.");
            return CountedPtr<Submesh>();
        }
        totalVertices += submesh->vertices().vertexCount();
    }
    const std::uint64_t stride = first.vertices().stride();
    // Vertex numbers are 32-bit: a larger merge could not be indexed.
    if (totalVertices > kMaxVertexCount || totalVertices * stride > std::numeric_limits<std::size_t>::max()) {
        debugLog("Out of memory during submesh merge.");
        return CountedPtr<Submesh>();
    }

    CountedPtr<Submesh> merged;
    try {
        std::vector<unsigned char> block(static_cast<std::size_t>(totalVertices * stride));
        std::size_t at = 0;
        for (const Submesh* submesh : submeshes) {
            const std::size_t bytes = std::size_t(submesh->vertices().vertexCount()) * stride;
            // An empty block may have a null data pointer, which memcpy must not be given even for
            // 0 bytes.
            if (bytes > 0) {
                std::memcpy(block.data() + at, submesh->vertices().vertices(), bytes);
            }
            at += bytes;
        }
        merged = makeCounted<Submesh>(std::make_unique<VertexData>(std::move(block),
            static_cast<std::uint32_t>(totalVertices), first.vertices().layout(), static_cast<std::uint32_t>(stride)));

        std::uint32_t base = 0;
        for (const Submesh* submesh : submeshes) {
            for (std::size_t j = 0; j < submesh->m_batches.size(); ++j) {
                auto copy = std::make_unique<DrawBatch>(*submesh->m_batches[j]);
                // The first submesh's vertices keep their numbers, so its batches need no shift.
                // One failed shift gives up the whole merge rather than returning a mesh with a
                // batch missing.
                if (base != 0 && !copy->offsetIndices(base)) {
                    return CountedPtr<Submesh>();
                }
                // A batch that fits its own block also fits after the shift. With blocks of 4 and
                // 3 vertices, vertex 2 of the second becomes 6, below the total of 7.
                merged->addDrawBatch(std::move(copy), submesh->m_materialIndices[j]);
            }
            base += submesh->vertices().vertexCount();
        }
    } catch (const std::bad_alloc&) {
        debugLog("Out of memory during submesh merge.");
        return CountedPtr<Submesh>();
    }
    return merged;
}

// Sorts batch positions instead of the batches, then walks the sorted order in runs that can
// become one batch. When memory runs out it returns false with the old batches still in place.
bool Submesh::mergeDrawBatches()
{
    if (m_batches.empty()) {
        return false;
    }
    std::vector<std::size_t> order(m_batches.size());
    std::iota(order.begin(), order.end(), 0);
    // Materials 2, 1, 2 give the order 1, 0, 2: the batch of material 1 comes first, and batches 0
    // and 2 become neighbours. The sort has to be stable to keep the drawing order within a
    // material.
    std::stable_sort(order.begin(), order.end(),
        [this](std::size_t a, std::size_t b) { return m_materialIndices[a] < m_materialIndices[b]; });

    std::vector<std::unique_ptr<DrawBatch>> batches;
    std::vector<std::uint32_t> materialIndices;
    try {
        std::size_t runStart = 0;
        while (runStart < order.size()) {
            const DrawBatch& first = *m_batches[order[runStart]];
            const std::uint32_t material = m_materialIndices[order[runStart]];
            std::vector<const DrawBatch*> members { &first };
            std::uint64_t primitives = std::uint64_t(std::max(first.primitiveCount(), 0));
            std::size_t next = runStart + 1;
            // A strip, fan or batch without indices forms a run of its own and also ends the run
            // before it, so one material can still have several batches afterwards.
            if (isJoinable(first)) {
                for (; next < order.size(); ++next) {
                    const DrawBatch& candidate = *m_batches[order[next]];
                    // The joined batch's primitive count must stay a 32-bit signed value.
                    const std::uint64_t joined = primitives + std::uint64_t(std::max(candidate.primitiveCount(), 0));
                    if (m_materialIndices[order[next]] != material || !isJoinable(candidate)
                        || joined > std::uint64_t(std::numeric_limits<std::int32_t>::max())) {
                        break;
                    }
                    members.push_back(&candidate);
                    primitives = joined;
                }
            }
            if (members.size() == 1) {
                // Copied rather than moved: m_batches must stay whole until nothing can throw any
                // more.
                batches.push_back(std::make_unique<DrawBatch>(first));
            } else {
                batches.push_back(joinTriangleLists(members));
            }
            materialIndices.push_back(material);
            runStart = next;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_batches = std::move(batches);
    m_materialIndices = std::move(materialIndices);
    return true;
}

// Sorts vertex numbers so that similar vertices become neighbours, groups matching neighbours into
// runs, keeps the first vertex of each run, and renumbers copies of the batches to match.
bool Submesh::uniquifyVertices(float positionTolerance, float normalTolerance, float texCoordTolerance)
{
    const std::uint32_t vertexCount = m_vertices->vertexCount();
    const VertexLayout& layout = m_vertices->layout();
    const std::uint32_t stride = m_vertices->stride();
    const unsigned char* block = m_vertices->vertices();
    auto vertex = [&](std::uint32_t i) { return block + std::size_t(i) * stride; };

    std::unique_ptr<VertexData> merged;
    std::vector<std::unique_ptr<DrawBatch>> batches;
    try {
        std::vector<std::uint32_t> order(vertexCount);
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return vertexLess(layout, stride, vertex(a), vertex(b)); });

        // Compares sorted neighbours, not each vertex with the first of its run. A chain of small
        // steps can therefore join vertices whose ends are farther apart than the tolerance, and
        // matching vertices that do not sort next to each other stay separate.
        auto startsRun = [&](std::size_t k) {
            return k == 0
                || !verticesMatch(layout, stride, vertex(order[k - 1]), vertex(order[k]), positionTolerance,
                    normalTolerance, texCoordTolerance);
        };
        std::vector<bool> runStarts(vertexCount);
        std::uint64_t unique = 0;
        for (std::size_t k = 0; k < order.size(); ++k) {
            runStarts[k] = startsRun(k);
            unique += runStarts[k] ? 1 : 0;
        }
        // Also covers an empty block, where both counts are 0.
        if (unique == vertexCount) {
            return true;
        }

        std::vector<unsigned char> uniqueBlock(static_cast<std::size_t>(unique * stride));
        std::vector<std::uint32_t> map(vertexCount);
        std::uint32_t slot = 0;
        // The new block follows the sorted order, not the old one. With order 2, 0, 1 and runs
        // starting at k = 0 and k = 2, vertices 2 and 0 get slot 0 and vertex 1 gets slot 1, so
        // map is {0, 1, 0}.
        for (std::size_t k = 0; k < order.size(); ++k) {
            if (runStarts[k]) {
                if (k != 0) {
                    ++slot;
                }
                std::memcpy(uniqueBlock.data() + std::size_t(slot) * stride, vertex(order[k]), stride);
            }
            map[order[k]] = slot;
        }
        merged = std::make_unique<VertexData>(
            std::move(uniqueBlock), static_cast<std::uint32_t>(unique), layout, stride);

        for (const auto& batch : m_batches) {
            auto copy = std::make_unique<DrawBatch>(*batch);
            // Sorting can move any vertex to a high number: a 16-bit batch using vertex 5 may now
            // need 70000. The promotion has to come before the remapping, while the array still
            // holds the old indices.
            if (unique > kMax16BitIndex && !copy->uses32BitIndices() && !copy->promoteIndicesTo32Bit()) {
                debugLog("Problem remapping vertex indices. Unable to promote 16-bit indices to 32-bit.");
                return false;
            }
            // `slot` is the last, and so the largest, new vertex number.
            if (!copy->remapIndices(map, slot)) {
                debugLog("Problem remapping vertex indices.");
                return false;
            }
            batches.push_back(std::move(copy));
        }
    } catch (const std::bad_alloc&) {
        debugLog("Problem remapping vertex indices.");
        return false;
    }
    // Replaced only after the last batch is remapped, because layout and block refer to the old
    // vertex data until then. The batches keep their order, so the material indices remain valid.
    m_vertices = std::move(merged);
    m_batches = std::move(batches);
    return true;
}

} // namespace tavril
