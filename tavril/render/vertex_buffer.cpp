/*
 * Creates vertex storage and gives access to it through one interface. create() picks the storage
 * once, by whether GL buffer objects are supported, and map() and unmap() then follow whichever
 * pointer is set. Client memory needs no real mapping, so there the two calls merely return the
 * block and report success.
 */
#include "tavril/render/vertex_buffer.h"

#include "tavril/render/gl_vertex_buffer.h"
#include "tavril/scene/debug_log.h"

#include <cstring>
#include <limits>
#include <new>

namespace tavril {

VertexBuffer::VertexBuffer(std::uint64_t size, const CountedPtr<GLVertexBuffer>& glBuffer)
    : m_glBuffer(glBuffer)
    , m_size(size)
{
}

VertexBuffer::VertexBuffer(std::uint64_t size, std::unique_ptr<unsigned char[]> clientMemory)
    : m_size(size)
    , m_clientMemory(std::move(clientMemory))
{
}

// Defined here, where GLVertexBuffer is a complete type; the header only declares it.
VertexBuffer::~VertexBuffer() = default;

std::string VertexBuffer::className() const
{
    return "VertexBuffer";
}

GLenum VertexBuffer::glUsage(int usage)
{
    switch (usage) {
    case StaticRead:
        return GL_STATIC_READ;
    case StaticCopy:
        return GL_STATIC_COPY;
    case StreamDraw:
        return GL_STREAM_DRAW;
    case StreamRead:
        return GL_STREAM_READ;
    case StreamCopy:
        return GL_STREAM_COPY;
    case DynamicDraw:
        return GL_DYNAMIC_DRAW;
    case DynamicRead:
        return GL_DYNAMIC_READ;
    case DynamicCopy:
        return GL_DYNAMIC_COPY;
    default:
        // StaticDraw has no case of its own and arrives here with the unknown values.
        return GL_STATIC_DRAW;
    }
}

CountedPtr<VertexBuffer> VertexBuffer::create(std::uint64_t size, int usage, const void* initialData)
{
    if (GLBufferObject::supported()) {
        // GL takes a signed size; larger requests become a size GL refuses.
        const auto glSize = size > static_cast<std::uint64_t>(std::numeric_limits<GLsizeiptr>::max())
            ? GLsizeiptr(-1)
            : static_cast<GLsizeiptr>(size);
        auto glBuffer = makeCounted<GLVertexBuffer>(glSize, glUsage(usage), initialData);
        return CountedPtr<VertexBuffer>(new VertexBuffer(size, glBuffer));
    }

    std::unique_ptr<unsigned char[]> block;
    // Where size_t is narrower than 64 bits, the cast below could otherwise cut the size and
    // allocate too small a block.
    if (size <= std::numeric_limits<std::size_t>::max()) {
        // A failed allocation gives null instead of throwing. A size of 0 still yields a non-null
        // block, so an empty buffer is not an error.
        block.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(size)]);
    }
    if (!block) {
        debugLog("Error creating vertex buffer");
        return nullptr;
    }
    if (initialData && size > 0) {
        std::memcpy(block.get(), initialData, static_cast<std::size_t>(size));
    }
    return CountedPtr<VertexBuffer>(new VertexBuffer(size, std::move(block)));
}

void* VertexBuffer::map(bool discard)
{
    // discard has no effect on client memory, whose old contents remain.
    return m_glBuffer ? m_glBuffer->map(discard) : m_clientMemory.get();
}

bool VertexBuffer::unmap()
{
    return m_glBuffer ? m_glBuffer->unmap() : true;
}

} // namespace tavril
