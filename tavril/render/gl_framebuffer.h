#pragma once

#include "tavril/scene/object.h"

#include <GL/glew.h>

#include <cstdint>
#include <string>

namespace tavril {

// One GL framebuffer object (GL_EXT_framebuffer_object) of a fixed size,
// rendering into textures attached to it. Sizes are pixels.
class GLFramebuffer : public Object {
public:
    // Creates no framebuffer object, saying why through debugLog, when the
    // driver lacks framebuffer objects or a side exceeds its largest texture.
    GLFramebuffer(int width, int height);
    ~GLFramebuffer() override;

    virtual std::string className() const;

    // 0 when no framebuffer object exists.
    GLuint handle() const { return m_handle; }
    // GL texture names of the last attaches that completed the framebuffer, or 0.
    GLuint colorTexture() const { return m_colorTexture; }
    GLuint depthTexture() const { return m_depthTexture; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Set by every attach that reached a framebuffer object, complete or not.
    bool isValid() const { return m_valid; }

    // Level 0 of a 2-D texture at colour attachment 0, drawn into from then on;
    // false, with the GL status in debugLog, unless the framebuffer is complete.
    bool attachColorTexture(GLuint texture);
    // As attachColorTexture, at the depth attachment.
    bool attachDepthTexture(GLuint texture);
    // Level 0 of the texture at an attachment point (textureTarget GL_TEXTURE_2D
    // or a cube face); the framebuffer status that follows, or
    // GL_FRAMEBUFFER_UNSUPPORTED without a framebuffer object.
    GLenum attachTexture(GLenum attachmentPoint, GLenum textureTarget, GLuint texture);

private:
    bool attachRecorded(GLenum attachmentPoint, GLuint texture, GLuint& record, const char* what);

    GLuint m_handle = 0;
    GLuint m_colorTexture = 0;
    GLuint m_depthTexture = 0;
    std::int32_t m_width;
    std::int32_t m_height;
    bool m_valid = false;
};

} // namespace tavril
