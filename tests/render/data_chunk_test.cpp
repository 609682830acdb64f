/*
 * Checks the two ways a DataChunk gets its bytes: copied from a pointer and length, or taken over
 * from a moved vector.
 */
#include "tavril/render/data_chunk.h"

#include "tavril/render/binary_reader.h"
#include "tavril/scene/counted_ptr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

using tavril::BinaryReader;
using tavril::DataChunk;
using tavril::makeCounted;

TEST(DataChunk, KeepsItsOwnCopyOfTheBytes)
{
    auto source = std::make_unique<unsigned char[]>(4);
    std::memcpy(source.get(), "\x12\x34\x56\x78", 4);
    auto chunk = makeCounted<DataChunk>(source.get(), 4);
    // From here on the chunk can pass only with a copy of its own; a kept pointer would refer to
    // freed memory.
    source.reset(); // freed right after construction
    ASSERT_EQ(chunk->size(), 4u);
    EXPECT_EQ(chunk->data()[0], 0x12);
    EXPECT_EQ(chunk->data()[3], 0x78);
    EXPECT_EQ(chunk->className(), "DataChunk");

    BinaryReader reader(std::string(reinterpret_cast<const char*>(chunk->data()), chunk->size()));
    reader.setFileByteOrder(tavril::BigEndian);
    EXPECT_EQ(reader.readUint32(), 0x12345678u);
}

TEST(DataChunk, AdoptsAByteVectorWithoutCopyingIt)
{
    std::vector<unsigned char> bytes { 0x12, 0x34, 0x56 };
    // Taken before the move, which hands the vector's buffer on without relocating it. Equal
    // addresses afterwards therefore prove that no bytes were copied.
    const unsigned char* storage = bytes.data();
    auto chunk = makeCounted<DataChunk>(std::move(bytes));
    ASSERT_EQ(chunk->size(), 3u);
    EXPECT_EQ(chunk->data(), storage);
    EXPECT_EQ(chunk->data()[2], 0x56);
}
