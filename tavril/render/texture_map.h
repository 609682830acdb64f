#pragma once

#include "tavril/render/texture_properties.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/object.h"

#include <GL/glew.h>

#include <cstdint>
#include <functional>
#include <string>

namespace tavril {

class TextureMapLoader;

// One GL texture with what it takes to create it later and to forget it
// again: its name, the loader that fills it, its sampling properties, its
// state, the GPU memory it occupies and the frame it was last used in.
class TextureMap : public Object {
public:
    enum Status : std::int32_t {
        Failed = -1,
        Uninitialized = 0,
        // An application loader is fetching the data.
        Loading = 1,
        Ready = 2,
    };

    // Index into the table of known image formats.
    enum ImageFormat : std::int32_t {
        NoFormat = -1,
        R8G8B8A8 = 0,
        B8G8R8A8 = 1,
        R8G8B8 = 2,
        B8G8R8 = 3,
        DXT1 = 4,
        DXT3 = 5,
        DXT5 = 6,
        RGB16F = 7,
        RGBA16F = 8,
        RGB32F = 9,
        RGBA32F = 10,
        R16F = 11,
        R32F = 12,
        RG16F = 13,
        RG32F = 14,
        Depth24 = 15,
        R8G8B8_sRGB = 16,
        R8G8B8A8_sRGB = 17,
        DXT1_sRGB = 18,
        DXT3_sRGB = 19,
        DXT5_sRGB = 20,
        Depth16 = 21,
        Depth32 = 22,
        Depth32F = 23,
        PVRTC_RGB_2 = 24,
        PVRTC_RGB_4 = 25,
        PVRTC_RGBA_2 = 26,
        PVRTC_RGBA_4 = 27,
    };

    // Empty until first made resident through the loader.
    TextureMap(const std::string& name, TextureMapLoader* loader, const TextureProperties& properties);
    // Takes over an existing GL texture; ready, without loader or name.
    TextureMap(GLuint handle, const TextureProperties& properties);
    ~TextureMap() override;

    virtual std::string className() const;

    std::int32_t status() const { return m_status; }
    // Set by loaders while they fetch a texture's data or when they fail.
    void setStatus(std::int32_t status) { m_status = status; }
    GLuint handle() const { return m_handle; }
    std::uint64_t memoryUsage() const { return m_memoryUsage; }
    TextureMapLoader* loader() const { return m_loader; }
    std::string name() const { return m_name; }
    const TextureProperties& properties() const { return m_properties; }
    std::uint64_t lastUsed() const { return m_lastUsed; }

    // Requests a texture that has not been loaded and stamps its use;
    // renderers call it before every bind. True when a GL texture exists.
    bool makeResident();

    // Uploads 8-bit-per-channel pixels, with mipmaps when the properties ask
    // for them.
    bool generate(const void* data, std::uint64_t size, int width, int height, ImageFormat format);
    // A GL texture without pixels, for colour render targets.
    bool allocate(int width, int height, ImageFormat format);
    // Uploads a compressed mip chain, largest level first.
    bool generateCompressed(
        const void* data, std::uint64_t size, int width, int height, ImageFormat format, int levels);
    // As generateCompressed, leaving out the levels larger than the driver's
    // maximum texture size; false, changing nothing, when no level fits.
    bool generateCompressedWithinLimit(
        const void* data, std::uint64_t size, int width, int height, ImageFormat format, int levels);
    // Frees the GL texture; the next makeResident loads it again.
    void evict();

    static CountedPtr<TextureMap> createCubeMap(int size, ImageFormat format);
    static CountedPtr<TextureMap> createDepthTexture(int width, int height, ImageFormat format);

    // "UNKNOWN" outside the table.
    static std::string formatName(ImageFormat format);
    static bool isDepthFormat(ImageFormat format);
    static bool formatSupported(ImageFormat format);
    // Bytes of levels mip levels, and of one level.
    static std::uint64_t mipChainSize(ImageFormat format, int width, int height, int levels);
    static std::uint64_t levelSize(ImageFormat format, int width, int height);

private:
    friend class TextureMapLoader;

    // A new texture name bound to target with the images specifyImages
    // defines; null, with the matching message, when GL fails.
    static CountedPtr<TextureMap> createRenderTarget(GLenum target, const TextureProperties& properties,
        const char* noHandleMessage, const char* errorHeading, const std::function<void()>& specifyImages);
    void createHandle(GLenum target);
    void applyProperties(GLenum target) const;

    std::int32_t m_status = Uninitialized;
    GLuint m_handle = 0;
    std::uint64_t m_memoryUsage = 0;
    TextureMapLoader* m_loader = nullptr;
    std::string m_name;
    TextureProperties m_properties;
    std::uint64_t m_lastUsed = 0;
};

} // namespace tavril
