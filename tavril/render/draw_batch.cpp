/*
 * Holds the vertex references of one draw call and rewrites them when vertices are moved or
 * renumbered. A batch is either a run from a first vertex or one index array; a filled array makes
 * it indexed, and a flag chooses 16 or 32 bits. Offsetting and remapping test the largest
 * reference first, then widen or create indices where needed, and rewrite the values last. The
 * range tests add in 64 bits, so they see an overflow instead of wrapping.
 */
#include "tavril/render/draw_batch.h"

#include "tavril/scene/debug_log.h"

#include <algorithm>
#include <new>

namespace tavril {

namespace {

constexpr std::uint64_t kMax16BitIndex = 0xFFFF;
constexpr std::uint64_t kMax32BitIndex = 0xFFFFFFFF;

} // namespace

DrawBatch::DrawBatch(PrimitiveType type, std::int32_t primitiveCount, std::uint32_t firstVertex)
    : m_primitiveType(type)
    , m_primitiveCount(primitiveCount)
    , m_firstVertex(firstVertex)
{
    // The sum is one past the last vertex: 178 listed triangles from vertex 65000 give 65534 and
    // stay 16-bit, while 179 give 65537 and need 32.
    m_uses32BitIndices = firstVertex + indexCount() > kMax16BitIndex;
}

DrawBatch::DrawBatch(PrimitiveType type, const std::uint16_t* indices, std::int32_t primitiveCount)
    : m_primitiveType(type)
    , m_primitiveCount(primitiveCount)
{
    if (indices && primitiveCount > 0) {
        m_indices16.assign(indices, indices + indexCount());
    }
}

DrawBatch::DrawBatch(PrimitiveType type, const std::uint32_t* indices, std::int32_t primitiveCount)
    : m_primitiveType(type)
    , m_uses32BitIndices(true)
    , m_primitiveCount(primitiveCount)
{
    if (indices && primitiveCount > 0) {
        m_indices32.assign(indices, indices + indexCount());
    }
}

std::uint64_t DrawBatch::indexCount() const
{
    // Without this test an empty triangle strip would claim 2 vertices and an empty line strip 1.
    if (m_primitiveCount <= 0) {
        return 0;
    }
    const auto n = static_cast<std::uint64_t>(m_primitiveCount);
    switch (m_primitiveType) {
    case TriangleList:
        return 3 * n;
    case TriangleStrip:
    case TriangleFan:
        return n + 2;
    case LineList:
        return 2 * n;
    case LineStrip:
        return n + 1;
    case PointList:
        return n;
    }
    return 0;
}

std::uint64_t DrawBatch::maxIndex() const
{
    if (!m_indices16.empty()) {
        return *std::max_element(m_indices16.begin(), m_indices16.end());
    }
    if (!m_indices32.empty()) {
        return *std::max_element(m_indices32.begin(), m_indices32.end());
    }
    return m_firstVertex + indexCount();
}

bool DrawBatch::compressIndices()
{
    if (!m_uses32BitIndices) {
        return true;
    }
    if (maxIndex() > kMax16BitIndex) {
        return false;
    }
    if (m_indices32.empty()) {
        return true;
    }
    try {
        m_indices16.assign(m_indices32.begin(), m_indices32.end());
    } catch (const std::bad_alloc&) {
        debugLog("Out of memory while compressing 32-bit indices to 16-bit. Indices will remain 32-bit.");
        return false;
    }
    // Assigning a fresh vector gives the memory back, which clear() would not do.
    m_indices32 = std::vector<std::uint32_t>();
    m_uses32BitIndices = false;
    return true;
}

bool DrawBatch::promoteIndicesTo32Bit()
{
    if (!m_indices16.empty()) {
        try {
            m_indices32.assign(m_indices16.begin(), m_indices16.end());
        } catch (const std::bad_alloc&) {
            return false;
        }
        m_indices16 = std::vector<std::uint16_t>();
    }
    m_uses32BitIndices = true;
    return true;
}

bool DrawBatch::makeIndexed()
{
    const std::uint64_t count = indexCount();
    if (isIndexed() || count == 0) {
        return true;
    }
    // Subtracting 1 gives the last vertex itself, unlike maxIndex(): 6 vertices from vertex 10 end
    // at 15.
    const std::uint64_t last = m_firstVertex + count - 1;
    if (last > (m_uses32BitIndices ? kMax32BitIndex : kMax16BitIndex)) {
        return false;
    }
    try {
        if (m_uses32BitIndices) {
            m_indices32.resize(count);
            for (std::uint64_t i = 0; i < count; ++i) {
                m_indices32[i] = static_cast<std::uint32_t>(m_firstVertex + i);
            }
        } else {
            m_indices16.resize(count);
            for (std::uint64_t i = 0; i < count; ++i) {
                m_indices16[i] = static_cast<std::uint16_t>(m_firstVertex + i);
            }
        }
    } catch (const std::bad_alloc&) {
        // With both arrays empty, isIndexed() still reports a plain run from m_firstVertex.
        m_indices16 = std::vector<std::uint16_t>();
        m_indices32 = std::vector<std::uint32_t>();
        return false;
    }
    return true;
}

bool DrawBatch::offsetIndices(std::uint32_t offset)
{
    if (offset + maxIndex() > kMax32BitIndex) {
        return false;
    }
    if (!isIndexed()) {
        m_firstVertex += offset;
        // A run of 300 vertices from 65000, moved by 1000, ends at 66300; that is past 65535, so
        // the batch turns 32-bit.
        if (indexCount() + m_firstVertex > kMax16BitIndex) {
            m_uses32BitIndices = true;
        }
        return true;
    }
    // Promotion comes before any index changes, so a failure leaves the batch as it was.
    // Afterwards the 16-bit array is empty and the second loop does the shifting.
    if (!m_uses32BitIndices && offset + maxIndex() > kMax16BitIndex && !promoteIndicesTo32Bit()) {
        return false;
    }
    for (std::uint16_t& index : m_indices16) {
        index = static_cast<std::uint16_t>(index + offset);
    }
    for (std::uint32_t& index : m_indices32) {
        index += offset;
    }
    return true;
}

bool DrawBatch::remapIndices(const std::vector<std::uint32_t>& map)
{
    return !map.empty() && remapIndices(map, *std::max_element(map.begin(), map.end()));
}

// maxIndex() is a real index in an indexed batch but one past the end otherwise, hence two bounds:
// a run over vertices 2 to 4 gives 5, which a map of 5 entries still covers.
bool DrawBatch::remapIndices(const std::vector<std::uint32_t>& map, std::uint32_t largest)
{
    // Every vertex the batch refers to must have an entry.
    if (map.empty() || (isIndexed() ? maxIndex() >= map.size() : maxIndex() > map.size())) {
        return false;
    }
    // A 16-bit batch is not widened here: one map value above 65535 is enough to refuse, even if
    // no index selects it.
    if (!m_uses32BitIndices && largest > kMax16BitIndex) {
        return false;
    }
    // Consecutive vertices may map to scattered ones, so a plain run needs explicit indices first.
    if (!makeIndexed()) {
        return false;
    }

    if (!m_indices32.empty() && largest <= kMax16BitIndex) {
        try {
            // Built aside so that m_indices32 is still whole if the allocation fails.
            std::vector<std::uint16_t> narrowed(m_indices32.size());
            for (std::size_t i = 0; i < narrowed.size(); ++i) {
                narrowed[i] = static_cast<std::uint16_t>(map[m_indices32[i]]);
            }
            m_indices16 = std::move(narrowed);
            m_indices32 = std::vector<std::uint32_t>();
            m_uses32BitIndices = false;
            return true;
        } catch (const std::bad_alloc&) {
            // Fall through and remap the 32-bit indices in place.
        }
    }
    for (std::uint32_t& index : m_indices32) {
        index = map[index];
    }
    for (std::uint16_t& index : m_indices16) {
        index = static_cast<std::uint16_t>(map[index]);
    }
    return true;
}

} // namespace tavril
