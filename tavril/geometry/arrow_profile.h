#pragma once

#include "tavril/render/draw_batch.h"
#include "tavril/render/vertex_data.h"

#include <array>

namespace tavril {

class RenderContext;

// The mesh of one solid arrow along +z from the origin: a shaft of length
// shaftLength and radius shaftRadius, then a cone of length headLength on a
// base of radius headRadius. 65 positions (rings of 21 vertices closing on
// themselves at the shaft's foot and top and at the cone's base, then the
// origin and the tip) and four 16-bit batches, drawn in order: base cap,
// shaft, collar between shaft and cone base, cone.
class ArrowProfile {
public:
    static constexpr int RingSegments = 20;
    static constexpr int VertexCount = 3 * (RingSegments + 1) + 2;
    static constexpr int OriginVertex = VertexCount - 2;
    static constexpr int TipVertex = VertexCount - 1;

    ArrowProfile(float shaftLength, float shaftRadius, float headLength, float headRadius);

    const VertexData& vertices() const { return m_vertices; }
    const std::array<DrawBatch, 4>& batches() const { return m_batches; }
    // Largest distance of a vertex from the origin.
    float boundingRadius() const { return m_boundingRadius; }

    // Draws the four batches with the vertex data the caller has bound.
    void drawBatches(RenderContext& rc) const;

private:
    VertexData m_vertices;
    std::array<DrawBatch, 4> m_batches;
    float m_boundingRadius;
};

} // namespace tavril
