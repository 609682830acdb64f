/*
 * Copies the collected floats into a byte block for VertexData, leaving the builder unchanged for
 * further use.
 */
#include "tavril/render/vertex_builder.h"

#include <cstring>

namespace tavril {

std::unique_ptr<VertexData> VertexBuilder::makeVertexData(std::uint32_t vertexCount, const VertexLayout& layout) const
{
    // Sizes are compared in 64 bits to avoid wrapping: 3 vertices of stride 12 need 36 bytes, or 9
    // floats.
    const std::uint64_t bytesHeld = std::uint64_t(m_floats.size()) * sizeof(float);
    if (vertexCount == 0 || bytesHeld < std::uint64_t(vertexCount) * layout.stride()) {
        return nullptr;
    }
    std::vector<unsigned char> block(bytesHeld);
    if (bytesHeld > 0) {
        std::memcpy(block.data(), m_floats.data(), bytesHeld);
    }
    return std::make_unique<VertexData>(std::move(block), vertexCount, layout);
}

} // namespace tavril
