#pragma once

#include "spice/kernel_file_identity.h"
#include "spice/mapped_file.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace spice {

// One array's summary in a DAF: ND double and NI integer components and its
// name. The last two integers are the array's first and last word addresses.
struct DafSummary {
    std::vector<double> doubles;
    std::vector<std::int32_t> integers;
    std::string name;

    std::int64_t firstAddress() const { return integers[integers.size() - 2]; }
    std::int64_t lastAddress() const { return integers.back(); }
};

// A Double precision Array File opened for reading, in either byte order.
// Opening checks the file record, walks the chain of summary records and
// checks every array's addresses against the file's size, so that readers of
// SPK, CK and binary PCK data can trust the summaries. The file is mapped
// into memory, so that words are read on demand at the cost of a copy
// wherever they lie; a file that shrinks on disk after loading fails to read.
class DafFile {
public:
    static constexpr std::size_t kRecordBytes = 1024;
    static constexpr std::int64_t kWordsPerRecord = 128;
    // Files listing more arrays are refused while their summaries are read:
    // the largest real kernels list some tens of thousands, and each
    // summary costs a few hundred bytes and a segment reader.
    static constexpr std::size_t kMaxArrays = 1000000;

    // Opens a DAF that identifyKernelFile() recognised; null after signalling
    // an error, among them one that lists more than maxArrays arrays.
    static std::unique_ptr<DafFile> open(
        const std::string& path, const KernelFileIdentity& identity, std::size_t maxArrays = kMaxArrays);

    DafFile(const DafFile&) = delete;
    DafFile& operator=(const DafFile&) = delete;

    const std::string& path() const { return m_path; }
    const std::string& idWord() const { return m_idWord; }
    const std::string& internalName() const { return m_internalName; }
    bool bigEndian() const { return m_bigEndian; }
    int doubleCount() const { return m_nd; }
    int integerCount() const { return m_ni; }
    // In the order of the file: the last one has the highest priority.
    const std::vector<DafSummary>& summaries() const { return m_summaries; }
    // Number of whole 8-byte words in the file.
    std::int64_t wordCount() const { return m_wordCount; }

    // Reads `count` numbers from `firstAddress` on; false after signalling an error.
    bool readDoubles(std::int64_t firstAddress, std::int64_t count, double* values);

private:
    DafFile() = default;

    bool readFileRecord(const unsigned char* bytes, const KernelFileIdentity& identity);
    bool readSummaryRecords();
    // False after signalling an error when an array overlaps the file record
    // or one of the given summary records or the name records after them.
    bool checkArraysAvoid(const std::vector<std::int64_t>& summaryRecords) const;
    // Copies a 1-based record (zeros past the end of the file); false after signalling an error.
    bool readRecord(std::int64_t number, unsigned char (&bytes)[kRecordBytes]);
    double wordAt(const unsigned char* bytes) const;
    std::int32_t integerAt(const unsigned char* bytes) const;
    bool fail(const std::string& shortMessage, const std::string& reason) const;
    bool changedOnDisk(const std::string& what) const;

    std::string m_path;
    std::string m_idWord;
    std::string m_internalName;
    bool m_bigEndian = false;
    int m_nd = 0;
    int m_ni = 0;
    std::int64_t m_forward = 0;
    std::int64_t m_fileBytes = 0;
    std::int64_t m_wordCount = 0;
    std::int64_t m_recordCount = 0;
    std::size_t m_maxArrays = kMaxArrays;
    std::vector<DafSummary> m_summaries;
    std::unique_ptr<MappedFile> m_mapping;
};

} // namespace spice
