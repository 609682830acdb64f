/*
 * Parses a DDS file held in memory and hands its DXT-compressed pixels to a texture. load checks
 * the chunk's size before reading any header word, settles the header's byte order from the magic
 * number, then validates format, dimensions and mip count, so that the final size comparison works
 * on bounded values. The first failing check stores a message and returns false before any pixel
 * reaches the texture.
 */
#include "tavril/render/dds_loader.h"

#include "tavril/render/data_chunk.h"
#include "tavril/render/texture_map.h"

#include <algorithm>
#include <cstdint>

namespace tavril {

namespace {

constexpr std::uint64_t kHeaderSize = 128;
constexpr int kHeaderWords = 32;

constexpr std::uint32_t kMagic = 0x20534444; // "DDS "
constexpr std::uint32_t kSwappedMagic = 0x44445320;
constexpr std::uint32_t kFourCcDxt1 = 0x31545844;
constexpr std::uint32_t kFourCcDxt3 = 0x33545844;
constexpr std::uint32_t kFourCcDxt5 = 0x35545844;

// Word indices of the header fields used.
constexpr int kHeightWord = 3;
constexpr int kWidthWord = 4;
constexpr int kMipMapCountWord = 7;
constexpr int kFourCcWord = 21;

// Larger than any driver's texture limit; keeps every size computed from the
// header far from overflow.
constexpr std::uint32_t kMaxDimension = 1u << 16;

// Assembling the word from single bytes needs no alignment and gives the same value on any host.
std::uint32_t littleEndianWord(const unsigned char* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16
        | std::uint32_t(bytes[3]) << 24;
}

std::uint32_t byteSwapped(std::uint32_t word)
{
    return (word >> 24) | ((word >> 8) & 0xFF00) | ((word << 8) & 0xFF0000) | (word << 24);
}

// A power of two has one set bit, which the mask clears: 8 & 7 is 0, but 6 & 5 is 4. Zero would
// pass the mask, so it is excluded first.
bool isPowerOfTwo(std::uint32_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

int floorLog2(std::uint32_t value)
{
    int log = 0;
    while (value > 1) {
        value >>= 1;
        ++log;
    }
    return log;
}

} // namespace

DDSLoader::DDSLoader() = default;

DDSLoader::~DDSLoader() = default;

std::string DDSLoader::className() const
{
    return "DDSLoader";
}

bool DDSLoader::fail(const char* message)
{
    m_errorMessage = message;
    return false;
}

bool DDSLoader::load(TextureMap* texture, const DataChunk* chunk)
{
    if (!texture) {
        return fail("No texture to load the DDS image into.");
    }
    if (!chunk || chunk->size() < kHeaderSize) {
        return fail("DDS data is smaller than the valid header size.");
    }

    std::uint32_t header[kHeaderWords];
    for (int i = 0; i < kHeaderWords; ++i) {
        header[i] = littleEndianWord(chunk->data() + 4 * i);
    }
    // A reversed magic means the header words are in the other byte order, so all of them are
    // swapped before any field is used: 0x44445320 becomes 0x20534444. The pixel data is not
    // swapped.
    if (header[0] == kSwappedMagic) {
        std::transform(header, header + kHeaderWords, header, byteSwapped);
    } else if (header[0] != kMagic) {
        return fail("Bad magic number in DDS file header.");
    }

    TextureMap::ImageFormat format = TextureMap::NoFormat;
    switch (header[kFourCcWord]) {
    case 0:
        return fail("Only DDS compressed formats are currently supported.");
    case kFourCcDxt1:
        format = TextureMap::DXT1;
        break;
    case kFourCcDxt3:
        format = TextureMap::DXT3;
        break;
    case kFourCcDxt5:
        format = TextureMap::DXT5;
        break;
    default:
        return fail("DDS file contains an unsupported texture type.");
    }

    const std::uint32_t width = header[kWidthWord];
    const std::uint32_t height = header[kHeightWord];
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height)) {
        return fail("DDS file has non-power-of-two dimensions (this limitation will be removed eventually)");
    }
    if (width > kMaxDimension || height > kMaxDimension) {
        m_errorMessage = "DDS file dimensions " + std::to_string(width) + " x " + std::to_string(height)
            + " exceed the limit of " + std::to_string(kMaxDimension) + ".";
        return false;
    }

    // The longer side sets the chain length: 256 × 64 gives 8 + 1 = 9 levels. A header count of 9
    // then uses all nine, 0 to 8 use just the top one, and 10 is rejected.
    const int completeChain = floorLog2(std::max(width, height)) + 1;
    const std::uint32_t fileLevels = header[kMipMapCountWord];
    if (fileLevels > static_cast<std::uint32_t>(completeChain)) {
        return fail("DDS file contains too many mip levels.");
    }
    // A partial chain is not used: only its top level.
    const int levels = fileLevels == static_cast<std::uint32_t>(completeChain) ? completeChain : 1;

    const auto w = static_cast<int>(width);
    const auto h = static_cast<int>(height);
    const std::uint64_t dataSize = chunk->size() - kHeaderSize;
    // Extra bytes after the image are accepted; too few also mark the texture Failed, which the
    // earlier checks do not do.
    if (dataSize < TextureMap::mipChainSize(format, w, h, levels)) {
        texture->setStatus(TextureMap::Failed);
        return fail("Not enough data in DDS file to contain image.");
    }

    texture->generateCompressedWithinLimit(chunk->data() + kHeaderSize, dataSize, w, h, format, levels);
    return true;
}

} // namespace tavril
