/*
 * Checks constellation lines in two stages: the list of end points built from a star catalogue,
 * and the pixels drawn from it. Both tests place the first three stars of the figure table in a
 * small catalogue, index it, build the lines and compare. The order matters: the index has to
 * exist before lines are built, and lines before they are rendered.
 */
#include "tavril/geometry/constellations_layer.h"

#include "common/constants.h"
#include "tavril/geometry/constellation_figure_table.h"
#include "tavril/render/render_context.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/sky_view.h"

#include <cmath>
#include <memory>

using tavril::ConstellationsLayer;
using tavril::makeCounted;
using tavril::RenderContext;
using tavril::StarCatalog;
using testsupport::readPixel;
using testsupport::SkyView;

namespace {

// The first figure of the table runs A–B–C, then on from C to stars these
// tests leave out of their catalogs.
const std::uint32_t StarA = tavril::constellationFigurePairs[0].first;
const std::uint32_t StarB = tavril::constellationFigurePairs[0].second;
const std::uint32_t StarC = tavril::constellationFigurePairs[1].second;

class ConstellationsLayerTest : public testsupport::GLTest {
protected:
    void TearDown() override { RenderContext::releaseAll(); }
};

// Looks at two rows, since a thin horizontal line may be rasterized on either side of a row
// boundary. Channel 0 is red.
bool litNear(int x, int y)
{
    return readPixel(x, y)[0] > 100 || readPixel(x, y - 1)[0] > 100;
}

TEST_F(ConstellationsLayerTest, LinesJoinPairsWhoseStarsAreBothInTheCatalog)
{
    auto catalog = makeCounted<StarCatalog>();
    // Added out of table order on purpose: the lines must follow the table, not the catalogue.
    catalog->addStar(StarC, 0.3f, 0.2f, 3.0f, 0.0f);
    catalog->addStar(StarA, 0.1f, 0.2f, 3.0f, 0.0f);
    catalog->addStar(StarB, 0.2f, -0.2f, 3.0f, 0.0f);
    catalog->buildCatalogIndex();
    ConstellationsLayer layer(catalog.get());
    EXPECT_TRUE(layer.lines().empty());
    // The second build has to replace the first one's lines; appending would give eight points in
    // place of four.
    for (int build = 0; build < 2; ++build) {
        layer.buildLines();
        // A–B and B–C; the pairs from C on, and B's other ones, lack a star.
        ASSERT_EQ(layer.lines().size(), 4u);
        const auto direction = [&](std::uint32_t id) -> Eigen::Vector3f {
            const tavril::StarRecord* s = catalog->findStar(id);
            // Records hold radians, while skyDirection takes degrees.
            return testsupport::skyDirection(s->rightAscension / kRadiansPerDegree, s->declination / kRadiansPerDegree)
                .cast<float>();
        };
        EXPECT_TRUE(layer.lines()[0].isApprox(direction(StarA), 1e-6f));
        EXPECT_TRUE(layer.lines()[1].isApprox(direction(StarB), 1e-6f));
        EXPECT_TRUE(layer.lines()[2].isApprox(direction(StarB), 1e-6f));
        EXPECT_TRUE(layer.lines()[3].isApprox(direction(StarC), 1e-6f));
    }

    auto empty = makeCounted<StarCatalog>();
    ConstellationsLayer emptyLayer(empty.get());
    emptyLayer.buildLines();
    EXPECT_TRUE(emptyLayer.lines().empty());
}

TEST_F(ConstellationsLayerTest, SegmentsStopFivePixelsShortOfTheirStars)
{
    testsupport::DebugLogCapture quiet;
    std::unique_ptr<RenderContext> rc(RenderContext::createContext(true, RenderContext::DepthShadowMaps));
    ASSERT_TRUE(rc) << quiet.text();
    const SkyView view { Eigen::Vector3d::UnitX(), Eigen::Vector3d::UnitZ(), 30.0 * kRadiansPerDegree };
    // Distance to the image plane in pixels, for a window 256 pixels high: 128 / tan(15 degrees)
    // is about 478.
    const double focal = 128.0 / std::tan(view.fovY / 2.0);
    // Window position of a point on the sky (pixel centres at x + 0.5).
    const auto place = [&](double x, double y) {
        // Right ascension grows to the left when looking along +x with +z up, hence the minus
        // sign: x = 78 gives about +6 degrees.
        const double ra = -std::atan((x - 128.0) / focal);
        // Away from the middle column the image plane is farther off by 1 / cos(ra), so the same
        // height in pixels means a smaller declination.
        const double dec = std::atan((y - 128.0) / focal * std::cos(ra));
        return Eigen::Vector2f(float(ra), float(dec));
    };
    // A 100-pixel segment A–B and a 9-pixel one B–C.
    const Eigen::Vector2f a = place(78.0, 128.5);
    const Eigen::Vector2f b = place(178.0, 128.5);
    const Eigen::Vector2f c = place(178.0, 137.5);
    auto catalog = makeCounted<StarCatalog>();
    catalog->addStar(StarA, a.x(), a.y(), 3.0f, 0.0f);
    catalog->addStar(StarB, b.x(), b.y(), 3.0f, 0.0f);
    catalog->addStar(StarC, c.x(), c.y(), 3.0f, 0.0f);
    catalog->buildCatalogIndex();
    ConstellationsLayer layer(catalog.get());
    layer.buildLines();

    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    view.apply(*rc);
    layer.render(*rc, 0.0);
    testsupport::saveScreenshot("constellation_segments");

    // With five pixels taken off each end, A–B runs from about 83 to 173. The probes at 85 and 171
    // fall just inside it, those at 81 and 175 just outside.
    EXPECT_TRUE(litNear(128, 128));
    EXPECT_TRUE(litNear(85, 128));
    EXPECT_TRUE(litNear(171, 128));
    EXPECT_FALSE(litNear(81, 128));
    EXPECT_FALSE(litNear(175, 128));
    // The nine pixels of B–C are fewer than the two gaps of five together, so nothing may be
    // drawn, not even at its middle.
    EXPECT_FALSE(litNear(178, 133));
}

} // namespace
