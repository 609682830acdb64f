#pragma once

#include "tavril/render/composition_table.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tavril {

// What a texture font draws for a character it holds no glyph for.
constexpr std::uint32_t ReplacementCharacter = 0xFFFD;

// True for characters that are invisible by nature and take no room: the C0
// and C1 controls and Unicode's default-ignorable code points (the soft
// hyphen, zero-width space and joiners, direction marks, embeddings and
// isolates, the word joiner, variation selectors, the byte-order mark, tags).
bool isInvisibleCharacter(std::uint32_t code);

// Unicode's canonical combining class of a code point: 0 for a starter (a
// letter, digit, space...), above 0 for a combining mark.
int canonicalCombiningClass(std::uint32_t code);

// Reads UTF-8 text as the view's texture fonts write it: one character to
// draw after another. The text must outlive the reader.
// - Decoding: the lead byte gives the length of a sequence (one to six
//   bytes); a byte that begins no sequence (a stray continuation byte, 0xFE,
//   0xFF) or a sequence cut by the end of the text ends the text there.
//   Continuation bytes are not checked. Code points come out whole: one above
//   U+FFFF, or beyond U+10FFFF as five- and six-byte sequences give, is no
//   font's, and the font draws its replacement mark. A four- to six-byte
//   sequence for a code below U+10000 (an overlong form) is read as U+FFFD.
// - A letter followed by combining marks comes out composed as Unicode's
//   canonical composition (NFC) composes it, into the letters the view's
//   fonts hold (CanonicalCompositions); marks that do not compose follow it
//   in canonical order. Of a longer run of marks, the first MaxMarkRun are
//   composed with the letter and the rest come out as they are.
// - Invisible characters (isInvisibleCharacter) are left out.
class Utf8TextReader {
public:
    // Unicode's stream-safe text has at most 30 marks in a row.
    static constexpr int MaxMarkRun = 31;

    explicit Utf8TextReader(const std::string& text);
    // A temporary text would be gone before it is read.
    explicit Utf8TextReader(std::string&&) = delete;

    // The next character to draw; false at the end of the text.
    bool next(std::uint32_t& code);

private:
    bool decode(std::uint32_t& code);
    bool readCluster();
    void appendDecomposed(std::uint32_t code);
    void orderMarks();
    void compose();

    static constexpr int ClusterCapacity = (MaxMarkRun + 1) * LongestCanonicalDecomposition;

    const unsigned char* m_bytes;
    std::size_t m_length;
    std::size_t m_position = 0;
    bool m_hasLookahead = false;
    std::uint32_t m_lookahead = 0;
    // The letter and its marks, decomposed, ordered and then composed.
    std::array<std::uint32_t, ClusterCapacity> m_cluster;
    std::array<std::uint8_t, ClusterCapacity> m_classes;
    int m_clusterLength = 0;
    int m_clusterNext = 0;
};

} // namespace tavril
