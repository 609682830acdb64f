/*
 * Builds small meshes and materials in memory for tests. importedGrid() lists the corners of its
 * triangles and passes them through positionVertices(), which packs them into the byte block that
 * a VertexData takes over.
 */
#include "tests/support/mesh_builders.h"

#include <cstring>

namespace testsupport {

std::unique_ptr<tavril::VertexData> positionVertices(const std::vector<Eigen::Vector3f>& positions)
{
    // Three floats a vertex with no padding, so vertex i starts at byte 12 i, as PositionLayout
    // expects.
    std::vector<unsigned char> block(positions.size() * 3 * sizeof(float));
    for (std::size_t i = 0; i < positions.size(); ++i) {
        std::memcpy(block.data() + i * 3 * sizeof(float), positions[i].data(), 3 * sizeof(float));
    }
    return std::make_unique<tavril::VertexData>(std::move(block), static_cast<std::uint32_t>(positions.size()),
        tavril::VertexLayout::PositionLayout());
}

tavril::CountedPtr<tavril::Submesh> importedGrid(int n, float (*height)(float x, float y))
{
    auto point = [&](int i, int j) {
        const float x = float(i);
        const float y = float(j);
        return Eigen::Vector3f(x, y, height(x, y));
    };
    std::vector<Eigen::Vector3f> positions;
    // Each of the (n − 1)² cells has two triangles of three vertices: n = 3 gives 4 cells, 24
    // vertices and 8 triangles.
    positions.reserve(std::size_t(6) * (n - 1) * (n - 1));
    for (int j = 0; j + 1 < n; ++j) {
        for (int i = 0; i + 1 < n; ++i) {
            // Both triangles share the diagonal from (i, j) to (i + 1, j + 1) and run
            // counter-clockwise seen from +z. Shared corners are repeated, not indexed.
            for (const Eigen::Vector3f& p : { point(i, j), point(i + 1, j), point(i + 1, j + 1), point(i, j),
                     point(i + 1, j + 1), point(i, j + 1) }) {
                positions.push_back(p);
            }
        }
    }
    const auto triangles = static_cast<std::int32_t>(positions.size() / 3);
    auto submesh = tavril::makeCounted<tavril::Submesh>(positionVertices(positions));
    submesh->addDrawBatch(std::make_unique<tavril::DrawBatch>(tavril::DrawBatch::TriangleList, triangles, 0u), 0);
    return submesh;
}

tavril::CountedPtr<tavril::Material> coloredMaterial(float red, float green, float blue, float opacity)
{
    auto material = tavril::makeCounted<tavril::Material>();
    material->diffuse = tavril::Spectrum(red, green, blue);
    material->opacity = opacity;
    return material;
}

} // namespace testsupport
