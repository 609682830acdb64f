/*
 * Allocates one GL buffer of fixed size and usage and gives write-only access to it by mapping.
 * The constructor settles validity once; bind and map do nothing to GL for an object that failed
 * there. A successful map must be followed by an unmap before GL draws from the buffer, and both
 * leave it bound to its target.
 */
#include "tavril/render/gl_buffer_object.h"

#include "tavril/render/gl_capabilities.h"
#include "tavril/render/gl_diagnostics.h"
#include "tavril/scene/debug_log.h"

namespace tavril {

GLBufferObject::GLBufferObject(GLenum target, GLsizeiptr size, GLenum usage, const void* data)
    : m_target(target)
    , m_size(size)
    , m_usage(usage)
{
    // Before OpenGL 1.5 the entry points used below may be null, so nothing is called.
    if (!supported()) {
        debugLog("Attempted to create GLBufferObject , but vertex_buffer_object extension isn't supported.");
        return;
    }
    glGenBuffers(1, &m_handle);
    if (m_handle == 0) {
        debugLog("GLBufferObject creation failed.");
        return;
    }

    // A stale error flag would otherwise be taken for a failure of glBufferData, and a good buffer
    // deleted.
    clearGLErrors();
    glBindBuffer(m_target, m_handle);
    glBufferData(m_target, m_size, data, m_usage);
    const GLenum error = glGetError();
    glBindBuffer(m_target, 0);

    if (error == GL_NO_ERROR) {
        m_valid = true;
        return;
    }
    if (error == GL_INVALID_ENUM) {
        debugLog("Bad usage for GL buffer object.");
    } else if (error == GL_OUT_OF_MEMORY) {
        debugLog("Out of memory error when allocating GL buffer object.");
    } else {
        debugLog("Unknown error initializing GL buffer object.");
    }
    glDeleteBuffers(1, &m_handle);
    m_handle = 0;
}

GLBufferObject::~GLBufferObject()
{
    if (m_handle != 0) {
        glDeleteBuffers(1, &m_handle);
    }
}

std::string GLBufferObject::className() const
{
    return "GLBufferObject";
}

void GLBufferObject::bind() const
{
    if (m_valid) {
        glBindBuffer(m_target, m_handle);
    }
}

void GLBufferObject::unbind() const
{
    glBindBuffer(m_target, 0);
}

void* GLBufferObject::map(bool discard)
{
    // Without storage of its own the calls below would reach whatever buffer
    // happens to be bound.
    if (!m_valid) {
        debugLog("Attempted to map an invalid buffer object.");
        return nullptr;
    }
    // Checked before discarding: new storage would silently end the mapping.
    if (m_mapped) {
        debugLog("Attempted to map an already mapped buffer object.");
        return nullptr;
    }
    bind();
    if (discard) {
        glBufferData(m_target, m_size, nullptr, m_usage);
    }
    // A refused mapping leaves the flag false, so a later map may try again.
    void* storage = glMapBuffer(m_target, GL_WRITE_ONLY);
    m_mapped = storage != nullptr;
    return storage;
}

bool GLBufferObject::unmap()
{
    if (!m_mapped) {
        debugLog("Attempted to unmap a buffer that isn't mapped.");
        return true;
    }
    // Another buffer may have been bound to the target since map, and glUnmapBuffer acts on the
    // bound one.
    bind();
    const GLboolean intact = glUnmapBuffer(m_target);
    m_mapped = false;
    return intact == GL_TRUE;
}

bool GLBufferObject::supported()
{
    return GLCapabilities::current().bufferObjects;
}

} // namespace tavril
