/*
 * Works out where each attribute of an interleaved vertex lies, and compares, searches and hands
 * out such layouts. The constructor fixes offsets and stride in one pass, and no method here
 * changes them afterwards. The standard layouts are built on first use through one helper and then
 * shared by reference, so callers may keep their addresses.
 */
#include "tavril/render/vertex_layout.h"

#include <initializer_list>

namespace tavril {

namespace {

// Standard layouts live for the whole process.
const VertexLayout& permanentLayout(std::initializer_list<VertexAttribute> attributes)
{
    // Never deleted, so the reference stays usable even in destructors that run at exit. The
    // constructor copies the attributes, which it must: the array behind the initializer list dies
    // with the caller's full expression.
    return *new VertexLayout(static_cast<std::uint32_t>(attributes.size()), attributes.begin());
}

using A = VertexAttribute;

} // namespace

VertexLayout::VertexLayout(std::uint32_t attributeCount, const VertexAttribute* attributes)
{
    // A zero count or a null array leaves an empty layout with stride 0.
    if (attributeCount == 0 || !attributes) {
        return;
    }
    m_attributes.assign(attributes, attributes + attributeCount);
    m_offsets.reserve(attributeCount);
    // The stride so far is the offset of the next attribute, with no padding added. Formats of 12,
    // 12 and 8 bytes get offsets 0, 12 and 24, and the stride ends at 32.
    for (const VertexAttribute& attribute : m_attributes) {
        m_offsets.push_back(m_stride);
        m_stride += VertexAttribute::formatSize(attribute.format);
    }
}

// Test the result against NoAttribute before passing it to attribute() or offset(), which index
// without a check.
std::uint32_t VertexLayout::attributeIndex(VertexAttribute::Semantic semantic) const
{
    for (std::uint32_t i = 0; i < attributeCount(); ++i) {
        if (m_attributes[i].semantic == semantic) {
            return i;
        }
    }
    return NoAttribute;
}

bool VertexLayout::operator==(const VertexLayout& other) const
{
    // Must come first, because the loop below indexes both layouts with one counter.
    if (attributeCount() != other.attributeCount()) {
        return false;
    }
    for (std::uint32_t i = 0; i < attributeCount(); ++i) {
        if (m_attributes[i].semantic != other.m_attributes[i].semantic
            || m_attributes[i].format != other.m_attributes[i].format || m_offsets[i] != other.m_offsets[i]) {
            return false;
        }
    }
    return true;
}

const VertexLayout& VertexLayout::PositionLayout()
{
    static const VertexLayout& layout = permanentLayout({ { A::Position, A::Float3 } });
    return layout;
}

const VertexLayout& VertexLayout::PositionColorLayout()
{
    static const VertexLayout& layout = permanentLayout({ { A::Position, A::Float3 }, { A::Color, A::UByte4 } });
    return layout;
}

const VertexLayout& VertexLayout::PositionColorTexLayout()
{
    static const VertexLayout& layout
        = permanentLayout({ { A::Position, A::Float3 }, { A::Color, A::UByte4 }, { A::TextureCoord, A::Float2 } });
    return layout;
}

const VertexLayout& VertexLayout::PositionNormalLayout()
{
    static const VertexLayout& layout = permanentLayout({ { A::Position, A::Float3 }, { A::Normal, A::Float3 } });
    return layout;
}

const VertexLayout& VertexLayout::PositionNormalTexLayout()
{
    static const VertexLayout& layout
        = permanentLayout({ { A::Position, A::Float3 }, { A::Normal, A::Float3 }, { A::TextureCoord, A::Float2 } });
    return layout;
}

const VertexLayout& VertexLayout::PositionTexLayout()
{
    static const VertexLayout& layout = permanentLayout({ { A::Position, A::Float3 }, { A::TextureCoord, A::Float2 } });
    return layout;
}

const VertexLayout& VertexLayout::PositionNormalTexTangentLayout()
{
    static const VertexLayout& layout = permanentLayout({ { A::Position, A::Float3 }, { A::Normal, A::Float3 },
        { A::TextureCoord, A::Float2 }, { A::Tangent, A::Float3 } });
    return layout;
}

const VertexLayout& VertexLayout::ParticleVertexLayout()
{
    static const VertexLayout& layout = permanentLayout({ { A::Position, A::Float3 }, { A::PointSize, A::Float1 },
        { A::TextureCoord, A::Float2 }, { A::Color, A::Float4 } });
    return layout;
}

} // namespace tavril
