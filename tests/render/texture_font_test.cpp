/*
 * Exercises texture fonts from encoded bytes to lit pixels. Small fonts are built in memory by
 * TextureFontBuilder and loaded through a DataChunk, so that glyph lookup, pen movement and
 * refusal of damaged data can be compared with exact values. Drawing tests then send text through
 * a RenderContext whose units are window pixels and read the framebuffer back as a box of lit
 * pixels. The built-in font is shared between calls until RenderContext::releaseAll, which runs
 * after each test so that none depends on an earlier one.
 */
#include "tavril/render/texture_font.h"

#include "tavril/render/data_chunk.h"
#include "tavril/render/draw_batch.h"
#include "tavril/render/render_context.h"
#include "tavril/render/view_projection.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/gl_test_context.h"
#include "tools/texture_font_builder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using tavril::CountedPtr;
using tavril::DataChunk;
using tavril::makeCounted;
using tavril::RenderContext;
using tavril::Spectrum;
using tavril::TextureFont;
using testsupport::DebugLogCapture;
using testsupport::readPixels;
using testsupport::readTextureImage;
using testsupport::textureLevelParameter;
using GlyphRecord = TextureFontBuilder::GlyphRecord;

namespace {

constexpr int Width = testsupport::GLTestContext::Width;
constexpr int Height = testsupport::GLTestContext::Height;

// An 8 x 8 font: 'a' is a solid 5 x 3 block at texel (1, 1) with advance 3;
// 'b' (advance 5) and 0xE9 (advance 7) are one texel each. Only the block's
// texels are set, so anything sampled outside it shows as a gap.
struct TestFont {
    std::vector<GlyphRecord> glyphs;
    std::vector<std::uint8_t> bitmap = std::vector<std::uint8_t>(64, 0);

    TestFont()
    {
        // The fields run character, width, height, x and y offset, advance, then the texel
        // position. The block is wider (5) than its advance (3), so drawn extent and pen movement
        // cannot be mistaken for each other.
        glyphs.push_back({ 'a', 5, 3, 0, 0, 3, 1, 1 });
        glyphs.push_back({ 'b', 1, 1, 0, -2, 5, 7, 7 });
        glyphs.push_back({ 0xE9, 1, 1, 1, 2, 7, 7, 6 });
        for (int y = 1; y < 4; ++y) {
            for (int x = 1; x < 6; ++x) {
                bitmap[std::size_t(y * 8 + x)] = 255;
            }
        }
    }

    QByteArray bytes(bool littleEndian = false) const
    {
        return TextureFontBuilder::encode(8, 8, 3, 2, glyphs, bitmap, littleEndian);
    }
};

CountedPtr<DataChunk> chunkOf(const QByteArray& bytes)
{
    return makeCounted<DataChunk>(bytes.constData(), std::uint64_t(bytes.size()));
}

// Gives null when the bytes are refused. The counted pointer to the chunk is a temporary that goes
// when the return statement ends, after the font has been read from it.
CountedPtr<TextureFont> loadFont(const QByteArray& bytes)
{
    return TextureFont::loadFromChunk(*chunkOf(bytes));
}

// Overwrites one 32-bit header field in place, most significant byte first, to match the order
// bytes() uses by default: 4097 becomes 00 00 10 01. The four bytes must already exist.
void putBigEndian32(QByteArray& bytes, int offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = char((value >> (24 - 8 * i)) & 0xFF);
    }
}

// Columns and rows of lit pixels (alpha or colour above half) in the viewport.
struct LitBox {
    // The box starts inverted, so the first lit pixel sets all four sides; with none lit, left
    // stays at Width, right at −1 and count at 0.
    int left = Width, right = -1, bottom = Height, top = -1;
    int count = 0;
};

LitBox litPixels()
{
    const std::vector<std::uint8_t> pixels = readPixels(0, 0, Width, Height);
    LitBox box;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            if (pixels[std::size_t(y * Width + x) * 4] > 127) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.bottom = std::min(box.bottom, y);
                box.top = std::max(box.top, y);
                ++box.count;
            }
        }
    }
    return box;
}

std::unique_ptr<RenderContext> pixelContext(bool glsl)
{
    DebugLogCapture quiet;
    std::unique_ptr<RenderContext> rc(RenderContext::createContext(glsl, RenderContext::DepthShadowMaps));
    if (rc) {
        rc->setViewportSize(Width, Height);
        rc->resetModelView();
        rc->setProjection(tavril::ViewProjection::createOrthographic2D(0.0f, float(Width), 0.0f, float(Height)));
    }
    return rc;
}

class TextureFontTest : public testsupport::GLTest {
protected:
    // The built-in font goes with this release. BuiltInFontDrawsInsideItsMetrics needs that: it
    // expects the creation message, which would be absent if a font from an earlier test were
    // still there.
    void TearDown() override { RenderContext::releaseAll(); }
};

} // namespace

TEST_F(TextureFontTest, ReadsGlyphsMetricsAndTexture)
{
    const auto font = loadFont(TestFont().bytes());
    ASSERT_TRUE(font);
    EXPECT_EQ(font->className(), "TextureFont");
    ASSERT_EQ(font->glyphs().size(), 3u);
    EXPECT_EQ(font->maxCharacter(), 0xE9u);
    EXPECT_EQ(font->maxAscent(), 3.0f);
    EXPECT_EQ(font->maxDescent(), 2.0f);
    const tavril::Glyph* a = font->glyph('a');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->width, 5.0f);
    EXPECT_EQ(a->height, 3.0f);
    EXPECT_EQ(a->advance, 3.0f);
    // Texel centres: (1 + 0.5) / 8 to (1 + 0.5 + 5) / 8.
    EXPECT_FLOAT_EQ(a->texCoords[0].x(), 1.5f / 8.0f);
    // Corner 2 lies diagonally across from corner 0, so it adds the full width and height: for y,
    // (1 + 0.5 + 3) / 8.
    EXPECT_FLOAT_EQ(a->texCoords[2].x(), 6.5f / 8.0f);
    EXPECT_FLOAT_EQ(a->texCoords[2].y(), 4.5f / 8.0f);
    // 'c' lies below the highest code, 0xE9, yet has no record, while 0x10000 lies far above it;
    // both lookups must give null.
    EXPECT_EQ(font->glyph('c'), nullptr);
    EXPECT_EQ(font->glyph(0x10000), nullptr);

    ASSERT_TRUE(font->glyphTexture());
    EXPECT_EQ(font->glyphTexture()->properties().usage, tavril::TextureProperties::AlphaTexture);
    const GLuint handle = font->glyphTexture()->handle();
    EXPECT_EQ(textureLevelParameter(handle, 0, GL_TEXTURE_WIDTH), 8);
    // Equality byte for byte also shows that the rows keep their order: flipped, the block would
    // move from rows 1 to 3 to rows 4 to 6.
    EXPECT_EQ(readTextureImage(handle, 0, GL_ALPHA, 1), TestFont().bitmap);
}

TEST_F(TextureFontTest, BothByteOrdersGiveTheSameFont)
{
    const auto big = loadFont(TestFont().bytes(false));
    const auto little = loadFont(TestFont().bytes(true));
    ASSERT_TRUE(big && little);
    ASSERT_EQ(big->glyphs().size(), little->glyphs().size());
    for (std::size_t i = 0; i < big->glyphs().size(); ++i) {
        const tavril::Glyph& g = big->glyphs()[i];
        const tavril::Glyph& h = little->glyphs()[i];
        EXPECT_EQ(g.character, h.character);
        EXPECT_EQ(g.texCoords, h.texCoords);
        EXPECT_EQ(g.xOffset, h.xOffset);
        EXPECT_EQ(g.yOffset, h.yOffset);
        EXPECT_EQ(g.width, h.width);
        EXPECT_EQ(g.height, h.height);
        EXPECT_EQ(g.advance, h.advance);
    }
    EXPECT_EQ(readTextureImage(big->glyphTexture()->handle(), 0, GL_ALPHA, 1),
        readTextureImage(little->glyphTexture()->handle(), 0, GL_ALPHA, 1));
}

// Each case damages one good file in one place. The offsets used show the layout: endianness mark
// at 4, format at 8, texture size at 12 and 16, glyph count at 28, 12-byte glyph records from 32,
// then the bitmap. A refused font must come back null with exactly one message.
TEST_F(TextureFontTest, RefusesBrokenFilesWithTheirMessages)
{
    const QByteArray good = TestFont().bytes();
    struct Case {
        const char* name;
        QByteArray bytes;
        std::string message;
    };
    auto with32 = [&](int offset, std::uint32_t value) {
        QByteArray bytes = good;
        putBigEndian32(bytes, offset, value);
        return bytes;
    };
    // Messages count glyphs from 1: 32 + 12 * 2 + 5 bytes hold the header, two records and part of
    // the third. With the count patched, the 3 real records and 64 / 12 = 5 whole ones from the
    // bitmap are read, so the ninth fails.
    const std::vector<Case> cases = {
        { "three bytes", good.left(3), "Incomplete header in texture font." },
        { "magic", QByteArray("\xfftxg", 4) + good.mid(4), "Bad header in texture font file." },
        { "endianness", with32(4, 0x12345679), "Bad endianness in texture font header." },
        { "header cut", good.left(30), "Error reading texture font header values." },
        { "format", with32(8, 1), "Texture font has wrong type (bitmap fonts not supported.)" },
        { "width 4097", with32(12, 4097), "Bad glyph texture size in font (4097x8)" },
        { "height 0", with32(16, 0), "Bad glyph texture size in font (8x0)" },
        { "cut inside glyph 3", good.left(32 + 12 * 2 + 5), "Error reading glyph 3 in texture font." },
        { "cut pixels", good.left(good.size() - 1), "Error reading pixel data in texture font." },
        // A count far beyond the bytes fails at the first missing record: the
        // 64 bitmap bytes read as five more records.
        { "glyph count 2^31", with32(28, 0x80000000u), "Error reading glyph 9 in texture font." },
    };
    for (const Case& c : cases) {
        DebugLogCapture log;
        EXPECT_FALSE(loadFont(c.bytes)) << c.name;
        EXPECT_EQ(log.messages(), std::vector<std::string> { c.message }) << c.name;
    }
}

TEST_F(TextureFontTest, RenderSkipsCodesWithoutGlyphs)
{
    const auto font = loadFont(TestFont().bytes());
    ASSERT_TRUE(font);
    const Eigen::Vector2f start(10.0f, 20.0f);
    // The literal is split because b is a hex digit and would otherwise join the escape before it.
    // Byte FF has no glyph and moves nothing: 10 + 3 + 5 = 18.
    EXPECT_EQ(font->render("a\xff" "b", start), Eigen::Vector2f(18.0f, 20.0f));
    EXPECT_EQ(font->textWidth("a\xff" "b"), 8.0f);
    // UTF-8: é is C3 A9; a stray continuation byte ends the string.
    EXPECT_EQ(font->renderUtf8("\xc3\xa9" "a", start), Eigen::Vector2f(20.0f, 20.0f));
    EXPECT_EQ(font->renderUtf8("a\x80" "b", start), Eigen::Vector2f(13.0f, 20.0f));
    EXPECT_EQ(font->renderUtf8("a\xe0\x80", start), Eigen::Vector2f(13.0f, 20.0f)) << "sequence past the end";
    // U+100E9 is not é (E9), its low 16 bits; this font has no replacement mark to show it with.
    EXPECT_EQ(font->renderUtf8("\xf0\x90\x83\xa9" "a", start), Eigen::Vector2f(13.0f, 20.0f));
    // Widths of UTF-8 text decode it the same way; measured byte by byte, é has no glyphs.
    for (const char* text : { "\xc3\xa9" "a", "a\x80" "b", "a\xe0\x80", "\xf0\x90\x83\xa9" "a" }) {
        EXPECT_EQ(start.x() + font->textWidthUtf8(text), font->renderUtf8(text, start).x()) << text;
    }
    EXPECT_EQ(font->textWidth("\xc3\xa9"), 0.0f);
    EXPECT_EQ(font->renderText("\xc3\xa9", start, tavril::Utf8Encoding), Eigen::Vector2f(17.0f, 20.0f));
    EXPECT_EQ(font->renderText("\xc3\xa9", start, tavril::Latin1Encoding), start) << "no glyphs for C3 and A9";

    DebugLogCapture log;
    // An encoding value the font does not know draws nothing: the pen comes back unmoved and one
    // message is logged.
    EXPECT_EQ(font->renderText("ab", start, 3), start);
    EXPECT_EQ(log.messages(), std::vector<std::string> { "Unknown string encoding." });
}

namespace {

// A font of solid glyphs told apart by their advances: 'a' 1, é 4 and the
// replacement mark U+FFFD 16 pixels (each glyph 1 pixel narrower, 3 high),
// and a combining acute with no advance, drawn 2 x 2 above the glyph before it.
QByteArray markedFontBytes()
{
    // With these advances a width tells which glyphs were used: 18 is 'a', mark, 'a'. The font
    // holds no 'e', so a decomposed é measures 4 only if it is composed before the lookup;
    // otherwise the mark for 'e' would make it 16.
    std::vector<GlyphRecord> glyphs = { { 'a', 0, 3, 0, 0, 1, 0, 0 }, { 0xE9, 3, 3, 0, 0, 4, 0, 0 },
        { 0xFFFD, 15, 3, 0, 0, 16, 0, 0 }, { 0x301, 2, 2, -3, 4, 0, 0, 0 } };
    return TextureFontBuilder::encode(16, 4, 6, 0, glyphs, std::vector<std::uint8_t>(64, 255));
}

} // namespace

// In UTF-8 text a character the font has no glyph for is drawn as its
// replacement mark, one for each, and the width measures what is drawn; an
// invisible character takes no room, a decomposed letter is drawn composed
// where the font holds it, a mark it cannot compose with as its own glyph.
TEST_F(TextureFontTest, CharactersWithoutGlyphsShowTheReplacementMark)
{
    const auto font = loadFont(markedFontBytes());
    ASSERT_TRUE(font);
    const struct Case {
        const char* name;
        std::string text;
        float width;
        int marks; // replacement marks drawn
    } cases[] = {
        { "held", "a\xc3\xa9", 5.0f, 0 },
        { "composed", "e\xcc\x81", 4.0f, 0 },
        { "mark over a letter", "\xc3\xa9\xcc\x81", 4.0f, 0 },
        { "not held", "b", 16.0f, 1 },
        { "CJK", "\xe5\xab\xa6\xe5\xa8\xa5", 32.0f, 2 },
        { "above U+FFFF", u8"a\U0001F680a", 18.0f, 1 },
        { "invisible", u8"a\u200da\ufe0f\u00ad", 2.0f, 0 },
        { "malformed", std::string("a\x80") + "b", 1.0f, 0 },
    };
    const Eigen::Vector2f start(10.0f, 20.0f);
    for (const Case& c : cases) {
        EXPECT_EQ(font->textWidthUtf8(c.text), c.width) << c.name;
        EXPECT_EQ(font->renderUtf8(c.text, start), start + Eigen::Vector2f(c.width, 0.0f)) << c.name;
    }
    EXPECT_EQ(font->drawnGlyph(0x5AE6), font->glyph(0xFFFD));
    EXPECT_EQ(font->drawnGlyph('a'), font->glyph('a'));

    // Drawn: the two marks of the CJK name light their 2 x 15 x 3 pixels, side by side.
    auto rc = pixelContext(true);
    ASSERT_TRUE(rc);
    glClear(GL_COLOR_BUFFER_BIT);
    rc->translateModelView(Eigen::Vector3f(99.5f, 60.5f, 0.0f));
    rc->drawText(Eigen::Vector3f::Zero(), "\xe5\xab\xa6\xe5\xa8\xa5", font.get(), Spectrum(1.0f, 1.0f, 1.0f), 1.0f);
    const LitBox box = litPixels();
    // The marks advance by 16 but are 15 wide: the first covers columns 100 to 114, column 115
    // stays dark, and the second covers 116 to 130.
    EXPECT_EQ(box.count, 2 * 15 * 3);
    EXPECT_EQ(box.left, 100);
    EXPECT_EQ(box.right, 130);
}

// Fonts without U+FFFD, such as the built-in one, mark with '?'; one with
// neither draws nothing for the character, as before.
TEST_F(TextureFontTest, FontsWithoutTheMarkUseTheQuestionMark)
{
    DebugLogCapture log;
    TextureFont* builtin = TextureFont::defaultFont();
    ASSERT_NE(builtin, nullptr);
    // These two assertions hold the premise of the test: a built-in font that gained U+FFFD would
    // no longer fall back on '?'.
    ASSERT_EQ(builtin->glyph(0xFFFD), nullptr);
    ASSERT_NE(builtin->glyph('?'), nullptr);
    for (std::uint32_t code : { 0x41Bu, 0x5AE6u, 0x1F680u }) {
        EXPECT_EQ(builtin->drawnGlyph(code), builtin->glyph('?')) << code;
    }
    // The eight bytes decode to four Cyrillic letters, hence four marks; substituting byte by byte
    // would give eight.
    EXPECT_EQ(builtin->textWidthUtf8("\xd0\x9b\xd1\x83\xd0\xbd\xd0\xb0"), 4.0f * builtin->glyph('?')->advance);
    const auto plain = loadFont(TestFont().bytes());
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->drawnGlyph(0x5AE6), nullptr);
}

TEST_F(TextureFontTest, SolidGlyphLightsExactlyItsPixels)
{
    const auto font = loadFont(TestFont().bytes());
    ASSERT_TRUE(font);
    for (bool glsl : { false, true }) {
        glClear(GL_COLOR_BUFFER_BIT);
        auto rc = pixelContext(glsl);
        ASSERT_TRUE(rc);
        // The anchor maps to window x 99.5 and y 60.5: the pen starts at (100, 61).
        rc->translateModelView(Eigen::Vector3f(99.5f, 60.5f, 0.0f));
        rc->drawText(Eigen::Vector3f::Zero(), "a", font.get(), Spectrum(1.0f, 1.0f, 1.0f), 1.0f);
        const LitBox box = litPixels();
        // Columns 100 to 104 and rows 61 to 63 are the 5 x 3 block, and the count of 15 rules out
        // gaps inside that box.
        EXPECT_EQ(box.left, 100) << glsl;
        EXPECT_EQ(box.right, 104) << glsl;
        EXPECT_EQ(box.bottom, 61) << glsl;
        EXPECT_EQ(box.top, 63) << glsl;
        EXPECT_EQ(box.count, 15) << glsl;
        // Drawing text must leave both matrix stacks balanced, or a caller's later transforms
        // would build on leftover matrices.
        EXPECT_EQ(rc->modelViewDepth(), 0u);
        EXPECT_EQ(rc->projectionDepth(), 0u);
        EXPECT_EQ(rc->currentMaterial().blendMode, tavril::Material::AlphaBlend);

        // With an offset, and behind the eye (clip w ≤ 0) not at all.
        glClear(GL_COLOR_BUFFER_BIT);
        rc->drawText(Eigen::Vector3f(20.0f, 10.0f, 0.0f), "a", font.get(), Spectrum(1.0f, 1.0f, 1.0f), 1.0f);
        EXPECT_EQ(litPixels().left, 120) << glsl;
        EXPECT_EQ(litPixels().bottom, 71) << glsl;
        rc->setProjection(tavril::ViewProjection::createPerspective(1.0f, 1.0f, 0.1f, 100.0f));
        // Identity removes the earlier pixel translation. translateModelView accumulates, so the
        // loop draws at eye z = 0 and then at 0 + 5; under a perspective projection clip w is −z,
        // so 0 and −5.
        rc->setModelView(Eigen::Matrix4f::Identity());
        glClear(GL_COLOR_BUFFER_BIT);
        for (float z : { 0.0f, 5.0f }) {
            rc->translateModelView(Eigen::Vector3f(0.0f, 0.0f, z));
            rc->drawText(Eigen::Vector3f::Zero(), "aaa", font.get(), Spectrum(1.0f, 1.0f, 1.0f), 1.0f);
        }
        EXPECT_EQ(litPixels().count, 0) << glsl;
    }
}

TEST_F(TextureFontTest, BuiltInFontDrawsInsideItsMetrics)
{
    DebugLogCapture log;
    TextureFont* font = TextureFont::defaultFont();
    ASSERT_NE(font, nullptr) << log.text();
    EXPECT_EQ(log.messages(), std::vector<std::string> { "Creating default font..." });
    EXPECT_EQ(TextureFont::defaultFont(), font);
    EXPECT_EQ(font->glyphs().size(), 380u);
    EXPECT_EQ(font->maxCharacter(), 974u);
    std::uint32_t lowest = 0xFFFF;
    for (const tavril::Glyph& glyph : font->glyphs()) {
        lowest = std::min(lowest, glyph.character);
    }
    EXPECT_EQ(lowest, 32u);
    ASSERT_TRUE(font->glyphTexture());
    EXPECT_EQ(textureLevelParameter(font->glyphTexture()->handle(), 0, GL_TEXTURE_WIDTH), 256);
    EXPECT_EQ(textureLevelParameter(font->glyphTexture()->handle(), 0, GL_TEXTURE_HEIGHT), 256);

    const std::string text = "Hg\xce\xa9";
    auto rc = pixelContext(true);
    ASSERT_TRUE(rc);
    // drawEncodedText is given a null font below, so it has to fall back on the one set here.
    rc->setDefaultFont(font);
    rc->translateModelView(Eigen::Vector3f(60.0f, 100.0f, 0.0f));
    rc->drawEncodedText(Eigen::Vector3f::Zero(), text, nullptr, tavril::Utf8Encoding, Spectrum(1.0f, 1.0f, 1.0f), 1.0f);

    // The quads the metrics place from the pen at (60.125, 100.125).
    float pen = 60.125f;
    float left = 1e9f, right = -1e9f;
    // Retraces the layout by hand: each quad starts at the pen plus xOffset, and the advance alone
    // moves the pen on, whatever the quad's width.
    for (std::uint32_t code : { std::uint32_t('H'), std::uint32_t('g'), 0x3A9u }) {
        const tavril::Glyph* glyph = font->glyph(code);
        ASSERT_NE(glyph, nullptr) << code;
        left = std::min(left, pen + glyph->xOffset);
        right = std::max(right, pen + glyph->xOffset + glyph->width);
        pen += glyph->advance;
    }
    const LitBox box = litPixels();
    // Without this count an empty LitBox, with left at Width and right at −1, would satisfy the
    // four bounds that follow.
    EXPECT_GT(box.count, 30);
    // The bounds are rounded outwards because quads at fractional positions can light pixels they
    // cover only in part. They contain the lit box rather than equal it, since a quad may have
    // blank margins.
    EXPECT_GE(box.left, int(std::floor(left)));
    EXPECT_LE(box.right, int(std::ceil(right)));
    EXPECT_GE(box.bottom, int(std::floor(100.125f - font->maxDescent())));
    EXPECT_LE(box.top, int(std::ceil(100.125f + font->maxAscent())));
    EXPECT_LT(box.bottom, 100) << "g descends below the baseline";
}

TEST_F(TextureFontTest, ReleasedBuiltInFontIsBuiltAgain)
{
    ASSERT_NE(TextureFont::defaultFont(), nullptr);
    RenderContext::releaseAll();
    // The capture starts after the release, so the one message it holds can only come from the
    // second build.
    DebugLogCapture log;
    TextureFont* again = TextureFont::defaultFont();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(log.messages(), std::vector<std::string> { "Creating default font..." });
    ASSERT_TRUE(again->glyphTexture());
    // The rebuilt font must have a live texture of its own, not a handle that went with the
    // release.
    EXPECT_EQ(glIsTexture(again->glyphTexture()->handle()), GL_TRUE);
}
