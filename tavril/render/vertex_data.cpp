/*
 * Holds interleaved vertices as raw bytes and computes bounds from their positions. The
 * constructor settles the stride, the vertex count and the position offset, and position() relies
 * on these to stay inside the block.
 */
#include "tavril/render/vertex_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tavril {

VertexData::VertexData(
    std::vector<unsigned char> vertices, std::uint32_t vertexCount, const VertexLayout& layout, std::uint32_t stride)
    : m_vertices(std::move(vertices))
    , m_vertexCount(vertexCount)
    , m_layout(layout)
    , m_stride(stride == 0 ? layout.stride() : stride)
{
    // Without a stride no vertex can be located, and the division below would be by zero.
    if (m_stride == 0) {
        m_vertexCount = 0;
    } else {
        // Only whole vertices count: 100 bytes at stride 12 hold 8, even if 10 were announced.
        m_vertexCount
            = static_cast<std::uint32_t>(std::min<std::uint64_t>(m_vertexCount, m_vertices.size() / m_stride));
    }
    const std::uint32_t index = m_layout.attributeIndex(VertexAttribute::Position);
    if (index != VertexLayout::NoAttribute) {
        m_positionOffset = m_layout.offset(index);
    }
}

bool VertexData::hasPositions() const
{
    // Three floats must fit in the vertex after the attribute's offset.
    return m_layout.attributeIndex(VertexAttribute::Position) != VertexLayout::NoAttribute
        && std::uint64_t(m_positionOffset) + 3 * sizeof(float) <= m_stride;
}

Eigen::Vector3f VertexData::position(std::uint32_t i) const
{
    Eigen::Vector3f p = Eigen::Vector3f::Zero();
    if (i < m_vertexCount && hasPositions()) {
        // Copied bytewise because the offset need not be aligned for a float.
        std::memcpy(p.data(), m_vertices.data() + std::uint64_t(i) * m_stride + m_positionOffset, 3 * sizeof(float));
    }
    return p;
}

Eigen::AlignedBox3f VertexData::boundingBox() const
{
    Eigen::AlignedBox3f box(Eigen::Vector3f::Zero(), Eigen::Vector3f::Zero());
    if (m_vertexCount == 0 || !hasPositions()) {
        return box;
    }
    // Starting from the first vertex keeps the origin out of the box unless the vertices reach it.
    box = Eigen::AlignedBox3f(position(0), position(0));
    for (std::uint32_t i = 1; i < m_vertexCount; ++i) {
        box.extend(position(i));
    }
    return box;
}

// Measured from the origin, not from the box's centre; 0 without positions. Comparing squares
// leaves one root to take.
float VertexData::boundingRadius() const
{
    float largestSquared = 0.0f;
    if (hasPositions()) {
        for (std::uint32_t i = 0; i < m_vertexCount; ++i) {
            largestSquared = std::max(largestSquared, position(i).squaredNorm());
        }
    }
    return std::sqrt(largestSquared);
}

} // namespace tavril
