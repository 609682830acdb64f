/*
 * Builds the arrow's vertex positions and the index batches that join them into a closed surface.
 * profilePositions fixes the vertex order, and fan and band refer to it by number, so the two must
 * change together. The constructor runs them once; drawBatches then submits the stored batches and
 * relies on the caller having bound the vertex data.
 */
#include "tavril/geometry/arrow_profile.h"

#include "common/constants.h"
#include "tavril/render/render_context.h"
#include "tavril/render/vertex_layout.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tavril {

namespace {

// One more than the segments, because the closing vertex is stored separately: 20 segments take 21
// vertices.
constexpr int RingSize = ArrowProfile::RingSegments + 1;

std::vector<unsigned char> profilePositions(float shaftLength, float shaftRadius, float headLength, float headRadius)
{
    // π as single precision, so every ring closes on the same floats.
    constexpr float Pi = float(kPi);
    std::vector<float> positions;
    positions.reserve(3 * ArrowProfile::VertexCount);
    const auto addRing = [&](float radius, float z) {
        for (int k = 0; k < ArrowProfile::RingSegments; ++k) {
            const float angle = float(k) / float(ArrowProfile::RingSegments) * 2.0f * Pi;
            positions.insert(positions.end(), { radius * std::cos(angle), radius * std::sin(angle), z });
        }
        // The last vertex repeats the first exactly (sin 2π is not 0 in floats).
        positions.insert(positions.end(), { radius, 0.0f, z });
    };
    // The order of these calls sets the indices: the rings start at 0, 21 and 42, the origin is 63
    // and the tip 64, matching OriginVertex and TipVertex.
    addRing(shaftRadius, 0.0f);
    addRing(shaftRadius, shaftLength);
    addRing(headRadius, shaftLength);
    positions.insert(positions.end(), { 0.0f, 0.0f, 0.0f });
    positions.insert(positions.end(), { 0.0f, 0.0f, shaftLength + headLength });

    std::vector<unsigned char> bytes(positions.size() * sizeof(float));
    std::memcpy(bytes.data(), positions.data(), bytes.size());
    return bytes;
}

// A triangle fan around centre: 1 + 21 indices give 20 triangles. descending walks the ring
// backwards, which reverses the winding so that the base cap faces −z while the cone faces
// outward.
DrawBatch fan(std::uint16_t centre, int firstRing, bool descending)
{
    std::vector<std::uint16_t> indices { centre };
    for (int k = 0; k < RingSize; ++k) {
        indices.push_back(std::uint16_t(firstRing + (descending ? ArrowProfile::RingSegments - k : k)));
    }
    return DrawBatch(DrawBatch::TriangleFan, indices.data(), ArrowProfile::RingSegments);
}

// Pairs (upper + k, lower + k) between two rings.
DrawBatch band(int upperRing, int lowerRing)
{
    std::vector<std::uint16_t> indices;
    for (int k = 0; k < RingSize; ++k) {
        indices.push_back(std::uint16_t(upperRing + k));
        indices.push_back(std::uint16_t(lowerRing + k));
    }
    // 42 indices make 40 triangles, two for each segment.
    return DrawBatch(DrawBatch::TriangleStrip, indices.data(), 2 * ArrowProfile::RingSegments);
}

} // namespace

// m_boundingRadius is computed from m_vertices, so m_vertices has to stay declared before it. The
// collar joins two rings at the same height, passing the wider one as upper so that it faces −z.
ArrowProfile::ArrowProfile(float shaftLength, float shaftRadius, float headLength, float headRadius)
    : m_vertices(profilePositions(shaftLength, shaftRadius, headLength, headRadius), VertexCount,
        VertexLayout::PositionLayout())
    , m_batches { fan(OriginVertex, 0, true), band(RingSize, 0), band(2 * RingSize, RingSize),
        fan(TipVertex, 2 * RingSize, false) }
    , m_boundingRadius(m_vertices.boundingRadius())
{
}

void ArrowProfile::drawBatches(RenderContext& rc) const
{
    for (const DrawBatch& batch : m_batches) {
        rc.drawPrimitives(batch);
    }
}

} // namespace tavril
