/*
 * Turns UTF-8 bytes into the characters to draw, one for each successful call of next(). Plain
 * ASCII takes a short path there; other text goes through readCluster(), which decodes a character
 * and the combining marks after it, splits them with appendDecomposed(), sorts them with
 * orderMarks() and joins them again with compose(). The result waits in m_cluster until next() has
 * handed it out, and only then is another cluster read. A non-mark that ends a cluster is already
 * decoded, so it is kept in m_lookahead and must be used before any further byte.
 */
#include "tavril/render/utf8_text_reader.h"

#include <algorithm>

namespace tavril {

namespace {

// Both ends belong to the range, so a single character has first equal to last.
struct CodeRange {
    std::uint32_t first;
    std::uint32_t last;
};

// Unicode's Default_Ignorable_Code_Point (DerivedCoreProperties.txt):
// characters that a font shows as nothing when it cannot show them otherwise.
constexpr CodeRange DefaultIgnorable[] = {
    { 0x00AD, 0x00AD },
    { 0x034F, 0x034F },
    { 0x061C, 0x061C },
    { 0x115F, 0x1160 },
    { 0x17B4, 0x17B5 },
    { 0x180B, 0x180F },
    { 0x200B, 0x200F },
    { 0x202A, 0x202E },
    { 0x2060, 0x206F },
    { 0x3164, 0x3164 },
    { 0xFE00, 0xFE0F },
    { 0xFEFF, 0xFEFF },
    { 0xFFA0, 0xFFA0 },
    { 0xFFF0, 0xFFF8 },
    { 0x1BCA0, 0x1BCA3 },
    { 0x1D173, 0x1D17A },
    { 0xE0000, 0xE0FFF },
};

// Binary search, so the table must ascend by composite. lower_bound may stop at a larger
// composite, hence the equality test.
const CanonicalMapping* findDecomposition(std::uint32_t code)
{
    const CanonicalMapping* end = CanonicalDecompositions + CanonicalDecompositionCount;
    const CanonicalMapping* found = std::lower_bound(CanonicalDecompositions, end, code,
        [](const CanonicalMapping& mapping, std::uint32_t value) { return mapping.composite < value; });
    return found != end && found->composite == code ? found : nullptr;
}

// The table must be sorted by first and then by second, the order this comparison uses. composite
// is written only on success.
bool findComposition(std::uint32_t first, std::uint32_t second, std::uint32_t& composite)
{
    const CanonicalMapping* end = CanonicalCompositions + CanonicalCompositionCount;
    const CanonicalMapping* found = std::lower_bound(
        CanonicalCompositions, end, first, [second](const CanonicalMapping& mapping, std::uint32_t value) {
            return mapping.first < value || (mapping.first == value && mapping.second < second);
        });
    if (found == end || found->first != first || found->second != second) {
        return false;
    }
    composite = found->composite;
    return true;
}

} // namespace

bool isInvisibleCharacter(std::uint32_t code)
{
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
        return true;
    }
    // Skips the scan for common text. This holds only while the first range of the table is the
    // lowest.
    if (code < DefaultIgnorable[0].first) {
        return false;
    }
    return std::any_of(std::begin(DefaultIgnorable), std::end(DefaultIgnorable),
        [code](const CodeRange& range) { return code >= range.first && code <= range.last; });
}

int canonicalCombiningClass(std::uint32_t code)
{
    const CombiningClassRange* begin = CombiningClassRanges;
    const CombiningClassRange* end = CombiningClassRanges + CombiningClassRangeCount;
    // Also keeps an empty table from being read through begin.
    if (begin == end || code < begin->first) {
        return 0;
    }
    // Finds the first range ending at or after the code. The code may still lie in the gap before
    // that range, so its start is checked too. Ranges must ascend without overlap.
    const CombiningClassRange* found = std::lower_bound(
        begin, end, code, [](const CombiningClassRange& range, std::uint32_t value) { return range.last < value; });
    return found != end && found->first <= code ? found->combiningClass : 0;
}

Utf8TextReader::Utf8TextReader(const std::string& text)
    : m_bytes(reinterpret_cast<const unsigned char*>(text.data()))
    , m_length(text.size())
{
}

bool Utf8TextReader::next(std::uint32_t& code)
{
    for (;;) {
        // Invisible characters are dropped only here, after composition, so one of class 0 still
        // separates a letter from a mark behind it.
        while (m_clusterNext < m_clusterLength) {
            code = m_cluster[std::size_t(m_clusterNext++)];
            if (!isInvisibleCharacter(code)) {
                return true;
            }
        }
        // An ASCII character before another or the end is a cluster of its
        // own: most text is read here, without the tables.
        if (!m_hasLookahead && m_position < m_length && m_bytes[m_position] < 0x80
            && (m_position + 1 == m_length || m_bytes[m_position + 1] < 0x80)) {
            // A waiting lookahead comes before m_position in the text, so this path must not run
            // while one is held. ASCII followed by a byte of 0x80 or more is left to
            // readCluster(), since that byte may begin a mark.
            code = m_bytes[m_position++];
            if (code >= 0x20 && code != 0x7F) {
                return true;
            }
            continue;
        }
        if (!readCluster()) {
            return false;
        }
    }
}

bool Utf8TextReader::decode(std::uint32_t& code)
{
    if (m_position >= m_length) {
        return false;
    }
    const unsigned char* b = m_bytes + m_position;
    const unsigned char lead = b[0];
    std::size_t count = 0;
    if (lead < 0x80) {
        count = 1;
    } else if ((lead & 0xE0) == 0xC0) {
        count = 2;
    } else if ((lead & 0xF0) == 0xE0) {
        count = 3;
    } else if ((lead & 0xF8) == 0xF0) {
        count = 4;
    } else if ((lead & 0xFC) == 0xF8) {
        count = 5;
    } else if ((lead & 0xFE) == 0xFC) {
        count = 6;
    }
    // m_position is below m_length here, so the subtraction cannot wrap. Moving to the end makes
    // each later call fail as well.
    if (count == 0 || count > m_length - m_position) {
        m_position = m_length;
        return false;
    }
    m_position += count;
    if (count == 1) {
        code = lead;
    } else if (count == 2) {
        // The mask removes the lead byte's marker bits: C3 A9 gives 0x30C0 & 0x7FF = 0xC0, and
        // with 0x29 that is U+00E9.
        code = ((std::uint32_t(b[0]) << 6) & 0x7FF) | (b[1] & 0x3F);
    } else if (count == 3) {
        // The final mask cuts the lead's marker bits: E2 82 AC gives 0xE2000 | 0x80 | 0x2C, cut to
        // U+20AC.
        code = (((std::uint32_t(b[1]) << 6) & 0xFFF) | (b[2] & 0x3F) | (std::uint32_t(b[0]) << 12)) & 0xFFFF;
    } else {
        // The lead byte's payload bits, then six bits from each continuation byte.
        code = lead & (0x7Fu >> count);
        for (std::size_t i = 1; i < count; ++i) {
            code = (code << 6) | (b[i] & 0x3F);
        }
        if (code < 0x10000) {
            code = ReplacementCharacter;
        }
    }
    return true;
}

bool Utf8TextReader::readCluster()
{
    m_clusterLength = 0;
    m_clusterNext = 0;
    std::uint32_t code = 0;
    if (m_hasLookahead) {
        code = m_lookahead;
        m_hasLookahead = false;
    } else if (!decode(code)) {
        return false;
    }
    appendDecomposed(code);
    // A letter that stays whole before an ASCII character or the end takes
    // no marks: most text ends its clusters here.
    if (m_clusterLength == 1 && (m_position >= m_length || m_bytes[m_position] < 0x80)) {
        return true;
    }
    // A letter that was split into several codes gets here even without marks, because compose()
    // has to join it again.
    int marks = 0;
    // The count is tested before decode(), which consumes bytes. In the other order the mark after
    // a full run would be lost; as it is, that mark begins the next cluster. A failed decode()
    // only ends the run, and the cluster gathered so far is still delivered.
    while (marks < MaxMarkRun && decode(code)) {
        if (canonicalCombiningClass(code) == 0) {
            m_lookahead = code;
            m_hasLookahead = true;
            break;
        }
        appendDecomposed(code);
        ++marks;
    }
    orderMarks();
    compose();
    return true;
}

void Utf8TextReader::appendDecomposed(std::uint32_t code)
{
    // The count is tested first so that an empty table is never indexed. Codes below the first
    // composite skip the search.
    const CanonicalMapping* mapping = CanonicalDecompositionCount > 0 && code >= CanonicalDecompositions[0].composite
        ? findDecomposition(code)
        : nullptr;
    if (mapping) {
        // The parts may have mappings of their own, so they are split in turn. In Unicode, U+1EA5
        // gives U+00E2 and U+0301, and U+00E2 gives U+0061 and U+0302, three codes in all. A
        // second of 0 means the mapping has one part.
        appendDecomposed(mapping->first);
        if (mapping->second != 0) {
            appendDecomposed(mapping->second);
        }
    } else if (m_clusterLength < ClusterCapacity) {
        // The class is stored beside the code at the same index; orderMarks() and compose() move
        // the two together. Codes beyond ClusterCapacity are dropped.
        m_cluster[std::size_t(m_clusterLength)] = code;
        m_classes[std::size_t(m_clusterLength)] = std::uint8_t(canonicalCombiningClass(code));
        ++m_clusterLength;
    }
}

// Marks between two starters in ascending combining class, keeping the
// order of marks of one class (a stable insertion sort).
void Utf8TextReader::orderMarks()
{
    for (int i = 1; i < m_clusterLength; ++i) {
        const std::uint8_t markClass = m_classes[std::size_t(i)];
        if (markClass == 0) {
            continue;
        }
        const std::uint32_t mark = m_cluster[std::size_t(i)];
        int j = i;
        // Classes 0, 230, 220 become 0, 220, 230. A starter's class 0 is never greater than
        // markClass, so no mark moves past a starter; the strict comparison keeps equal classes in
        // order.
        for (; j > 0 && m_classes[std::size_t(j - 1)] > markClass; --j) {
            m_cluster[std::size_t(j)] = m_cluster[std::size_t(j - 1)];
            m_classes[std::size_t(j)] = m_classes[std::size_t(j - 1)];
        }
        m_cluster[std::size_t(j)] = mark;
        m_classes[std::size_t(j)] = markClass;
    }
}

// Unicode's canonical composition: each mark joins the last starter when a
// pair composes and no mark of the same or a higher class stands between them.
void Utf8TextReader::compose()
{
    if (m_clusterLength == 0) {
        return;
    }
    // A cluster can begin with a mark, at the start of the text or after a full mark run. There is
    // then no starter to join, and -1 blocks composition until one appears.
    int starter = m_classes[0] == 0 ? 0 : -1;
    int lastClass = m_classes[0] == 0 ? 0 : 256;
    int kept = 1;
    for (int i = 1; i < m_clusterLength; ++i) {
        const std::uint32_t code = m_cluster[std::size_t(i)];
        const int markClass = m_classes[std::size_t(i)];
        std::uint32_t composite = 0;
        if (starter >= 0 && (lastClass < markClass || lastClass == 0)
            && findComposition(m_cluster[std::size_t(starter)], code, composite)) {
            // lastClass stays as it was, because a mark that was absorbed no longer stands between
            // the starter and the next one. If a mark of class 220 is kept, one of class 230 may
            // still join, but after a kept 230 a second 230 may not.
            m_cluster[std::size_t(starter)] = composite;
            continue;
        }
        if (markClass == 0) {
            // kept is the slot this code is about to be written to. It never passes i, so
            // compacting in place overwrites no unread entry.
            starter = kept;
        }
        lastClass = markClass;
        m_cluster[std::size_t(kept)] = code;
        m_classes[std::size_t(kept)] = std::uint8_t(markClass);
        ++kept;
    }
    m_clusterLength = kept;
}

} // namespace tavril
