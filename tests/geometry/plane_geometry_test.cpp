/*
 * Checks a square plane's grid lines and the vertex and index data built from them. The first test
 * covers the line coordinates alone, with the inputs that reduce them to the bare outline; the
 * second follows a plane through its setters up to the largest grid that 16-bit fill indices can
 * address, and one step past it.
 */
#include "tavril/geometry/plane_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using tavril::PlaneGeometry;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

} // namespace

TEST(PlaneGeometry, GridLineCoordinates)
{
    const std::vector<float> outline { -1.0f, 1.0f, 1.0f };
    // With n whole spacings in the scale, the lines are -1, the 2n + 1 multiples of spacing /
    // scale, then 1 twice. Spacing 0.3 gives n = 3, so 1 + 7 + 2 = 10 lines.
    const struct {
        const char* name;
        double scale;
        double spacing;
        std::vector<float> lines;
    } cases[] = {
        { "spacing 0", 1.0, 0.0, outline },
        { "spacing 0.3", 1.0, 0.3, { -1.0f, -0.9f, -0.6f, -0.3f, 0.0f, 0.3f, 0.6f, 0.9f, 1.0f, 1.0f } },
        { "spacing = scale", 5.0, 5.0, { -1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 1.0f } },
        { "negative spacing", 1.0, -1.0, outline },
        { "NaN spacing", 1.0, kNaN, outline },
        { "infinite spacing", 1.0, kInfinity, outline },
        { "scale 0", 0.0, 0.3, outline },
        { "scale -1", -1.0, 0.3, outline },
        { "NaN scale", kNaN, 0.3, outline },
        { "n = 16383", 16383.0, 1.0, outline },
    };
    for (const auto& c : cases) {
        const std::vector<float> lines = tavril::planeGridLineCoordinates(c.scale, c.spacing);
        // Stops the test on a size mismatch, so the loop below can't index past the expected
        // lines.
        ASSERT_EQ(lines.size(), c.lines.size()) << c.name;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_NEAR(lines[i], c.lines[i], 1e-6f) << c.name << " line " << i;
        }
    }
}

TEST(PlaneGeometry, DrawingDataForOutlineAndLargestGrid)
{
    PlaneGeometry plane;
    EXPECT_EQ(plane.className(), "PlaneGeometry");
    EXPECT_FALSE(plane.isOpaque());
    // The corners of a square from -1 to 1 lie √2 from its center.
    EXPECT_FLOAT_EQ(plane.boundingSphereRadius(), float(std::sqrt(2.0)));
    // Outline: 3 lines each way, 12 vertices; fill over corners 0, 1, 4 and 5.
    EXPECT_EQ(plane.vertices().vertexCount(), 12u);
    EXPECT_EQ(plane.lineBatch().primitiveType(), tavril::DrawBatch::LineList);
    EXPECT_EQ(plane.lineBatch().primitiveCount(), 6);
    EXPECT_FALSE(plane.lineBatch().isIndexed());
    // Two triangles, then the same two with reversed winding, so the fill has a face on either
    // side.
    const std::vector<std::uint16_t> outlineFill(plane.fillBatch().indices16(), plane.fillBatch().indices16() + 12);
    EXPECT_EQ(outlineFill, (std::vector<std::uint16_t> { 0, 1, 5, 0, 5, 4, 5, 1, 0, 4, 5, 0 }));
    EXPECT_EQ(plane.vertices().position(5), Eigen::Vector3f(1.0f, 1.0f, 0.0f));
    EXPECT_EQ(plane.vertices().position(4), Eigen::Vector3f(1.0f, -1.0f, 0.0f));

    // n = 16382: the fill's last corner is the largest 16-bit index.
    plane.setScale(16382.0);
    plane.setGridSpacing(1.0);
    // 2 × 16382 + 4 = 32768 lines each way, with two ends per line and two directions, make 131072
    // vertices.
    EXPECT_EQ(plane.vertices().vertexCount(), 131072u);
    EXPECT_EQ(plane.lineBatch().primitiveCount(), 65536);
    EXPECT_EQ(plane.fillBatch().maxIndex(), 65535u);
    EXPECT_EQ(plane.vertices().position(65535), Eigen::Vector3f(1.0f, 1.0f, 0.0f));
    EXPECT_EQ(plane.vertices().position(65534), Eigen::Vector3f(1.0f, -1.0f, 0.0f));

    // One line more and the plane falls back to its outline.
    plane.setScale(16383.0);
    // n = 16383 would need 32770 lines each way and put the last fill corner at index 65539,
    // beyond 16 bits.
    EXPECT_EQ(plane.vertices().vertexCount(), 12u);
    plane.setOpacity(1.0f);
    EXPECT_TRUE(plane.isOpaque());
}
