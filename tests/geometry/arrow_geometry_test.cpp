#include "tavril/geometry/arrow_geometry.h"

#include "tests/support/eigen_expect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using tavril::ArrowGeometry;
using tavril::ArrowProfile;
using tavril::DrawBatch;

namespace {

std::vector<std::uint16_t> indicesOf(const DrawBatch& batch)
{
    return std::vector<std::uint16_t>(batch.indices16(), batch.indices16() + batch.indexCount());
}

} // namespace

TEST(ArrowGeometry, ProfileHasClosedRingsOriginTipAndFourBatches)
{
    const float L = 0.9f, r = 0.01f, H = 0.1f, R = 0.02f;
    const ArrowProfile profile = tavril::buildArrowProfile(L, r, H, R);
    ASSERT_EQ(profile.vertices.size(), 65u);
    struct Ring {
        int first;
        float radius;
        float z;
    };
    for (const Ring& ring : { Ring { 0, r, 0.0f }, Ring { 21, r, L }, Ring { 42, R, L } }) {
        for (int k = 0; k <= 20; ++k) {
            const Eigen::Vector3f& v = profile.vertices[std::size_t(ring.first + k)];
            const float angle = float(k) / 20.0f * 2.0f * 3.1415927f;
            EXPECT_NEAR(v.x(), ring.radius * std::cos(angle), 1e-7f) << ring.first + k;
            EXPECT_NEAR(v.y(), ring.radius * std::sin(angle), 1e-7f) << ring.first + k;
            EXPECT_EQ(v.z(), ring.z) << ring.first + k;
        }
        EXPECT_EQ(profile.vertices[std::size_t(ring.first + 20)], profile.vertices[std::size_t(ring.first)]);
    }
    EXPECT_EQ(profile.vertices[63], Eigen::Vector3f::Zero());
    EXPECT_EQ(profile.vertices[64], Eigen::Vector3f(0.0f, 0.0f, L + H));

    struct Expected {
        DrawBatch::PrimitiveType type;
        int triangles;
        std::vector<std::uint16_t> head;
        std::uint16_t last;
    };
    const Expected expected[4] = {
        { DrawBatch::TriangleFan, 20, { 63, 20, 19, 18 }, 0 },
        { DrawBatch::TriangleStrip, 40, { 21, 0, 22, 1 }, 20 },
        { DrawBatch::TriangleStrip, 40, { 42, 21, 43, 22 }, 41 },
        { DrawBatch::TriangleFan, 20, { 64, 42, 43, 44 }, 62 },
    };
    for (int i = 0; i < 4; ++i) {
        const DrawBatch& batch = *profile.batches[std::size_t(i)];
        EXPECT_EQ(batch.primitiveType(), expected[i].type) << i;
        EXPECT_EQ(batch.primitiveCount(), expected[i].triangles) << i;
        ASSERT_FALSE(batch.uses32BitIndices()) << i;
        const std::vector<std::uint16_t> indices = indicesOf(batch);
        ASSERT_EQ(indices.size(), std::size_t(expected[i].triangles + 2)) << i;
        EXPECT_EQ(std::vector<std::uint16_t>(indices.begin(), indices.begin() + 4), expected[i].head) << i;
        EXPECT_EQ(indices.back(), expected[i].last) << i;
    }
}

TEST(ArrowGeometry, DefaultsAndBoundingRadius)
{
    ArrowGeometry axes(0.9f, 0.01f, 0.1f, 0.02f);
    EXPECT_EQ(axes.className(), "ArrowGeometry");
    EXPECT_EQ(axes.visibleArrows(), 1u);
    EXPECT_EQ(axes.opacity(), 1.0f);
    EXPECT_EQ(axes.arrowColor(0), tavril::Spectrum(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(axes.arrowColor(1), tavril::Spectrum(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(axes.arrowColor(2), tavril::Spectrum(0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(axes.isOpaque());
    EXPECT_FALSE(axes.isEllipsoidal());
    EXPECT_EQ(axes.profileVertices().vertexCount(), 65u);
    EXPECT_FLOAT_EQ(axes.boundingSphereRadius(), 1.0f);
    axes.setScale(2500.0);
    EXPECT_FLOAT_EQ(axes.boundingSphereRadius(), 2500.0f);

    // The catalog's arrows reach their tip at 1.05.
    ArrowGeometry catalogAxes(1.0f, 0.005f, 0.05f, 0.01f);
    catalogAxes.setScale(3.0);
    EXPECT_FLOAT_EQ(catalogAxes.boundingSphereRadius(), 3.15f);

    // Never hit, even straight down an arrow.
    double distance = 1e30;
    EXPECT_FALSE(axes.rayPick(Eigen::Vector3d(-10.0, 0.0, 0.0), Eigen::Vector3d::UnitX(), 0.0, distance));
}
