/*
 * Draws an image of the sky on the inside of a sphere in a real GL context and checks the pixels
 * read back, along with the tiles a draw leaves in the layer. The fixture sets up the render
 * context and cull state, and its draw() clears to black, applies a view and renders the layer. A
 * small texture whose texels all differ in colour lets the centre pixel tell which texel a
 * direction shows. From there the tests cover the missing texture, tile depth, orientation, tint
 * and opacity.
 */
#include "tavril/geometry/sky_image_layer.h"

#include "tavril/render/render_context.h"
#include "tavril/render/texture_map.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/sky_view.h"

#include <Eigen/Geometry>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using tavril::CountedPtr;
using tavril::GlobeTile;
using tavril::makeCounted;
using tavril::RenderContext;
using tavril::SkyImageLayer;
using tavril::Spectrum;
using tavril::TextureMap;
using tavril::TextureProperties;
using testsupport::GLTestContext;
using testsupport::readPixel;
using testsupport::Rgba;
using testsupport::SkyView;
using testsupport::skyDirection;

namespace {

constexpr double Degree = M_PI / 180.0;
// Odd texel counts keep s = 0.25, 0.625, 0.75 and t = 0.25, 0.75 off texel edges.
constexpr int TexWidth = 10;
constexpr int TexHeight = 6;

// Red runs from 20 to 227 in steps of 23 and green from 30 to 215 in steps of 37, so the values
// fit a byte and neighbours differ by far more than the tolerance of 2. No channel reaches zero,
// so a drawn texel cannot pass for the black background.
Eigen::Vector3i texelColor(int x, int y)
{
    return { 20 + 23 * x, 30 + 37 * y, 220 - 40 * ((x + y) % 3) };
}

// Each texel its own colour, sampled nearest; repeated in s, clamped in t as
// the sky image is.
CountedPtr<TextureMap> distinctTexelTexture()
{
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < TexHeight; ++y) {
        for (int x = 0; x < TexWidth; ++x) {
            const Eigen::Vector3i color = texelColor(x, y);
            pixels.insert(pixels.end(),
                { std::uint8_t(color.x()), std::uint8_t(color.y()), std::uint8_t(color.z()), std::uint8_t(255) });
        }
    }
    TextureProperties properties;
    properties.addressT = TextureProperties::Clamp;
    properties.useMipmaps = false;
    auto texture = makeCounted<TextureMap>("", nullptr, properties);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    EXPECT_TRUE(texture->generate(pixels.data(), pixels.size(), TexWidth, TexHeight, TextureMap::R8G8B8A8));
    // The filters belong to the texture object, so they are set once generate() has made it.
    // Nearest sampling keeps neighbouring texels from mixing into the colour a test compares.
    glBindTexture(GL_TEXTURE_2D, texture->handle());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

void collectLeaves(const GlobeTile* tile, std::vector<const GlobeTile*>& leaves)
{
    // A culled tile is dropped with its whole subtree before its children are looked at, so what
    // is gathered is the set of unsplit tiles that survived culling in the last draw.
    if (tile->culled) {
        return;
    }
    if (!tile->isSplit()) {
        leaves.push_back(tile);
        return;
    }
    for (const GlobeTile* child : tile->children) {
        collectLeaves(child, leaves);
    }
}

class SkyImageLayerTest : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        testsupport::DebugLogCapture quiet;
        m_rc.reset(RenderContext::createContext(true, RenderContext::DepthShadowMaps));
        // When this fails, SetUp() returns, the test body is skipped and TearDown() still runs, so
        // the teardown has to cope with an empty m_rc.
        ASSERT_TRUE(m_rc) << quiet.text();
        // The renderer's sky pass: back faces culled, no depth test.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glDisable(GL_DEPTH_TEST);
    }

    void TearDown() override
    {
        glDisable(GL_CULL_FACE);
        m_rc.reset();
        RenderContext::releaseAll();
    }

    void draw(SkyImageLayer& layer, const SkyView& view, float pixelSize = 0.0f)
    {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        view.apply(*m_rc);
        // Set after view.apply() so that the given size has the last word; zero keeps whatever the
        // view left.
        if (pixelSize > 0.0f) {
            m_rc->setPixelSize(pixelSize);
        }
        layer.render(*m_rc, 0.0);
    }

    // Alpha is ignored, and one non-zero colour channel anywhere is enough to count as drawn.
    static bool allBlack()
    {
        const std::vector<std::uint8_t> pixels = testsupport::readPixels(0, 0, GLTestContext::Width, GLTestContext::Height);
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            if (pixels[i] != 0 || pixels[i + 1] != 0 || pixels[i + 2] != 0) {
                return false;
            }
        }
        return true;
    }

    std::unique_ptr<RenderContext> m_rc;
};

TEST_F(SkyImageLayerTest, DrawsNothingAndBuildsNoTilesUntilTheTextureIsResident)
{
    const SkyView view { skyDirection(90.0, 45.0), Eigen::Vector3d::UnitZ(), 60.0 * Degree };
    SkyImageLayer layer;
    draw(layer, view);
    EXPECT_TRUE(allBlack());
    // A black frame alone could also come from tiles that were built and drew nothing; the empty
    // pool shows that render() stopped before building them.
    EXPECT_EQ(layer.tilePool().size(), 0u);

    // Named but not loaded: no GL texture yet.
    TextureProperties properties;
    auto pending = makeCounted<TextureMap>("textures/milkyway.jpg", nullptr, properties);
    layer.setTexture(pending.get());
    draw(layer, view);
    EXPECT_TRUE(allBlack());
    EXPECT_EQ(layer.tilePool().size(), 0u);

    auto texture = distinctTexelTexture();
    layer.setTexture(texture.get());
    draw(layer, view);
    EXPECT_FALSE(allBlack());
    EXPECT_GT(layer.tilePool().size(), 0u);
}

TEST_F(SkyImageLayerTest, CentredEyeAtPixelSizeOneThousandthGivesLeavesThreeLevelsDown)
{
    auto texture = distinctTexelTexture();
    SkyImageLayer layer;
    layer.setTexture(texture.get());
    const SkyView view { skyDirection(30.0, 10.0), Eigen::Vector3d::UnitZ(), 60.0 * Degree };
    draw(layer, view, 0.001f);

    std::vector<const GlobeTile*> leaves;
    const auto roots = layer.rootTiles();
    ASSERT_TRUE(roots.first && roots.second);
    collectLeaves(roots.first, leaves);
    collectLeaves(roots.second, leaves);
    // Without this check a view with everything culled would pass, since the loop below would have
    // nothing to test.
    ASSERT_FALSE(leaves.empty());
    for (const GlobeTile* leaf : leaves) {
        // From the centre all parts of the sphere are equally far away, so one depth is expected
        // throughout the view. The extent halves with each level: 1 / 2³ = 0.125.
        EXPECT_EQ(leaf->level, 3);
        EXPECT_FLOAT_EQ(leaf->extent, 0.125f);
    }
}

// From inside the sphere a direction shows the texel at s = 0.5 + λ/2π,
// t = 0.5 − φ/π of the layer's frame; the orientation turns that frame into the sky's.
TEST_F(SkyImageLayerTest, EachDirectionShowsItsTexel)
{
    struct Case {
        double ra;
        double dec;
        double turnDegrees; // about the celestial pole
        double s;
        double t;
    };
    // RA 90° gives s = 0.5 + 90 / 360 = 0.75 and Dec 45° gives t = 0.5 − 45 / 180 = 0.25. RA 270°
    // counts as −90°, so s = 0.25. In the last row the layer is turned by 45°, which leaves the
    // same sky direction at longitude 90° − 45° = 45° in the layer's frame, and s = 0.5 + 45 / 360
    // = 0.625.
    const Case cases[] = {
        { 90.0, 45.0, 0.0, 0.75, 0.25 },
        { 270.0, -45.0, 0.0, 0.25, 0.75 },
        { 90.0, 45.0, 45.0, 0.625, 0.25 },
    };
    auto texture = distinctTexelTexture();
    for (const Case& c : cases) {
        // A fresh layer for each case keeps the orientation and tiles of the one before out of the
        // result.
        SkyImageLayer layer;
        layer.setTexture(texture.get());
        layer.setOrientation(Eigen::Quaterniond(Eigen::AngleAxisd(c.turnDegrees * Degree, Eigen::Vector3d::UnitZ())));
        const SkyView view { skyDirection(c.ra, c.dec), Eigen::Vector3d::UnitZ(), 40.0 * Degree };
        draw(layer, view);
        // Truncation picks the texel holding the coordinate: in the turned case 0.625 × 10 = 6.25
        // and 0.25 × 6 = 1.5 give texel (6, 1), coloured (158, 67, 180).
        const Eigen::Vector3i expected = texelColor(int(c.s * TexWidth), int(c.t * TexHeight));
        const Rgba pixel = readPixel(GLTestContext::Width / 2, GLTestContext::Height / 2);
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_NEAR(pixel[channel], expected[channel], 2)
                << "RA " << c.ra << ", Dec " << c.dec << ", turn " << c.turnDegrees << ", channel " << channel;
        }
    }
}

TEST_F(SkyImageLayerTest, TintAndOpacityScaleTheImageOverTheSky)
{
    auto texture = distinctTexelTexture();
    SkyImageLayer layer;
    layer.setTexture(texture.get());
    layer.setTint(Spectrum(1.0f, 0.5f, 0.25f));
    layer.setOpacity(0.45f);
    const SkyView view { skyDirection(90.0, 45.0), Eigen::Vector3d::UnitZ(), 40.0 * Degree };
    draw(layer, view);
    testsupport::saveScreenshot("sky_image_tinted");

    // The view is that of s = 0.75, t = 0.25, so the centre shows texel (7, 1), coloured (181, 67,
    // 140).
    const Eigen::Vector3i texel = texelColor(7, 1);
    const Eigen::Vector3d tint(1.0, 0.5, 0.25);
    const Rgba pixel = readPixel(GLTestContext::Width / 2, GLTestContext::Height / 2);
    for (int channel = 0; channel < 3; ++channel) {
        // The background is black and adds nothing, so red should be 181 × 0.45 = 81, green 67 ×
        // 0.5 × 0.45 = 15 and blue 140 × 0.25 × 0.45 = 16. Opacity applied twice would give a red
        // near 37 and fail.
        EXPECT_NEAR(pixel[channel], texel[channel] * tint[channel] * 0.45, 2) << "channel " << channel;
    }
    // The inside is drawn with front faces culled; back-face culling is restored.
    GLint cullFace = 0;
    // The cull mode is GL state that outlives the draw; left at GL_FRONT, it would make later
    // passes lose their outward faces.
    glGetIntegerv(GL_CULL_FACE_MODE, &cullFace);
    EXPECT_EQ(cullFace, GL_BACK);
}

} // namespace
