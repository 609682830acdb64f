#pragma once

#include "tavril/render/gl_framebuffer.h"
#include "tavril/render/texture_map.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/object.h"

#include <cstdint>
#include <string>

namespace tavril {

// An off-screen render target: a framebuffer object with the textures it
// renders into (depth only, or colour and depth). Sizes are pixels.
class Framebuffer : public Object {
public:
    enum Attachments : std::uint32_t {
        ColorAttachment = 0x1,
        DepthAttachment = 0x2,
    };

    // The framebuffer object only; textures are attached by the factories.
    Framebuffer(int width, int height, std::uint32_t attachments, TextureMap::ImageFormat colorFormat);
    ~Framebuffer() override;

    virtual std::string className() const;

    // A target with one Depth24 texture; depthFormat must be a depth format
    // the driver supports. Null, with the reason in debugLog, when anything
    // fails or the framebuffer is not complete.
    static CountedPtr<Framebuffer> createDepthFramebuffer(int width, int height, TextureMap::ImageFormat depthFormat);
    // A target with a colour texture (clamped, no mipmaps) and a depth texture.
    // Null, with the reason in debugLog, when anything fails or the
    // framebuffer is not complete.
    static CountedPtr<Framebuffer> createFramebuffer(
        int width, int height, TextureMap::ImageFormat colorFormat, TextureMap::ImageFormat depthFormat);
    // Whether depthFormat is a depth format and both formats are supported by
    // the driver; debugLog names the first that is not.
    static bool checkFormats(TextureMap::ImageFormat colorFormat, TextureMap::ImageFormat depthFormat);

    // Does nothing unless the framebuffer is valid.
    void bind();
    // Back to the window.
    static void unbind();
    // GL_EXT_framebuffer_object is available.
    static bool supported();

    int width() const { return m_glFramebuffer->width(); }
    int height() const { return m_glFramebuffer->height(); }
    bool isValid() const { return m_glFramebuffer->isValid(); }
    GLFramebuffer* glFramebuffer() const { return m_glFramebuffer.get(); }
    TextureMap* colorTexture() const { return m_colorTexture.get(); }
    TextureMap* depthTexture() const { return m_depthTexture.get(); }
    TextureMap::ImageFormat colorFormat() const { return m_colorFormat; }
    std::uint32_t attachments() const { return m_attachments; }

private:
    CountedPtr<GLFramebuffer> m_glFramebuffer;
    CountedPtr<TextureMap> m_colorTexture;
    CountedPtr<TextureMap> m_depthTexture;
    TextureMap::ImageFormat m_colorFormat;
    std::uint32_t m_attachments;
};

} // namespace tavril
