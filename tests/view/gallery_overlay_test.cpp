#include "app/view/gallery_overlay.h"

#include "tavril/render/texture_map.h"
#include "tavril/render/texture_properties.h"
#include "tests/support/gl_test.h"
#include "tests/support/screenshot.h"
#include "tests/support/solid_glyph_font.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace tavril;
using testsupport::GLTestContext;

namespace {

constexpr int kSize = GLTestContext::Width;
constexpr int kColumns = 10;
constexpr int kRows = 4;
const Eigen::Vector4i kViewport(0, 0, kSize, kSize);

CountedPtr<TextureMap> whitePicture()
{
    auto picture = makeCounted<TextureMap>("white", nullptr, TextureProperties(TextureProperties::Clamp));
    const std::vector<std::uint8_t> pixels(4 * 4 * 4, 255);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    picture->generate(pixels.data(), pixels.size(), 4, 4, TextureMap::R8G8B8A8);
    return picture;
}

// In a square view the gallery's camera (45 degrees high) stands where the
// band's chord, 50 sin 30° either side of the middle at 50 cos 30° ahead of
// the band's centre, takes four fifths of the width.
const double kSquareViewOffset = -(50.0 * std::sin(M_PI / 6.0) / (0.8 * std::tan(M_PI / 8.0)) - 50.0 * std::cos(M_PI / 6.0));

// Where a gallery point lands in the square view, in GL pixels from the bottom left.
Eigen::Vector2d projected(const Eigen::Vector3f& point)
{
    const double f = 1.0 / std::tan(M_PI / 8.0);
    const Eigen::Vector3d eye = point.cast<double>() + Eigen::Vector3d(0.0, 0.0, kSquareViewOffset);
    return Eigen::Vector2d(kSize / 2.0 * (1.0 + f * eye.x() / -eye.z()), kSize / 2.0 * (1.0 + f * eye.y() / -eye.z()));
}

int redAt(const Eigen::Vector2d& pixel)
{
    return testsupport::readPixel(int(pixel.x()), int(pixel.y()))[0];
}

int pickAt(const GalleryOverlay& gallery, const Eigen::Vector2d& pixel)
{
    // Window y runs down.
    return gallery.pick(kViewport, int(pixel.x()), kSize - 1 - int(pixel.y()));
}

class GalleryOverlayTest : public testsupport::GLTest {
protected:
    // A full wall of 40 white tiles, opened and faded in.
    void fill(GalleryOverlay& gallery) const
    {
        const CountedPtr<TextureMap> white = whitePicture();
        for (int i = 0; i < kColumns * kRows; ++i) {
            gallery.addImage(white, i == 12 ? "mars" : "tile " + std::to_string(i));
        }
        gallery.setVisible(true);
        gallery.update(1.0);
    }

    void render(GalleryOverlay& gallery) const
    {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gallery.render(kViewport);
    }
};

TEST_F(GalleryOverlayTest, TilesLieOnTheBand)
{
    GalleryOverlay gallery(kColumns, kRows, 1.0f);
    fill(gallery);
    EXPECT_EQ(gallery.tileRow(10), 1);
    EXPECT_EQ(gallery.tileColumn(10), 0);
    EXPECT_EQ(gallery.tileRow(39), 3);
    EXPECT_EQ(gallery.tileColumn(39), 9);

    const Eigen::Vector3f first = gallery.tileCentre(0);
    EXPECT_NEAR(first.x(), -25.0, 1e-4);
    EXPECT_NEAR(first.y(), 10.4, 1e-4);
    EXPECT_NEAR(first.z(), -43.30127, 1e-4);
    EXPECT_NEAR(gallery.tileCentre(39).y(), -10.4, 1e-4);
    EXPECT_NEAR(gallery.tileHalfSize(0), 2.37887, 1e-4);
    EXPECT_NEAR(gallery.viewOffset(kViewport), kSquareViewOffset, 1e-4);
}

TEST_F(GalleryOverlayTest, OpenGalleryLightsTilesAndPicksThem)
{
    GalleryOverlay gallery(kColumns, kRows, 1.0f);
    fill(gallery);
    render(gallery);
    testsupport::saveScreenshotPng("gallery_open");

    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
            const int index = row * kColumns + column;
            const Eigen::Vector2d centre = projected(gallery.tileCentre(index));
            EXPECT_GE(redAt(centre), 253);
            EXPECT_EQ(pickAt(gallery, centre), index);
            if (column + 2 < kColumns) {
                const Eigen::Vector2d gap
                    = projected((gallery.tileCentre(index) + gallery.tileCentre(index + 1)) / 2.0f);
                EXPECT_EQ(redAt(gap), 0);
                EXPECT_EQ(pickAt(gallery, gap), -1);
            }
            if (row + 1 < kRows) {
                const Eigen::Vector2d gap
                    = projected((gallery.tileCentre(index) + gallery.tileCentre(index + kColumns)) / 2.0f);
                EXPECT_EQ(redAt(gap), 0);
                EXPECT_EQ(pickAt(gallery, gap), -1);
            }
        }
    }
}

// At every size of the view the whole band shows, clear of the edges and of
// the tool bar's 32 pixels at a 1024-pixel window: the first and the last
// column stand a tenth of the width in from the sides, or, in a view so wide
// that the rows would then overflow its height, the rows take four fifths of
// the height. Only the outer columns are drawn, to be told apart.
TEST_F(GalleryOverlayTest, TheBandFitsTheViewAtEverySize)
{
    struct Case {
        const char* name;
        int width;
        int height;
        bool rowsFit; // the height rather than the width sets the size
    };
    const Case cases[] = {
        { "square", 256, 256, false },
        { "1024 x 740", 256, 185, false },
        { "16:10", 256, 160, false },
        { "16:9", 256, 144, false },
        { "twice as wide as high", 256, 128, true },
        { "a wide strip", 256, 80, true },
        { "tall", 128, 256, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GalleryOverlay gallery(kColumns, kRows, 1.0f);
        const CountedPtr<TextureMap> white = whitePicture();
        for (int i = 0; i < kColumns * kRows; ++i) {
            const int column = i % kColumns;
            gallery.addImage(column == 0 || column + 1 == kColumns ? white : nullptr, "tile " + std::to_string(i));
        }
        gallery.setVisible(true);
        gallery.update(1.0);
        glClear(GL_COLOR_BUFFER_BIT);
        glViewport(0, 0, c.width, c.height);
        const Eigen::Vector4i viewport(0, 0, c.width, c.height);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gallery.render(viewport);
        glViewport(0, 0, kSize, kSize);
        const std::vector<std::uint8_t> pixels = testsupport::readPixels(0, 0, c.width, c.height);

        // Lit columns left and right of the middle, and lit rows.
        int left[2] = { c.width, -1 };
        int right[2] = { c.width, -1 };
        int rows[2] = { c.height, -1 };
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                if (pixels[std::size_t(4 * (y * c.width + x))] < 128) {
                    continue;
                }
                int* span = x < c.width / 2 ? left : right;
                span[0] = std::min(span[0], x);
                span[1] = std::max(span[1], x);
                rows[0] = std::min(rows[0], y);
                rows[1] = std::max(rows[1], y);
            }
        }
        ASSERT_GE(left[1], 0);
        ASSERT_GE(right[1], 0);
        EXPECT_GE(left[0], c.width / 32) << "under the tool bar";
        EXPECT_LE(right[1], c.width - 2);
        EXPECT_GE(rows[0], 1);
        EXPECT_LE(rows[1], c.height - 2);
        const double leftCentre = (left[0] + left[1] + 1) / 2.0;
        const double rightCentre = (right[0] + right[1] + 1) / 2.0;
        EXPECT_NEAR(leftCentre + rightCentre, c.width, 1.0) << "centred";
        if (c.rowsFit) {
            EXPECT_GT(leftCentre, 0.1 * c.width + 2.0);
            EXPECT_NEAR(rows[1] - rows[0] + 1, 0.8 * c.height, 2.0);
        } else {
            EXPECT_NEAR(leftCentre, 0.1 * c.width, 1.5);
            EXPECT_NEAR(rightCentre, 0.9 * c.width, 1.5);
            EXPECT_LT(rows[1] - rows[0] + 1, 0.8 * c.height);
        }
    }
    glClear(GL_COLOR_BUFFER_BIT);
}

TEST_F(GalleryOverlayTest, NothingIsPickedBeforeTheGalleryFadesIn)
{
    GalleryOverlay gallery(kColumns, kRows, 1.0f);
    const CountedPtr<TextureMap> white = whitePicture();
    gallery.addImage(white, "Mars");
    const Eigen::Vector2d centre = projected(gallery.tileCentre(0));
    gallery.setVisible(true);
    EXPECT_EQ(pickAt(gallery, centre), -1);
    EXPECT_FALSE(gallery.click(kViewport, int(centre.x()), kSize - 1 - int(centre.y())));
    EXPECT_TRUE(gallery.isVisible());
    // Closed again before the first tick: nothing is drawn.
    gallery.setVisible(false);
    render(gallery);
    EXPECT_EQ(testsupport::readPixel(int(centre.x()), int(centre.y()))[0], 0);
}

TEST_F(GalleryOverlayTest, HoverRaisesAndDropsTheName)
{
    GalleryOverlay gallery(kColumns, kRows, 1.0f);
    fill(gallery);
    const Eigen::Vector2d centre = projected(gallery.tileCentre(12));
    gallery.hover(kViewport, int(centre.x()), kSize - 1 - int(centre.y()));
    EXPECT_EQ(gallery.hoverIndex(), 12);
    gallery.update(1.0 / 6.0);
    EXPECT_NEAR(gallery.tileHighlight(12), 1.0f, 1e-6);
    EXPECT_EQ(gallery.tileHighlight(11), 0.0f);

    const Eigen::Vector2d gap = projected((gallery.tileCentre(12) + gallery.tileCentre(13)) / 2.0f);
    gallery.hover(kViewport, int(gap.x()), kSize - 1 - int(gap.y()));
    EXPECT_EQ(gallery.hoverIndex(), -1);
    gallery.update(0.25);
    EXPECT_NEAR(gallery.tileHighlight(12), 0.5f, 1e-6);
    gallery.update(0.25);
    EXPECT_EQ(gallery.tileHighlight(12), 0.0f);
}

TEST_F(GalleryOverlayTest, HighlightedNameShowsBelowItsTile)
{
    GalleryOverlay gallery(kColumns, kRows, 1.0f);
    // Two glyphs 6 x 8 pixels: the name spans 12 pixels centred under the tile.
    gallery.setFont(testsupport::makeSolidGlyphFont("ab", 6, 8));
    const CountedPtr<TextureMap> white = whitePicture();
    for (const char* name : { "tile 0", "tile 1", "ab" }) {
        gallery.addImage(white, name);
    }
    gallery.setVisible(true);
    gallery.update(1.0);
    const Eigen::Vector2d centre = projected(gallery.tileCentre(2));
    const Eigen::Vector2d bottom
        = projected(gallery.tileCentre(2) - Eigen::Vector3f(0.0f, gallery.tileHalfSize(2), 0.0f));
    const int x = int(bottom.x());
    const int y = int(bottom.y()) - 15;

    struct Case {
        double hover; // seconds hovered
        int expected;
    };
    for (const Case& c : { Case { 0.0, 0 }, Case { 1.0 / 12.0, 128 }, Case { 1.0, 255 } }) {
        SCOPED_TRACE(c.hover);
        gallery.hover(kViewport, int(centre.x()), kSize - 1 - int(centre.y()));
        gallery.update(c.hover);
        glClear(GL_COLOR_BUFFER_BIT);
        render(gallery);
        EXPECT_NEAR(testsupport::readPixel(x - 3, y + 4)[0], c.expected, 2);
        EXPECT_NEAR(testsupport::readPixel(x + 3, y + 4)[0], c.expected, 2);
        EXPECT_EQ(testsupport::readPixel(x - 9, y + 4)[0], 0);
        EXPECT_EQ(testsupport::readPixel(x, y - 4)[0], 0);
        gallery.hover(kViewport, 0, 0);
        gallery.update(1.0);
    }
    testsupport::saveScreenshotPng("gallery_name");
}

// Names are UTF-8: "aé" shows two 6-pixel glyphs centred under the tile,
// not the three of its bytes one a character ("aÃ©"); a right-to-left mark
// has no glyph and takes no room.
TEST_F(GalleryOverlayTest, HighlightedNameOutsideAsciiShowsItsLetters)
{
    struct Case {
        const char* name;
        int glyphs;
    };
    const Case cases[] = { { "a\xc3\xa9", 2 }, { "\xe2\x80\x8f\xc3\xa9", 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GalleryOverlay gallery(kColumns, kRows, 1.0f);
        gallery.setFont(testsupport::makeSolidGlyphFont(U"a\u00e9\u00c3\u00a9\u00e2", 6, 8));
        gallery.addImage(whitePicture(), c.name);
        gallery.setVisible(true);
        gallery.update(1.0);
        const Eigen::Vector2d centre = projected(gallery.tileCentre(0));
        const Eigen::Vector2d bottom
            = projected(gallery.tileCentre(0) - Eigen::Vector3f(0.0f, gallery.tileHalfSize(0), 0.0f));
        gallery.hover(kViewport, int(centre.x()), kSize - 1 - int(centre.y()));
        gallery.update(1.0);
        glClear(GL_COLOR_BUFFER_BIT);
        render(gallery);

        // The row through the glyphs, well below the tile.
        const int y = int(bottom.y()) - 15 + 4;
        int left = kSize, right = -1, lit = 0;
        for (int x = 0; x < kSize; ++x) {
            if (testsupport::readPixel(x, y)[0] > 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                ++lit;
            }
        }
        // A glyph's texture coordinates start half a texel in, so at some
        // pen positions its last column samples the empty texel beside it.
        EXPECT_GE(lit, 5 * c.glyphs);
        EXPECT_LE(lit, 6 * c.glyphs);
        EXPECT_NEAR(right - left + 1, 6 * c.glyphs, 1);
        EXPECT_NEAR((left + right + 1) / 2.0, bottom.x(), 1.0) << "centred under the tile";
    }
}

TEST_F(GalleryOverlayTest, ClickedTileGrowsAsTheGalleryCloses)
{
    GalleryOverlay gallery(kColumns, kRows, 1.0f);
    fill(gallery);
    const Eigen::Vector2d gap = projected((gallery.tileCentre(12) + gallery.tileCentre(13)) / 2.0f);
    EXPECT_FALSE(gallery.click(kViewport, int(gap.x()), kSize - 1 - int(gap.y())));
    EXPECT_TRUE(gallery.isVisible());

    const Eigen::Vector2d centre = projected(gallery.tileCentre(12));
    ASSERT_TRUE(gallery.click(kViewport, int(centre.x()), kSize - 1 - int(centre.y())));
    EXPECT_FALSE(gallery.isVisible());
    EXPECT_EQ(gallery.pressedIndex(), 12);
    EXPECT_EQ(gallery.tileName(gallery.pressedIndex()), "mars");
    EXPECT_EQ(gallery.tileName(40), "");
    EXPECT_EQ(gallery.tileName(-1), "");

    gallery.update(0.5);
    EXPECT_NEAR(gallery.tileHalfSize(12) / gallery.tileHalfSize(13), 2.5, 1e-5);
    render(gallery);
    testsupport::saveScreenshotPng("gallery_closing");
    // The pressed tile, facing the camera, covers its grown square, drawn over the others.
    const float s = gallery.tileHalfSize(12);
    const Eigen::Vector3f c = gallery.tileCentre(12);
    EXPECT_GE(redAt(projected(c + Eigen::Vector3f(0.0f, 0.8f * s, 0.0f))), 100);
    EXPECT_EQ(pickAt(gallery, projected(c + Eigen::Vector3f(0.0f, 0.8f * s, 0.0f))), 12);

    // Re-opening forgets the pressed tile.
    gallery.setVisible(true);
    EXPECT_EQ(gallery.pressedIndex(), -1);
}

TEST_F(GalleryOverlayTest, EmptyGalleryDrawsNothing)
{
    GalleryOverlay gallery(kColumns, kRows, 1.0f);
    gallery.setVisible(true);
    gallery.update(1.0);
    render(gallery);
    const std::vector<std::uint8_t> pixels = testsupport::readPixels(0, 0, kSize, kSize);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), std::ptrdiff_t(pixels.size()));
    EXPECT_EQ(gallery.pick(kViewport, kSize / 2, kSize / 2), -1);
    gallery.setVisible(false);
    gallery.update(1.0);
    EXPECT_EQ(gallery.fade(), 0.0f);
}

} // namespace
