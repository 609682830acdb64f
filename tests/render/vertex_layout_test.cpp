/*
 * Checks how a vertex layout turns an ordered list of attributes into byte offsets and a stride,
 * and how layouts are compared and searched. Offsets are running sums of the format sizes, so the
 * order of the attributes decides both where the data lies and whether two layouts are equal. The
 * ready-made layouts are checked against written-out tables, and the other tests build small
 * layouts of their own.
 */
#include "tavril/render/vertex_layout.h"

#include <gtest/gtest.h>

#include <vector>

using tavril::VertexAttribute;
using tavril::VertexLayout;

namespace {

using A = VertexAttribute;

// The layouts returned here are read after the vector passed in is gone, so the tests rely on
// VertexLayout keeping its own copy of the attributes.
VertexLayout layoutOf(const std::vector<VertexAttribute>& attributes)
{
    return VertexLayout(static_cast<std::uint32_t>(attributes.size()), attributes.data());
}

} // namespace

TEST(VertexLayout, StandardLayoutsArePackedInOrder)
{
    struct Case {
        const char* name;
        const VertexLayout& layout;
        std::vector<VertexAttribute::Semantic> semantics;
        std::vector<std::uint32_t> offsets;
        std::uint32_t stride;
    };
    // Each offset is the sum of the sizes before it: for PositionColorTex, 12 bytes of position
    // and 4 of colour put the texture coordinate at 16, and its 8 bytes make the stride 24. The
    // colour in ParticleVertex takes 16 bytes, from 24 to 40, not 4.
    const Case cases[] = {
        { "Position", VertexLayout::PositionLayout(), { A::Position }, { 0 }, 12 },
        { "PositionColor", VertexLayout::PositionColorLayout(), { A::Position, A::Color }, { 0, 12 }, 16 },
        { "PositionColorTex", VertexLayout::PositionColorTexLayout(), { A::Position, A::Color, A::TextureCoord },
            { 0, 12, 16 }, 24 },
        { "PositionNormal", VertexLayout::PositionNormalLayout(), { A::Position, A::Normal }, { 0, 12 }, 24 },
        { "PositionNormalTex", VertexLayout::PositionNormalTexLayout(), { A::Position, A::Normal, A::TextureCoord },
            { 0, 12, 24 }, 32 },
        { "PositionTex", VertexLayout::PositionTexLayout(), { A::Position, A::TextureCoord }, { 0, 12 }, 20 },
        { "PositionNormalTexTangent", VertexLayout::PositionNormalTexTangentLayout(),
            { A::Position, A::Normal, A::TextureCoord, A::Tangent }, { 0, 12, 24, 32 }, 44 },
        { "ParticleVertex", VertexLayout::ParticleVertexLayout(),
            { A::Position, A::PointSize, A::TextureCoord, A::Color }, { 0, 12, 16, 24 }, 40 },
    };
    for (const Case& c : cases) {
        // Stops the test on a wrong count, since the loop below indexes the expected vectors by
        // the layout's own count.
        ASSERT_EQ(c.layout.attributeCount(), c.semantics.size()) << c.name;
        for (std::uint32_t i = 0; i < c.layout.attributeCount(); ++i) {
            EXPECT_EQ(c.layout.attribute(i).semantic, c.semantics[i]) << c.name << " attribute " << i;
            EXPECT_EQ(c.layout.offset(i), c.offsets[i]) << c.name << " attribute " << i;
        }
        EXPECT_EQ(c.layout.stride(), c.stride) << c.name;
    }
}

// The attribute with format 7 keeps its place in the list but adds nothing: it and the next one
// both start at 12, and the stride is 12 + 8 = 20.
TEST(VertexLayout, UnknownFormatTakesNoBytes)
{
    const VertexLayout layout = layoutOf(
        { { A::Position, A::Float3 }, { A::Color, static_cast<A::Format>(7) }, { A::TextureCoord, A::Float2 } });
    EXPECT_EQ(layout.offset(1), 12u);
    EXPECT_EQ(layout.offset(2), 12u);
    EXPECT_EQ(layout.stride(), 20u);
}

// Swapping position and normal leaves the stride at 24, yet the layouts must differ. Both
// operators are checked so that they cannot disagree.
TEST(VertexLayout, EqualityComparesAttributesInOrder)
{
    const VertexLayout positionNormal = layoutOf({ { A::Position, A::Float3 }, { A::Normal, A::Float3 } });
    struct Case {
        const char* what;
        VertexLayout other;
        bool equal;
    };
    const Case cases[] = {
        { "same attributes", layoutOf({ { A::Position, A::Float3 }, { A::Normal, A::Float3 } }), true },
        { "a copy", VertexLayout(positionNormal), true },
        { "other order", layoutOf({ { A::Normal, A::Float3 }, { A::Position, A::Float3 } }), false },
        { "other format", layoutOf({ { A::Position, A::Float3 }, { A::Normal, A::Float4 } }), false },
        { "fewer attributes", layoutOf({ { A::Position, A::Float3 } }), false },
        { "empty", layoutOf({}), false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(positionNormal == c.other, c.equal) << c.what;
        EXPECT_EQ(positionNormal != c.other, !c.equal) << c.what;
    }
}

// Colour appears at index 0 and again at index 2 with another format; the lower index is returned.
// A semantic that is absent gives NoAttribute, which callers must test for before using the result
// as an index.
TEST(VertexLayout, AttributeIndexFindsTheFirstOfASemantic)
{
    const VertexLayout layout
        = layoutOf({ { A::Color, A::UByte4 }, { A::Position, A::Float3 }, { A::Color, A::Float4 } });
    EXPECT_EQ(layout.attributeIndex(A::Position), 1u);
    EXPECT_EQ(layout.attributeIndex(A::Color), 0u);
    EXPECT_EQ(layout.attributeIndex(A::Normal), VertexLayout::NoAttribute);
}
