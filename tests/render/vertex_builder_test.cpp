/*
 * Fills a VertexBuilder with floats and checks when it turns them into vertex data and where the
 * positions land.
 */
#include "tavril/render/vertex_builder.h"

#include <gtest/gtest.h>

using tavril::VertexBuilder;
using tavril::VertexLayout;

// A position takes three floats, so ten vertices need 30: 29 are refused, a surplus float is
// accepted, and a count of zero gives no data.
TEST(VertexBuilder, NeedsEnoughFloatsForTheVertices)
{
    struct Case {
        std::size_t floats;
        std::uint32_t vertexCount;
        bool made;
    };
    const Case cases[] = {
        { 29, 10, false },
        { 30, 10, true },
        { 31, 10, true }, // everything the builder holds is copied
        { 30, 0, false },
    };
    for (const Case& c : cases) {
        VertexBuilder builder;
        for (std::size_t i = 0; i < c.floats; ++i) {
            // Each float equals its index, so vertex 9 must read 27, 28, 29.
            builder.add(static_cast<float>(i));
        }
        auto data = builder.makeVertexData(c.vertexCount, VertexLayout::PositionLayout());
        ASSERT_EQ(data != nullptr, c.made) << c.floats << " floats";
        if (data) {
            EXPECT_EQ(data->vertexCount(), c.vertexCount);
            EXPECT_EQ(data->stride(), 12u);
            EXPECT_EQ(data->position(9), Eigen::Vector3f(27, 28, 29));
        }
    }

    VertexBuilder vectors;
    // Three floats plus two make exactly one position and texture coordinate vertex.
    vectors.add(Eigen::Vector3f(1, 2, 3));
    vectors.add(Eigen::Vector2f(4, 5));
    EXPECT_EQ(vectors.floatCount(), 5u);
    auto data = vectors.makeVertexData(1, VertexLayout::PositionTexLayout());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->position(0), Eigen::Vector3f(1, 2, 3));
}
