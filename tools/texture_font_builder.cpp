/*
 * Turns a scalable font into the bytes of a TXF texture font. build() has FreeType render each
 * code that the font holds, packs the bitmaps into one texture, copies them in with the rows
 * reversed, and passes records and texels to encode(). heldCodes() shares openFace() and holds()
 * with it, so both agree on which codes a font has. Failures in build() show as an empty array
 * with the error set.
 */
#include "tools/texture_font_builder.h"

#include "tavril/render/utf8_text_reader.h"

#include <QDataStream>
#include <QFile>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <iterator>
#include <memory>

namespace {

constexpr int maxTextureSize = 4096;
constexpr int glyphGap = 1; // texels around each glyph, so that neighbours never bleed in

// Deriving from the record lets build() cut the rows off again when it copies the glyphs for
// encode(). The rows are stored without padding, width bytes each.
struct RenderedGlyph : TextureFontBuilder::GlyphRecord {
    std::vector<uint8_t> rows; // top row first, as FreeType renders
};

// Owns the FreeType handles, so the early returns in build() and heldCodes() release them. The
// face goes first because closing the library also frees its faces, and the null tests cover an
// openFace() that stopped halfway.
struct FreeTypeLibrary {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FreeTypeLibrary()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

// A font opened at a pixel size; false with error set otherwise.
bool openFace(FreeTypeLibrary& freeType, const QString& fontPath, int pixelSize, QString& error)
{
    if (FT_Init_FreeType(&freeType.library) != 0) {
        error = QStringLiteral("FreeType cannot start");
        return false;
    }
    if (FT_New_Face(freeType.library, QFile::encodeName(fontPath).constData(), 0, &freeType.face) != 0) {
        error = QStringLiteral("cannot read the font %1").arg(fontPath);
        return false;
    }
    // A width of 0 tells FreeType to use the height for both directions.
    if (FT_Set_Pixel_Sizes(freeType.face, 0, FT_UInt(pixelSize)) != 0) {
        error = QStringLiteral("the font %1 cannot be set to %2 pixels").arg(fontPath, QString::number(pixelSize));
        return false;
    }
    return true;
}

// A TXF glyph record holds 16-bit codes.
bool holds(FT_Face face, uint32_t code)
{
    // Index 0 is the font's missing-glyph shape. Without the range test, a code such as 0x10041
    // would be written as 0x0041 and pass for another character.
    return code <= 0xFFFF && FT_Get_Char_Index(face, code) != 0;
}

// Shelf packing in a texture of the given width; returns the height used.
int pack(std::vector<RenderedGlyph>& glyphs, int textureWidth)
{
    // Glyphs keep their order and fill shelves from left to right. With a width of 64, three
    // glyphs 20 wide go to x = 1, 22 and 43; the fourth opens a new shelf, at y = 12 if the first
    // was 10 high. Each call overwrites x and y, so the positions belong to the last width tried.
    int x = glyphGap, y = glyphGap, shelfHeight = 0;
    for (RenderedGlyph& glyph : glyphs) {
        if (x + glyph.width + glyphGap > textureWidth) {
            x = glyphGap;
            y += shelfHeight + glyphGap;
            shelfHeight = 0;
        }
        glyph.x = x;
        glyph.y = y;
        x += glyph.width + glyphGap;
        shelfHeight = std::max(shelfHeight, glyph.height);
    }
    return y + shelfHeight + glyphGap;
}

int powerOfTwoAtLeast(int value)
{
    // 100 gives 128, 64 stays 64, and values below 1 give 1.
    int size = 1;
    while (size < value)
        size *= 2;
    return size;
}

} // namespace

std::vector<uint32_t> TextureFontBuilder::defaultCodes()
{
    // Latin-1, Latin Extended-A and -B, IPA (the small letters of Extended-B's
    // capitals), spacing modifiers, combining marks, Greek and Coptic,
    // Cyrillic and its supplement; Latin Extended Additional and Greek
    // Extended; punctuation, super- and subscripts, currency, letterlike
    // symbols, number forms, arrows and mathematical operators.
    const struct {
        uint32_t first;
        uint32_t last;
    } ranges[] = { { 0x20, 0x7E }, { 0xA0, 0x52F }, { 0x1E00, 0x1FFF }, { 0x2000, 0x22FF },
        { tavril::ReplacementCharacter, tavril::ReplacementCharacter } };
    std::vector<uint32_t> codes;
    for (const auto& range : ranges) {
        for (uint32_t c = range.first; c <= range.last; ++c) {
            // Characters that the text reader treats as invisible get no glyph, so they take up no
            // texture space.
            if (!tavril::isInvisibleCharacter(c))
                codes.push_back(c);
        }
    }
    return codes;
}

std::vector<uint32_t> TextureFontBuilder::builtinCodes()
{
    std::vector<uint32_t> codes;
    for (uint32_t c = 32; c <= 126; ++c)
        codes.push_back(c);
    for (uint32_t c = 160; c <= 0x17F; ++c)
        codes.push_back(c);
    // The range covers the Greek capitals and small letters with their accented forms, up to
    // 0x3CE.
    for (uint32_t c = 0x391; c <= 0x3CE; ++c) {
        if (c != 0x3A2) // unassigned
            codes.push_back(c);
    }
    return codes;
}

QByteArray TextureFontBuilder::build(
    const QString& fontPath, int pixelSize, const std::vector<uint32_t>& codes, QString& error, int textureSize)
{
    FreeTypeLibrary freeType;
    if (!openFace(freeType, fontPath, pixelSize, error))
        return QByteArray();

    std::vector<RenderedGlyph> glyphs;
    for (uint32_t code : codes) {
        // Codes that the font lacks are skipped without an error, so a font may come out with
        // fewer glyphs than codes asked for.
        if (!holds(freeType.face, code))
            continue;
        // Rendering yields one byte of coverage per pixel. The face has a single glyph slot that
        // the next load overwrites, so the bitmap is copied before the loop goes on.
        if (FT_Load_Char(freeType.face, code, FT_LOAD_RENDER) != 0) {
            error = QStringLiteral("cannot render character %1 of %2").arg(code).arg(fontPath);
            return QByteArray();
        }
        const FT_GlyphSlot slot = freeType.face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        RenderedGlyph glyph;
        glyph.code = code;
        glyph.width = int(bitmap.width);
        glyph.height = int(bitmap.rows);
        glyph.xOffset = slot->bitmap_left;
        // FreeType gives the top edge above the baseline, while the record wants the bottom edge:
        // a top of 9 with 12 rows gives -3.
        glyph.yOffset = slot->bitmap_top - int(bitmap.rows);
        // The advance comes in 64ths of a pixel, and adding 32 rounds it to the nearest whole one:
        // 672, or 10.5 pixels, becomes 704 >> 6 = 11.
        glyph.advance = int((slot->advance.x + 32) >> 6);
        // The glyph record holds these in one byte each.
        if (glyph.width > 255 || glyph.height > 255 || glyph.xOffset < -128 || glyph.xOffset > 127
            || glyph.yOffset < -128 || glyph.yOffset > 127 || glyph.advance < -128 || glyph.advance > 127) {
            error
                = QStringLiteral("character %1 is too large for a texture font at %2 pixels").arg(code).arg(pixelSize);
            return QByteArray();
        }
        for (int row = 0; row < glyph.height; ++row) {
            // The pitch is the distance between rows in the buffer and may exceed the width, so
            // only width bytes are taken from each row.
            const unsigned char* source = bitmap.buffer + row * bitmap.pitch;
            glyph.rows.insert(glyph.rows.end(), source, source + glyph.width);
        }
        glyphs.push_back(std::move(glyph));
    }

    int width = 0;
    int height = 0;
    // A positive textureSize fixes a square texture, and glyphs that do not fit are an error.
    // Otherwise the size is searched for.
    if (textureSize > 0) {
        width = height = textureSize;
        if (pack(glyphs, width) > height) {
            error = QStringLiteral("the glyphs at %1 pixels do not fit into a %2 x %2 texture")
                        .arg(pixelSize)
                        .arg(textureSize);
            return QByteArray();
        }
    } else {
        width = 64;
        int usedHeight = pack(glyphs, width);
        // The width doubles from 64 until the glyphs need no more height than width, or the limit
        // is reached. The last pack() call used the final width, which keeps the glyph positions
        // valid.
        while (usedHeight > width && width < maxTextureSize) {
            width *= 2;
            usedHeight = pack(glyphs, width);
        }
        // The height is rounded up by itself, so the texture need not be square: a width of 256
        // with 100 rows used gives 256 x 128.
        height = powerOfTwoAtLeast(usedHeight);
        if (height > maxTextureSize) {
            error = QStringLiteral("the glyphs at %1 pixels do not fit into a %2 texture")
                        .arg(pixelSize)
                        .arg(maxTextureSize);
            return QByteArray();
        }
    }

    // Texture rows count upward: a glyph's bottom row sits at its y.
    std::vector<uint8_t> texture(std::size_t(width) * height, 0);
    // Starting from 0 keeps both values from going negative, even if no glyph was rendered.
    int maxAscent = 0, maxDescent = 0;
    for (const RenderedGlyph& glyph : glyphs) {
        for (int row = 0; row < glyph.height; ++row) {
            // The row order is reversed here: for a glyph 3 high at y = 5, row 0 goes to texture
            // row 7 and row 2 to row 5.
            std::copy_n(glyph.rows.begin() + std::size_t(row) * glyph.width, glyph.width,
                texture.begin() + std::size_t(glyph.y + glyph.height - 1 - row) * width + glyph.x);
        }
        // Height plus offset restores the top edge above the baseline, 12 - 3 = 9, and the negated
        // offset is the depth below it, 3.
        maxAscent = std::max(maxAscent, glyph.height + glyph.yOffset);
        maxDescent = std::max(maxDescent, -glyph.yOffset);
    }

    return encode(width, height, maxAscent, maxDescent, std::vector<GlyphRecord>(glyphs.begin(), glyphs.end()), texture);
}

std::vector<uint32_t> TextureFontBuilder::heldCodes(
    const QString& fontPath, const std::vector<uint32_t>& codes, QString& error)
{
    FreeTypeLibrary freeType;
    std::vector<uint32_t> held;
    // Looking up codes does not depend on the size, so 12 merely satisfies openFace(). An empty
    // result can mean a failure or a font with none of the codes; the error text tells them apart.
    if (!openFace(freeType, fontPath, 12, error))
        return held;
    std::copy_if(codes.begin(), codes.end(), std::back_inserter(held),
        [&freeType](uint32_t code) { return holds(freeType.face, code); });
    return held;
}

QByteArray TextureFontBuilder::encode(int width, int height, int maxAscent, int maxDescent,
    const std::vector<GlyphRecord>& glyphs, const std::vector<uint8_t>& bitmap, bool littleEndian)
{
    // The header takes 32 bytes and each glyph 12, followed by the texels: 2 glyphs with a 64 x 64
    // texture make 32 + 24 + 4096 = 4152 bytes.
    QByteArray font;
    QDataStream out(&font, QIODevice::WriteOnly);
    // The order must be set before the first value of more than one byte is written.
    out.setByteOrder(littleEndian ? QDataStream::LittleEndian : QDataStream::BigEndian);
    out << quint8(0xFF) << quint8('t') << quint8('x') << quint8('f');
    out << quint32(0x12345678) << quint32(0) << quint32(width) << quint32(height) << quint32(maxAscent)
        << quint32(maxDescent) << quint32(glyphs.size());
    for (const GlyphRecord& glyph : glyphs) {
        // The casts cut values silently. build() has checked the ranges beforehand, and other
        // callers must keep to them too. The zero byte fills the record so that x and y start at
        // its byte 8.
        out << quint16(glyph.code) << quint8(glyph.width) << quint8(glyph.height) << qint8(glyph.xOffset)
            << qint8(glyph.yOffset) << qint8(glyph.advance) << quint8(0) << quint16(glyph.x) << quint16(glyph.y);
    }
    // Raw writing adds no length prefix; the reader has to derive the texel count from width and
    // height, so the bitmap must have exactly that size.
    out.writeRawData(reinterpret_cast<const char*>(bitmap.data()), int(bitmap.size()));
    return font;
}
