#include "tavril/render/vertex_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using tavril::VertexAttribute;
using tavril::VertexData;
using tavril::VertexLayout;

namespace {

std::vector<unsigned char> blockOf(const std::vector<float>& floats)
{
    std::vector<unsigned char> block(floats.size() * sizeof(float));
    if (!floats.empty()) {
        std::memcpy(block.data(), floats.data(), block.size());
    }
    return block;
}

} // namespace

TEST(VertexData, BoundsOfPositions)
{
    struct Case {
        const char* what;
        std::vector<float> floats;
        std::uint32_t vertexCount;
        Eigen::Vector3f min;
        Eigen::Vector3f max;
        float radius;
    };
    const Case cases[] = {
        { "no vertices", {}, 0, { 0, 0, 0 }, { 0, 0, 0 }, 0.0f },
        { "one vertex", { 1, -2, 3 }, 1, { 1, -2, 3 }, { 1, -2, 3 }, std::sqrt(14.0f) },
        // The box does not start at the origin: all positions lie on one side of it.
        { "three vertices", { 5, 6, 7, 4, 8, 9, 6, 5, 10 }, 3, { 4, 5, 7 }, { 6, 8, 10 },
            std::sqrt(36.0f + 25.0f + 100.0f) },
        // A count larger than the block holds is cut to the vertices present.
        { "count beyond the block", { 1, 1, 1 }, 5, { 1, 1, 1 }, { 1, 1, 1 }, std::sqrt(3.0f) },
    };
    for (const Case& c : cases) {
        VertexData data(blockOf(c.floats), c.vertexCount, VertexLayout::PositionLayout());
        const Eigen::AlignedBox3f box = data.boundingBox();
        EXPECT_EQ(box.min(), c.min) << c.what;
        EXPECT_EQ(box.max(), c.max) << c.what;
        EXPECT_FLOAT_EQ(data.boundingRadius(), c.radius) << c.what;
    }
}

TEST(VertexData, PositionsFollowTheLayoutOffsetAndStride)
{
    // Texture coordinates first, so the position sits at offset 8 of 20 bytes.
    const VertexAttribute attributes[] = { { VertexAttribute::TextureCoord, VertexAttribute::Float2 },
        { VertexAttribute::Position, VertexAttribute::Float3 } };
    const VertexLayout layout(2, attributes);
    VertexData data(blockOf({ 9, 9, 1, 2, 3, 9, 9, -4, 5, -6 }), 2, layout);
    EXPECT_EQ(data.stride(), 20u);
    EXPECT_EQ(data.position(1), Eigen::Vector3f(-4, 5, -6));
    EXPECT_EQ(data.boundingBox().min(), Eigen::Vector3f(-4, 2, -6));
    EXPECT_EQ(data.position(2), Eigen::Vector3f::Zero()); // past the last vertex

    // An explicit stride wider than the layout's.
    VertexData padded(blockOf({ 1, 2, 3, 0, 4, 5, 6, 0 }), 2, VertexLayout::PositionLayout(), 16);
    EXPECT_EQ(padded.position(1), Eigen::Vector3f(4, 5, 6));
}

TEST(VertexData, WithoutPositionsTheBoundsAreZero)
{
    VertexData data(blockOf({ 1, 2, 3, 4 }), 2, tavril::VertexLayout(0, nullptr), 8);
    EXPECT_EQ(data.boundingBox().max(), Eigen::Vector3f::Zero());
    EXPECT_EQ(data.boundingRadius(), 0.0f);
}
