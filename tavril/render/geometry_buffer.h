#pragma once

#include "tavril/render/draw_batch.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/object.h"

#include <cstdint>
#include <string>

namespace tavril {

class RenderContext;
class VertexBuffer;

// Streams an unbounded run of line vertices into the render context's stream
// buffer, drawing whenever the buffer fills and when the run ends; for grids,
// figures and outlines that are not worth an array of their own.
class GeometryBuffer : public Object {
public:
    explicit GeometryBuffer(RenderContext& rc);
    ~GeometryBuffer() override;

    virtual std::string className() const;

    // Opens a run of separate segments (vertex pairs) or of one connected
    // strip. A begin inside an open run is reported and ignored.
    void beginLines();
    void beginLineStrip();
    // Appends one vertex (model coordinates). A full buffer is drawn first; a
    // strip then restarts without its last vertex. Vertices are dropped while
    // the buffer cannot be mapped.
    void addVertex(float x, float y, float z);
    void addVertex(double x, double y, double z);
    // Closes the run and draws what remains; without an open run, reports it.
    void end();
    // Draws what the run holds so far and continues it in fresh storage.
    void flush();

private:
    void begin(DrawBatch::PrimitiveType type);
    void mapStorage();

    CountedPtr<VertexBuffer> m_streamBuffer;
    RenderContext* m_renderContext;
    float* m_writePointer = nullptr;
    DrawBatch::PrimitiveType m_primitiveType = DrawBatch::PointList;
    std::uint32_t m_vertexCount = 0;
    std::uint32_t m_capacity = 0;
    bool m_isOpen = false;
};

} // namespace tavril
