#pragma once

#include "tavril/render/gl_buffer_object.h"

namespace tavril {

// A GL buffer object for vertex arrays (GL_ARRAY_BUFFER).
class GLVertexBuffer : public GLBufferObject {
public:
    GLVertexBuffer(GLsizeiptr size, GLenum usage, const void* data);
    ~GLVertexBuffer() override;

    std::string className() const override;
};

} // namespace tavril
