/*
 * Runs a BinaryReader over short byte strings written out in the tests and checks both the values
 * it returns and its status. One stream is read from end to end in each byte order, raw bytes are
 * shown to ignore that order, and reads that want more than the data holds must leave EndOfData.
 * The byte order is set on the reader before its first read, and the status is checked after the
 * reads, because the return value alone does not tell success from failure.
 */
#include "tavril/render/binary_reader.h"

#include <gtest/gtest.h>

#include <cstring>

using tavril::BinaryReader;

namespace {

// Builds the string from an iterator range, so its length comes from the list and a 0x00 byte does
// not end it, as it would with a C string.
std::string bytesOf(std::initializer_list<unsigned char> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(BinaryReader, ReadsValuesInEitherFileByteOrder)
{
    struct Case {
        tavril::ByteOrder order;
        std::uint32_t uint32;
        std::uint16_t uint16;
        std::uint32_t floatBits;
    };
    // 12 34 56 78, then 9A BC, then 3F 80 00 00 (1.0f big-endian).
    const std::string bytes = bytesOf({ 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x3F, 0x80, 0x00, 0x00 });
    // The same ten bytes are expected in both orders: 12 34 56 78 gives 0x12345678 big-endian and
    // 0x78563412 little-endian.
    const Case cases[] = {
        { tavril::BigEndian, 0x12345678u, 0x9ABCu, 0x3F800000u },
        { tavril::LittleEndian, 0x78563412u, 0xBC9Au, 0x0000803Fu },
    };
    for (const Case& c : cases) {
        BinaryReader reader(bytes);
        reader.setFileByteOrder(c.order);
        EXPECT_EQ(reader.readUint32(), c.uint32) << "order " << c.order;
        EXPECT_EQ(reader.readUint16(), c.uint16) << "order " << c.order;
        const float value = reader.readFloat();
        std::uint32_t bits = 0;
        // Compares bit patterns, since 0x0000803F is a tiny denormal that a comparison with a
        // tolerance could not tell from zero.
        std::memcpy(&bits, &value, sizeof(bits));
        EXPECT_EQ(bits, c.floatBits) << "order " << c.order;
        // All ten bytes are used up here, yet the status is still Good: only the next read, which
        // finds nothing and returns -1, turns it into EndOfData.
        EXPECT_EQ(reader.status(), BinaryReader::Good);
        EXPECT_EQ(reader.readUint8(), -1);
        EXPECT_EQ(reader.status(), BinaryReader::EndOfData);
    }
}

TEST(BinaryReader, RawBytesAreNeverSwapped)
{
    BinaryReader reader(bytesOf({ 0x01, 0x02, 0x03, 0xFF }));
    reader.setFileByteOrder(tavril::BigEndian);
    unsigned char out[3] = {};
    reader.readBytes(out, 3);
    EXPECT_EQ(out[0], 0x01);
    EXPECT_EQ(out[1], 0x02);
    EXPECT_EQ(out[2], 0x03);
    EXPECT_EQ(reader.readUint8(), 0xFF); // a byte above 127 is not negative
    EXPECT_EQ(reader.status(), BinaryReader::Good);
}

TEST(BinaryReader, ShortDataEndsInEndOfDataStatus)
{
    struct Case {
        const char* what;
        void (*read)(BinaryReader&);
    };
    const Case cases[] = {
        { "uint32 from 2 bytes", [](BinaryReader& r) { r.readUint32(); } },
        { "float from 2 bytes", [](BinaryReader& r) { r.readFloat(); } },
        { "three uint8 from 2 bytes", [](BinaryReader& r) { r.readUint8(), r.readUint8(), r.readUint8(); } },
        { "raw bytes past the end",
            [](BinaryReader& r) {
                unsigned char out[8];
                r.readBytes(out, sizeof(out));
            } },
        { "a count no stream can read",
            [](BinaryReader& r) {
                unsigned char out[2];
                // The largest 64-bit count, which would become -1 as a signed size. The buffer has
                // room for just the two bytes that exist.
                r.readBytes(out, ~std::uint64_t(0));
            } },
    };
    for (const Case& c : cases) {
        BinaryReader reader(bytesOf({ 0xAA, 0xBB }));
        c.read(reader);
        EXPECT_EQ(reader.status(), BinaryReader::EndOfData) << c.what;
    }
}
