/*
 * Reads numbers and raw bytes in sequence from an in-memory stream. The multi-byte readers share
 * readSwapped, which compares the file's byte order with the host's on each call, so
 * setFileByteOrder affects only later reads. A failed stream stays failed, which lets one status()
 * check cover a whole group of reads.
 */
#include "tavril/render/binary_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tavril {

BinaryReader::BinaryReader(const std::string& bytes)
    : m_stream(bytes, std::ios::in | std::ios::binary)
{
}

ByteOrder BinaryReader::hostByteOrder()
{
    const std::uint16_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1 ? LittleEndian : BigEndian;
}

int BinaryReader::readUint8()
{
    const auto c = m_stream.get();
    return c == std::char_traits<char>::eof() ? -1 : static_cast<int>(static_cast<unsigned char>(c));
}

// count must not exceed the 8-byte buffer. The buffer starts zeroed, so bytes a short read could
// not fill are zero, not indeterminate.
void BinaryReader::readSwapped(void* destination, std::size_t count)
{
    unsigned char bytes[8] = {};
    m_stream.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(count));
    if (m_fileByteOrder != hostByteOrder()) {
        std::reverse(bytes, bytes + count);
    }
    std::memcpy(destination, bytes, count);
}

std::uint16_t BinaryReader::readUint16()
{
    std::uint16_t value = 0;
    readSwapped(&value, sizeof(value));
    return value;
}

std::uint32_t BinaryReader::readUint32()
{
    std::uint32_t value = 0;
    readSwapped(&value, sizeof(value));
    return value;
}

float BinaryReader::readFloat()
{
    float value = 0.0f;
    readSwapped(&value, sizeof(value));
    return value;
}

void BinaryReader::readBytes(void* destination, std::uint64_t count)
{
    // A count beyond what a stream can read cannot be satisfied by any data.
    constexpr auto kMaxCount = static_cast<std::uint64_t>(std::numeric_limits<std::streamsize>::max());
    m_stream.read(static_cast<char*>(destination), static_cast<std::streamsize>(std::min(count, kMaxCount)));
}

BinaryReader::Status BinaryReader::status() const
{
    // Reading exactly the last byte leaves the status Good; only an attempt to go past it gives
    // EndOfData.
    if (m_stream.good()) {
        return Good;
    }
    return m_stream.eof() ? EndOfData : ReadError;
}

} // namespace tavril
