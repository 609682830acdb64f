/*
 * Builds one arrow along +z and checks its mesh at both ends: vertex positions first, then the
 * index batches that join them. Three rings of 21 vertices start at 0, 21 and 42, with the base
 * centre at 63 and the tip at 64. The four batches refer to these numbers, so a change in vertex
 * order has to be matched in the index lists.
 */
#include "tavril/geometry/arrow_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using tavril::ArrowProfile;
using tavril::DrawBatch;

TEST(ArrowProfile, RingsCloseAndBatchesCoverTheArrow)
{
    // Shaft length 0.9 and radius 0.01, head length 0.1 and radius 0.02, which puts the tip at z =
    // 1.
    const ArrowProfile profile(0.9f, 0.01f, 0.1f, 0.02f);
    const tavril::VertexData& vertices = profile.vertices();
    ASSERT_EQ(vertices.vertexCount(), 65u);
    EXPECT_EQ(vertices.stride(), 12u);

    struct Ring {
        std::uint32_t first;
        float radius;
        float z;
    };
    for (const Ring& ring : { Ring { 0, 0.01f, 0.0f }, Ring { 21, 0.01f, 0.9f }, Ring { 42, 0.02f, 0.9f } }) {
        SCOPED_TRACE(testing::Message() << "ring from " << ring.first);
        for (std::uint32_t k = 0; k <= 20; ++k) {
            const Eigen::Vector3f v = vertices.position(ring.first + k);
            const double angle = k / 20.0 * 2 * M_PI;
            EXPECT_NEAR(v.x(), ring.radius * std::cos(angle), 1e-7) << k;
            EXPECT_NEAR(v.y(), ring.radius * std::sin(angle), 1e-7) << k;
            EXPECT_EQ(v.z(), ring.z) << k;
        }
        // Compared exactly, since a sine of 2 pi worked out in floating point is not quite zero
        // and would leave a seam.
        EXPECT_EQ(vertices.position(ring.first + 20), vertices.position(ring.first));
    }
    EXPECT_EQ(vertices.position(63), Eigen::Vector3f::Zero());
    EXPECT_EQ(vertices.position(64), Eigen::Vector3f(0.0f, 0.0f, 0.9f + 0.1f));
    EXPECT_FLOAT_EQ(profile.boundingRadius(), 1.0f);

    struct Batch {
        DrawBatch::PrimitiveType type;
        int triangles;
        std::vector<std::uint16_t> firstIndices;
        std::vector<std::uint16_t> lastIndices;
    };
    // A fan of 20 triangles takes 22 indices and a strip of 40 takes 42. The base fan runs
    // backwards through its ring, so that it faces -z while the tip's fan faces outwards.
    const std::vector<Batch> expected = {
        { DrawBatch::TriangleFan, 20, { 63, 20, 19 }, { 1, 0 } },
        { DrawBatch::TriangleStrip, 40, { 21, 0, 22, 1 }, { 41, 20 } },
        { DrawBatch::TriangleStrip, 40, { 42, 21, 43, 22 }, { 62, 41 } },
        { DrawBatch::TriangleFan, 20, { 64, 42, 43 }, { 61, 62 } },
    };
    for (std::size_t b = 0; b < expected.size(); ++b) {
        SCOPED_TRACE(testing::Message() << "batch " << b);
        const DrawBatch& batch = profile.batches()[b];
        EXPECT_EQ(batch.primitiveType(), expected[b].type);
        EXPECT_EQ(batch.primitiveCount(), expected[b].triangles);
        ASSERT_FALSE(batch.uses32BitIndices());
        const std::uint16_t* indices = batch.indices16();
        ASSERT_NE(indices, nullptr);
        const auto count = std::size_t(batch.indexCount());
        EXPECT_EQ(std::vector<std::uint16_t>(indices, indices + expected[b].firstIndices.size()),
            expected[b].firstIndices);
        EXPECT_EQ(std::vector<std::uint16_t>(indices + count - expected[b].lastIndices.size(), indices + count),
            expected[b].lastIndices);
        EXPECT_LE(batch.maxIndex(), 64u);
    }
}
