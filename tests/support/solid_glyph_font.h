#pragma once

#include "tavril/render/data_chunk.h"
#include "tavril/render/texture_font.h"
#include "tavril/scene/counted_ptr.h"
#include "tools/texture_font_builder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A texture font whose glyphs are solid blocks of width × height pixels,
// lifted by rise pixels above the pen, each advancing the pen by its width:
// drawn at opacity 1 every pixel of a block reads the full colour. Needs a
// current GL context (the glyph texture).
inline tavril::CountedPtr<tavril::TextureFont> makeSolidGlyphFont(
    const std::string& characters, int width, int height, int rise = 0)
{
    constexpr int TextureSize = 128;
    const int cellWidth = width + 2;
    const int cellHeight = height + 2;
    const int columns = TextureSize / cellWidth;
    std::vector<TextureFontBuilder::GlyphRecord> glyphs;
    std::vector<std::uint8_t> bitmap(std::size_t(TextureSize * TextureSize), 0);
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const int left = int(i) % columns * cellWidth + 1;
        const int bottom = int(i) / columns * cellHeight + 1;
        glyphs.push_back({ std::uint8_t(characters[i]), width, height, 0, rise, width, left, bottom });
        for (int y = bottom; y < bottom + height; ++y) {
            for (int x = left; x < left + width; ++x) {
                bitmap[std::size_t(y * TextureSize + x)] = 255;
            }
        }
    }
    const QByteArray bytes = TextureFontBuilder::encode(TextureSize, TextureSize, height + rise, 0, glyphs, bitmap);
    const tavril::DataChunk chunk(bytes.constData(), std::uint64_t(bytes.size()));
    return tavril::TextureFont::loadFromChunk(chunk);
}

} // namespace testsupport
