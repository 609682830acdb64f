#pragma once

#include "tavril/render/vertex_attribute.h"

#include <cstdint>
#include <vector>

namespace tavril {

// The packed, interleaved record of one vertex: attributes in the caller's
// order, each at the sum of the sizes before it.
class VertexLayout {
public:
    // attributeIndex's answer when the layout lacks the semantic.
    static constexpr std::uint32_t NoAttribute = 1000;

    VertexLayout(std::uint32_t attributeCount, const VertexAttribute* attributes);

    std::uint32_t attributeCount() const { return static_cast<std::uint32_t>(m_attributes.size()); }
    const VertexAttribute& attribute(std::uint32_t index) const { return m_attributes[index]; }
    std::uint32_t offset(std::uint32_t index) const { return m_offsets[index]; }
    std::uint32_t stride() const { return m_stride; }

    // Index of the first attribute with the semantic, or NoAttribute.
    std::uint32_t attributeIndex(VertexAttribute::Semantic semantic) const;

    // Same attributes with the same formats and offsets; the stride is not compared.
    bool operator==(const VertexLayout& other) const;
    bool operator!=(const VertexLayout& other) const { return !(*this == other); }

    static const VertexLayout& PositionLayout();
    static const VertexLayout& PositionColorLayout();
    static const VertexLayout& PositionColorTexLayout();
    static const VertexLayout& PositionNormalLayout();
    static const VertexLayout& PositionNormalTexLayout();
    static const VertexLayout& PositionTexLayout();
    static const VertexLayout& PositionNormalTexTangentLayout();
    static const VertexLayout& ParticleVertexLayout();

private:
    std::vector<VertexAttribute> m_attributes;
    std::vector<std::uint32_t> m_offsets;
    std::uint32_t m_stride = 0;
};

} // namespace tavril
