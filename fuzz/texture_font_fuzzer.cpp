#include "tavril/render/data_chunk.h"
#include "tavril/render/texture_font.h"
#include "tavril/scene/counted_ptr.h"
#include "fuzz/fuzz_support.h"

#include <Eigen/Core>

#include <cstddef>
#include <cstdint>
#include <string>

// Reads the input as a TXF texture font and, when it loads, looks up and
// measures text through its character map. No GL context exists: the glyph
// texture's calls go to the GL library's no-context dispatch, which ignores
// them, so the font has glyphs but no texture.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool silenced = [] {
        fuzzsupport::silenceDiagnostics();
        return true;
    }();
    static_cast<void>(silenced);

    const auto chunk = tavril::makeCounted<tavril::DataChunk>(data, size);
    const tavril::CountedPtr<tavril::TextureFont> font = tavril::TextureFont::loadFromChunk(*chunk);
    if (font) {
        const std::string text(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
        volatile float width = font->textWidth(text);
        static_cast<void>(width);
        for (std::uint32_t code = 0; code <= font->maxCharacter() && code < 0x10000; code += 97) {
            if (const tavril::Glyph* glyph = font->glyph(code)) {
                volatile float advance = glyph->advance + glyph->texCoords[2].x();
                static_cast<void>(advance);
            }
        }
    }
    return 0;
}
