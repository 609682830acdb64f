#pragma once

#include "tavril/render/vertex_layout.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstdint>
#include <vector>

namespace tavril {

// A block of interleaved vertices in client memory with its layout.
class VertexData {
public:
    // A stride of 0 means the layout's stride. The vertex count is cut to the
    // vertices the block holds.
    VertexData(std::vector<unsigned char> vertices, std::uint32_t vertexCount, const VertexLayout& layout,
        std::uint32_t stride = 0);

    const unsigned char* vertices() const { return m_vertices.data(); }
    unsigned char* vertices() { return m_vertices.data(); }
    std::uint32_t vertexCount() const { return m_vertexCount; }
    const VertexLayout& layout() const { return m_layout; }
    std::uint32_t stride() const { return m_stride; }

    // Vertex i's Position attribute; zero without one or past the last vertex.
    Eigen::Vector3f position(std::uint32_t i) const;
    // Box of the positions; both corners at the origin without vertices.
    Eigen::AlignedBox3f boundingBox() const;
    // Largest distance of a position from the origin.
    float boundingRadius() const;

private:
    bool hasPositions() const;

    std::vector<unsigned char> m_vertices;
    std::uint32_t m_vertexCount;
    VertexLayout m_layout;
    std::uint32_t m_stride;
    std::uint32_t m_positionOffset = 0;
};

} // namespace tavril
