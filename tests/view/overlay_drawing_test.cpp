#include "app/view/universe_view.h"

#include "tavril/render/texture_font.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/solid_glyph_font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

using OverlayDrawingTest = testsupport::PixelProjectionGLTest;

std::vector<std::uint8_t> pixelAt(int x, int y)
{
    return testsupport::readPixels(x, y, 1, 1);
}

TEST_F(OverlayDrawingTest, TexturedRectShowsItsTextureUpright)
{
    // A 2 × 2 texture whose first row (the top of an image) is red and green,
    // its second blue and white.
    const std::uint8_t texels[] = { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255 };
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    drawTexturedRect(40.0f, 20.0f, 100.0f, 60.0f);
    glDisable(GL_TEXTURE_2D);
    glDeleteTextures(1, &texture);

    struct Case {
        int x;
        int y;
        std::vector<std::uint8_t> rgba;
    };
    const Case cases[] = {
        { 60, 70, { 255, 0, 0, 255 } }, // top left
        { 120, 70, { 0, 255, 0, 255 } }, // top right
        { 60, 30, { 0, 0, 255, 255 } }, // bottom left
        { 120, 30, { 255, 255, 255, 255 } }, // bottom right
        { 38, 30, { 0, 0, 0, 0 } }, // left of it
        { 60, 82, { 0, 0, 0, 0 } }, // above it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pixelAt(c.x, c.y), c.rgba) << c.x << ", " << c.y;
    }
}

TEST_F(OverlayDrawingTest, AlignedTextStartsEndsOrCentresAtItsPoint)
{
    const auto font = testsupport::makeSolidGlyphFont("ab\xe9", 8, 10);
    ASSERT_TRUE(font);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // "aé" is two glyphs wide (16 px): é comes from its two UTF-8 bytes.
    const QString text = QString::fromUtf8("a\xc3\xa9");
    struct Case {
        int alignment;
        int y;
        int firstLit;
    };
    const Case cases[] = { { AlignTextStart, 20, 100 }, { AlignTextEnd, 60, 84 }, { AlignTextCenter, 100, 92 } };
    for (const Case& c : cases) {
        const Eigen::Vector2f end = drawAlignedText(text, Eigen::Vector2f(100.0f, float(c.y)), c.alignment, font.get());
        EXPECT_EQ(end.x(), float(c.firstLit + 16)) << c.alignment;
        EXPECT_EQ(pixelAt(c.firstLit - 1, c.y + 5)[0], 0) << c.alignment;
        EXPECT_EQ(pixelAt(c.firstLit, c.y + 5)[0], 255) << c.alignment;
        // The glyphs' last columns sample the texel beside them (the font's half-texel inset).
        EXPECT_EQ(pixelAt(c.firstLit + 14, c.y + 5)[0], 255) << c.alignment;
        EXPECT_EQ(pixelAt(c.firstLit + 16, c.y + 5)[0], 0) << c.alignment;
    }
    glDisable(GL_TEXTURE_2D);
    EXPECT_EQ(drawAlignedText(text, Eigen::Vector2f(5.0f, 5.0f), AlignTextStart, nullptr), Eigen::Vector2f(5.0f, 5.0f));
}

// Gives the font glyphs of these advances alone.
void addAdvances(tavril::TextureFont& font, std::initializer_list<std::pair<char32_t, float>> advances)
{
    for (const auto& [code, advance] : advances) {
        tavril::Glyph glyph;
        glyph.character = code;
        glyph.advance = advance;
        font.addGlyph(glyph);
    }
    font.buildCharacterMap();
}

// A font of advances alone: a 5, b 6, the blank 3, the dot 2, the slash 4,
// the hyphen 3, é 7 and Δ 9 pixels.
void addAdvances(tavril::TextureFont& font)
{
    addAdvances(font,
        { { U'a', 5.0f }, { U'b', 6.0f }, { U' ', 3.0f }, { U'.', 2.0f }, { U'/', 4.0f }, { U'-', 3.0f },
            { U'\u00e9', 7.0f }, { U'\u0394', 9.0f } });
}

// Widths are the font's advances, summed per character however many bytes
// it takes.
TEST(FitTextToWidth, KeepsWhatFitsAndCutsTheRestWithDots)
{
    tavril::TextureFont font;
    addAdvances(font);

    struct Case {
        const char* text;
        float maxWidth;
        const char* fitted;
    };
    const Case cases[] = {
        { "ab ab", 25.0f, "ab ab" }, // exactly its width
        { "ab ab", 24.0f, "ab..." }, // the blank before the dots goes
        { "a\u00e9\u0394b", 26.0f, "a\u00e9..." },
        { "ab", 6.0f, "..." },
        { "ab", 5.0f, "" }, // not even the dots
        { "", 0.0f, "" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fitTextToWidth(QString::fromUtf8(c.text), c.maxWidth, font), QString::fromUtf8(c.fitted))
            << c.text << " in " << c.maxWidth;
    }
}

// The cut falls between characters as drawn: a letter keeps its accent or
// goes with it, and a character above U+FFFF is never split into halves that
// would each draw as something else.
TEST(FitTextToWidth, CutsBetweenCharactersAsDrawn)
{
    tavril::TextureFont font;
    addAdvances(font,
        { { U'a', 5.0f }, { U'e', 5.0f }, { U'\u00e9', 7.0f }, { U'.', 2.0f }, { U'?', 4.0f }, { U'\uFFFD', 8.0f } });

    struct Case {
        const char* text;
        float maxWidth;
        const char* fitted;
    };
    const Case cases[] = {
        { "ae\u0301aa", 22.0f, "ae\u0301aa" }, // drawn as a, é, a, a
        { "ae\u0301aa", 17.0f, "a..." }, // not "ae...", which fits but shows e without its accent
        { "ae\u0301aa", 19.0f, "ae\u0301..." },
        { "a\U0001F680aa", 16.0f, "a..." }, // not the high half alone, drawn as another mark
        { "a\U0001F680aa", 19.0f, "a\U0001F680..." },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fitTextToWidth(QString::fromUtf8(c.text), c.maxWidth, font), QString::fromUtf8(c.fitted))
            << c.text << " in " << c.maxWidth;
    }
}

// Each line as long as it can be, broken where text may break, inside a
// word only where the word alone is wider than the line; the blanks at the
// breaks go. At most maxLines lines, the last cut as fitTextToWidth cuts.
TEST(WrapTextToWidth, BreaksBetweenWordsAndCutsOnlyPastTheLastLine)
{
    tavril::TextureFont font;
    addAdvances(font);
    struct Case {
        const char* text;
        float maxWidth;
        int maxLines;
        QStringList lines;
        bool cut;
    };
    const Case cases[] = {
        { "ab ab", 25.0f, 4, { "ab ab" }, false }, // exactly its width
        { "ab ab ab", 25.0f, 4, { "ab ab", "ab" }, false },
        { "ab   ab ", 11.0f, 4, { "ab", "ab" }, false }, // blanks at a break and at the end go
        { "  ab", 11.0f, 4, { "ab" }, false },
        { "a/bb/ab", 25.0f, 4, { "a/bb/", "ab" }, false }, // a path after its slashes
        { "ab /ab/ab", 25.0f, 4, { "ab", "/ab/", "ab" }, false }, // not after the slash that starts it
        { "ab-ab", 15.0f, 4, { "ab-", "ab" }, false },
        { "ab aaaaaa", 12.0f, 4, { "ab", "aa", "aa", "aa" }, false }, // a word wider than the line
        { "aa", 4.0f, 4, { "a", "a" }, false }, // one character at least
        { "a\u00e9\u0394b a", 21.0f, 4, { "a\u00e9\u0394", "b a" }, false },
        { "ab ab", 11.0f, 2, { "ab", "ab" }, false },
        { "ab ab ab ab", 11.0f, 2, { "ab", "a..." }, true },
        { "ab ab ab", 100.0f, 1, { "ab ab ab" }, false },
        { "ab ab ab", 20.0f, 1, { "ab..." }, true },
        { "ab ab ab", 20.0f, 0, { "ab..." }, true }, // one line at least
        { "", 10.0f, 4, {}, false },
        { "   ", 10.0f, 4, {}, false },
    };
    for (const Case& c : cases) {
        bool cut = !c.cut;
        EXPECT_EQ(wrapTextToWidth(QString::fromUtf8(c.text), c.maxWidth, font, c.maxLines, &cut), c.lines)
            << c.text << " in " << c.maxWidth;
        EXPECT_EQ(cut, c.cut) << c.text << " in " << c.maxWidth;
    }
}

} // namespace
