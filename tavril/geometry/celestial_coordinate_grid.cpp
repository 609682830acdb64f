/*
 * Draws a latitude and longitude grid on the unit sphere as line strips, computing the vertices
 * anew on each call. Colour, orientation and style are read at draw time, so a setter takes effect
 * at the next render(). The rotation is pushed before the vertices and popped after them.
 */
#include "tavril/geometry/celestial_coordinate_grid.h"

#include "common/constants.h"
#include "tavril/render/geometry_buffer.h"
#include "tavril/render/material.h"
#include "tavril/render/render_context.h"
#include "tavril/render/vertex_layout.h"

#include <GL/glew.h>

#include <cmath>

namespace tavril {

CelestialCoordinateGrid::CelestialCoordinateGrid() = default;

CelestialCoordinateGrid::~CelestialCoordinateGrid() = default;

std::string CelestialCoordinateGrid::className() const
{
    return "CelestialCoordinateGrid";
}

void CelestialCoordinateGrid::render(RenderContext& rc, double)
{
    rc.setVertexInfo(VertexLayout::PositionLayout());
    Material material;
    material.diffuse = m_color;
    rc.bindMaterial(material);
    // The lines write no depth, so they cannot hide what is drawn later.
    glDepthMask(GL_FALSE);

    rc.pushModelView();
    rc.rotateModelView(m_orientation.cast<float>());

    const double twoPi = kTwoPi;
    const int lastPoint = PointsPerLine - 1;
    const auto addPoint = [](GeometryBuffer& buffer, double latitude, double longitude) {
        const double cosLatitude = std::cos(latitude);
        buffer.addVertex(cosLatitude * std::cos(longitude), cosLatitude * std::sin(longitude), std::sin(latitude));
    };
    GeometryBuffer buffer(rc);
    if (m_style != EquatorOnly) {
        for (int i = 0; i < MeridianCount; ++i) {
            const double longitude = i * twoPi / MeridianCount;
            buffer.beginLineStrip();
            for (int j = 0; j <= lastPoint; ++j) {
                addPoint(buffer, (double(j) / lastPoint - 0.5) * kPi, longitude);
            }
            buffer.end();
        }
    }
    // Two divisions leave one pass, i = 1, at latitude (1/2 − 0.5)π = 0, the equator; 18 give 17
    // parallels, the poles left out.
    const int divisions = m_style == EquatorOnly ? 2 : ParallelDivisions;
    for (int i = 1; i < divisions; ++i) {
        const double latitude = (double(i) / divisions - 0.5) * kPi;
        buffer.beginLineStrip();
        for (int j = 0; j <= lastPoint; ++j) {
            // The last point's longitude is 2π, the first one's again, which closes the circle.
            addPoint(buffer, latitude, j * twoPi / lastPoint);
        }
        buffer.end();
    }

    rc.popModelView();
}

} // namespace tavril
