// Arrows, labels and planes drawn into the test context and read back.

#include "tavril/geometry/arrow_geometry.h"
#include "tavril/geometry/label_geometry.h"
#include "tavril/geometry/plane_geometry.h"
#include "tavril/render/data_chunk.h"
#include "tavril/render/render_context.h"
#include "tavril/render/view_projection.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/screenshot.h"
#include "tools/image_maps.h"
#include "tools/texture_font_builder.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using tavril::ArrowGeometry;
using tavril::CountedPtr;
using tavril::LabelGeometry;
using tavril::makeCounted;
using tavril::PlaneGeometry;
using tavril::RenderContext;
using tavril::Spectrum;
using tavril::ViewProjection;
using testsupport::readPixel;
using testsupport::Rgba;

namespace {

// Used for both directions, so the context has to be square. The literal 128 in the tests below is
// the centre of its 256 pixels.
constexpr int kSize = testsupport::GLTestContext::Width;

std::string text(const Rgba& c)
{
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

::testing::AssertionResult colorNear(int x, int y, int red, int green, int blue)
{
    // Two steps of tolerance absorb the rounding of blended 8-bit colours, such as 0.3 × 255 =
    // 76.5. Alpha is not compared.
    const Rgba actual = readPixel(x, y);
    if (std::abs(actual[0] - red) <= 2 && std::abs(actual[1] - green) <= 2 && std::abs(actual[2] - blue) <= 2) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << text(actual) << ", expected "
                                         << red << "," << green << "," << blue;
}

int litPixelCount()
{
    const std::vector<std::uint8_t> pixels = testsupport::readPixels(0, 0, kSize, kSize);
    int count = 0;
    // Four bytes a pixel, of which alpha is left out, so a black pixel counts as unlit whatever
    // its alpha.
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        if (pixels[i] > 0 || pixels[i + 1] > 0 || pixels[i + 2] > 0) {
            ++count;
        }
    }
    return count;
}

// Pixels whose colour differs between two read-back windows.
int differingPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    int count = 0;
    for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) {
            ++count;
        }
    }
    return count;
}

// One font glyph 'a': a solid 5 × 3 block with advance 6.
CountedPtr<tavril::TextureFont> solidGlyphFont()
{
    // The last two numbers place the glyph at (1, 1) in the 8 × 8 bitmap. The loops fill just
    // those 5 × 3 texels and leave a blank border, so that an 'a' drawn at one pixel a texel
    // lights exactly 15 pixels.
    std::vector<TextureFontBuilder::GlyphRecord> glyphs { { 'a', 5, 3, 0, 0, 6, 1, 1 } };
    std::vector<std::uint8_t> bitmap(64, 0);
    for (int y = 1; y < 4; ++y) {
        for (int x = 1; x < 6; ++x) {
            bitmap[std::size_t(y * 8 + x)] = 255;
        }
    }
    const QByteArray bytes = TextureFontBuilder::encode(8, 8, 3, 0, glyphs, bitmap, false);
    // The chunk is given a pointer into bytes, which therefore stays alive until the font is
    // loaded.
    tavril::DataChunk chunk(bytes.constData(), std::uint64_t(bytes.size()));
    return tavril::TextureFont::loadFromChunk(chunk);
}

// An opaque white 4 × 4 texture.
CountedPtr<tavril::TextureMap> whiteIcon()
{
    GLuint handle = 0;
    glGenTextures(1, &handle);
    glBindTexture(GL_TEXTURE_2D, handle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const std::vector<std::uint8_t> white(4 * 4 * 4, 255);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    // There are no mipmaps, and the default minifying filter would leave the texture incomplete
    // without them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return makeCounted<tavril::TextureMap>(handle, tavril::TextureProperties());
}

// The body-label disk as a texture.
CountedPtr<tavril::TextureMap> diskTexture(int size)
{
    // GL_RGBA with unsigned bytes expects red, green, blue and alpha in memory order, which this
    // format has on any machine. The image must live until glTexImage2D has copied it.
    const QImage disk = diskIcon(size).convertToFormat(QImage::Format_RGBA8888);
    GLuint handle = 0;
    glGenTextures(1, &handle);
    glBindTexture(GL_TEXTURE_2D, handle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, disk.constBits());
    // The disk is drawn smaller than its texture, 32 texels on 15 pixels, so it is smoothed.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    return makeCounted<tavril::TextureMap>(handle, tavril::TextureProperties());
}

// Gives each test a RenderContext of its own on the GL test context, with a square viewport and a
// reset model-view. State set directly through GL is not undone here, so a test that enables
// culling or depth testing turns it off again.
class SimpleGeometryDrawing : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        testsupport::GLTest::SetUp();
        // Holds back what creation logs; the text is shown only if no context comes out.
        testsupport::DebugLogCapture quiet;
        rc.reset(RenderContext::createContext(true, RenderContext::DepthShadowMaps));
        ASSERT_TRUE(rc) << quiet.text();
        rc->setViewportSize(kSize, kSize);
        rc->resetModelView();
    }

    void TearDown() override
    {
        rc.reset();
        RenderContext::releaseAll();
    }

    static void clear()
    {
        // Depth goes with colour: with depth testing on, depths from an earlier draw could hide
        // the same arrows drawn again.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    std::unique_ptr<RenderContext> rc;
};

} // namespace

// Looking down −z at arrows of length 1 through a window 0.1 wide: the
// shafts (radius 0.01) are 51 pixels thick, the heads far outside.
TEST_F(SimpleGeometryDrawing, ArrowsShowTheirAxesInTheirPass)
{
    // 256 pixels over 0.1 units make 2560 a unit, so a shaft 0.02 across covers 51 pixels, and the
    // probes 77 pixels from the centre lie at 0.03, clear of the other shafts.
    rc->setProjection(ViewProjection::createOrthographic(-0.05f, 0.05f, -0.05f, 0.05f, -10.0f, 10.0f));
    // Culled and depth-tested as the renderer draws.
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    const int centre = kSize / 2;
    const int right = centre + 77; // x = 0.03
    const int left = centre - 77;

    // A new ArrowGeometry shows the x arrow alone, hence the dark y axis in the first loop.
    auto arrows = makeCounted<ArrowGeometry>(0.9f, 0.01f, 0.1f, 0.02f);
    for (int pass : { 0, 1 }) {
        clear();
        rc->setRenderPass(pass);
        arrows->render(*rc, 0.0);
        if (pass == 0) {
            EXPECT_TRUE(colorNear(right, centre, 255, 0, 0)) << "x arrow";
            EXPECT_TRUE(colorNear(centre, right, 0, 0, 0)) << "no y arrow";
            EXPECT_TRUE(colorNear(left, centre, 0, 0, 0));
        } else {
            EXPECT_EQ(litPixelCount(), 0) << "opaque arrows stay out of the translucent pass";
        }
    }

    arrows->setOpacity(0.3f);
    for (int pass : { 0, 1 }) {
        clear();
        rc->setRenderPass(pass);
        arrows->render(*rc, 0.0);
        if (pass == 1) {
            EXPECT_TRUE(colorNear(right, centre, 77, 0, 0)) << "0.3 over black";
        } else {
            EXPECT_EQ(litPixelCount(), 0) << "translucent arrows stay out of the opaque pass";
        }
    }

    arrows->setOpacity(1.0f);
    // The value is a bit mask: 1 is the x arrow alone and 7 all three. The z head, of radius 0.02
    // or 51 pixels, points at the viewer and covers the origin but leaves the probes at 77 pixels
    // free.
    arrows->setVisibleArrows(7);
    clear();
    // The loop above left the translucent pass set, in which opaque arrows draw nothing.
    rc->setRenderPass(0);
    arrows->render(*rc, 0.0);
    testsupport::saveScreenshotPng("axis_triad");
    EXPECT_TRUE(colorNear(right, centre, 255, 0, 0)) << "x to the right";
    EXPECT_TRUE(colorNear(centre, right, 0, 255, 0)) << "y up";
    EXPECT_TRUE(colorNear(centre, centre, 0, 0, 255)) << "z toward the viewer";
    EXPECT_TRUE(colorNear(left, centre, 0, 0, 0));
    EXPECT_TRUE(colorNear(centre, left, 0, 0, 0));
    // render has to leave the model-view stack as it found it; a push without its pop would shift
    // whatever is drawn next.
    EXPECT_EQ(rc->modelViewDepth(), 0u);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

// A label 1000 km ahead at the centre of a view whose pixels subtend
// pixelSize: its point falls on window (128, 128) and its text starts a
// pixel to the right.
TEST_F(SimpleGeometryDrawing, LabelsDrawTextAndIconInTheTranslucentPass)
{
    const float fovY = 0.5f;
    // The width a pixel covers at distance 1: 2 × tan(0.25) / 256 ≈ 0.001995, so about 2 km at the
    // label's 1000 km.
    const float pixelSize = 2.0f * std::tan(fovY / 2.0f) / float(kSize);
    rc->setProjection(ViewProjection::createPerspective(fovY, 1.0f, 1.0f, 1e5f));
    rc->setPixelSize(pixelSize);
    rc->translateModelView(Eigen::Vector3f(0.0f, 0.0f, -1000.0f));
    rc->setRenderPass(1);
    const auto font = solidGlyphFont();
    ASSERT_TRUE(font);

    auto label = makeCounted<LabelGeometry>("a", font.get(), Spectrum::White(), 15.0f);
    clear();
    label->render(*rc, 0.0);
    // The renderer may skip a label on this answer, so it has to agree with render: true in the
    // opaque pass or when faded out, false when something shows.
    EXPECT_FALSE(label->drawsNothing(*rc, 1000.0f, 0.0));
    // Labels are drawn at opacity 0.99, and 0.99 × 255 = 252. The glyph's 5 columns start at 129,
    // so 131 is the middle one.
    EXPECT_TRUE(colorNear(131, 129, 252, 252, 252)) << "glyph at 0.99";
    EXPECT_TRUE(colorNear(127, 129, 0, 0, 0)) << "left of the text";
    EXPECT_EQ(litPixelCount(), 15);

    rc->setRenderPass(0);
    clear();
    label->render(*rc, 0.0);
    EXPECT_EQ(litPixelCount(), 0) << "nothing in the opaque pass";
    EXPECT_TRUE(label->drawsNothing(*rc, 1000.0f, 0.0)) << "the renderer may skip it there";
    rc->setRenderPass(1);

    // A 15-pixel green icon centred on the point, the text 8 pixels right of it.
    const auto icon = whiteIcon();
    label->setIcon(icon.get());
    label->setIconColor(Spectrum(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(label->drawnTextOffset(), Eigen::Vector3f(8.0f, 0.0f, 0.0f));
    clear();
    label->render(*rc, 0.0);
    testsupport::saveScreenshotPng("label_with_icon");
    EXPECT_TRUE(colorNear(138, 129, 252, 252, 252)) << "glyph after the icon";
    // The icon spans 128 ± 7.5, so its edges fall within pixels; the loops stay between 122 and
    // 134, clear of them. ASSERT stops at the first bad pixel instead of reporting up to 169.
    for (int y = 122; y <= 134; ++y) {
        for (int x = 122; x <= 134; ++x) {
            ASSERT_TRUE(colorNear(x, y, 0, 252, 0)) << "inside the icon";
        }
    }
    EXPECT_TRUE(colorNear(118, 128, 0, 0, 0)) << "left of the icon";
    EXPECT_TRUE(colorNear(137, 134, 0, 0, 0)) << "right of the icon, above the text";
    EXPECT_TRUE(colorNear(128, 118, 0, 0, 0)) << "below the icon";
    EXPECT_TRUE(colorNear(128, 138, 0, 0, 0)) << "above the icon";
    // Takes off the glyph's 15 pixels. A 15-pixel square holds 225, and a pixel more or less a
    // side is allowed because of the half-pixel edges.
    const int lit = litPixelCount() - 15;
    EXPECT_GE(lit, 14 * 14);
    EXPECT_LE(lit, 16 * 16);

    // Fade size 60 px × pixelSize × 1000 km looks 60 pixels: half opacity.
    label->setFadeRange(makeCounted<tavril::FadeRange>(40.0f, 100.0f, 40.0f, 20.0f).get());
    label->setFadeSize(60.0f * pixelSize * 1000.0f);
    clear();
    label->render(*rc, 0.0);
    EXPECT_TRUE(colorNear(138, 129, 126, 126, 126)) << "text at half opacity";
    EXPECT_TRUE(colorNear(128, 128, 0, 126, 0)) << "icon at half opacity";
    EXPECT_FALSE(label->drawsNothing(*rc, 1000.0f, 0.0));

    // Faded out: neither text nor icon.
    label->setFadeSize(30.0f * pixelSize * 1000.0f);
    clear();
    label->render(*rc, 0.0);
    EXPECT_EQ(litPixelCount(), 0);
    EXPECT_TRUE(label->drawsNothing(*rc, 1000.0f, 0.0)) << "faded out";

    auto empty = makeCounted<LabelGeometry>("", font.get(), Spectrum::White(), 15.0f);
    clear();
    empty->render(*rc, 0.0);
    EXPECT_EQ(litPixelCount(), 0) << "empty text without icon";
    EXPECT_EQ(rc->modelViewDepth(), 0u);
}

// A body label as the view makes it: the built-in font, the disk icon in
// the label colour, text beginning past the icon.
TEST_F(SimpleGeometryDrawing, BodyLabelShowsDiskAndName)
{
    const float fovY = 0.5f;
    const float pixelSize = 2.0f * std::tan(fovY / 2.0f) / float(kSize);
    rc->setProjection(ViewProjection::createPerspective(fovY, 1.0f, 1.0f, 1e5f));
    rc->setPixelSize(pixelSize);
    rc->setRenderPass(1);
    testsupport::DebugLogCapture quiet;
    rc->setDefaultFont(tavril::TextureFont::defaultFont());
    const auto disk = diskTexture(32);
    const Spectrum yellow(1.0f, 1.0f, 0.0f);
    clear();
    // Only whether it is 0 counts: the second label goes 40 pixels lower, out of the rows probed
    // below.
    int column = 0;
    for (const char* name : { "Moon", "Europa" }) {
        auto label = makeCounted<LabelGeometry>(name, nullptr, yellow, 15.0f);
        label->setIcon(disk.get());
        label->setIconColor(yellow);
        rc->resetModelView();
        // Two labels 40 pixels apart, one above the other.
        rc->translateModelView(Eigen::Vector3f(-0.1f, column == 0 ? 0.0f : -40.0f * pixelSize, -1.0f) * 1000.0f);
        label->render(*rc, 0.0);
        ++column;
    }
    testsupport::saveScreenshotPng("body_labels");
    // The first label point lies at window (77.9, 128): disk centre lit, the
    // corners of its 15-pixel square dark, text right of it.
    const int x = int(std::floor(128.0f - 0.1f / pixelSize));
    EXPECT_TRUE(colorNear(x, 128, 252, 252, 0)) << "disk centre";
    EXPECT_TRUE(colorNear(x - 7, 128 + 7, 0, 0, 0)) << "outside the disk, inside its square";
    int textPixels = 0;
    // The icon moves the text 8 pixels right of the point, and the text starts one pixel further.
    // Red is enough to tell yellow from black.
    for (int px = x + 9; px < x + 60; ++px) {
        for (int py = 126; py < 142; ++py) {
            textPixels += readPixel(px, py)[0] > 128 ? 1 : 0;
        }
    }
    EXPECT_GT(textPixels, 20) << "the name right of the disk";
    rc->setDefaultFont(nullptr);
}

// Names are UTF-8: a label shows the built-in font's glyphs of their letters,
// which for letters of Latin-1 are those of the name's Latin-1 bytes drawn one
// a character, and never the glyphs of its UTF-8 bytes ("Ã©" for "é"). A
// right-to-left mark has no glyph and takes no room.
TEST_F(SimpleGeometryDrawing, LabelsShowTheLettersOfNamesOutsideAscii)
{
    const float fovY = 0.5f;
    rc->setProjection(ViewProjection::createPerspective(fovY, 1.0f, 1.0f, 1e5f));
    rc->setPixelSize(2.0f * std::tan(fovY / 2.0f) / float(kSize));
    rc->setRenderPass(1);
    testsupport::DebugLogCapture quiet;
    rc->setDefaultFont(tavril::TextureFont::defaultFont());
    ASSERT_TRUE(rc->defaultFont());
    const Spectrum yellow(1.0f, 1.0f, 0.0f);
    // The opacity a label draws with, needed for the direct draws to match it pixel for pixel.
    const float alpha = 0.99f;

    struct Case {
        const char* name; // UTF-8
        const char* letters; // the same letters one byte each
    };
    const Case cases[] = {
        { "Caf\xc3\xa9 Probe", "Caf\xe9 Probe" },
        { "\xc3\x85lesund S\xc3\xb8ndre", "\xc5lesund S\xf8ndre" },
        { "\xe2\x80\x8fMars", "Mars" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters);
        auto label = makeCounted<LabelGeometry>(c.name, nullptr, yellow, 15.0f);
        // Draws from the same cleared window and position each time, so two results differ by
        // their text alone.
        const auto drawn = [&](const std::function<void()>& draw) {
            clear();
            rc->resetModelView();
            rc->translateModelView(Eigen::Vector3f(-0.05f, 0.0f, -1.0f) * 1000.0f);
            draw();
            return testsupport::readPixels(0, 0, kSize, kSize);
        };
        const auto shown = drawn([&] { label->render(*rc, 0.0); });
        const auto letters = drawn([&] {
            // Latin1Encoding takes each byte as one character, which makes this the expected
            // picture. Given c.name below, it yields the wrong one, where the two bytes of "é"
            // become two letters.
            rc->drawEncodedText(label->drawnTextOffset(), c.letters, nullptr, tavril::Latin1Encoding, yellow, alpha);
        });
        const auto bytes = drawn([&] {
            rc->drawEncodedText(label->drawnTextOffset(), c.name, nullptr, tavril::Latin1Encoding, yellow, alpha);
        });
        // Guards the comparison below: two empty windows would be equal too.
        EXPECT_GT(differingPixels(letters, std::vector<std::uint8_t>(letters.size(), 0)), 20) << "the letters show";
        EXPECT_EQ(differingPixels(shown, letters), 0);
        EXPECT_GT(differingPixels(shown, bytes), 0);
    }
    rc->setDefaultFont(nullptr);
}

// One unit per pixel, shifted half a pixel so that lines at whole units
// cover whole pixel columns and rows.
TEST_F(SimpleGeometryDrawing, PlaneShowsOpaqueGridOverFaintFill)
{
    rc->setProjection(ViewProjection::createOrthographic(-128.0f, 128.0f, -128.0f, 128.0f, -10.0f, 10.0f));
    rc->translateModelView(Eigen::Vector3f(0.5f, 0.5f, 0.0f));
    // Culled as the renderer draws: one of the fill's two windings shows.
    glEnable(GL_CULL_FACE);
    auto plane = makeCounted<PlaneGeometry>();
    // The scale is half the side: the square runs from −100 to 100, window 28 to 228, with lines
    // every 25 units. Column 140 lies between the lines at 128 and 153.
    plane->setScale(100.0);
    plane->setGridSpacing(25.0);

    clear();
    rc->setRenderPass(0);
    plane->render(*rc, 0.0);
    const int gridLine = 128 + 25;
    const int between = 128 + 12;
    EXPECT_TRUE(colorNear(gridLine, between, 128, 128, 128)) << "vertical line";
    EXPECT_TRUE(colorNear(between, 128 - 75, 128, 128, 128)) << "horizontal line";
    EXPECT_TRUE(colorNear(28, between, 128, 128, 128)) << "outline";
    EXPECT_TRUE(colorNear(between, between, 0, 0, 0)) << "no fill in the opaque pass";

    rc->setRenderPass(1);
    // Drawn over the opaque pass without clearing. The fill gives 0.2 × 128 ≈ 26 on black, and 0.2
    // × 128 + 0.8 × 128 = 128 on a line.
    plane->render(*rc, 0.0);
    testsupport::saveScreenshotPng("gridded_plane");
    EXPECT_TRUE(colorNear(between, between, 26, 26, 26)) << "fill at 0.2";
    EXPECT_TRUE(colorNear(gridLine, between, 128, 128, 128)) << "the fill keeps grey lines grey";
    EXPECT_TRUE(colorNear(20, between, 0, 0, 0)) << "outside the square";
    EXPECT_TRUE(colorNear(236, between, 0, 0, 0)) << "outside the square";

    // Opaque: the renderer calls only the opaque pass, which draws lines alone.
    plane->setOpacity(1.0f);
    ASSERT_TRUE(plane->isOpaque());
    clear();
    rc->setRenderPass(0);
    plane->render(*rc, 0.0);
    EXPECT_TRUE(colorNear(between, between, 0, 0, 0));
    EXPECT_TRUE(colorNear(gridLine, between, 128, 128, 128));
    EXPECT_EQ(rc->modelViewDepth(), 0u);
    glDisable(GL_CULL_FACE);
}
