/*
 * Batches vertices into mapped storage of a stream buffer obtained from the render context.
 * Opening a run maps the buffer, addVertex writes through the raw pointer, and flush unmaps, draws
 * and zeroes the capacity. That zero makes the following addVertex map again, so a full buffer, an
 * explicit flush and a failed mapping share one path. A flush leaves the run's primitive type in
 * place, which lets a run continue over several draws.
 */
#include "tavril/render/geometry_buffer.h"

#include "tavril/render/render_context.h"
#include "tavril/render/vertex_buffer.h"
#include "tavril/render/vertex_layout.h"
#include "tavril/scene/debug_log.h"

namespace tavril {

namespace {

constexpr std::uint32_t VertexSize = 3 * sizeof(float);
// Whole groups of six vertices, so that neither segments nor triangles are
// split across two draws.
constexpr std::uint32_t VertexGroupBytes = 6 * VertexSize;

// Leftover vertices are not counted: 7 vertices give 3 separate segments or 6 strip segments. The
// checks before subtracting keep the unsigned result from wrapping when a strip has too few.
std::int32_t primitiveCount(DrawBatch::PrimitiveType type, std::uint32_t vertices)
{
    std::uint32_t count = 0;
    switch (type) {
    case DrawBatch::TriangleList:
        count = vertices / 3;
        break;
    case DrawBatch::TriangleStrip:
    case DrawBatch::TriangleFan:
        count = vertices < 3 ? 0 : vertices - 2;
        break;
    case DrawBatch::LineList:
        count = vertices / 2;
        break;
    case DrawBatch::LineStrip:
        count = vertices < 2 ? 0 : vertices - 1;
        break;
    case DrawBatch::PointList:
        count = vertices;
        break;
    }
    return static_cast<std::int32_t>(count);
}

} // namespace

GeometryBuffer::GeometryBuffer(RenderContext& rc)
    : m_streamBuffer(rc.vertexStreamBuffer())
    , m_renderContext(&rc)
{
}

GeometryBuffer::~GeometryBuffer()
{
    // The context is held by plain pointer and must outlive this object.
    if (m_renderContext) {
        m_renderContext->unbindVertexBuffer();
    }
    // A pointer still set means the storage is still mapped; vertices in it are discarded undrawn.
    if (m_writePointer && m_streamBuffer) {
        m_streamBuffer->unmap();
    }
}

std::string GeometryBuffer::className() const
{
    return "GeometryBuffer";
}

void GeometryBuffer::beginLines()
{
    begin(DrawBatch::LineList);
}

void GeometryBuffer::beginLineStrip()
{
    begin(DrawBatch::LineStrip);
}

void GeometryBuffer::begin(DrawBatch::PrimitiveType type)
{
    if (m_isOpen) {
        debugLog("GeometryBuffer: begin before end");
        return;
    }
    m_isOpen = true;
    m_primitiveType = type;
    m_vertexCount = 0;
    mapStorage();
}

void GeometryBuffer::mapStorage()
{
    // Capacity counts vertices, rounded down to groups of 72 bytes: 1000 bytes hold 13 groups,
    // hence 78 vertices.
    m_writePointer = m_streamBuffer ? static_cast<float*>(m_streamBuffer->map(true)) : nullptr;
    // Without storage nothing may be written: addVertex then tries to map again.
    m_capacity = m_writePointer
        ? static_cast<std::uint32_t>(m_streamBuffer->size() / VertexGroupBytes) * 6
        : 0;
}

void GeometryBuffer::addVertex(float x, float y, float z)
{
    if (m_vertexCount == m_capacity) {
        flush();
        mapStorage();
        if (!m_writePointer) {
            return;
        }
    }
    float* vertex = m_writePointer + 3 * static_cast<std::size_t>(m_vertexCount);
    vertex[0] = x;
    vertex[1] = y;
    vertex[2] = z;
    ++m_vertexCount;
}

void GeometryBuffer::addVertex(double x, double y, double z)
{
    addVertex(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

void GeometryBuffer::end()
{
    if (!m_isOpen) {
        debugLog("GeometryBuffer: end without begin");
        return;
    }
    m_isOpen = false;
    flush();
}

void GeometryBuffer::flush()
{
    const std::int32_t primitives = primitiveCount(m_primitiveType, m_vertexCount);
    bool unmapped = false;
    if (m_writePointer) {
        unmapped = m_streamBuffer->unmap();
    }
    // GL refuses to draw from a mapped buffer, so unmapping comes first; if it returns false, the
    // batch is skipped.
    if (m_vertexCount > 0 && unmapped && m_renderContext) {
        m_renderContext->bindVertexBuffer(VertexLayout::PositionLayout(), m_streamBuffer.get(), VertexSize);
        m_renderContext->drawPrimitives(DrawBatch(m_primitiveType, primitives, 0));
    }
    m_vertexCount = 0;
    m_writePointer = nullptr;
    // The next vertex maps fresh storage.
    m_capacity = 0;
}

} // namespace tavril
