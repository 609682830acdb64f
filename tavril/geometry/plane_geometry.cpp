/*
 * Builds a unit square of grid lines whenever scale or spacing is set, and draws it stretched to
 * size. One vertex block serves both batches: the line batch reads it straight through, while the
 * fill picks out its four corners by index. Colour and opacity are read at draw time, so changing
 * them needs no rebuild.
 */
#include "tavril/geometry/plane_geometry.h"

#include "tavril/render/material.h"
#include "tavril/render/render_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tavril {

std::vector<float> planeGridLineCoordinates(double scale, double spacing)
{
    // The outline: −1 and +1, the last line repeated.
    double count = 2.0;
    double step = 2.0;
    double start = -1.0;
    // Written so that NaN and infinities fall through to the outline.
    if (spacing > 0.0 && scale > 0.0 && std::isfinite(spacing) && std::isfinite(scale)) {
        const double lines = std::floor(scale / spacing);
        // A quotient that overflows to infinity fails this test too and leaves the outline. At the
        // limit itself count is 32767, which makes the fill's last corner vertex 65535.
        if (lines <= PlaneGeometry::MaxGridLines) {
            // Scale 10 and spacing 3 give 3 whole steps a side, step 0.3, count 9 and start −1.2.
            // The ten values run −1.2, −0.9 and so on to 1.5, and clamping turns the first into −1
            // and the last two into 1.
            step = spacing / scale;
            count = 2.0 * lines + 3.0;
            start = -(lines + 1.0) * step;
        }
    }
    const std::size_t n = std::size_t(count);
    std::vector<float> coordinates(n + 1);
    for (std::size_t i = 0; i <= n; ++i) {
        coordinates[i] = float(std::clamp(double(i) * step + start, -1.0, 1.0));
    }
    return coordinates;
}

PlaneGeometry::PlaneGeometry()
{
    buildDrawingData();
}

PlaneGeometry::~PlaneGeometry() = default;

std::string PlaneGeometry::className() const
{
    return "PlaneGeometry";
}

void PlaneGeometry::setScale(double scale)
{
    m_scale = scale;
    // The grid's line count depends on the scale.
    buildDrawingData();
}

void PlaneGeometry::setGridSpacing(double spacing)
{
    m_gridSpacing = spacing;
    buildDrawingData();
}

void PlaneGeometry::buildDrawingData()
{
    const std::vector<float> coordinates = planeGridLineCoordinates(m_scale, m_gridSpacing);
    const std::size_t lines = coordinates.size();
    std::vector<Eigen::Vector3f> positions;
    positions.reserve(4 * lines);
    for (float c : coordinates) {
        positions.emplace_back(c, -1.0f, 0.0f);
        positions.emplace_back(c, 1.0f, 0.0f);
    }
    for (float c : coordinates) {
        positions.emplace_back(-1.0f, c, 0.0f);
        positions.emplace_back(1.0f, c, 0.0f);
    }
    std::vector<unsigned char> block(positions.size() * sizeof(Eigen::Vector3f));
    std::memcpy(block.data(), positions.data(), block.size());
    m_vertices = std::make_unique<VertexData>(std::move(block), std::uint32_t(positions.size()),
        VertexLayout::PositionLayout());
    // Every coordinate gave two lines of two vertices, hence twice as many primitives as
    // coordinates.
    m_lineBatch = std::make_unique<DrawBatch>(DrawBatch::LineList, std::int32_t(2 * lines), 0u);

    // Corners (−1, −1), (−1, 1), (1, −1), (1, 1) are vertices 0, 1, 2count and
    // 2count + 1; both windings, so the fill shows from either side.
    const std::uint16_t last = std::uint16_t(2 * (lines - 1));
    const std::uint16_t m = std::uint16_t(last + 1);
    const std::uint16_t indices[12] = { 0, 1, m, 0, m, last, m, 1, 0, last, m, 0 };
    m_fillBatch = std::make_unique<DrawBatch>(DrawBatch::TriangleList, indices, 4);
}

float PlaneGeometry::boundingSphereRadius() const
{
    return float(std::sqrt(2.0) * m_scale);
}

bool PlaneGeometry::isOpaque() const
{
    return m_opacity >= 1.0f;
}

void PlaneGeometry::render(RenderContext& rc, double /*t*/)
{
    Material material;
    material.emissive = m_color;

    rc.bindVertexData(*m_vertices);
    rc.pushModelView();
    // The vertices lie within −1..1, so their size comes from this matrix alone; the push and pop
    // keep it from the caller.
    rc.scaleModelView(Eigen::Vector3f::Constant(float(m_scale)));
    if (rc.renderPass() == 0) {
        rc.bindMaterial(material);
        rc.drawPrimitives(*m_lineBatch);
    } else {
        // Set for the fill only, so the lines never take the plane's opacity.
        material.opacity = m_opacity;
        rc.bindMaterial(material);
        rc.drawPrimitives(*m_fillBatch);
    }
    rc.unbindVertexData();
    rc.popModelView();
}

} // namespace tavril
