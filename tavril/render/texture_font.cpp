/*
 * Loads bitmap fonts from TXF bytes and draws or measures text with them. loadTxf() checks the
 * header, adds the glyphs one by one, builds the character map and uploads the pixels as an alpha
 * texture; the built-in font takes the same path after its hex text is decoded. Drawing looks each
 * character up in the map and emits one quad at a pen that moves by the glyph's advance. The
 * drawing methods do not bind the texture, so bind() has to come before them, with the GL context
 * current.
 */
#include "tavril/render/texture_font.h"

#include "tavril/render/binary_reader.h"
#include "tavril/render/builtin_font.h"
#include "tavril/render/data_chunk.h"
#include "tavril/render/texture_properties.h"
#include "tavril/render/utf8_text_reader.h"
#include "tavril/scene/debug_log.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tavril {

namespace {

// Four magic bytes and seven 32-bit values: byte order mark, format, width, height, ascent,
// descent and glyph count.
constexpr std::uint32_t TxfHeaderSize = 32;
// A 16-bit code, two size bytes, three signed bytes, one padding byte and a 16-bit x and y.
constexpr std::uint32_t TxfGlyphRecordSize = 12;
// The mark is read as big-endian first: a big-endian file yields this value, a little-endian one
// the reversed value below.
constexpr std::uint32_t TxfNativeEndianness = 0x12345678;
constexpr std::uint32_t TxfSwappedEndianness = 0x78563412;

// The flag tells a font that failed to load from one not yet tried, as the pointer is null in both
// cases.
struct DefaultFontState {
    bool attempted = false;
    CountedPtr<TextureFont> font;
};

// Never destroyed: the font's texture must go while the context is current,
// through releaseDefaultFont(), not from a static destructor.
DefaultFontState& defaultFontState()
{
    static DefaultFontState* state = new DefaultFontState;
    return *state;
}

// Either letter case is accepted; a character that is no hex digit counts as 0.
int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return 0;
}

std::vector<unsigned char> builtinFontBytes()
{
    std::vector<unsigned char> bytes;
    for (std::size_t line = 0; line < BuiltinFontLineCount; ++line) {
        const char* text = BuiltinFontLines[line];
        const std::size_t length = std::strlen(text);
        // Digits pair up within a line, the high one first: "4f" gives 4 * 16 + 15 = 79. An odd
        // digit at a line's end is dropped.
        for (std::size_t i = 0; i + 1 < length; i += 2) {
            bytes.push_back(static_cast<unsigned char>(hexDigitValue(text[i]) * 16 + hexDigitValue(text[i + 1])));
        }
    }
    return bytes;
}

// Bytes above 127 become negative, so 0xFE reads as -2; offsets need this to reach left of or
// below the pen.
std::int8_t readInt8(BinaryReader& reader)
{
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(reader.readUint8()));
}

// An alpha texture with nearest-texel sampling; 0 when GL gives no name.
GLuint createGlyphTexture(int width, int height, const unsigned char* pixels)
{
    GLuint handle = 0;
    glGenTextures(1, &handle);
    if (handle == 0) {
        return 0;
    }
    glBindTexture(GL_TEXTURE_2D, handle);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows are exactly width bytes long. With GL's default alignment of 4, a 5-texel row would be
    // read as 8 bytes and the image would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, width, height, 0, GL_ALPHA, GL_UNSIGNED_BYTE, pixels);
    return handle;
}

} // namespace

TextureFont::TextureFont() = default;

TextureFont::~TextureFont() = default;

std::string TextureFont::className() const
{
    return "TextureFont";
}

// Reads strictly in file order and checks the reader's status after each group, before the values
// are used. A failure in or after the glyph loop leaves the glyphs read so far in the font;
// loadFromChunk() drops such a font whole.
bool TextureFont::loadTxf(const DataChunk& chunk)
{
    BinaryReader reader(std::string(reinterpret_cast<const char*>(chunk.data()), chunk.size()));
    reader.setFileByteOrder(BigEndian);

    unsigned char magic[4] = { 0, 0, 0, 0 };
    reader.readBytes(magic, 4);
    if (reader.status() != BinaryReader::Good) {
        debugLog("Incomplete header in texture font.");
        return false;
    }
    if (magic[0] != 0xFF || magic[1] != 't' || magic[2] != 'x' || magic[3] != 'f') {
        debugLog("Bad header in texture font file.");
        return false;
    }

    const std::uint32_t endianness = reader.readUint32();
    if (endianness == TxfSwappedEndianness) {
        reader.setFileByteOrder(LittleEndian);
    } else if (endianness != TxfNativeEndianness) {
        debugLog("Bad endianness in texture font header.");
        return false;
    }

    const std::uint32_t format = reader.readUint32();
    // A stored value of 2^31 or more turns negative here and is refused by the size check below.
    const std::int32_t width = static_cast<std::int32_t>(reader.readUint32());
    const std::int32_t height = static_cast<std::int32_t>(reader.readUint32());
    reader.readUint32(); // maximum ascent, recomputed from the glyphs
    reader.readUint32(); // maximum descent
    const std::uint32_t glyphCount = reader.readUint32();
    if (reader.status() != BinaryReader::Good) {
        debugLog("Error reading texture font header values.");
        return false;
    }
    if (format != 0) {
        debugLog("Texture font has wrong type (bitmap fonts not supported.)");
        return false;
    }
    // The upper limit also bounds the pixel buffer, at 4096 * 4096 = 16777216 bytes.
    if (width < 1 || width > MaxTextureSize || height < 1 || height > MaxTextureSize) {
        debugLog("Bad glyph texture size in font (%dx%d)", width, height);
        return false;
    }

    // Glyphs are read one by one, so a count beyond the data fails at the
    // first missing record without reserving room for the count.
    const float du = 1.0f / float(width);
    const float dv = 1.0f / float(height);
    for (std::uint32_t i = 1; i <= glyphCount; ++i) {
        const std::uint16_t character = reader.readUint16();
        const int glyphWidth = reader.readUint8();
        const int glyphHeight = reader.readUint8();
        const std::int8_t xOffset = readInt8(reader);
        const std::int8_t yOffset = readInt8(reader);
        const std::int8_t advance = readInt8(reader);
        reader.readUint8(); // padding
        const std::uint16_t x = reader.readUint16();
        const std::uint16_t y = reader.readUint16();
        if (reader.status() != BinaryReader::Good) {
            debugLog("Error reading glyph %u in texture font.", i);
            return false;
        }

        Glyph glyph;
        glyph.character = character;
        // Corners sit half a texel in. In a texture 256 wide, a glyph at x = 10 that is 8 wide
        // spans 10.5 / 256 to 18.5 / 256.
        const float uMin = float(x) * du + du / 2.0f;
        const float vMin = float(y) * dv + dv / 2.0f;
        const float uMax = uMin + float(glyphWidth) * du;
        const float vMax = vMin + float(glyphHeight) * dv;
        // The smaller v goes to the lower corners, so the image's first row is the bottom one.
        glyph.texCoords = { Eigen::Vector2f(uMin, vMin), Eigen::Vector2f(uMax, vMin), Eigen::Vector2f(uMax, vMax),
            Eigen::Vector2f(uMin, vMax) };
        glyph.xOffset = xOffset;
        glyph.yOffset = yOffset;
        glyph.width = float(glyphWidth);
        glyph.height = float(glyphHeight);
        glyph.advance = advance;
        addGlyph(glyph);
    }

    const std::uint64_t pixelCount = std::uint64_t(width) * std::uint64_t(height);
    // Taken in 64 bits, since a 32-bit glyph count times 12 can exceed 32 bits.
    const std::uint64_t pixelOffset = TxfHeaderSize + std::uint64_t(glyphCount) * TxfGlyphRecordSize;
    // The first comparison keeps the subtraction in the second from wrapping below zero. Bytes
    // after the pixels are ignored.
    if (chunk.size() < pixelOffset || chunk.size() - pixelOffset < pixelCount) {
        debugLog("Error reading pixel data in texture font.");
        return false;
    }
    std::vector<unsigned char> pixels(pixelCount);
    reader.readBytes(pixels.data(), pixelCount);
    if (reader.status() != BinaryReader::Good) {
        debugLog("Error reading pixel data in texture font.");
        return false;
    }

    // Needs the full glyph list, because the table is sized by the highest code.
    buildCharacterMap();

    TextureProperties properties(TextureProperties::Clamp);
    properties.usage = TextureProperties::AlphaTexture;
    properties.useMipmaps = false;
    const GLuint handle = createGlyphTexture(width, height, pixels.data());
    // The TextureMap takes over the name and deletes it in its destructor. Without a name the font
    // still loads and can measure text, and bind() then does nothing.
    if (handle != 0) {
        m_glyphTexture = makeCounted<TextureMap>(handle, properties);
    }
    return true;
}

CountedPtr<TextureFont> TextureFont::loadFromChunk(const DataChunk& chunk)
{
    auto font = makeCounted<TextureFont>();
    if (!font->loadTxf(chunk)) {
        return nullptr;
    }
    return font;
}

// The returned pointer does not own the font; the shared state does, until releaseDefaultFont()
// drops it.
TextureFont* TextureFont::defaultFont()
{
    DefaultFontState& state = defaultFontState();
    if (state.attempted) {
        return state.font.get();
    }
    // Set before the work starts, so that a failure is not tried again at each call.
    state.attempted = true;
    debugLog("Creating default font...");
    const std::vector<unsigned char> bytes = builtinFontBytes();
    if (bytes.empty()) {
        debugLog("Internal error occurred when creating default font.");
        return nullptr;
    }
    const auto chunk = makeCounted<DataChunk>(bytes.data(), bytes.size());
    state.font = loadFromChunk(*chunk);
    if (!state.font) {
        debugLog("Failed to create default font. Font data is not valid.");
    }
    return state.font.get();
}

void TextureFont::releaseDefaultFont()
{
    DefaultFontState& state = defaultFontState();
    state.font = nullptr;
    // Lets the next defaultFont() call build the font anew.
    state.attempted = false;
}

void TextureFont::bind() const
{
    if (m_glyphTexture) {
        glBindTexture(GL_TEXTURE_2D, m_glyphTexture->handle());
    }
}

// Must run between glBegin(GL_QUADS) and glEnd(). The corners go counterclockwise from the lower
// left, and the pen moves by the advance, which may differ from the glyph's width.
void TextureFont::renderGlyph(const Glyph& glyph, Eigen::Vector2f& pen) const
{
    const float x0 = pen.x() + glyph.xOffset;
    const float y0 = pen.y() + glyph.yOffset;
    const float x1 = x0 + glyph.width;
    const float y1 = y0 + glyph.height;
    glTexCoord2f(glyph.texCoords[0].x(), glyph.texCoords[0].y());
    glVertex2f(x0, y0);
    glTexCoord2f(glyph.texCoords[1].x(), glyph.texCoords[1].y());
    glVertex2f(x1, y0);
    glTexCoord2f(glyph.texCoords[2].x(), glyph.texCoords[2].y());
    glVertex2f(x1, y1);
    glTexCoord2f(glyph.texCoords[3].x(), glyph.texCoords[3].y());
    glVertex2f(x0, y1);
    pen.x() += glyph.advance;
}

Eigen::Vector2f TextureFont::render(const std::string& text, const Eigen::Vector2f& start) const
{
    Eigen::Vector2f pen = start;
    glBegin(GL_QUADS);
    // The unsigned type keeps bytes from 128 up as codes 128 to 255; a signed char would turn them
    // into huge codes without glyphs.
    for (unsigned char c : text) {
        if (const Glyph* g = glyph(c)) {
            renderGlyph(*g, pen);
        }
    }
    glEnd();
    return pen;
}

Eigen::Vector2f TextureFont::renderUtf8(const std::string& text, const Eigen::Vector2f& start) const
{
    Eigen::Vector2f pen = start;
    glBegin(GL_QUADS);
    Utf8TextReader reader(text);
    std::uint32_t code = 0;
    while (reader.next(code)) {
        if (const Glyph* g = drawnGlyph(code)) {
            renderGlyph(*g, pen);
        }
    }
    glEnd();
    return pen;
}

Eigen::Vector2f TextureFont::renderText(const std::string& text, const Eigen::Vector2f& start, int encoding) const
{
    switch (encoding) {
    case Latin1Encoding:
    case OneByteEncoding:
        return render(text, start);
    case Utf8Encoding:
        return renderUtf8(text, start);
    default:
        debugLog("Unknown string encoding.");
        return start;
    }
}

// Skips the same characters as render(), so the result is how far render() moves the pen in x.
float TextureFont::textWidth(const std::string& text) const
{
    float width = 0.0f;
    for (unsigned char c : text) {
        if (const Glyph* g = glyph(c)) {
            width += g->advance;
        }
    }
    return width;
}

float TextureFont::textWidthUtf8(const std::string& text) const
{
    float width = 0.0f;
    Utf8TextReader reader(text);
    std::uint32_t code = 0;
    while (reader.next(code)) {
        // The same lookup as in renderUtf8(), so replacement marks count towards the width too.
        if (const Glyph* g = drawnGlyph(code)) {
            width += g->advance;
        }
    }
    return width;
}

// Leaves the character map alone, so the glyph cannot be looked up until buildCharacterMap() runs.
void TextureFont::addGlyph(const Glyph& glyph)
{
    m_glyphs.push_back(glyph);
    m_maxCharacter = std::max(m_maxCharacter, glyph.character);
    // A glyph 10 high with yOffset -3 rises 7 above the baseline and falls 3 below it. Both maxima
    // start at 0 and so never turn negative.
    m_maxAscent = std::max(m_maxAscent, glyph.height + glyph.yOffset);
    m_maxDescent = std::max(m_maxDescent, -glyph.yOffset);
}

void TextureFont::buildCharacterMap()
{
    // One slot per code from 0 to the highest, with -1 for no glyph. Slots hold indices, which
    // stay valid when the glyph vector grows.
    m_characterMap.assign(std::size_t(m_maxCharacter) + 1, -1);
    for (std::size_t i = 0; i < m_glyphs.size(); ++i) {
        m_characterMap[m_glyphs[i].character] = static_cast<std::int32_t>(i);
    }
    // Goes through glyph(), so the table must be filled by now.
    const Glyph* replacement = glyph(ReplacementCharacter);
    if (!replacement) {
        replacement = glyph('?');
    }
    m_replacementIndex = replacement ? static_cast<std::int32_t>(replacement - m_glyphs.data()) : -1;
}

// Null for every code before the map is built. The pointer lasts only until another glyph is
// added, which may move the vector's contents.
const Glyph* TextureFont::glyph(std::uint32_t character) const
{
    if (character >= m_characterMap.size()) {
        return nullptr;
    }
    const std::int32_t index = m_characterMap[character];
    return index < 0 ? nullptr : &m_glyphs[std::size_t(index)];
}

const Glyph* TextureFont::drawnGlyph(std::uint32_t character) const
{
    if (const Glyph* own = glyph(character)) {
        return own;
    }
    return m_replacementIndex < 0 ? nullptr : &m_glyphs[std::size_t(m_replacementIndex)];
}

} // namespace tavril
