#pragma once

#include "tavril/render/texture_map.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/object.h"

#include <Eigen/Core>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tavril {

class DataChunk;

enum TextEncoding : std::int32_t {
    // One byte per character.
    Latin1Encoding = 0,
    OneByteEncoding = 1,
    Utf8Encoding = 2,
};

struct Glyph {
    std::uint32_t character = 0;
    // Lower-left, lower-right, upper-right, upper-left corners in the texture.
    std::array<Eigen::Vector2f, 4> texCoords;
    // Pixels from the pen position to the glyph's lower-left corner.
    float xOffset = 0.0f;
    float yOffset = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // Pixels the pen moves after the glyph.
    float advance = 0.0f;
};

// A font whose glyphs live in one alpha texture; strings are drawn as one
// textured quad per character in immediate mode, with y upward and positions
// in pixels. Read from TXF files; a built-in default font draws text without
// any file.
class TextureFont : public Object {
public:
    // Texture sizes a font file may ask for, per side.
    static constexpr int MaxTextureSize = 4096;

    TextureFont();
    ~TextureFont() override;

    virtual std::string className() const;

    // Reads a TXF image into this (empty) font and creates its glyph
    // texture; false after writing the first problem through debugLog.
    bool loadTxf(const DataChunk& chunk);
    // A loaded font, or null when the bytes are not a valid TXF image.
    static CountedPtr<TextureFont> loadFromChunk(const DataChunk& chunk);

    // The process-wide built-in font, created at the first call (null when its
    // data fails to load, which is remembered until releaseDefaultFont()).
    static TextureFont* defaultFont();
    // Drops the built-in font and its texture; call with the GL context current.
    static void releaseDefaultFont();

    // Binds the glyph texture to GL_TEXTURE_2D when there is one.
    void bind() const;

    // Draw one byte per character from start; return the pen position after
    // the string. Codes without a glyph are skipped and do not move the pen.
    Eigen::Vector2f render(const std::string& text, const Eigen::Vector2f& start) const;
    // The same for UTF-8 text, read as Utf8TextReader reads it: composed
    // where the font holds the composed letter, invisible characters left
    // out, and every other character without a glyph (beyond U+FFFF too)
    // drawn as the font's replacement mark (drawnGlyph), so that no letter
    // goes missing without a sign. A malformed lead byte ends the text.
    Eigen::Vector2f renderUtf8(const std::string& text, const Eigen::Vector2f& start) const;
    // An encoding other than the three writes "Unknown string encoding." and
    // returns start.
    Eigen::Vector2f renderText(const std::string& text, const Eigen::Vector2f& start, int encoding) const;

    // Sum of the advances of the one-byte characters that have glyphs.
    float textWidth(const std::string& text) const;
    // The same for UTF-8 text: the advances of the glyphs renderUtf8 draws.
    float textWidthUtf8(const std::string& text) const;
    float maxAscent() const { return m_maxAscent; }
    float maxDescent() const { return m_maxDescent; }

    void addGlyph(const Glyph& glyph);
    // Maps each code to its glyph; a later glyph with the same code wins.
    void buildCharacterMap();

    // The glyph for a code, or null.
    const Glyph* glyph(std::uint32_t character) const;
    // The glyph drawn for a character in UTF-8 text: its own, else the
    // font's replacement mark (U+FFFD, or '?' in a font without it, as the
    // built-in one); null when the font has neither.
    const Glyph* drawnGlyph(std::uint32_t character) const;
    const std::vector<Glyph>& glyphs() const { return m_glyphs; }
    std::uint32_t maxCharacter() const { return m_maxCharacter; }
    TextureMap* glyphTexture() const { return m_glyphTexture.get(); }

private:
    void renderGlyph(const Glyph& glyph, Eigen::Vector2f& pen) const;

    CountedPtr<TextureMap> m_glyphTexture;
    std::vector<Glyph> m_glyphs;
    std::vector<std::int32_t> m_characterMap;
    std::int32_t m_replacementIndex = -1;
    std::uint32_t m_maxCharacter = 0;
    float m_maxAscent = 0.0f;
    float m_maxDescent = 0.0f;
};

} // namespace tavril
