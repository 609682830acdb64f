#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// Renders glyphs of a scalable font with FreeType into a TXF texture font: an
// 8-bit alpha bitmap holding every glyph, with each glyph's rectangle and metrics.
class TextureFontBuilder {
public:
    // One glyph record of a TXF file: the glyph's box in pixels and its
    // lower-left texel in the bitmap.
    struct GlyphRecord {
        uint32_t code = 0;
        int width = 0;
        int height = 0;
        int xOffset = 0;
        int yOffset = 0;
        int advance = 0;
        int x = 0;
        int y = 0;
    };

    // Codes (Unicode) the font has no glyph for are left out. The texture is
    // sized to the glyphs, unless textureSize is above 0: then it is that
    // square size and the build fails when the glyphs do not fit in it.
    static QByteArray build(const QString& fontPath, int pixelSize, const std::vector<uint32_t>& codes, QString& error,
        int textureSize = 0);

    // The codes of the list that the font holds a glyph for (and that a TXF
    // file can hold), in list order; empty with error set when the font
    // cannot be read.
    static std::vector<uint32_t> heldCodes(const QString& fontPath, const std::vector<uint32_t>& codes, QString& error);

    // The bytes of a TXF file: header, glyph records and the width × height
    // alpha bitmap (rows upward), big-endian unless littleEndian.
    static QByteArray encode(int width, int height, int maxAscent, int maxDescent,
        const std::vector<GlyphRecord>& glyphs, const std::vector<uint8_t>& bitmap, bool littleEndian = false);

    // The view's fonts: every letter of the scripts they write left to right
    // (Latin, Greek with its accents, Cyrillic), combining marks, the
    // punctuation and symbols of names and notes, and the replacement mark
    // U+FFFD; no invisible character.
    static std::vector<uint32_t> defaultCodes();
    // The built-in font's 380 codes within 32–974: Latin-1, Latin Extended-A
    // and Greek from Alpha to omega with tonos.
    static std::vector<uint32_t> builtinCodes();
};
