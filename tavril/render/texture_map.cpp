/*
 * Wraps one GL texture name from creation to deletion, and answers questions about the image
 * formats it can hold. A texture either starts with a loader, which makeResident() calls on first
 * use, or takes over a finished name. The generate and allocate methods share one path: check the
 * input, bind through createHandle(), specify the images, set the sampling state, then mark the
 * texture Ready. Format names, GL enums and byte sizes come from a single table, on which the size
 * checks rest. Whatever touches the name, the destructor included, needs the GL context current.
 */
#include "tavril/render/texture_map.h"

#include "tavril/render/gl_capabilities.h"
#include "tavril/render/gl_diagnostics.h"
#include "tavril/render/texture_map_loader.h"
#include "tavril/scene/debug_log.h"

#include <GL/glu.h>

#include <algorithm>

namespace tavril {

namespace {

// For the compressed rows both GL fields hold the same enum, because glCompressedTexImage2D takes
// only an internal format.
struct FormatInfo {
    const char* name;
    GLenum glFormat;
    GLenum glInternalFormat;
    // Per pixel; per 4×4 block for the DXT formats; unused for PVRTC.
    std::uint32_t bytes;
};

// Indexed directly by ImageFormat, so the rows must keep the order of the enum; a row added or
// moved in one place only would shift the formats after it.
constexpr FormatInfo kFormats[] = {
    { "R8G8B8A8", GL_RGBA, GL_RGBA8, 4 },
    { "B8G8R8A8", GL_BGRA, GL_RGBA8, 4 },
    { "R8G8B8", GL_RGB, GL_RGB8, 3 },
    { "B8G8R8", GL_BGR, GL_RGB8, 3 },
    { "DXT1", GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8 },
    { "DXT3", GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16 },
    { "DXT5", GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16 },
    { "RGB16F", GL_RGB, GL_RGB16F, 6 },
    { "RGBA16F", GL_RGBA, GL_RGBA16F, 8 },
    { "RGB32F", GL_RGB, GL_RGB32F, 12 },
    { "RGBA32F", GL_RGBA, GL_RGBA32F, 16 },
    { "R16F", GL_RED, GL_R16F, 2 },
    { "R32F", GL_RED, GL_R32F, 4 },
    { "RG16F", GL_RG, GL_RG16F, 4 },
    { "RG32F", GL_RG, GL_RG32F, 8 },
    { "Depth24", GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT24, 3 },
    { "R8G8B8 sRGB", GL_RGB, GL_SRGB8, 3 },
    { "R8G8B8A8 sRGB", GL_RGBA, GL_SRGB8_ALPHA8, 4 },
    { "DXT1 sRGB", GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, 8 },
    { "DXT3 sRGB", GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 16 },
    { "DXT5 sRGB", GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 16 },
    { "Depth16", GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT16, 2 },
    { "Depth32", GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT32, 4 },
    { "Depth32F", GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT32F, 4 },
    { "PVRTC RGB 2", GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 4 },
    { "PVRTC RGB 4", GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 4 },
    { "PVRTC RGBA 2", GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 4 },
    { "PVRTC RGBA 4", GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 4 },
};

constexpr int kFormatCount = sizeof(kFormats) / sizeof(kFormats[0]);

// Formats outside the table get a row that every GL call refuses.
const FormatInfo& formatInfo(TextureMap::ImageFormat format)
{
    static const FormatInfo unknown = { "UNKNOWN", GL_NONE, GL_NONE, 0 };
    // The lower bound matters as well, since a negative value would index before the table.
    return format >= 0 && format < kFormatCount ? kFormats[format] : unknown;
}

// Tests ranges of enum values, so the plain DXT formats must stay next to each other, and so must
// the sRGB ones.
bool isDxtFormat(TextureMap::ImageFormat format)
{
    return (format >= TextureMap::DXT1 && format <= TextureMap::DXT5)
        || (format >= TextureMap::DXT1_sRGB && format <= TextureMap::DXT5_sRGB);
}

// Size of level i of a dimension: halved per level, at least 1.
std::uint64_t mipDimension(int size, int level)
{
    if (size <= 0) {
        return 0;
    }
    // A size of 300 at level 3 gives 37. From level 31 on an int size has shrunk to 1 anyway, and
    // a shift by 32 or more would be undefined.
    return level >= 31 ? 1 : std::max(1, size >> level);
}

} // namespace

// Makes no GL object; that waits until makeResident() is called.
TextureMap::TextureMap(const std::string& name, TextureMapLoader* loader, const TextureProperties& properties)
    : m_loader(loader)
    , m_name(name)
    , m_properties(properties)
{
}

// Takes over the name, which the destructor deletes. The properties are only stored: sampling
// state on the texture stays as the caller set it unless applyProperties() is run.
TextureMap::TextureMap(GLuint handle, const TextureProperties& properties)
    : m_status(Ready)
    , m_handle(handle)
    , m_properties(properties)
{
}

TextureMap::~TextureMap()
{
    if (m_handle != 0) {
        glDeleteTextures(1, &m_handle);
    }
}

std::string TextureMap::className() const
{
    return "TextureMap";
}

// Only an Uninitialized texture goes to the loader, so a Failed one is not tried again until
// evict() resets it. The frame stamp is renewed at each call, loaded or not, and records when the
// texture was last asked for.
bool TextureMap::makeResident()
{
    if (m_loader) {
        if (m_status == Uninitialized) {
            m_loader->makeResident(this);
        }
        m_lastUsed = m_loader->frameCount();
    }
    return m_handle != 0;
}

// An existing name is used again, so new images replace the old ones under the same handle. The
// texture stays bound, which the callers' following GL calls depend on.
void TextureMap::createHandle(GLenum target)
{
    if (m_handle == 0) {
        glGenTextures(1, &m_handle);
    }
    glBindTexture(target, m_handle);
}

// Acts on whatever is bound to target, so this texture must be bound first.
void TextureMap::applyProperties(GLenum target) const
{
    glTexParameteri(
        target, GL_TEXTURE_WRAP_S, m_properties.addressS == TextureProperties::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    glTexParameteri(
        target, GL_TEXTURE_WRAP_T, m_properties.addressT == TextureProperties::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A mipmap filter on a texture with level 0 alone would make it incomplete, and GL would not
    // sample it.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, m_properties.useMipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);

    const GLCapabilities& capabilities = GLCapabilities::current();
    if (capabilities.anisotropicFiltering && m_properties.maxAnisotropy > 1) {
        // A request for 16 on hardware that offers 8 is lowered to 8.
        const float anisotropy = std::min(static_cast<float>(m_properties.maxAnisotropy), capabilities.maxAnisotropy);
        glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
    }
    if (m_properties.usage == TextureProperties::DepthTexture) {
        // Sampling now returns the result of comparing the r coordinate with the stored depth,
        // passing when r is less or equal, and intensity mode copies that result to all four
        // channels.
        glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
        glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glTexParameteri(target, GL_DEPTH_TEXTURE_MODE, GL_INTENSITY);
    }
}

// Both refusals come before createHandle(), so bad input makes no GL name and leaves an earlier
// image in place, though the status turns to Failed.
bool TextureMap::generate(const void* data, std::uint64_t size, int width, int height, ImageFormat format)
{
    if (format == NoFormat) {
        debugLog("Bad image format provided to TextureMap::generate()");
        m_status = Failed;
        return false;
    }
    const FormatInfo& info = formatInfo(format);
    // Widened to 64 bits before multiplying, so large sizes do not overflow; negative ones count
    // as 0. A 256 x 128 R8G8B8 image needs 98304 bytes.
    const std::uint64_t imageSize = std::uint64_t(std::max(width, 0)) * info.bytes * std::uint64_t(std::max(height, 0));
    if (size < imageSize) {
        debugLog("Incomplete image data provided to TextureMap::generate()");
        m_status = Failed;
        return false;
    }

    createHandle(GL_TEXTURE_2D);
    // Rows of three-byte or odd-width images are not padded to four bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    m_memoryUsage = imageSize;
    if (m_properties.useMipmaps) {
        if (m_properties.maxMipmapLevel < TextureProperties::NoMipmapLimit) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, m_properties.maxMipmapLevel);
        }
        // glGenerateMipmapEXT belongs to the framebuffer object extension. Without it GLU builds
        // the chain on the CPU and uploads level 0 itself.
        if (GLCapabilities::current().framebufferObjects) {
            glTexImage2D(
                GL_TEXTURE_2D, 0, info.glInternalFormat, width, height, 0, info.glFormat, GL_UNSIGNED_BYTE, data);
            glGenerateMipmapEXT(GL_TEXTURE_2D);
        } else {
            gluBuild2DMipmaps(
                GL_TEXTURE_2D, info.glInternalFormat, width, height, info.glFormat, GL_UNSIGNED_BYTE, data);
        }
        // A full chain adds a third of the top level.
        m_memoryUsage += m_memoryUsage / 3;
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, info.glInternalFormat, width, height, 0, info.glFormat, GL_UNSIGNED_BYTE, data);
    }
    applyProperties(GL_TEXTURE_2D);
    m_status = Ready;
    return true;
}

// Reserves level 0 for content that is written later.
bool TextureMap::allocate(int width, int height, ImageFormat format)
{
    if (format == NoFormat) {
        debugLog("Bad image format provided to TextureMap::generate()");
        m_status = Failed;
        return false;
    }
    const FormatInfo& info = formatInfo(format);
    createHandle(GL_TEXTURE_2D);
    // With a null pointer GL sets the storage aside but does not fill it, so the texels are
    // undefined until something writes them.
    glTexImage2D(GL_TEXTURE_2D, 0, info.glInternalFormat, width, height, 0, info.glFormat, GL_UNSIGNED_BYTE, nullptr);
    applyProperties(GL_TEXTURE_2D);
    m_status = Ready;
    return true;
}

// Takes the levels packed one after another, largest first, without gaps. 256 x 256 DXT1 with 3
// levels needs 32768 + 8192 + 2048 = 43008 bytes.
bool TextureMap::generateCompressed(
    const void* data, std::uint64_t size, int width, int height, ImageFormat format, int levels)
{
    // Checked over the whole chain up front, so that the upload loop cannot read past the data.
    if (size < mipChainSize(format, width, height, levels)) {
        debugLog("Incomplete compressed image data provided to TextureMap::generateCompressed()");
        m_status = Failed;
        return false;
    }
    // PVRTC formats end here too, because formatSupported() answers false for them.
    if (!formatSupported(format)) {
        debugLog("Attempted to create compressed texture, but hardware doesn't support the feature.");
        m_status = Failed;
        return false;
    }

    const FormatInfo& info = formatInfo(format);
    createHandle(GL_TEXTURE_2D);
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::uint64_t offset = 0;
    for (int level = 0; level < levels; ++level) {
        const auto levelWidth = static_cast<GLsizei>(mipDimension(width, level));
        const auto levelHeight = static_cast<GLsizei>(mipDimension(height, level));
        const std::uint64_t bytesInLevel = levelSize(format, levelWidth, levelHeight);
        // The level size must be exactly what GL computes for the format and dimensions, or the
        // call is refused; levelSize() rounds up to whole blocks for this reason.
        glCompressedTexImage2D(GL_TEXTURE_2D, level, info.glFormat, levelWidth, levelHeight, 0,
            static_cast<GLsizei>(bytesInLevel), bytes + offset);
        offset += bytesInLevel;
    }
    // With one level there is no chain to filter across, so applyProperties() must choose the
    // plain linear filter. The change stays in the stored properties.
    if (levels < 2) {
        m_properties.useMipmaps = false;
    }
    applyProperties(GL_TEXTURE_2D);
    m_memoryUsage = offset;
    m_status = Ready;
    return true;
}

// Drops the largest levels until the rest fits the driver's limit. With a limit of 2048, an 8192 x
// 4096 image of 14 levels loses 2 and is uploaded as 2048 x 1024 with 12.
bool TextureMap::generateCompressedWithinLimit(
    const void* data, std::uint64_t size, int width, int height, ImageFormat format, int levels)
{
    const int maxSize = GLCapabilities::current().maxTextureSize;
    const int largest = std::max(width, height);
    int halvings = 0;
    // The bound of 31 keeps the shift within the width of int and ends the loop whatever limit is
    // reported.
    while (halvings < 31 && (largest >> halvings) > maxSize) {
        ++halvings;
    }
    if (halvings == 0) {
        return generateCompressed(data, size, width, height, format, levels);
    }
    // Even the smallest stored level is too large. Nothing is uploaded and the status stays as it
    // was.
    if (halvings >= levels) {
        return false;
    }
    const std::uint64_t skipped = mipChainSize(format, width, height, halvings);
    // Data that ends within the skipped levels leaves 0 bytes and a pointer held at its end, and
    // generateCompressed() then refuses it as incomplete.
    const std::uint64_t remaining = size > skipped ? size - skipped : 0;
    const auto* rest = static_cast<const unsigned char*>(data) + std::min(size, skipped);
    return generateCompressed(rest, remaining, width >> halvings, height >> halvings, format, levels - halvings);
}

// Going back to Uninitialized, rather than Failed, lets makeResident() call the loader again. Name
// and properties are kept for that.
void TextureMap::evict()
{
    if (m_handle != 0) {
        glDeleteTextures(1, &m_handle);
    }
    m_handle = 0;
    m_memoryUsage = 0;
    m_status = Uninitialized;
}

// Shared steps for textures that start without pixel data. specifyImages runs with the new texture
// bound to target and should only define its images; the sampling state follows here.
CountedPtr<TextureMap> TextureMap::createRenderTarget(GLenum target, const TextureProperties& properties,
    const char* noHandleMessage, const char* errorHeading, const std::function<void()>& specifyImages)
{
    GLuint handle = 0;
    glGenTextures(1, &handle);
    if (handle == 0) {
        debugLog("%s", noHandleMessage);
        return nullptr;
    }

    // Errors left by earlier calls would otherwise be taken for a failure of this texture.
    clearGLErrors();
    glBindTexture(target, handle);
    specifyImages();
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        debugLog("%s: %s", errorHeading, glErrorText(error).c_str());
        // No TextureMap owns the name yet, so it has to be deleted by hand.
        glDeleteTextures(1, &handle);
        return nullptr;
    }

    auto texture = makeCounted<TextureMap>(handle, properties);
    // The texture is still bound from above, as applyProperties() requires.
    texture->applyProperties(target);
    return texture;
}

CountedPtr<TextureMap> TextureMap::createCubeMap(int size, ImageFormat format)
{
    TextureProperties properties(TextureProperties::Clamp);
    // Only level 0 of each face is specified, so a mipmap filter would leave the cube map
    // incomplete.
    properties.useMipmaps = false;
    const FormatInfo& info = formatInfo(format);
    return createRenderTarget(GL_TEXTURE_CUBE_MAP, properties, "Failed to create cube map handle.",
        "OpenGL error occurred when creating cube map texture", [&] {
            for (GLenum face = 0; face < 6; ++face) {
                // The six face enums are consecutive, starting at positive x, so adding the index
                // reaches each one.
                glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, info.glInternalFormat, size, size, 0,
                    info.glFormat, GL_UNSIGNED_BYTE, nullptr);
            }
        });
}

CountedPtr<TextureMap> TextureMap::createDepthTexture(int width, int height, ImageFormat format)
{
    // The other depth formats are refused, although isDepthFormat() recognises them.
    if (format != Depth24) {
        debugLog("Invalid depth texture format requested.");
        return nullptr;
    }
    TextureProperties properties(TextureProperties::Clamp);
    // This usage makes applyProperties() switch on depth comparison.
    properties.usage = TextureProperties::DepthTexture;
    properties.useMipmaps = false;
    const FormatInfo& info = formatInfo(format);
    return createRenderTarget(GL_TEXTURE_2D, properties, "Failed to create depth texture handle.",
        "OpenGL error occurred when creating depth texture", [&] {
            glTexImage2D(
                GL_TEXTURE_2D, 0, info.glInternalFormat, width, height, 0, info.glFormat, GL_UNSIGNED_INT, nullptr);
        });
}

std::string TextureMap::formatName(ImageFormat format)
{
    return formatInfo(format).name;
}

bool TextureMap::isDepthFormat(ImageFormat format)
{
    return format == Depth24 || format == Depth16 || format == Depth32 || format == Depth32F;
}

// Answers for the current context's capabilities, so the result is meaningful only once those are
// known.
bool TextureMap::formatSupported(ImageFormat format)
{
    const GLCapabilities& capabilities = GLCapabilities::current();
    switch (format) {
    case R8G8B8A8:
    case R8G8B8:
        return true;
    case B8G8R8A8:
    case B8G8R8:
        return capabilities.bgraPixels;
    case DXT1:
    case DXT3:
    case DXT5:
        return capabilities.s3tcCompression;
    case RGB16F:
    case RGBA16F:
    case RGB32F:
    case RGBA32F:
        return capabilities.floatTextures;
    case R16F:
    case R32F:
    case RG16F:
    case RG32F:
        // One- and two-channel float formats depend on two separate features, and both must be
        // present.
        return capabilities.floatTextures && capabilities.rgTextures;
    case Depth24:
    case Depth16:
    case Depth32:
        return capabilities.depthTextures;
    case R8G8B8_sRGB:
    case R8G8B8A8_sRGB:
        return capabilities.srgbTextures;
    case DXT1_sRGB:
    case DXT3_sRGB:
    case DXT5_sRGB:
        return capabilities.s3tcCompression && capabilities.srgbTextures;
    case Depth32F:
        return capabilities.floatDepthBuffers;
    // Covers NoFormat, the PVRTC formats and values outside the enum.
    default:
        return false;
    }
}

std::uint64_t TextureMap::levelSize(ImageFormat format, int width, int height)
{
    const auto w = static_cast<std::uint64_t>(std::max(width, 0));
    const auto h = static_cast<std::uint64_t>(std::max(height, 0));
    switch (format) {
    case NoFormat:
        return 0;
    case PVRTC_RGB_2:
    case PVRTC_RGBA_2:
        // PVRTC 2-bit data never covers less than 16 x 8 texels, so even a 1 x 1 level takes 16 *
        // 8 * 2 / 8 = 32 bytes. The 4-bit formats below reach the same 32 bytes from 8 x 8.
        return (std::max<std::uint64_t>(w, 16) * std::max<std::uint64_t>(h, 8) * 2 + 7) / 8;
    case PVRTC_RGB_4:
    case PVRTC_RGBA_4:
        return (std::max<std::uint64_t>(w, 8) * std::max<std::uint64_t>(h, 8) * 4 + 7) / 8;
    default:
        break;
    }
    const std::uint64_t bytes = formatInfo(format).bytes;
    if (isDxtFormat(format)) {
        // Partial blocks count as whole ones: 5 x 5 in DXT1 takes 2 * 2 blocks of 8 bytes, 32 in
        // all.
        return ((w + 3) / 4) * ((h + 3) / 4) * bytes;
    }
    return w * h * bytes;
}

// Both the completeness check and the skipping of large levels use this sum, so it must agree with
// the upload loop level by level. Zero or negative levels give 0.
std::uint64_t TextureMap::mipChainSize(ImageFormat format, int width, int height, int levels)
{
    std::uint64_t total = 0;
    for (int level = 0; level < levels; ++level) {
        const auto levelWidth = static_cast<int>(mipDimension(width, level));
        const auto levelHeight = static_cast<int>(mipDimension(height, level));
        // Leaving the loop here keeps a huge level count cheap. For 4 x 4 DXT1 with 5 levels, the
        // first two add 8 each and the last three 3 * 8, which makes 40.
        if (levelWidth <= 1 && levelHeight <= 1) {
            // Every further level is 1 × 1 too.
            return total + std::uint64_t(levels - level) * levelSize(format, levelWidth, levelHeight);
        }
        total += levelSize(format, levelWidth, levelHeight);
    }
    return total;
}

} // namespace tavril
