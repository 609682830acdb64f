/*
 * Opens a DAF, checks its structure and then serves its words as doubles. Opening maps the file,
 * decodes the file record, follows the chain of summary records with the name record behind each,
 * and finally checks that no array lies over those records; a failure at any step signals an error
 * and yields no file. The byte order and the summary format come from the first steps and are used
 * by the later ones, so their order matters. Afterwards readDoubles decodes words from the mapping
 * on request.
 */
#include "spice/daf_file.h"

#include "spice/error_subsystem.h"
#include "spice/text_utilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace spice {

namespace {

// File record layout: ND at byte 8, NI at 12, the internal name at 16 (60
// characters), FWARD at 76, BWARD at 80, FREE at 84, the byte order at 88 and
// the FTP validation string at 699.
constexpr std::size_t kNdOffset = 8;
constexpr std::size_t kNiOffset = 12;
constexpr std::size_t kNameOffset = 16;
constexpr std::size_t kNameLength = 60;
constexpr std::size_t kForwardOffset = 76;
constexpr std::size_t kFtpOffset = 699;

// Characters that text-mode transfers turn into others; a file whose copy of
// them differs was damaged in transit.
constexpr char kFtpString[] = "FTPSTR:\r:\n:\r\n:\r\0:\x81:\x10\xce:ENDFTP";
// The size of the array is used because the string contains a zero byte, where strlen would stop;
// the 1 taken off is the terminator.
constexpr std::size_t kFtpLength = sizeof kFtpString - 1;

// A summary record holds three control words and then summaries in its other 125 words.
constexpr int kControlWords = 3;
constexpr int kSummaryWords = 125;

constexpr bool kHostBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;

// Copying the bytes avoids any demand on their alignment. They are swapped only when the file's
// byte order differs from the machine's.
std::uint64_t loadWord(const unsigned char* bytes, bool bigEndian)
{
    std::uint64_t bits;
    std::memcpy(&bits, bytes, sizeof bits);
    return bigEndian == kHostBigEndian ? bits : __builtin_bswap64(bits);
}

std::uint32_t loadInteger(const unsigned char* bytes, bool bigEndian)
{
    std::uint32_t bits;
    std::memcpy(&bits, bytes, sizeof bits);
    return bigEndian == kHostBigEndian ? bits : __builtin_bswap32(bits);
}

double toDouble(std::uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The whole number a control word holds, if it holds one in [low, high].
bool controlValue(double word, std::int64_t low, std::int64_t high, std::int64_t& value)
{
    // Written as a negation so that NaN, which fails every comparison, is refused before the
    // conversion to an integer.
    if (!(word >= static_cast<double>(low) && word <= static_cast<double>(high)) || std::floor(word) != word) {
        return false;
    }
    value = static_cast<std::int64_t>(word);
    return true;
}

} // namespace

std::unique_ptr<DafFile> DafFile::open(
    const std::string& path, const KernelFileIdentity& identity, std::size_t maxArrays)
{
    std::unique_ptr<DafFile> file(new DafFile);
    // The path is set first because fail puts it in its messages.
    file->m_path = path;
    file->m_maxArrays = maxArrays;
    file->m_idWord = identity.idWord;
    std::string reason;
    file->m_mapping = MappedFile::open(path, reason);
    if (!file->m_mapping) {
        file->fail("SPICE(FILEOPENFAILED)", reason);
        return nullptr;
    }
    file->m_fileBytes = static_cast<std::int64_t>(file->m_mapping->size());
    if (file->m_fileBytes < static_cast<std::int64_t>(kRecordBytes)) {
        file->fail("SPICE(FILECORRUPTED)",
            "it has " + std::to_string(file->m_fileBytes) + " bytes, fewer than the 1024 of a DAF file record");
        return nullptr;
    }
    // Words are rounded down and records up: 2500 bytes hold 312 whole words and reach into 3
    // records, the last of them partial.
    file->m_wordCount = file->m_fileBytes / 8;
    file->m_recordCount = (file->m_fileBytes + static_cast<std::int64_t>(kRecordBytes) - 1) / kRecordBytes;

    unsigned char fileRecord[kRecordBytes];
    if (!file->readRecord(1, fileRecord) || !file->readFileRecord(fileRecord, identity)
        || !file->readSummaryRecords()) {
        return nullptr;
    }
    return file;
}

bool DafFile::readFileRecord(const unsigned char* bytes, const KernelFileIdentity& identity)
{
    // Must come before the first integerAt, which decodes by this member.
    m_bigEndian = identity.bigEndian;
    m_nd = integerAt(bytes + kNdOffset);
    m_ni = integerAt(bytes + kNiOffset);
    // The lower limit on the integers leaves room for an array's first and last address. The limit
    // on the total makes at least one summary fit in a record, so the divisions that follow have a
    // divisor and a quotient of at least 1.
    if (m_nd < 0 || m_nd > 124 || m_ni < 2 || m_ni > 250 || m_nd + (m_ni + 1) / 2 > kSummaryWords) {
        return fail("SPICE(FILECORRUPTED)",
            "its file record gives " + std::to_string(m_nd) + " double and " + std::to_string(m_ni)
                + " integer summary components, which no DAF can have");
    }
    m_internalName = trimRight(std::string(reinterpret_cast<const char*>(bytes + kNameOffset), kNameLength));
    m_forward = integerAt(bytes + kForwardOffset);

    // Files written before the validation string existed have none.
    const char* ftp = reinterpret_cast<const char*>(bytes + kFtpOffset);
    // The first 7 characters, FTPSTR:, show whether the string is there at all; only then must the
    // whole of it match. The comparison is by length because of the zero byte inside.
    if (std::memcmp(ftp, kFtpString, 7) == 0 && std::memcmp(ftp, kFtpString, kFtpLength) != 0) {
        return fail("SPICE(FILECORRUPTED)",
            "its FTP validation string is damaged: the file was probably copied as text, which changes line end "
            "and high bytes");
    }
    return true;
}

bool DafFile::readSummaryRecords()
{
    // With 2 doubles and 6 integers a summary takes 2 + 3 = 5 words, a record holds up to 125 / 5
    // = 25 of them, and a name has 8 * 5 = 40 characters.
    const int summaryWords = m_nd + (m_ni + 1) / 2;
    const int maxPerRecord = kSummaryWords / summaryWords;
    const std::size_t nameLength = static_cast<std::size_t>(8 * summaryWords);

    std::int64_t next = m_forward;
    // Record 1 is the file record, so the chain can start at record 2 at the earliest.
    if (next < 2 || next > m_recordCount) {
        return fail("SPICE(FILECORRUPTED)",
            "its first summary record is record " + std::to_string(next) + ", outside its "
                + std::to_string(m_recordCount) + " records");
    }
    std::int64_t visited = 0;
    std::vector<std::int64_t> summaryRecords;
    while (next != 0) {
        const std::int64_t number = next;
        summaryRecords.push_back(number);
        // A chain without repeats cannot have more members than the file has records, so passing
        // that number proves a loop and ends the walk.
        if (++visited > m_recordCount) {
            return fail("SPICE(FILECORRUPTED)", "its chain of summary records loops");
        }
        // The names of a summary record's arrays are in the record right after it, which therefore
        // has to exist too.
        if (number + 1 > m_recordCount) {
            return fail("SPICE(FILECORRUPTED)",
                "the name record after summary record " + std::to_string(number) + " is past the end of the file");
        }
        unsigned char summaryBytes[kRecordBytes];
        if (!readRecord(number, summaryBytes)) {
            return false;
        }
        std::int64_t count = 0;
        // The first control word gives the next summary record, 0 at the end of the chain, and the
        // third, at byte 16, gives the summary count. Record 1 is refused as a successor. The
        // count is held to what fits in the record, which keeps the loops below inside both
        // buffers.
        if (!controlValue(wordAt(summaryBytes), 0, m_recordCount, next) || (next != 0 && next < 2)
            || !controlValue(wordAt(summaryBytes + 16), 0, maxPerRecord, count)) {
            return fail("SPICE(FILECORRUPTED)",
                "summary record " + std::to_string(number) + " has control words that are not sound (next record "
                    + formatDouble(wordAt(summaryBytes)) + ", summary count " + formatDouble(wordAt(summaryBytes + 16))
                    + ")");
        }
        // Tested before the summaries are built, so a file with too many arrays is refused without
        // storing the excess.
        if (m_summaries.size() + static_cast<std::size_t>(count) > m_maxArrays) {
            return fail("SPICE(NOTSUPPORTED)", "it lists more than " + std::to_string(m_maxArrays) + " arrays");
        }
        std::vector<DafSummary> summaries(static_cast<std::size_t>(count));
        for (std::int64_t i = 0; i < count; ++i) {
            // With summaries of 5 words, the second one (i = 1) starts at byte 8 * (3 + 5) = 64.
            const unsigned char* summary = summaryBytes + 8 * (kControlWords + i * summaryWords);
            DafSummary& entry = summaries[static_cast<std::size_t>(i)];
            for (int d = 0; d < m_nd; ++d) {
                entry.doubles.push_back(wordAt(summary + 8 * d));
            }
            for (int n = 0; n < m_ni; ++n) {
                // The integers are decoded one by one at 4-byte steps. Swapping a whole word in a
                // file of the other byte order would exchange the two integers in it.
                entry.integers.push_back(integerAt(summary + 8 * m_nd + 4 * n));
            }
            // Addresses count words from 1 and both ends belong to the array, so an array has at
            // least one word and may end on the last whole word of the file.
            if (entry.firstAddress() < 1 || entry.lastAddress() < entry.firstAddress()
                || entry.lastAddress() > m_wordCount) {
                return fail("SPICE(FILECORRUPTED)",
                    "array " + std::to_string(m_summaries.size() + static_cast<std::size_t>(i) + 1) + " spans words "
                        + std::to_string(entry.firstAddress()) + " to " + std::to_string(entry.lastAddress())
                        + ", but the file has " + std::to_string(m_wordCount)
                        + " words; it may be truncated or damaged");
            }
        }
        unsigned char nameBytes[kRecordBytes];
        if (!readRecord(number + 1, nameBytes)) {
            return false;
        }
        // Names have a fixed width and stand in the order of the summaries, so the same index
        // joins the two; the padding on the right is trimmed.
        for (std::int64_t i = 0; i < count; ++i) {
            const char* name = reinterpret_cast<const char*>(nameBytes) + static_cast<std::size_t>(i) * nameLength;
            summaries[static_cast<std::size_t>(i)].name = trimRight(std::string(name, nameLength));
        }
        // The record's arrays are added only after its names have been read, which keeps the list
        // in file order.
        m_summaries.insert(m_summaries.end(), summaries.begin(), summaries.end());
    }
    // This has to wait for the end of the chain, because an array may lie over a summary record
    // that is linked later.
    return checkArraysAvoid(summaryRecords);
}

bool DafFile::checkArraysAvoid(const std::vector<std::int64_t>& summaryRecords) const
{
    // An array over the file record or a summary or name record would read
    // control words and names as its data. The records it covers are a
    // range: one search in the sorted list of those records finds the first
    // it covers, however long the chain.
    enum Kind { FileRecord, SummaryRecord, NameRecord };
    std::vector<std::pair<std::int64_t, Kind>> reserved { { 1, FileRecord } };
    reserved.reserve(1 + 2 * summaryRecords.size());
    for (const std::int64_t record : summaryRecords) {
        reserved.emplace_back(record, SummaryRecord);
        reserved.emplace_back(record + 1, NameRecord);
    }
    std::sort(reserved.begin(), reserved.end());
    for (std::size_t i = 0; i < m_summaries.size(); ++i) {
        const DafSummary& array = m_summaries[i];
        // With 128 words to a record, word 128 is in (128 - 1) / 128 + 1 = record 1 and word 129
        // in record 2.
        const std::int64_t firstRecord = (array.firstAddress() - 1) / kWordsPerRecord + 1;
        const std::int64_t lastRecord = (array.lastAddress() - 1) / kWordsPerRecord + 1;
        // FileRecord is the lowest kind, so the search finds the first entry for firstRecord or a
        // later record, whatever its kind.
        const auto covered = std::lower_bound(
            reserved.begin(), reserved.end(), std::make_pair(firstRecord, FileRecord));
        // An array in records 4 to 6 with 1, 2, 3, 7 and 8 reserved finds 7, which is past its
        // end, so it overlaps nothing.
        if (covered == reserved.end() || covered->first > lastRecord) {
            continue;
        }
        const std::string where = covered->second == FileRecord ? std::string("the file record")
            : covered->second == SummaryRecord ? "summary record " + std::to_string(covered->first)
                                               : "name record " + std::to_string(covered->first);
        return fail("SPICE(FILECORRUPTED)",
            "array " + std::to_string(i + 1) + " spans words " + std::to_string(array.firstAddress()) + " to "
                + std::to_string(array.lastAddress()) + ", which overlap " + where);
    }
    return true;
}

bool DafFile::readDoubles(std::int64_t firstAddress, std::int64_t count, double* values)
{
    // The count is subtracted rather than added to the address, so a huge address cannot overflow
    // the test. In a file of 128 words, 8 words can start at 121 at the latest.
    if (count < 0 || firstAddress < 1 || firstAddress > m_wordCount - count + 1) {
        return fail("SPICE(DAFBADADDRESS)",
            "words " + std::to_string(firstAddress) + " to " + std::to_string(firstAddress + count - 1)
                + " were asked for, outside its " + std::to_string(m_wordCount) + " words");
    }
    const bool bigEndian = m_bigEndian;
    const bool read = m_mapping->read([&](const unsigned char* bytes) {
        // Addresses start at 1, so word 1 is at byte 0.
        const unsigned char* word = bytes + 8 * (firstAddress - 1);
        for (std::int64_t i = 0; i < count; ++i, word += 8) {
            values[i] = toDouble(loadWord(word, bigEndian));
        }
    });
    if (!read) {
        return changedOnDisk(
            "words " + std::to_string(firstAddress) + " to " + std::to_string(firstAddress + count - 1));
    }
    return true;
}

bool DafFile::readRecord(std::int64_t number, unsigned char (&bytes)[kRecordBytes])
{
    const std::int64_t start = (number - 1) * static_cast<std::int64_t>(kRecordBytes);
    // The last record may be cut short: in a file of 2500 bytes record 3 starts at byte 2048 and
    // has 452 bytes. The rest of the buffer stays zero. The number must be from 1 to
    // m_recordCount, or the length would not be positive; the callers see to that.
    const std::int64_t length = std::min<std::int64_t>(kRecordBytes, m_fileBytes - start);
    std::memset(bytes, 0, kRecordBytes);
    const bool read = m_mapping->read(
        [&](const unsigned char* file) { std::memcpy(bytes, file + start, static_cast<std::size_t>(length)); });
    return read || changedOnDisk("record " + std::to_string(number));
}

bool DafFile::changedOnDisk(const std::string& what) const
{
    return fail("SPICE(FILEREADFAILED)",
        what + " could not be read; the file may have changed since it was loaded (it is shorter now)");
}

double DafFile::wordAt(const unsigned char* bytes) const
{
    return toDouble(loadWord(bytes, m_bigEndian));
}

std::int32_t DafFile::integerAt(const unsigned char* bytes) const
{
    return static_cast<std::int32_t>(loadInteger(bytes, m_bigEndian));
}

// Returning false lets a check signal its error and leave in one statement.
bool DafFile::fail(const std::string& shortMessage, const std::string& reason) const
{
    signalError(shortMessage, "The DAF file '" + m_path + "' cannot be read: " + reason + ".");
    return false;
}

} // namespace spice
