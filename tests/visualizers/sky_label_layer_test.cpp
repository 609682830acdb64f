/*
 * Exercises a sky label layer first as plain data, then by counting the pixels it lights in a real
 * GL window. The fixture builds a render context and a font of solid blocks, and every drawing
 * case fills a fresh layer and passes it to draw(), which clears, applies the view, renders and
 * reads the whole window back. The background is black and the glyph area is known, so a bare
 * count tells whether a label was drawn.
 */
#include "tavril/visualizers/sky_label_layer.h"

#include "tavril/render/render_context.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/screenshot.h"
#include "tests/support/sky_view.h"
#include "tests/support/solid_glyph_font.h"

#include <cmath>
#include <memory>

using tavril::CountedPtr;
using tavril::makeCounted;
using tavril::RenderContext;
using tavril::SkyLabelLayer;
using tavril::Spectrum;
using tavril::TextureFont;
using testsupport::SkyView;

namespace {

constexpr int kSize = testsupport::GLTestContext::Width;
constexpr int kGlyphWidth = 6;
constexpr int kGlyphHeight = 8;
constexpr double Pi = 3.14159265358979323846;
constexpr double Degree = Pi / 180.0;

// Counts a pixel once if its red, green or blue exceeds 2, which leaves room for rounding near
// black. Alpha is ignored because the clear colour already sets it to 1.
int litPixelCount()
{
    const std::vector<std::uint8_t> pixels = testsupport::readPixels(0, 0, kSize, kSize);
    int count = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        count += (pixels[i] > 2 || pixels[i + 1] > 2 || pixels[i + 2] > 2) ? 1 : 0;
    }
    return count;
}

class SkyLabelDrawing : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        testsupport::DebugLogCapture quiet;
        rc.reset(RenderContext::createContext(true, RenderContext::DepthShadowMaps));
        ASSERT_TRUE(rc) << quiet.text();
        font = testsupport::makeSolidGlyphFont("A", kGlyphWidth, kGlyphHeight);
        ASSERT_TRUE(font);
        glDisable(GL_DEPTH_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    }

    void TearDown() override
    {
        // Drops the fixture's font and context before the static releaseAll() runs, so the fixture
        // holds neither by then.
        font = nullptr;
        rc.reset();
        RenderContext::releaseAll();
    }

    int draw(SkyLabelLayer& layer, const SkyView& view)
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        view.apply(*rc);
        layer.render(*rc, 0.0);
        // glClear() obeys the depth mask, so writes are turned back on for the next draw's clear
        // to reach the depth buffer, whatever state the layer left.
        glDepthMask(GL_TRUE);
        EXPECT_EQ(rc->modelViewDepth(), 0u);
        return litPixelCount();
    }

    std::unique_ptr<RenderContext> rc;
    CountedPtr<TextureFont> font;
};

} // namespace

TEST(SkyLabelLayer, PlacesLabelsJustInsideTheSkySphere)
{
    SkyLabelLayer layer;
    EXPECT_FALSE(layer.isVisible());
    EXPECT_TRUE(layer.cullOffscreen());
    EXPECT_EQ(layer.opacity(), 1.0f);
    layer.addLabel("Deneb", 45.28 * Degree, 310.36 * Degree, Spectrum(1.0f, 0.0f, 0.0f), 0.5f);
    ASSERT_EQ(layer.labels().size(), 1u);
    // addLabel() takes declination first, in radians, while skyDirection() takes right ascension
    // first, in degrees. The stored position is cast up to double, and 1e-7 allows for single
    // precision.
    EXPECT_TRUE(testsupport::vectorsNear(
        layer.labels()[0].position.cast<double>(), 0.99 * testsupport::skyDirection(310.36, 45.28), 1e-7));
    EXPECT_EQ(layer.labels()[0].text, "Deneb");
    EXPECT_EQ(layer.labels()[0].visibilityAngle, 0.5f);
}

// The view's angular height is 2 tan(fovY / 2): 1.15 rad at 60°, 2 at 90°.
TEST_F(SkyLabelDrawing, LabelsShowWhileZoomedInBeyondTheirAngle)
{
    struct Case {
        float visibilityAngle;
        double fovDegrees;
        bool shown;
    };
    // A label shows while the view's height is below its angle: 1.15 is under π/2 ≈ 1.57 but 2 is
    // not, both are under π, and 1.15 is over 1.
    const Case cases[] = {
        { float(Pi / 2.0), 60.0, true },
        { float(Pi / 2.0), 90.0, false },
        { float(Pi), 60.0, true },
        { float(Pi), 90.0, true },
        { 1.0f, 60.0, false },
    };
    const Eigen::Vector3d target = testsupport::skyDirection(30.0, 10.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.visibilityAngle << ", view " << c.fovDegrees << "°");
        auto layer = makeCounted<SkyLabelLayer>();
        layer->setFont(font.get());
        layer->addLabel("A", 10.0 * Degree, 30.0 * Degree, Spectrum(0.0f, 1.0f, 0.0f), c.visibilityAngle);
        const SkyView view { target, Eigen::Vector3d::UnitZ(), c.fovDegrees * Degree };
        // One solid glyph covers exactly 6 × 8 = 48 pixels, so a clipped or scaled glyph fails
        // too.
        EXPECT_EQ(draw(*layer, view), c.shown ? kGlyphWidth * kGlyphHeight : 0);
        if (c.shown) {
            // The text starts at the label's direction, the window's centre.
            EXPECT_EQ(testsupport::readPixel(kSize / 2 + 2, kSize / 2 + 3)[1], 255);
        }
    }
}

// A label 1.5° left of a 60° view's edge still writes its text into the
// window unless off-screen labels are culled; one behind the camera is
// never drawn.
TEST_F(SkyLabelDrawing, OffscreenLabelsAreCulledOnRequestAndBehindTheCameraNever)
{
    const SkyView view { testsupport::skyDirection(0.0, 0.0), Eigen::Vector3d::UnitZ(), 60.0 * Degree };
    // Right ascension grows to the left seen from inside with z up; the
    // left edge of the square window is 30° from its centre.
    const double edge = 30.0;
    struct Case {
        const char* name;
        double rightAscension; // degrees
        bool cull;
        bool shown;
    };
    // At 30.5° the label starts half a degree past the edge: tan 30.5° / tan 30° ≈ 1.02, about 2.6
    // pixels out in a 256-pixel window, while four glyphs run 24 pixels to the right. The last
    // case leaves culling off, so its empty window cannot be put down to the cull flag.
    const Case cases[] = {
        { "on screen, culled", 0.0, true, true },
        { "just off screen, culled", edge + 0.5, true, false },
        { "just off screen, not culled", edge + 0.5, false, true },
        { "behind the camera, not culled", 180.0, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = makeCounted<SkyLabelLayer>();
        layer->setFont(font.get());
        layer->setCullOffscreen(c.cull);
        layer->addLabel("AAAA", 0.0, c.rightAscension * Degree, Spectrum(1.0f, 1.0f, 1.0f), float(Pi));
        const int lit = draw(*layer, view);
        if (c.shown) {
            EXPECT_GT(lit, 0);
        } else {
            EXPECT_EQ(lit, 0);
        }
    }
}
