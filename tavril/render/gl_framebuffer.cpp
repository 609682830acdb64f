/*
 * Creates a framebuffer object and attaches textures, binding it only for the duration of each
 * operation and leaving framebuffer 0 bound afterwards. Creation depends on the capability record;
 * when it is refused, the handle stays 0 and an attach reports GL_FRAMEBUFFER_UNSUPPORTED_EXT
 * without touching GL. The colour and depth attaches go through one helper, which stores the
 * texture name only if the framebuffer is complete. Textures are referred to by name and are not
 * deleted here.
 */
#include "tavril/render/gl_framebuffer.h"

#include "tavril/render/gl_capabilities.h"
#include "tavril/scene/debug_log.h"

namespace tavril {

GLFramebuffer::GLFramebuffer(int width, int height)
    : m_width(width)
    , m_height(height)
{
    const GLCapabilities& capabilities = GLCapabilities::current();
    if (!capabilities.framebufferObjects) {
        debugLog("Attempted to create GLFramebuffer object, but framebuffer_object extension isn't supported.");
        return;
    }
    if (width > capabilities.maxTextureSize || height > capabilities.maxTextureSize) {
        debugLog("Requested framebuffer size of %dx%d exceeds maximum OpenGL texture dimension of %d", width, height,
            capabilities.maxTextureSize);
        return;
    }

    glGenFramebuffersEXT(1, &m_handle);
    if (m_handle != 0) {
        // Draw and read buffers are state of the bound framebuffer object. With both off, a depth
        // texture alone can make it complete, as no colour attachment is expected.
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_handle);
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }
}

GLFramebuffer::~GLFramebuffer()
{
    if (m_handle != 0) {
        glDeleteFramebuffersEXT(1, &m_handle);
    }
}

std::string GLFramebuffer::className() const
{
    return "GLFramebuffer";
}

GLenum GLFramebuffer::attachTexture(GLenum attachmentPoint, GLenum textureTarget, GLuint texture)
{
    if (m_handle == 0) {
        debugLog("Attempted to attach texture to invalid FBO.");
        return GL_FRAMEBUFFER_UNSUPPORTED_EXT;
    }

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_handle);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachmentPoint, textureTarget, texture, 0);
    // Colour output was switched off at creation, and the switch comes before the status check
    // because the draw buffer affects completeness.
    if (attachmentPoint == GL_COLOR_ATTACHMENT0_EXT) {
        glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
    }
    const GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    m_valid = true;
    return status;
}

bool GLFramebuffer::attachRecorded(GLenum attachmentPoint, GLuint texture, GLuint& record, const char* what)
{
    const GLenum status = attachTexture(attachmentPoint, GL_TEXTURE_2D, texture);
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
        debugLog("OpenGL error occurred while attaching %s texture to FBO (status 0x%08x)", what, status);
        return false;
    }
    record = texture;
    return true;
}

bool GLFramebuffer::attachColorTexture(GLuint texture)
{
    return attachRecorded(GL_COLOR_ATTACHMENT0_EXT, texture, m_colorTexture, "color");
}

bool GLFramebuffer::attachDepthTexture(GLuint texture)
{
    return attachRecorded(GL_DEPTH_ATTACHMENT_EXT, texture, m_depthTexture, "depth");
}

} // namespace tavril
