/*
 * Feeds DDS files built in memory to DDSLoader and checks the texture it fills, the GL object
 * behind it and the error message. The helpers make block data in which each mip level has its own
 * byte value, so a level read back from GL shows whether it came from the right place in the file.
 * Accepted files must end in a Ready texture with the expected levels; refused ones must leave a
 * message, a status and no GL handle. The loader and the texture are made anew for each file, so
 * nothing carries over between cases.
 */
#include "tavril/render/dds_loader.h"

#include "tavril/render/data_chunk.h"
#include "tavril/render/texture_map.h"

#include "tests/support/dds_file.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"

#include <string>
#include <vector>

using tavril::CountedPtr;
using tavril::DataChunk;
using tavril::DDSLoader;
using tavril::makeCounted;
using tavril::TextureMap;
using tavril::TextureProperties;
using testsupport::ddsFile;
using testsupport::DdsHeader;
using testsupport::kDxt1;
using testsupport::kDxt5;
using testsupport::readCompressedTextureImage;
using testsupport::textureLevelParameter;

namespace {

CountedPtr<DataChunk> chunkOf(const std::vector<std::uint8_t>& bytes)
{
    return makeCounted<DataChunk>(bytes.data(), bytes.size());
}

// Each level's blocks filled with the level's own byte.
std::vector<std::uint8_t> levelBytes(TextureMap::ImageFormat format, int width, int height, int level)
{
    // Each level halves both sides, but never below 1: level 9 of 512 x 256 has 256 >> 9 == 0 and
    // is taken as 1 x 1. levelSize then gives the bytes of the compressed blocks, not of the
    // pixels. The fill byte of that level is 0x19.
    const std::uint64_t size = TextureMap::levelSize(format, std::max(width >> level, 1), std::max(height >> level, 1));
    return std::vector<std::uint8_t>(size, static_cast<std::uint8_t>(0x10 + level));
}

// Joins the levels from largest to smallest with no padding between them, the order in which a DDS
// file stores them. The length of the result is also the memory use expected of a fully loaded
// texture.
std::vector<std::uint8_t> chainBytes(TextureMap::ImageFormat format, int width, int height, int levels)
{
    std::vector<std::uint8_t> chain;
    for (int level = 0; level < levels; ++level) {
        const std::vector<std::uint8_t> bytes = levelBytes(format, width, height, level);
        chain.insert(chain.end(), bytes.begin(), bytes.end());
    }
    return chain;
}

// A texture with a name but no image yet. The refusal cases rely on its starting state: status
// Uninitialized and handle 0 when the loader stops early.
CountedPtr<TextureMap> emptyTexture()
{
    return makeCounted<TextureMap>("image.dds", nullptr, TextureProperties());
}

} // namespace

using DDSLoaderTest = testsupport::GLTest;

TEST_F(DDSLoaderTest, FullMipChainLoadsInBothHeaderByteOrders)
{
    // Ten levels are the complete chain, since the longer side halves nine times from 512 = 2^9
    // down to 1.
    const std::vector<std::uint8_t> chain = chainBytes(TextureMap::DXT5, 512, 256, 10);
    for (bool bigEndian : { false, true }) {
        DdsHeader header;
        header.width = 512;
        header.height = 256;
        header.mipMapCount = 10;
        header.fourCc = kDxt5;
        header.bigEndian = bigEndian;
        auto loader = makeCounted<DDSLoader>();
        auto texture = emptyTexture();
        ASSERT_TRUE(loader->load(texture.get(), chunkOf(ddsFile(header, chain)).get())) << loader->errorMessage();
        EXPECT_TRUE(loader->errorMessage().empty());
        EXPECT_EQ(texture->status(), TextureMap::Ready);
        EXPECT_EQ(texture->memoryUsage(), chain.size());
        EXPECT_TRUE(texture->properties().useMipmaps);
        EXPECT_EQ(
            textureLevelParameter(texture->handle(), 0, GL_TEXTURE_INTERNAL_FORMAT), GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
        // The blocks reach GL as they are in the file, whatever the header's byte order.
        for (int level = 0; level < 10; ++level) {
            // Reads the compressed blocks back and compares them with the bytes made for that
            // level. An offset wrong by even one block would show up as a neighbouring level's
            // fill byte.
            EXPECT_EQ(
                readCompressedTextureImage(texture->handle(), level), levelBytes(TextureMap::DXT5, 512, 256, level))
                << "level " << level << (bigEndian ? " big-endian" : " little-endian");
        }
    }
}

TEST_F(DDSLoaderTest, OnlyACompleteChainIsUsed)
{
    // All ten levels are present in every case, so the number of levels used depends on the
    // header's count and not on how much data follows.
    const std::vector<std::uint8_t> chain = chainBytes(TextureMap::DXT5, 512, 256, 10);
    struct Case {
        std::uint32_t mipMapCount;
        int levels;
    };
    // Pairs the count in the header with the levels the texture should get. A count of 0 is read
    // as a single image, and 5 of the 10 possible levels is an incomplete chain, of which only the
    // base level is kept.
    const Case cases[] = { { 0, 1 }, { 1, 1 }, { 5, 1 }, { 10, 10 } };
    for (const Case& c : cases) {
        DdsHeader header;
        header.width = 512;
        header.height = 256;
        header.mipMapCount = c.mipMapCount;
        header.fourCc = kDxt5;
        auto loader = makeCounted<DDSLoader>();
        auto texture = emptyTexture();
        ASSERT_TRUE(loader->load(texture.get(), chunkOf(ddsFile(header, chain)).get())) << c.mipMapCount;
        EXPECT_EQ(texture->memoryUsage(), TextureMap::mipChainSize(TextureMap::DXT5, 512, 256, c.levels))
            << c.mipMapCount;
        // Looks at the last level expected to exist: width 512 at level 0 for a single image, and
        // 512 >> 9 == 1 at level 9 for the full chain.
        EXPECT_EQ(textureLevelParameter(texture->handle(), c.levels - 1, GL_TEXTURE_WIDTH), 512 >> (c.levels - 1));
        EXPECT_EQ(texture->properties().useMipmaps, c.levels > 1) << c.mipMapCount;
    }
}

TEST_F(DDSLoaderTest, RefusesFilesItCannotUse)
{
    // One DXT1 block, 8 bytes, is exactly the data of a 4 x 4 image. Small cases that use it have
    // enough data, so they can be refused only for what their header says.
    const std::vector<std::uint8_t> block(8, 0);
    const std::vector<std::uint8_t> dxt5Chain = chainBytes(TextureMap::DXT5, 512, 256, 10);
    // The defaults describe a header the loader accepts, so each case changes just the field it is
    // about and fails for that reason alone.
    const auto header = [](std::uint32_t width, std::uint32_t height, std::uint32_t mipMapCount = 1,
                            std::uint32_t fourCc = kDxt1, std::uint32_t magic = 0x20534444) {
        DdsHeader h;
        h.width = width;
        h.height = height;
        h.mipMapCount = mipMapCount;
        h.fourCc = fourCc;
        h.magic = magic;
        return h;
    };
    std::vector<std::uint8_t> shortHeader = ddsFile(header(4, 4), {});
    // A header without image data is 128 bytes; dropping the last one leaves the 127 of the first
    // case.
    shortHeader.pop_back();
    std::vector<std::uint8_t> shortChain = ddsFile(header(512, 256, 10, kDxt5), dxt5Chain);
    shortChain.pop_back();

    // The status tells how far a load came. Faults found in the header leave the texture
    // Uninitialized, while a header that is accepted but followed by too little data ends in
    // Failed.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        std::string message;
        TextureMap::Status status;
    };
    // Each file passes the checks that come before the one it tests. 2^20 is a power of two and so
    // reaches the size limit, 65536 is just within that limit and fails only for want of data, and
    // 11 levels is one more than 512 x 256 can have. A side of 0 is reported as not being a power
    // of two.
    const Case cases[] = {
        { "127 bytes", shortHeader, "DDS data is smaller than the valid header size.", TextureMap::Uninitialized },
        { "bad magic", ddsFile(header(4, 4, 1, kDxt1, 0x20534445), block), "Bad magic number in DDS file header.",
            TextureMap::Uninitialized },
        { "uncompressed", ddsFile(header(4, 4, 1, 0), block), "Only DDS compressed formats are currently supported.",
            TextureMap::Uninitialized },
        { "DXT2", ddsFile(header(4, 4, 1, 0x32545844), block), "DDS file contains an unsupported texture type.",
            TextureMap::Uninitialized },
        { "300 x 256", ddsFile(header(300, 256), block),
            "DDS file has non-power-of-two dimensions (this limitation will be removed eventually)",
            TextureMap::Uninitialized },
        { "0 x 256", ddsFile(header(0, 256), block),
            "DDS file has non-power-of-two dimensions (this limitation will be removed eventually)",
            TextureMap::Uninitialized },
        { "2^20 x 2^20", ddsFile(header(1u << 20, 1u << 20), block),
            "DDS file dimensions 1048576 x 1048576 exceed the limit of 65536.", TextureMap::Uninitialized },
        { "11 levels of 512 x 256", ddsFile(header(512, 256, 11, kDxt5), dxt5Chain),
            "DDS file contains too many mip levels.", TextureMap::Uninitialized },
        { "header only", ddsFile(header(4, 4), {}), "Not enough data in DDS file to contain image.",
            TextureMap::Failed },
        { "chain one byte short", shortChain, "Not enough data in DDS file to contain image.", TextureMap::Failed },
        // 2^31 bytes of blocks announced, one block present.
        { "65536 x 65536 from one block", ddsFile(header(65536, 65536), block),
            "Not enough data in DDS file to contain image.", TextureMap::Failed },
    };
    for (const Case& c : cases) {
        auto loader = makeCounted<DDSLoader>();
        auto texture = emptyTexture();
        EXPECT_FALSE(loader->load(texture.get(), chunkOf(c.file).get())) << c.what;
        EXPECT_EQ(loader->errorMessage(), c.message) << c.what;
        EXPECT_EQ(texture->status(), c.status) << c.what;
        // No GL texture may remain after a refusal, including the cases that fail at the image
        // data.
        EXPECT_EQ(texture->handle(), 0u) << c.what;
    }
}
