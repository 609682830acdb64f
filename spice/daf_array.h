#pragma once

#include <cstdint>
#include <string>

namespace spice {

class DafFile;

// One array of a DAF as its readers see it: words 0 to size() - 1, every read
// checked against the array's bounds, and failures signalled with the name of
// the array's owner (for example "SPK segment 3 of 'de405.bsp'").
class DafArray {
public:
    DafArray(DafFile& file, std::int64_t firstAddress, std::int64_t lastAddress, std::string description);

    std::int64_t size() const { return m_size; }
    const std::string& description() const { return m_description; }

    // Reads `count` words from `offset` on; false after signalling an error.
    bool read(std::int64_t offset, std::int64_t count, double* values) const;
    // Reads the word `offset` from the end (1 for the last word).
    bool readFromEnd(std::int64_t offsetFromEnd, double& value) const;
    // Reads a word from the end that must hold a whole number in [low, high],
    // such as a record count; `what` names it in the error.
    bool readCountFromEnd(
        std::int64_t offsetFromEnd, std::int64_t low, std::int64_t high, const char* what, std::int64_t& count) const;

    // The words [offset, offset + size) as an array of their own, named by
    // `description` in its errors; the caller checks that they lie within this one.
    DafArray part(std::int64_t offset, std::int64_t size, std::string description) const;

    // Signals that the array's contents are not sound, saying why; returns false.
    bool invalid(const std::string& reason) const;

private:
    DafFile* m_file;
    std::int64_t m_firstAddress;
    std::int64_t m_size;
    std::string m_description;
};

} // namespace spice
