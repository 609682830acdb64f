#pragma once

#include "tavril/render/vertex_data.h"

#include <Eigen/Core>

#include <cstdint>
#include <memory>
#include <vector>

namespace tavril {

// A growable array of floats filled vertex by vertex, then turned into
// VertexData.
class VertexBuilder {
public:
    void add(float value) { m_floats.push_back(value); }
    void add(const Eigen::Vector2f& value) { m_floats.insert(m_floats.end(), value.data(), value.data() + 2); }
    void add(const Eigen::Vector3f& value) { m_floats.insert(m_floats.end(), value.data(), value.data() + 3); }

    std::size_t floatCount() const { return m_floats.size(); }

    // Null without vertices or when the builder holds fewer than
    // vertexCount × stride bytes; otherwise a copy of everything it holds.
    std::unique_ptr<VertexData> makeVertexData(std::uint32_t vertexCount, const VertexLayout& layout) const;

private:
    std::vector<float> m_floats;
};

} // namespace tavril
