/*
 * Builds off-screen render targets and switches drawing to and from them. Both factories check the
 * formats, create the framebuffer object, then allocate and attach the textures, with depth last
 * because the result of that attachment decides success. A failed step returns null, and the
 * counted pointers release their references to what was made so far. The finished object holds
 * references to its textures, so they live at least as long as it does.
 */
#include "tavril/render/framebuffer.h"

#include "tavril/render/gl_capabilities.h"
#include "tavril/scene/debug_log.h"

namespace tavril {

// m_attachments records what a factory is going to attach; the texture pointers stay null until it
// does.
Framebuffer::Framebuffer(int width, int height, std::uint32_t attachments, TextureMap::ImageFormat colorFormat)
    : m_glFramebuffer(makeCounted<GLFramebuffer>(width, height))
    , m_colorFormat(colorFormat)
    , m_attachments(attachments)
{
}

Framebuffer::~Framebuffer() = default;

std::string Framebuffer::className() const
{
    return "Framebuffer";
}

bool Framebuffer::checkFormats(TextureMap::ImageFormat colorFormat, TextureMap::ImageFormat depthFormat)
{
    if (!TextureMap::isDepthFormat(depthFormat)) {
        debugLog("Error creating framebuffer. %s is not a depth buffer format",
            TextureMap::formatName(depthFormat).c_str());
        return false;
    }
    // Depth is tested first, so it is the one named when neither format is supported.
    for (TextureMap::ImageFormat format : { depthFormat, colorFormat }) {
        if (!TextureMap::formatSupported(format)) {
            debugLog("Error creating framebuffer. %s is not a format supported by the graphics hardware.",
                TextureMap::formatName(format).c_str());
            return false;
        }
    }
    return true;
}

CountedPtr<Framebuffer> Framebuffer::createDepthFramebuffer(
    int width, int height, TextureMap::ImageFormat depthFormat)
{
    // A depth-only target has no colour format of its own, so a common one fills the argument; it
    // has to pass the support test too.
    if (!checkFormats(TextureMap::R8G8B8A8, depthFormat)) {
        return nullptr;
    }
    // Format 0 stands for none on a depth-only target.
    auto framebuffer = makeCounted<Framebuffer>(width, height, DepthAttachment, TextureMap::ImageFormat(0));
    // Shadow maps are always 24-bit; the argument only has to name a depth format.
    framebuffer->m_depthTexture = TextureMap::createDepthTexture(width, height, TextureMap::Depth24);
    if (!framebuffer->m_depthTexture) {
        debugLog("Error creating framebuffer for shadow map.");
        return nullptr;
    }
    if (!framebuffer->m_glFramebuffer->attachDepthTexture(framebuffer->m_depthTexture->handle())) {
        return nullptr;
    }
    return framebuffer;
}

CountedPtr<Framebuffer> Framebuffer::createFramebuffer(
    int width, int height, TextureMap::ImageFormat colorFormat, TextureMap::ImageFormat depthFormat)
{
    if (!checkFormats(colorFormat, depthFormat)) {
        return nullptr;
    }
    auto framebuffer = makeCounted<Framebuffer>(width, height, ColorAttachment | DepthAttachment, colorFormat);

    TextureProperties properties(TextureProperties::Clamp);
    // Drawing writes the base level, so mipmaps would go stale after each pass.
    properties.useMipmaps = false;
    auto colorTexture = makeCounted<TextureMap>("color", nullptr, properties);
    if (!colorTexture->allocate(width, height, colorFormat)) {
        debugLog("Error creating color texture for framebuffer.");
        return nullptr;
    }
    framebuffer->m_colorTexture = colorTexture;
    // Incomplete until the depth texture is attached too.
    framebuffer->m_glFramebuffer->attachColorTexture(colorTexture->handle());

    framebuffer->m_depthTexture = TextureMap::createDepthTexture(width, height, depthFormat);
    if (!framebuffer->m_depthTexture) {
        debugLog("Error creating depth texture for framebuffer.");
        return nullptr;
    }
    if (!framebuffer->m_glFramebuffer->attachDepthTexture(framebuffer->m_depthTexture->handle())) {
        return nullptr;
    }
    return framebuffer;
}

void Framebuffer::bind()
{
    // An invalid framebuffer leaves the earlier binding in force and nothing is reported, so
    // drawing would go on into that target.
    if (isValid()) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_glFramebuffer->handle());
    }
}

void Framebuffer::unbind()
{
    // This does not restore a framebuffer that was bound before bind(), and the viewport is left
    // to the caller.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

bool Framebuffer::supported()
{
    return GLCapabilities::current().framebufferObjects;
}

} // namespace tavril
