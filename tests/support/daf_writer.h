#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Writes small DAF files (SPK, CK, binary PCK layouts) for tests: a file
// record, the chain of summary and name records, then the arrays' words, in
// either byte order.
class DafWriter {
public:
    DafWriter(const std::string& idWord, int nd, int ni, bool bigEndian = false);

    // Files written before 2002 carry no byte-order word and no FTP validation string.
    void setOldStyle(bool oldStyle) { m_oldStyle = oldStyle; }
    // Fewer summaries per summary record than fit, to make chains of records.
    void setSummariesPerRecord(int count) { m_summariesPerRecord = count; }
    void setInternalName(const std::string& name) { m_internalName = name; }

    // Adds an array: its summary's doubles and integers without the two
    // addresses (which the writer appends), its name and its words.
    void addArray(const std::vector<double>& doubles, const std::vector<int>& integers, const std::string& name,
        const std::vector<double>& words);

    std::string bytes() const;

    // Byte offsets useful for damaging files: the n-th summary record (from 0) and an array's first word (from 0).
    std::size_t summaryRecordOffset(int index) const;
    std::size_t arrayOffset(int index) const;

private:
    struct Array {
        std::vector<double> doubles;
        std::vector<int> integers;
        std::string name;
        std::vector<double> words;
    };

    int summaryRecordCount() const;

    std::string m_idWord;
    int m_nd;
    int m_ni;
    bool m_bigEndian;
    bool m_oldStyle = false;
    int m_summariesPerRecord = 0;
    std::string m_internalName = "ORRELIS TEST FILE";
    std::vector<Array> m_arrays;
};

// The same DAF with its numbers in the other byte order: the file record's
// integers, the summary records and the element records are converted; the
// comment area and the names stay as they are.
std::string swapDafByteOrder(const std::string& daf);

} // namespace testsupport
