#include "tavril/render/texture_map.h"

#include "tests/support/debug_log_capture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/scoped_gl_capabilities.h"

#include <algorithm>
#include <initializer_list>
#include <numeric>
#include <vector>

using tavril::CountedPtr;
using tavril::GLCapabilities;
using tavril::makeCounted;
using tavril::TextureMap;
using tavril::TextureProperties;
using testsupport::DebugLogCapture;
using testsupport::ExpectedGLErrors;
using testsupport::readCompressedTextureImage;
using testsupport::readTextureImage;
using testsupport::ScopedGLCapabilities;
using testsupport::textureLevelParameter;

namespace {

std::vector<std::uint8_t> patternBytes(std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    return bytes;
}

CountedPtr<TextureMap> emptyTexture(const TextureProperties& properties = TextureProperties())
{
    return makeCounted<TextureMap>("test", nullptr, properties);
}

GLint textureParameter(GLenum target, GLenum parameter)
{
    GLint value = 0;
    glGetTexParameteriv(target, parameter, &value);
    return value;
}

// A DXT1 block of one colour: both end points the RGB565 colour, all indices 0.
std::vector<std::uint8_t> dxt1Blocks(std::size_t blockCount, std::uint16_t rgb565)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < blockCount; ++i) {
        const std::uint8_t block[8] = { std::uint8_t(rgb565 & 0xFF), std::uint8_t(rgb565 >> 8), 0, 0, 0, 0, 0, 0 };
        bytes.insert(bytes.end(), block, block + 8);
    }
    return bytes;
}

} // namespace

using TextureMapTest = testsupport::GLTest;

TEST_F(TextureMapTest, OddWidthRgbImageRoundTripsByteExact)
{
    const std::vector<std::uint8_t> image = patternBytes(7 * 5 * 3);
    for (bool mipmaps : { false, true }) {
        // Whatever alignment was left behind, rows of 21 bytes must not be padded.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        TextureProperties properties;
        properties.useMipmaps = mipmaps;
        auto texture = emptyTexture(properties);
        ASSERT_TRUE(texture->generate(image.data(), image.size(), 7, 5, TextureMap::R8G8B8));
        EXPECT_EQ(texture->status(), TextureMap::Ready);
        EXPECT_EQ(readTextureImage(texture->handle(), 0, GL_RGB, 3), image) << "mipmaps " << mipmaps;
        EXPECT_EQ(texture->memoryUsage(), mipmaps ? 105u + 35u : 105u);
    }
}

TEST_F(TextureMapTest, PixelFormatsUploadTheirChannels)
{
    struct Case {
        TextureMap::ImageFormat format;
        GLenum readFormat;
        int bytes;
        std::vector<std::uint8_t> pixels;
        std::vector<std::uint8_t> expected;
    };
    const Case cases[] = {
        { TextureMap::R8G8B8A8, GL_RGBA, 4, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 },
            { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 } },
        { TextureMap::B8G8R8A8, GL_RGBA, 4, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 },
            { 3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12 } },
        { TextureMap::R8G8B8, GL_RGB, 3, { 1, 2, 3, 4, 5, 6, 7, 8, 9 }, { 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { TextureMap::B8G8R8, GL_RGB, 3, { 1, 2, 3, 4, 5, 6, 7, 8, 9 }, { 3, 2, 1, 6, 5, 4, 9, 8, 7 } },
    };
    for (const Case& c : cases) {
        TextureProperties properties;
        properties.useMipmaps = false;
        auto texture = emptyTexture(properties);
        ASSERT_TRUE(texture->generate(c.pixels.data(), c.pixels.size(), 3, 1, c.format));
        EXPECT_EQ(readTextureImage(texture->handle(), 0, c.readFormat, c.bytes), c.expected)
            << TextureMap::formatName(c.format);
    }
}

TEST_F(TextureMapTest, MipmapsAreBuiltWithAndWithoutFramebufferObjects)
{
    // One colour throughout, so every level holds it.
    std::vector<std::uint8_t> image(256 * 256 * 4);
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(10 * (i % 4 + 1));
    }
    for (bool framebufferObjects : { true, false }) {
        GLCapabilities capabilities = GLCapabilities::current();
        capabilities.framebufferObjects = framebufferObjects;
        ScopedGLCapabilities scope(capabilities);

        auto texture = emptyTexture();
        ASSERT_TRUE(texture->generate(image.data(), image.size(), 256, 256, TextureMap::R8G8B8A8));
        EXPECT_EQ(texture->memoryUsage(), 262144u + 87381u);
        EXPECT_EQ(textureLevelParameter(texture->handle(), 8, GL_TEXTURE_WIDTH), 1);
        EXPECT_EQ(readTextureImage(texture->handle(), 8, GL_RGBA, 4), (std::vector<std::uint8_t> { 10, 20, 30, 40 }))
            << "framebuffer objects " << framebufferObjects;
        EXPECT_EQ(readTextureImage(texture->handle(), 0, GL_RGBA, 4), image);
    }

    TextureProperties limited;
    limited.maxMipmapLevel = 3;
    auto texture = emptyTexture(limited);
    ASSERT_TRUE(texture->generate(image.data(), image.size(), 256, 256, TextureMap::R8G8B8A8));
    EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL), 3);
}

TEST_F(TextureMapTest, SamplingFollowsTheProperties)
{
    // The driver's anisotropic filter, used as a driver with a bounded one would.
    ASSERT_TRUE(GLEW_EXT_texture_filter_anisotropic);
    GLfloat driverLargest = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &driverLargest);
    GLCapabilities capabilities = GLCapabilities::current();
    capabilities.anisotropicFiltering = true;
    capabilities.maxAnisotropy = driverLargest;
    ScopedGLCapabilities scope(capabilities);
    const int driverMaximum = static_cast<int>(driverLargest);
    struct Case {
        const char* what;
        TextureProperties properties;
        GLint wrap;
        GLint minFilter;
        int anisotropy;
    };
    TextureProperties clamped(TextureProperties::Clamp);
    clamped.useMipmaps = false;
    TextureProperties anisotropic;
    anisotropic.maxAnisotropy = 4;
    TextureProperties beyondDriver;
    beyondDriver.maxAnisotropy = 1000;
    const Case cases[] = {
        { "default", TextureProperties(), GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR, 1 },
        { "clamped, no mipmaps", clamped, GL_CLAMP_TO_EDGE, GL_LINEAR, 1 },
        { "anisotropy 4", anisotropic, GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR, std::min(4, driverMaximum) },
        { "anisotropy beyond the driver", beyondDriver, GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR, driverMaximum },
    };
    const std::vector<std::uint8_t> image = patternBytes(4 * 4 * 4);
    for (const Case& c : cases) {
        auto texture = emptyTexture(c.properties);
        ASSERT_TRUE(texture->generate(image.data(), image.size(), 4, 4, TextureMap::R8G8B8A8));
        EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), c.wrap) << c.what;
        EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T), c.wrap) << c.what;
        EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), GL_LINEAR) << c.what;
        EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), c.minFilter) << c.what;
        GLfloat anisotropy = 0.0f;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        EXPECT_EQ(static_cast<int>(anisotropy), c.anisotropy) << c.what;
    }
}

// The tiles of a globe ask for 16x anisotropy; a software rasteriser, whose
// anisotropic filter has no bound on its work per pixel, filters them
// trilinearly, and any other driver as asked up to its own largest.
TEST_F(TextureMapTest, TilesGetAnisotropyOnlyFromDriversWithABoundedFilter)
{
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    ASSERT_NE(renderer, nullptr);
    ScopedGLCapabilities driver(GLCapabilities::fromDriver());
    TextureProperties tile(TextureProperties::Clamp);
    tile.maxAnisotropy = 16;
    GLfloat driverLargest = 1.0f;
    if (GLEW_EXT_texture_filter_anisotropic) {
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &driverLargest);
    }
    const bool unbounded = GLCapabilities::hasUnboundedAnisotropicFilter(renderer);
    const GLfloat expected = unbounded ? 1.0f : std::min(16.0f, driverLargest);

    const std::vector<std::uint8_t> image = patternBytes(8 * 8 * 4);
    auto texture = emptyTexture(tile);
    ASSERT_TRUE(texture->generate(image.data(), image.size(), 8, 8, TextureMap::R8G8B8A8));
    EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR) << renderer;
    if (GLEW_EXT_texture_filter_anisotropic) {
        GLfloat anisotropy = 0.0f;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        EXPECT_EQ(anisotropy, expected) << renderer;
    }
    EXPECT_EQ(GLCapabilities::current().anisotropicFiltering, GLEW_EXT_texture_filter_anisotropic && !unbounded)
        << renderer;
}

TEST_F(TextureMapTest, GenerateRefusesBadFormatsAndShortData)
{
    const std::vector<std::uint8_t> image = patternBytes(16 * 16 * 4);
    struct Case {
        const char* what;
        std::uint64_t size;
        TextureMap::ImageFormat format;
        const char* message;
    };
    const Case cases[] = {
        { "no format", image.size(), TextureMap::NoFormat, "Bad image format provided to TextureMap::generate()" },
        { "one byte short", image.size() - 1, TextureMap::R8G8B8A8,
            "Incomplete image data provided to TextureMap::generate()" },
    };
    for (const Case& c : cases) {
        DebugLogCapture log;
        auto texture = emptyTexture();
        EXPECT_FALSE(texture->generate(image.data(), c.size, 16, 16, c.format)) << c.what;
        EXPECT_EQ(texture->status(), TextureMap::Failed) << c.what;
        EXPECT_EQ(texture->handle(), 0u) << c.what;
        EXPECT_EQ(log.messages(), (std::vector<std::string> { c.message })) << c.what;
    }

    DebugLogCapture log;
    auto target = emptyTexture();
    EXPECT_FALSE(target->allocate(16, 16, TextureMap::NoFormat));
    EXPECT_EQ(target->status(), TextureMap::Failed);
    EXPECT_EQ(log.messages(), (std::vector<std::string> { "Bad image format provided to TextureMap::generate()" }));
    ASSERT_TRUE(target->allocate(16, 8, TextureMap::R8G8B8A8));
    EXPECT_EQ(target->status(), TextureMap::Ready);
    EXPECT_EQ(textureLevelParameter(target->handle(), 0, GL_TEXTURE_HEIGHT), 8);
}

TEST_F(TextureMapTest, CompressedSizes)
{
    struct Case {
        TextureMap::ImageFormat format;
        int width;
        int height;
        std::uint64_t bytes;
    };
    const Case cases[] = {
        { TextureMap::DXT1, 256, 256, 32768 },
        { TextureMap::DXT1, 1, 1, 8 }, // a whole block
        { TextureMap::DXT3, 5, 3, 32 }, // two blocks
        { TextureMap::DXT5_sRGB, 4, 4, 16 },
        { TextureMap::PVRTC_RGB_2, 1, 1, 32 }, // at least 16 × 8 pixels of 2 bits
        { TextureMap::PVRTC_RGBA_4, 1, 1, 32 }, // at least 8 × 8 pixels of 4 bits
        { TextureMap::PVRTC_RGB_4, 16, 16, 128 },
        { TextureMap::R8G8B8, 7, 5, 105 },
        { TextureMap::RGBA32F, 2, 2, 64 },
        { TextureMap::NoFormat, 16, 16, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextureMap::levelSize(c.format, c.width, c.height), c.bytes)
            << TextureMap::formatName(c.format) << " " << c.width << "x" << c.height;
    }
    // 32768 + 8192 + 2048 + 512 + 128 + 32 + 8 + 8 + 8.
    EXPECT_EQ(TextureMap::mipChainSize(TextureMap::DXT1, 256, 256, 9), 43704u);
    EXPECT_EQ(TextureMap::mipChainSize(TextureMap::DXT1, 256, 256, 0), 0u);
    // Levels past 1 × 1 stay 1 × 1: 2 + 1 + 1 + 1 + 1 pixels of 4 bytes.
    EXPECT_EQ(TextureMap::mipChainSize(TextureMap::R8G8B8A8, 2, 1, 5), 24u);
}

TEST_F(TextureMapTest, FullDxt1ChainUploadsAndMatchesTheDriversSizes)
{
    const std::vector<std::uint8_t> chain = dxt1Blocks(43704 / 8, 0xF800);
    DebugLogCapture log;
    auto texture = emptyTexture();
    ASSERT_TRUE(texture->generateCompressed(chain.data(), chain.size(), 256, 256, TextureMap::DXT1, 9));
    EXPECT_EQ(texture->status(), TextureMap::Ready);
    EXPECT_EQ(texture->memoryUsage(), 43704u);
    for (int level = 0; level < 9; ++level) {
        const int side = 256 >> level;
        EXPECT_EQ(std::uint64_t(textureLevelParameter(texture->handle(), level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE)),
            TextureMap::levelSize(TextureMap::DXT1, side, side))
            << "level " << level;
    }
    // The driver decodes the blocks: pure red, opaque.
    const std::vector<std::uint8_t> top = readTextureImage(texture->handle(), 8, GL_RGBA, 4);
    EXPECT_EQ(top, (std::vector<std::uint8_t> { 255, 0, 0, 255 }));
    EXPECT_TRUE(log.messages().empty());

    auto shortChain = emptyTexture();
    EXPECT_FALSE(shortChain->generateCompressed(chain.data(), chain.size() - 1, 256, 256, TextureMap::DXT1, 9));
    EXPECT_EQ(shortChain->status(), TextureMap::Failed);
    EXPECT_EQ(log.messages(),
        (std::vector<std::string> { "Incomplete compressed image data provided to TextureMap::generateCompressed()" }));

    // A single level turns mipmapping off.
    auto single = emptyTexture();
    ASSERT_TRUE(single->generateCompressed(chain.data(), 8, 4, 4, TextureMap::DXT1, 1));
    EXPECT_FALSE(single->properties().useMipmaps);
    EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
}

TEST_F(TextureMapTest, CompressedUploadNeedsDriverSupport)
{
    GLCapabilities capabilities = GLCapabilities::current();
    capabilities.s3tcCompression = false;
    ScopedGLCapabilities scope(capabilities);
    const std::vector<std::uint8_t> block = dxt1Blocks(1, 0);
    DebugLogCapture log;
    auto texture = emptyTexture();
    EXPECT_FALSE(texture->generateCompressed(block.data(), block.size(), 4, 4, TextureMap::DXT1, 1));
    EXPECT_EQ(texture->status(), TextureMap::Failed);
    EXPECT_EQ(log.messages(),
        (std::vector<std::string> {
            "Attempted to create compressed texture, but hardware doesn't support the feature." }));
}

TEST_F(TextureMapTest, LevelsAboveTheTextureLimitAreSkipped)
{
    GLCapabilities capabilities = GLCapabilities::current();
    capabilities.maxTextureSize = 64;
    ScopedGLCapabilities scope(capabilities);

    // A 128 × 128 chain of 8 levels, each level's blocks filled with its own byte.
    std::vector<std::uint8_t> chain;
    for (int level = 0; level < 8; ++level) {
        const std::uint64_t bytes = TextureMap::levelSize(TextureMap::DXT1, 128 >> level, 128 >> level);
        chain.insert(chain.end(), bytes, static_cast<std::uint8_t>(level + 1));
    }
    auto texture = emptyTexture();
    ASSERT_TRUE(texture->generateCompressedWithinLimit(chain.data(), chain.size(), 128, 128, TextureMap::DXT1, 8));
    EXPECT_EQ(textureLevelParameter(texture->handle(), 0, GL_TEXTURE_WIDTH), 64);
    EXPECT_EQ(readCompressedTextureImage(texture->handle(), 0), std::vector<std::uint8_t>(2048, 2));
    EXPECT_EQ(readCompressedTextureImage(texture->handle(), 6), std::vector<std::uint8_t>(8, 8));
    EXPECT_EQ(texture->memoryUsage(), TextureMap::mipChainSize(TextureMap::DXT1, 64, 64, 7));

    // One level that does not fit: nothing happens.
    auto single = emptyTexture();
    EXPECT_FALSE(single->generateCompressedWithinLimit(chain.data(), chain.size(), 128, 128, TextureMap::DXT1, 1));
    EXPECT_EQ(single->status(), TextureMap::Uninitialized);
    EXPECT_EQ(single->handle(), 0u);

    // Data that ends inside the skipped levels is incomplete, not read past.
    DebugLogCapture log;
    auto truncated = emptyTexture();
    EXPECT_FALSE(truncated->generateCompressedWithinLimit(chain.data(), 100, 128, 128, TextureMap::DXT1, 8));
    EXPECT_EQ(truncated->status(), TextureMap::Failed);
}

TEST_F(TextureMapTest, CubeMapsAndDepthTextures)
{
    CountedPtr<TextureMap> cube;
    {
        // An error left pending by earlier calls does not fail the creation.
        ExpectedGLErrors expected;
        glEnable(0xFFFF);
        cube = TextureMap::createCubeMap(32, TextureMap::R8G8B8A8);
    }
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->status(), TextureMap::Ready);
    EXPECT_EQ(cube->memoryUsage(), 0u);
    EXPECT_EQ(cube->properties().addressS, TextureProperties::Clamp);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube->handle());
    for (GLenum face = 0; face < 6; ++face) {
        GLint width = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_TEXTURE_WIDTH, &width);
        EXPECT_EQ(width, 32) << "face " << face;
    }
    EXPECT_EQ(textureParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(textureParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);

    CountedPtr<TextureMap> depth = TextureMap::createDepthTexture(64, 32, TextureMap::Depth24);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->properties().usage, TextureProperties::DepthTexture);
    EXPECT_EQ(textureLevelParameter(depth->handle(), 0, GL_TEXTURE_INTERNAL_FORMAT), GL_DEPTH_COMPONENT24);
    EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE), GL_COMPARE_R_TO_TEXTURE);
    EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC), GL_LEQUAL);
    EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
}

TEST_F(TextureMapTest, RenderTargetFailuresReturnNull)
{
    struct Case {
        const char* what;
        CountedPtr<TextureMap> (*create)();
        const char* message;
        bool glError;
    };
    const Case cases[] = {
        { "cube map of negative size", [] { return TextureMap::createCubeMap(-1, TextureMap::R8G8B8A8); },
            "OpenGL error occurred when creating cube map texture: invalid value", true },
        { "depth texture of negative size", [] { return TextureMap::createDepthTexture(-1, 4, TextureMap::Depth24); },
            "OpenGL error occurred when creating depth texture: invalid value", true },
        { "depth texture of a colour format", [] { return TextureMap::createDepthTexture(4, 4, TextureMap::R8G8B8A8); },
            "Invalid depth texture format requested.", false },
    };
    for (const Case& c : cases) {
        DebugLogCapture log;
        ExpectedGLErrors expected;
        EXPECT_EQ(c.create(), nullptr) << c.what;
        EXPECT_EQ(log.messages(), (std::vector<std::string> { c.message })) << c.what;
        EXPECT_EQ(!expected.messages().empty(), c.glError) << c.what;
    }
}

TEST_F(TextureMapTest, EvictFreesTheGLTexture)
{
    const std::vector<std::uint8_t> image = patternBytes(8 * 8 * 4);
    auto texture = emptyTexture();
    ASSERT_TRUE(texture->generate(image.data(), image.size(), 8, 8, TextureMap::R8G8B8A8));
    const GLuint handle = texture->handle();
    ASSERT_TRUE(glIsTexture(handle));
    texture->evict();
    EXPECT_EQ(texture->status(), TextureMap::Uninitialized);
    EXPECT_EQ(texture->memoryUsage(), 0u);
    EXPECT_EQ(texture->handle(), 0u);
    EXPECT_FALSE(glIsTexture(handle));

    // A wrapped texture is ready at once and deleted with its wrapper.
    GLuint existing = 0;
    glGenTextures(1, &existing);
    glBindTexture(GL_TEXTURE_2D, existing);
    auto wrapped = makeCounted<TextureMap>(existing, TextureProperties());
    EXPECT_EQ(wrapped->status(), TextureMap::Ready);
    EXPECT_TRUE(wrapped->name().empty());
    EXPECT_TRUE(wrapped->makeResident());
    wrapped.reset();
    EXPECT_FALSE(glIsTexture(existing));
}

TEST_F(TextureMapTest, FormatNamesAndSupport)
{
    EXPECT_EQ(TextureMap::formatName(TextureMap::R8G8B8_sRGB), "R8G8B8 sRGB");
    EXPECT_EQ(TextureMap::formatName(TextureMap::PVRTC_RGBA_4), "PVRTC RGBA 4");
    EXPECT_EQ(TextureMap::formatName(static_cast<TextureMap::ImageFormat>(TextureMap::PVRTC_RGBA_4 + 1)), "UNKNOWN");
    EXPECT_EQ(TextureMap::formatName(TextureMap::NoFormat), "UNKNOWN");
    const auto past = static_cast<TextureMap::ImageFormat>(TextureMap::PVRTC_RGBA_4 + 1);
    const auto allFormats = [&] {
        std::vector<TextureMap::ImageFormat> formats;
        for (int format = TextureMap::NoFormat; format <= past; ++format) {
            formats.push_back(static_cast<TextureMap::ImageFormat>(format));
        }
        return formats;
    }();
    const auto isOneOf = [](TextureMap::ImageFormat format, std::initializer_list<TextureMap::ImageFormat> list) {
        return std::find(list.begin(), list.end(), format) != list.end();
    };
    for (TextureMap::ImageFormat f : allFormats) {
        const bool depth
            = isOneOf(f, { TextureMap::Depth24, TextureMap::Depth16, TextureMap::Depth32, TextureMap::Depth32F });
        EXPECT_EQ(TextureMap::isDepthFormat(f), depth) << f;
    }

    // With no optional feature only the two plain byte formats remain.
    ScopedGLCapabilities bare((GLCapabilities()));
    for (TextureMap::ImageFormat f : allFormats) {
        EXPECT_EQ(TextureMap::formatSupported(f), isOneOf(f, { TextureMap::R8G8B8A8, TextureMap::R8G8B8 })) << f;
    }
    struct Case {
        bool GLCapabilities::*feature;
        std::vector<TextureMap::ImageFormat> formats;
    };
    const Case cases[] = {
        { &GLCapabilities::bgraPixels, { TextureMap::B8G8R8A8, TextureMap::B8G8R8 } },
        { &GLCapabilities::s3tcCompression, { TextureMap::DXT1, TextureMap::DXT3, TextureMap::DXT5 } },
        { &GLCapabilities::floatTextures,
            { TextureMap::RGB16F, TextureMap::RGBA16F, TextureMap::RGB32F, TextureMap::RGBA32F } },
        { &GLCapabilities::depthTextures, { TextureMap::Depth24, TextureMap::Depth16, TextureMap::Depth32 } },
        { &GLCapabilities::srgbTextures, { TextureMap::R8G8B8_sRGB, TextureMap::R8G8B8A8_sRGB } },
        { &GLCapabilities::floatDepthBuffers, { TextureMap::Depth32F } },
    };
    for (const Case& c : cases) {
        GLCapabilities one;
        one.*c.feature = true;
        ScopedGLCapabilities scope(one);
        for (TextureMap::ImageFormat format : c.formats) {
            EXPECT_TRUE(TextureMap::formatSupported(format)) << format;
        }
    }
    GLCapabilities floatRg;
    floatRg.floatTextures = floatRg.rgTextures = floatRg.s3tcCompression = floatRg.srgbTextures = true;
    ScopedGLCapabilities scope(floatRg);
    for (TextureMap::ImageFormat format : { TextureMap::R16F, TextureMap::R32F, TextureMap::RG16F, TextureMap::RG32F,
             TextureMap::DXT1_sRGB, TextureMap::DXT3_sRGB, TextureMap::DXT5_sRGB }) {
        EXPECT_TRUE(TextureMap::formatSupported(format)) << format;
    }
    EXPECT_FALSE(TextureMap::formatSupported(TextureMap::PVRTC_RGB_2));
}
