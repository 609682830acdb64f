#pragma once

#include <cstdint>
#include <sstream>
#include <string>

namespace tavril {

enum ByteOrder : std::int32_t {
    BigEndian = 0,
    LittleEndian = 1,
};

// Reads fixed-width values from a private copy of some bytes, swapping them
// when the file's byte order differs from the machine's. Reads past the end
// return garbage and set the status; callers check it after a group of reads.
class BinaryReader {
public:
    enum Status {
        Good = 0,
        EndOfData = 1,
        ReadError = 2,
    };

    explicit BinaryReader(const std::string& bytes);

    void setFileByteOrder(ByteOrder order) { m_fileByteOrder = order; }
    ByteOrder fileByteOrder() const { return m_fileByteOrder; }

    // The next byte (0–255), or −1 at the end of the data.
    int readUint8();
    std::uint16_t readUint16();
    std::uint32_t readUint32();
    float readFloat();
    // Raw bytes, never swapped.
    void readBytes(void* destination, std::uint64_t count);

    Status status() const;

    static ByteOrder hostByteOrder();

private:
    void readSwapped(void* destination, std::size_t count);

    std::istringstream m_stream;
    ByteOrder m_fileByteOrder = LittleEndian;
};

} // namespace tavril
