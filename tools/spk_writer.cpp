/*
 * Lays out Chebyshev segments as a DAF file in memory and then saves it in one go. addSegment()
 * admits only segments whose counts divide evenly, and the size calculations further on depend on
 * that. bytes() first turns the segments into words to learn the total size, then fills in the
 * file record, the pairs of summary and name records, and the data. A running word address ties
 * each summary to its data, so summaries and data must be written in the same order. write() adds
 * only the file handling.
 */
#include "tools/spk_writer.h"

#include <QSaveFile>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t kRecordBytes = 1024;
// A DAF is addressed in 8-byte words, so a record holds 128 of them.
constexpr std::size_t kRecordWords = kRecordBytes / 8;
constexpr int kDoublesPerSummary = 2;   // ND of an SPK
constexpr int kIntegersPerSummary = 6;  // NI of an SPK
// Two 32-bit integers share a word, with an odd one rounded up: 2 + (6 + 1) / 2 = 5 words per
// summary.
constexpr int kSummaryWords = kDoublesPerSummary + (kIntegersPerSummary + 1) / 2;
// Three control words open a summary record, which leaves room for (128 - 3) / 5 = 25 summaries.
constexpr int kSummariesPerRecord = (kRecordWords - 3) / kSummaryWords;
// A name takes as many bytes as its summary, 8 * 5 = 40, so 25 names fit into one name record as
// well.
constexpr std::size_t kNameLength = 8 * kSummaryWords;
// The validation string by which readers detect files damaged by text-mode transfers.
constexpr char kFtpString[] = "FTPSTR:\r:\n:\r\n:\r\0:\x81:\x10\xce:ENDFTP";

// Shifting gives little-endian bytes whatever the host's own order is. The offset counts bytes
// from 0, and the four bytes must already exist in out.
void putInteger(std::string& out, std::size_t offset, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[offset + i] = char((bits >> (8 * i)) & 0xff);
}

void putDouble(std::string& out, std::size_t offset, double value)
{
    uint64_t bits;
    // Copying the bits into an integer allows the same shifts as in putInteger without breaking
    // the aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        out[offset + i] = char((bits >> (8 * i)) & 0xff);
}

void putText(std::string& out, std::size_t offset, const std::string& text, std::size_t width)
{
    // Short text is filled up with spaces and long text is cut, so exactly width bytes are written
    // and no terminating zero.
    const std::string padded = (text + std::string(width, ' ')).substr(0, width);
    std::memcpy(&out[offset], padded.data(), width);
}

std::size_t recordCountOf(const SpkWriter::Type2Segment& s)
{
    // The division leaves no remainder because addSegment() has checked it: 78 coefficients at 13
    // per axis make 78 / 39 = 2 records.
    return s.coefficients.size() / (3 * std::size_t(s.coefficientCount));
}

// The segment's words: per record its midpoint, half length and coefficients,
// then the directory of initial epoch, interval length, record size and count.
std::vector<double> segmentWords(const SpkWriter::Type2Segment& s)
{
    const std::size_t records = recordCountOf(s);
    const std::size_t perAxis = std::size_t(s.coefficientCount);
    std::vector<double> words;
    words.reserve(records * (2 + 3 * perAxis) + 4);
    for (std::size_t r = 0; r < records; ++r) {
        // The midpoint is computed from the segment's start, so rounding errors do not add up over
        // many records. With a start of 0 and an interval of 100, the midpoints are 50 and 150 and
        // the half length is 50.
        words.push_back(s.startEt + (r + 0.5) * s.intervalLength);
        words.push_back(s.intervalLength / 2.0);
        words.insert(words.end(), s.coefficients.begin() + std::ptrdiff_t(r * 3 * perAxis),
            s.coefficients.begin() + std::ptrdiff_t((r + 1) * 3 * perAxis));
    }
    words.push_back(s.startEt);
    words.push_back(s.intervalLength);
    // The record size counts words including midpoint and half length, for example 2 + 3 * 13 =
    // 41.
    words.push_back(double(2 + 3 * perAxis));
    words.push_back(double(records));
    return words;
}

} // namespace

SpkWriter::SpkWriter(std::string internalName)
    : m_internalName(std::move(internalName))
{
}

bool SpkWriter::addSegment(const Type2Segment& segment)
{
    // The negated comparison also rejects a NaN interval. The count is tested first because the
    // remainder below divides by it. A rejected segment leaves the list as it was.
    if (segment.coefficientCount < 1 || segment.coefficients.empty() || !(segment.intervalLength > 0.0)
        || segment.coefficients.size() % (3 * std::size_t(segment.coefficientCount)) != 0)
        return false;
    m_segments.push_back(segment);
    return true;
}

std::string SpkWriter::bytes() const
{
    // Record 1: the file record; then per group of summaries a summary record
    // and its name record; the segments' words start after the last of them.
    const int summaryRecords = std::max<int>(1, int((m_segments.size() + kSummariesPerRecord - 1) / kSummariesPerRecord));
    // The record count above is rounded up and is at least 1: 26 segments need two groups, and an
    // empty writer still gets one summary record with a count of 0.
    std::vector<std::vector<double>> words;
    std::size_t totalWords = 0;
    for (const Type2Segment& s : m_segments) {
        words.push_back(segmentWords(s));
        totalWords += words.back().size();
    }
    // This is the number of words before the data: 128 * 3 = 384 for one group, so the first data
    // address is 385.
    const std::size_t firstDataWord = kRecordWords * (1 + 2 * std::size_t(summaryRecords));
    // The size is rounded up to whole records: 384 + 100 words take 4 records, or 4096 bytes. The
    // zero fill serves as the content of whatever is not written below.
    std::string out((firstDataWord + totalWords + kRecordWords - 1) / kRecordWords * kRecordBytes, '\0');

    putText(out, 0, "DAF/SPK", 8);
    putInteger(out, 8, kDoublesPerSummary);
    putInteger(out, 12, kIntegersPerSummary);
    putText(out, 16, m_internalName, 60);
    putInteger(out, 76, 2);                        // first summary record
    putInteger(out, 80, 2 * summaryRecords);       // last summary record
    putInteger(out, 84, int32_t(firstDataWord + totalWords + 1)); // first free address
    putText(out, 88, "LTL-IEEE", 8);
    // The string contains a zero byte, so its length has to come from sizeof; strlen would stop
    // early. The 1 taken off is the terminating zero.
    std::memcpy(&out[699], kFtpString, sizeof kFtpString - 1);

    std::size_t address = firstDataWord + 1; // addresses count words from 1
    for (int r = 0; r < summaryRecords; ++r) {
        const std::size_t summaryRecord = kRecordBytes * std::size_t(1 + 2 * r);
        const std::size_t nameRecord = summaryRecord + kRecordBytes;
        // Name records hold text, so their unused part must be spaces instead of the zeros used
        // elsewhere.
        std::fill(out.begin() + std::ptrdiff_t(nameRecord), out.begin() + std::ptrdiff_t(nameRecord + kRecordBytes), ' ');
        const int first = r * kSummariesPerRecord;
        const int count = std::min<int>(kSummariesPerRecord, int(m_segments.size()) - first);
        // Summary records form a chain by record number, stored as doubles, with 0 at both ends.
        // With two groups, record 2 points on to 4 and record 4 points back to 2.
        putDouble(out, summaryRecord, r + 1 < summaryRecords ? 2 * (r + 1) + 2 : 0);
        putDouble(out, summaryRecord + 8, r > 0 ? 2 * r : 0);
        putDouble(out, summaryRecord + 16, std::max(count, 0));
        for (int i = 0; i < count; ++i) {
            const Type2Segment& s = m_segments[std::size_t(first + i)];
            const std::vector<double>& w = words[std::size_t(first + i)];
            const std::size_t summary = summaryRecord + 8 * std::size_t(3 + i * kSummaryWords);
            putDouble(out, summary, s.startEt);
            // The end epoch follows from the record count, so it matches the end of the last
            // interval.
            putDouble(out, summary + 8, s.startEt + double(recordCountOf(s)) * s.intervalLength);
            // The fixed 2 is the segment's data type. The two addresses are inclusive: 86 words
            // starting at 385 end at 470.
            const int32_t integers[kIntegersPerSummary]
                = { s.target, s.center, s.frame, 2, int32_t(address), int32_t(address + w.size() - 1) };
            for (int n = 0; n < kIntegersPerSummary; ++n)
                putInteger(out, summary + 16 + 4 * std::size_t(n), integers[n]);
            putText(out, nameRecord + std::size_t(i) * kNameLength, s.name, kNameLength);
            // Addresses start at 1 and bytes at 0: address 385 lands on byte 3072, the start of
            // the fourth record.
            for (std::size_t k = 0; k < w.size(); ++k)
                putDouble(out, 8 * (address - 1 + k), w[k]);
            // The next segment follows directly, without padding to a record boundary.
            address += w.size();
        }
    }
    return out;
}

bool SpkWriter::write(const QString& path, QString& error) const
{
    const std::string data = bytes();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data.data(), qint64(data.size())) != qint64(data.size())
        || !file.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}
