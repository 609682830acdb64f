#include "tavril/render/data_chunk.h"
#include "tavril/render/dds_loader.h"
#include "tavril/render/gl_capabilities.h"
#include "tavril/render/texture_map.h"
#include "tavril/scene/counted_ptr.h"

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>

namespace {

// Stands in for the driver's upload: reads every byte of the level it is
// given, so that a level reaching past the file's data is an overflow that
// the address sanitizer reports.
void GLAPIENTRY readCompressedLevel(GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei imageSize, const void* data)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    volatile unsigned char sum = 0;
    for (GLsizei i = 0; i < imageSize; ++i) {
        sum = sum + bytes[i];
    }
}

// Larger than any DDS image the loader accepts, so nothing is left out.
constexpr int kLargeTextureLimit = 1 << 17;
// Small enough that most images lose their largest levels.
constexpr int kSmallTextureLimit = 8;

} // namespace

// Loads the image twice: within a large and a small texture size limit. No
// GL context exists: the compressed upload is the stand-in above, and the
// other GL calls of the upload go to the GL library's no-context dispatch,
// which ignores them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool stubbed = [] {
        glCompressedTexImage2D = readCompressedLevel;
        return true;
    }();
    static_cast<void>(stubbed);

    const auto chunk = tavril::makeCounted<tavril::DataChunk>(data, size);
    for (int limit : { kLargeTextureLimit, kSmallTextureLimit }) {
        tavril::GLCapabilities capabilities;
        capabilities.maxTextureSize = limit;
        capabilities.s3tcCompression = true;
        tavril::GLCapabilities::setCurrent(capabilities);
        const auto texture
            = tavril::makeCounted<tavril::TextureMap>("fuzz input", nullptr, tavril::TextureProperties());
        const auto loader = tavril::makeCounted<tavril::DDSLoader>();
        loader->load(texture.get(), chunk.get());
    }
    return 0;
}
