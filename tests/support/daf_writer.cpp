/*
 * Builds a DAF image in memory and can convert one to the other byte order. bytes() allocates the
 * whole image, fills the file record, then walks the summary records, writing each array's
 * summary, name and words together. Records of 1024 bytes and words of 8 bytes are numbered from 1
 * inside the file but offsets here start at 0, hence the many ones added and subtracted. The
 * offset methods share the layout arithmetic with bytes(), so their results hold only until arrays
 * or the summaries per record change.
 */
#include "tests/support/daf_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace testsupport {

namespace {

constexpr std::size_t kRecord = 1024;
// Contains a zero byte in the middle, so its length must come from sizeof, less the terminator,
// and not from a string function.
constexpr char kFtpString[] = "FTPSTR:\r:\n:\r\n:\r\0:\x81:\x10\xce:ENDFTP";

// Overwrites bytes in place, so the string must already reach past offset + count. The value
// 0x0102 in 4 bytes becomes 00 00 01 02 big-endian and 02 01 00 00 little-endian.
void putBytes(std::string& out, std::size_t offset, std::uint64_t value, int count, bool bigEndian)
{
    for (int i = 0; i < count; ++i) {
        const int shift = 8 * (bigEndian ? count - 1 - i : i);
        out[offset + static_cast<std::size_t>(i)] = static_cast<char>((value >> shift) & 0xff);
    }
}

// Goes through the bit pattern and shifts, so the result does not depend on the host's byte order.
void putDouble(std::string& out, std::size_t offset, double value, bool bigEndian)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    putBytes(out, offset, bits, 8, bigEndian);
}

void putInteger(std::string& out, std::size_t offset, int value, bool bigEndian)
{
    putBytes(out, offset, static_cast<std::uint32_t>(value), 4, bigEndian);
}

std::uint64_t getBytes(const std::string& in, std::size_t offset, int count, bool bigEndian)
{
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        // Without the unsigned cast, a byte of 0x80 or more could be sign-extended and spoil the
        // higher bits of the value.
        const unsigned char byte
            = static_cast<unsigned char>(in[offset + static_cast<std::size_t>(bigEndian ? i : count - 1 - i)]);
        value = (value << 8) | byte;
    }
    return value;
}

void swapBytes(std::string& data, std::size_t offset, int count)
{
    std::reverse(
        data.begin() + static_cast<std::ptrdiff_t>(offset), data.begin() + static_cast<std::ptrdiff_t>(offset) + count);
}

} // namespace

DafWriter::DafWriter(const std::string& idWord, int nd, int ni, bool bigEndian)
    : m_idWord(idWord)
    , m_nd(nd)
    , m_ni(ni)
    , m_bigEndian(bigEndian)
{
}

void DafWriter::addArray(const std::vector<double>& doubles, const std::vector<int>& integers, const std::string& name,
    const std::vector<double>& words)
{
    m_arrays.push_back({ doubles, integers, name, words });
}

// A summary packs two integers to a word, and a record has 128 words less 3 for its links and
// count. With nd = 2 and ni = 6 a summary takes 5 words, so 25 fit and 26 arrays need two records.
// Without arrays there is still one, empty record.
int DafWriter::summaryRecordCount() const
{
    const int summaryWords = m_nd + (m_ni + 1) / 2;
    const int perRecord = m_summariesPerRecord > 0 ? m_summariesPerRecord : 125 / summaryWords;
    return std::max(1, (static_cast<int>(m_arrays.size()) + perRecord - 1) / perRecord);
}

// Skips the file record and the earlier pairs of summary and name records: index 0 gives 1024,
// index 1 gives 3072.
std::size_t DafWriter::summaryRecordOffset(int index) const
{
    return kRecord * static_cast<std::size_t>(1 + 2 * index);
}

// The words start after all the record pairs, so adding an array that needs another summary record
// moves every array by 2048 bytes.
std::size_t DafWriter::arrayOffset(int index) const
{
    std::size_t word = kRecord / 8 * static_cast<std::size_t>(1 + 2 * summaryRecordCount());
    for (int i = 0; i < index; ++i) {
        word += m_arrays[static_cast<std::size_t>(i)].words.size();
    }
    return 8 * word;
}

std::string DafWriter::bytes() const
{
    const int summaryWords = m_nd + (m_ni + 1) / 2;
    const int perRecord = m_summariesPerRecord > 0 ? m_summariesPerRecord : 125 / summaryWords;
    const int records = summaryRecordCount();
    std::size_t totalWords = 0;
    for (const Array& array : m_arrays) {
        totalWords += array.words.size();
    }
    const std::size_t dataStart = arrayOffset(0);
    std::string out(dataStart + 8 * totalWords, '\0');
    // Element records are whole records.
    out.resize((out.size() + kRecord - 1) / kRecord * kRecord, '\0');

    // The padding guarantees 8 bytes to copy, and a longer word is cut.
    std::memcpy(&out[0], (m_idWord + std::string(8, ' ')).data(), 8);
    putInteger(out, 8, m_nd, m_bigEndian);
    putInteger(out, 12, m_ni, m_bigEndian);
    const std::string name = (m_internalName + std::string(60, ' ')).substr(0, 60);
    std::memcpy(&out[16], name.data(), 60);
    // First and last summary record numbers: with two pairs these are 2 and 4, as each name record
    // lies between.
    putInteger(out, 76, 2, m_bigEndian);
    putInteger(out, 80, 2 * records, m_bigEndian);
    // First free address, the word after the last array and not after the padding of the final
    // record.
    putInteger(out, 84, static_cast<int>(dataStart / 8 + totalWords + 1), m_bigEndian);
    if (!m_oldStyle) {
        std::memcpy(&out[88], m_bigEndian ? "BIG-IEEE" : "LTL-IEEE", 8);
        std::memcpy(&out[699], kFtpString, sizeof kFtpString - 1);
    }

    // Runs on across summary records, so the arrays lie end to end in the order they were added.
    std::size_t address = dataStart / 8 + 1;
    for (int r = 0; r < records; ++r) {
        const std::size_t summaryRecord = summaryRecordOffset(r);
        const std::size_t nameRecord = summaryRecord + kRecord;
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(nameRecord),
            out.begin() + static_cast<std::ptrdiff_t>(nameRecord + kRecord), ' ');
        const int first = r * perRecord;
        const int count = std::min(perRecord, static_cast<int>(m_arrays.size()) - first);
        // Links to the next and previous summary records by number, 0 at either end of the chain.
        // With two records the first holds 4 and 0, the second 0 and 2.
        putDouble(out, summaryRecord, r + 1 < records ? 2 * (r + 1) + 2 : 0, m_bigEndian);
        putDouble(out, summaryRecord + 8, r > 0 ? 2 * r : 0, m_bigEndian);
        putDouble(out, summaryRecord + 16, std::max(count, 0), m_bigEndian);
        for (int i = 0; i < count; ++i) {
            const Array& array = m_arrays[static_cast<std::size_t>(first + i)];
            // The caller must have given exactly nd doubles and ni - 2 integers, because the loops
            // below index by nd and ni.
            EXPECT_EQ(static_cast<int>(array.doubles.size()), m_nd);
            EXPECT_EQ(static_cast<int>(array.integers.size()), m_ni - 2);
            const std::size_t summary = summaryRecord + 8 * static_cast<std::size_t>(3 + i * summaryWords);
            for (int d = 0; d < m_nd; ++d) {
                putDouble(out, summary + 8 * static_cast<std::size_t>(d), array.doubles[static_cast<std::size_t>(d)],
                    m_bigEndian);
            }
            std::vector<int> integers = array.integers;
            // Both addresses are inclusive: 10 words from address 385 are stored as 385 and 394.
            integers.push_back(static_cast<int>(address));
            integers.push_back(static_cast<int>(address + array.words.size() - 1));
            for (int n = 0; n < m_ni; ++n) {
                putInteger(out, summary + 8 * static_cast<std::size_t>(m_nd) + 4 * static_cast<std::size_t>(n),
                    integers[static_cast<std::size_t>(n)], m_bigEndian);
            }
            // A name has as many characters as its summary has bytes, so 5 summary words allow 40.
            const std::size_t nameLength = 8 * static_cast<std::size_t>(summaryWords);
            const std::string padded = (array.name + std::string(nameLength, ' ')).substr(0, nameLength);
            std::memcpy(&out[nameRecord + static_cast<std::size_t>(i) * nameLength], padded.data(), nameLength);
            for (std::size_t w = 0; w < array.words.size(); ++w) {
                putDouble(out, 8 * (address - 1 + w), array.words[w], m_bigEndian);
            }
            address += array.words.size();
        }
    }
    return out;
}

std::string swapDafByteOrder(const std::string& daf)
{
    std::string out = daf;
    const std::string format = daf.substr(88, 8);
    // Without the word, ND is read as little-endian: a big-endian 2 comes out as 33554432, far
    // above 124, and marks the file as big-endian.
    bool big = format == "BIG-IEEE";
    if (format != "BIG-IEEE" && format != "LTL-IEEE") {
        // No byte-order word: the order that gives a sound ND.
        big = getBytes(daf, 8, 4, false) > 124;
    }
    // Numbers are read from the input and swapped only in the copy, so the source order stays
    // valid throughout.
    const int nd = static_cast<int>(getBytes(daf, 8, 4, big));
    const int ni = static_cast<int>(getBytes(daf, 12, 4, big));
    const std::size_t forward = getBytes(daf, 76, 4, big);
    for (std::size_t offset : { 8, 12, 76, 80, 84 }) {
        swapBytes(out, offset, 4);
    }
    if (format == "BIG-IEEE" || format == "LTL-IEEE") {
        std::memcpy(&out[88], big ? "LTL-IEEE" : "BIG-IEEE", 8);
    }

    const std::size_t records = (daf.size() + kRecord - 1) / kRecord;
    // Indexed by record number from 1, hence the extra entry.
    std::vector<bool> structural(records + 1, false);
    const int summaryWords = nd + (ni + 1) / 2;
    for (std::size_t record = forward; record != 0 && record < records;) {
        structural[record] = true;
        structural[record + 1] = true;
        const std::size_t base = (record - 1) * kRecord;
        double next;
        double count;
        std::uint64_t bits = getBytes(daf, base, 8, big);
        std::memcpy(&next, &bits, 8);
        bits = getBytes(daf, base + 16, 8, big);
        std::memcpy(&count, &bits, 8);
        for (int w = 0; w < 3; ++w) {
            swapBytes(out, base + 8 * static_cast<std::size_t>(w), 8);
        }
        for (int i = 0; i < static_cast<int>(count); ++i) {
            const std::size_t summary = base + 8 * static_cast<std::size_t>(3 + i * summaryWords);
            for (int d = 0; d < nd; ++d) {
                swapBytes(out, summary + 8 * static_cast<std::size_t>(d), 8);
            }
            // Integers are reversed 4 bytes at a time; reversing the whole word would also
            // exchange the two that share it.
            for (int n = 0; n < ni; ++n) {
                swapBytes(out, summary + 8 * static_cast<std::size_t>(nd) + 4 * static_cast<std::size_t>(n), 4);
            }
        }
        record = static_cast<std::size_t>(next);
    }
    // Element records: everything after the comment area that is not a summary or name record.
    for (std::size_t record = forward; record <= records; ++record) {
        if (structural[record]) {
            continue;
        }
        const std::size_t base = (record - 1) * kRecord;
        // Swaps whole words only; a shorter remainder at the end of the data stays as it is.
        for (std::size_t offset = base; offset + 8 <= std::min(base + kRecord, daf.size()); offset += 8) {
            swapBytes(out, offset, 8);
        }
    }
    return out;
}

} // namespace testsupport
