/*
 * Turns the figure table's star pairs into line segments on the unit sphere and draws them.
 * buildLines() resolves the stars and caches their directions; render() reads just that cache, so
 * it draws no segment until buildLines() has run and shows the old positions until it runs again.
 */
#include "tavril/geometry/constellations_layer.h"

#include "tavril/geometry/constellation_figure_table.h"
#include "tavril/render/geometry_buffer.h"
#include "tavril/render/material.h"
#include "tavril/render/render_context.h"
#include "tavril/render/vertex_layout.h"

#include <GL/glew.h>

#include <cmath>

namespace tavril {

namespace {

Eigen::Vector3f starDirection(const StarRecord& star)
{
    // Right ascension and declination are taken as radians; the result has unit length.
    const double cosDec = std::cos(double(star.declination));
    return Eigen::Vector3d(cosDec * std::cos(double(star.rightAscension)),
        cosDec * std::sin(double(star.rightAscension)), std::sin(double(star.declination)))
        .cast<float>();
}

} // namespace

ConstellationsLayer::ConstellationsLayer(StarCatalog* catalog)
    : m_catalog(catalog)
{
}

ConstellationsLayer::~ConstellationsLayer() = default;

std::string ConstellationsLayer::className() const
{
    return "ConstellationsLayer";
}

void ConstellationsLayer::buildLines()
{
    m_lines.clear();
    if (!m_catalog) {
        return;
    }
    for (std::size_t i = 0; i < constellationFigurePairCount; ++i) {
        const StarRecord* first = m_catalog->findStar(constellationFigurePairs[i].first);
        const StarRecord* second = m_catalog->findStar(constellationFigurePairs[i].second);
        // Both ends go in together or not at all, which keeps m_lines in whole pairs for render()
        // to step through by two.
        if (first && second) {
            m_lines.push_back(starDirection(*first));
            m_lines.push_back(starDirection(*second));
        }
    }
}

void ConstellationsLayer::render(RenderContext& rc, double)
{
    rc.setVertexInfo(VertexLayout::PositionLayout());
    Material material;
    material.diffuse = m_color;
    rc.bindMaterial(material);
    glDepthMask(GL_FALSE);
    glLineWidth(1.0f);

    const float gap = StarGapPixels * rc.pixelSize();
    GeometryBuffer buffer(rc);
    buffer.beginLines();
    for (std::size_t i = 0; i + 1 < m_lines.size(); i += 2) {
        const Eigen::Vector3f& p = m_lines[i];
        const Eigen::Vector3f& q = m_lines[i + 1];
        const Eigen::Vector3f d = q - p;
        const float length = d.norm();
        // Segments no longer than both gaps are dropped, which also keeps a zero length out of the
        // division. With a gap of 0.005, a segment 0.1 long loses 5% at each end and one of 0.008
        // vanishes.
        if (length > 2.0f * gap) {
            const Eigen::Vector3f inset = d * (gap / length);
            const Eigen::Vector3f start = p + inset;
            const Eigen::Vector3f finish = q - inset;
            buffer.addVertex(start.x(), start.y(), start.z());
            buffer.addVertex(finish.x(), finish.y(), finish.z());
        }
    }
    buffer.end();
}

} // namespace tavril
