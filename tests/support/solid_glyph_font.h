#pragma once

#include "tavril/render/data_chunk.h"
#include "tavril/render/texture_font.h"
#include "tavril/scene/counted_ptr.h"
#include "tools/texture_font_builder.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The TXF image of a font whose glyphs are solid blocks of width × height
// pixels, one per code (Unicode, up to 16 bits), lifted by rise pixels above
// the pen, each advancing the pen by its width: drawn at opacity 1 every
// pixel of a block reads the full colour. The blocks of the codes in
// descenders sit descent pixels lower, as the tails of "y" and "," do.
// Writing it needs no GL context.
inline QByteArray solidGlyphFontBytes(const std::u32string& codes, int width, int height, int rise = 0,
    const std::u32string& descenders = {}, int descent = 0)
{
    const int cellWidth = width + 2;
    const int cellHeight = height + 2;
    // The smallest square of at least 128 texels that holds every cell.
    int textureSize = 128;
    while ((int(codes.size()) + textureSize / cellWidth - 1) / (textureSize / cellWidth) * cellHeight > textureSize) {
        textureSize *= 2;
    }
    const int columns = textureSize / cellWidth;
    std::vector<TextureFontBuilder::GlyphRecord> glyphs;
    std::vector<std::uint8_t> bitmap(std::size_t(textureSize * textureSize), 0);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const int left = int(i) % columns * cellWidth + 1;
        const int bottom = int(i) / columns * cellHeight + 1;
        const bool descends = descenders.find(codes[i]) != std::u32string::npos;
        glyphs.push_back(
            { std::uint32_t(codes[i]), width, height, 0, descends ? rise - descent : rise, width, left, bottom });
        for (int y = bottom; y < bottom + height; ++y) {
            for (int x = left; x < left + width; ++x) {
                bitmap[std::size_t(y * textureSize + x)] = 255;
            }
        }
    }
    return TextureFontBuilder::encode(
        textureSize, textureSize, height + rise, descenders.empty() ? 0 : std::max(descent - rise, 0), glyphs, bitmap);
}

// The same font loaded. Needs a current GL context (the glyph texture).
inline tavril::CountedPtr<tavril::TextureFont> makeSolidGlyphFont(
    const std::u32string& codes, int width, int height, int rise = 0)
{
    const QByteArray bytes = solidGlyphFontBytes(codes, width, height, rise);
    const tavril::DataChunk chunk(bytes.constData(), std::uint64_t(bytes.size()));
    return tavril::TextureFont::loadFromChunk(chunk);
}

// The same font for the byte codes of the characters.
inline tavril::CountedPtr<tavril::TextureFont> makeSolidGlyphFont(
    const std::string& characters, int width, int height, int rise = 0)
{
    std::u32string codes;
    for (const char c : characters) {
        codes.push_back(char32_t(static_cast<unsigned char>(c)));
    }
    return makeSolidGlyphFont(codes, width, height, rise);
}

} // namespace testsupport
