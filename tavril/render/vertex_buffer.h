#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/object.h"

#include <GL/glew.h>

#include <cstdint>
#include <memory>
#include <string>

namespace tavril {

class GLVertexBuffer;

// Vertex storage: a GL buffer object where the driver has them, a block of
// client memory otherwise. Exactly one of the two is set.
class VertexBuffer : public Object {
public:
    enum Usage {
        StaticDraw = 0,
        StaticRead = 1,
        StaticCopy = 2,
        StreamDraw = 3,
        StreamRead = 4,
        StreamCopy = 5,
        DynamicDraw = 6,
        DynamicRead = 7,
        DynamicCopy = 8,
    };

    ~VertexBuffer() override;

    virtual std::string className() const;

    // initialData may be null. A usage outside the table means StaticDraw.
    // Null only when client memory cannot be had.
    static CountedPtr<VertexBuffer> create(std::uint64_t size, int usage, const void* initialData);

    // The GL usage for a usage value.
    static GLenum glUsage(int usage);

    void* map(bool discard);
    bool unmap();

    std::uint64_t size() const { return m_size; }
    GLVertexBuffer* glBuffer() const { return m_glBuffer.get(); }
    void* clientMemory() const { return m_clientMemory.get(); }

private:
    VertexBuffer(std::uint64_t size, const CountedPtr<GLVertexBuffer>& glBuffer);
    VertexBuffer(std::uint64_t size, std::unique_ptr<unsigned char[]> clientMemory);

    CountedPtr<GLVertexBuffer> m_glBuffer;
    std::uint64_t m_size;
    std::unique_ptr<unsigned char[]> m_clientMemory;
};

} // namespace tavril
