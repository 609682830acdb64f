#include "tavril/render/binary_reader.h"
#include "tavril/render/data_chunk.h"
#include "tavril/scene/counted_ptr.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

enum Operation {
    ReadUint16,
    ReadUint32,
    ReadFloat,
    ReadBytes,
    UseBigEndian,
    UseLittleEndian,
    ReadStatus,
    kOperationCount
};

// Largest raw read of one step; its count comes from the data.
constexpr int kMostRawBytes = 255;

} // namespace

// The input is both the data and the program: each byte read as an operation
// picks the next read, as a file reader's header picks what follows.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto chunk = tavril::makeCounted<tavril::DataChunk>(data, size);
    tavril::BinaryReader reader(std::string(reinterpret_cast<const char*>(chunk->data()), chunk->size()));
    volatile double sink = 0.0;
    for (int operation = reader.readUint8(); operation >= 0; operation = reader.readUint8()) {
        switch (operation % kOperationCount) {
        case ReadUint16:
            sink = reader.readUint16();
            break;
        case ReadUint32:
            sink = reader.readUint32();
            break;
        case ReadFloat:
            sink = reader.readFloat();
            break;
        case ReadBytes: {
            unsigned char bytes[kMostRawBytes];
            const int count = reader.readUint8();
            if (count > 0) {
                reader.readBytes(bytes, static_cast<std::uint64_t>(count));
            }
            break;
        }
        case UseBigEndian:
            reader.setFileByteOrder(tavril::BigEndian);
            break;
        case UseLittleEndian:
            reader.setFileByteOrder(tavril::LittleEndian);
            break;
        case ReadStatus:
            sink = reader.status();
            break;
        }
    }
    static_cast<void>(sink);
    return 0;
}
