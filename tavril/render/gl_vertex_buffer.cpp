/*
 * Fixes the buffer target to GL_ARRAY_BUFFER and hands size, usage and data on to the
 * GLBufferObject constructor.
 */
#include "tavril/render/gl_vertex_buffer.h"

namespace tavril {

GLVertexBuffer::GLVertexBuffer(GLsizeiptr size, GLenum usage, const void* data)
    : GLBufferObject(GL_ARRAY_BUFFER, size, usage, data)
{
}

GLVertexBuffer::~GLVertexBuffer() = default;

std::string GLVertexBuffer::className() const
{
    return "GLVertexBuffer";
}

} // namespace tavril
