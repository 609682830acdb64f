#pragma once

#include "tavril/scene/object.h"

#include <GL/glew.h>

#include <string>

namespace tavril {

// Owner of one GL buffer object. An object whose storage could not be made
// is invalid: it is never bound and cannot be mapped.
class GLBufferObject : public Object {
public:
    GLBufferObject(GLenum target, GLsizeiptr size, GLenum usage, const void* data);
    ~GLBufferObject() override;

    virtual std::string className() const;

    GLenum target() const { return m_target; }
    GLuint handle() const { return m_handle; }
    GLsizeiptr size() const { return m_size; }
    GLenum usage() const { return m_usage; }
    bool isValid() const { return m_valid; }
    bool isMapped() const { return m_mapped; }

    void bind() const;
    void unbind() const;

    // Write access to the storage; discard gives fresh storage first, so GL
    // need not wait for draws still reading the old contents. Null when the
    // buffer is invalid or already mapped. Leaves the buffer bound.
    void* map(bool discard);
    // False when GL reports that the contents were lost while mapped.
    bool unmap();

    // Buffer objects are part of OpenGL 1.5.
    static bool supported();

private:
    GLenum m_target;
    GLuint m_handle = 0;
    GLsizeiptr m_size;
    GLenum m_usage;
    bool m_valid = false;
    bool m_mapped = false;
};

} // namespace tavril
