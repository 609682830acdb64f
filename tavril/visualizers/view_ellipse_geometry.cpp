/*
 * Draws the limb of an ellipsoidal body as a closed line strip in the body's own axes. After
 * ruling out bodies without an outline, render takes the alpha from fadedOpacity, moves the
 * viewpoint into body axes, gets the limb from the ellipsoid and sends points on it to m_sink.
 * That pointer is never null: the constructor and the setter both fall back to the GL sink.
 */
#include "tavril/visualizers/view_ellipse_geometry.h"

#include "common/constants.h"
#include "tavril/render/line_strip_sink.h"
#include "tavril/render/material.h"
#include "tavril/render/render_context.h"
#include "tavril/render/vertex_layout.h"
#include "tavril/scene/entity.h"

#include <algorithm>
#include <cmath>

namespace tavril {

namespace {

// Lifts the outline just off the surface so that the globe does not hide it.
constexpr double kSurfaceLift = 1.0001;

} // namespace

ViewEllipseGeometry::ViewEllipseGeometry()
    : m_sink(&LineStripSink::gl())
{
}

ViewEllipseGeometry::~ViewEllipseGeometry() = default;

bool ViewEllipseGeometry::refersTo(const EntityPredicate& test) const
{
    return passes(m_body.get(), test) || passes(m_viewpoint.get(), test);
}

bool ViewEllipseGeometry::isOpaque() const
{
    return m_opacity > 0.99f;
}

void ViewEllipseGeometry::setBody(const CountedPtr<Entity>& body)
{
    m_body = body;
    // The radius is read at this moment, so the body needs its geometry before it is set here.
    if (m_body && m_body->geometry()) {
        m_boundingRadius = m_body->geometry()->boundingSphereRadius();
    }
}

void ViewEllipseGeometry::setViewpoint(const CountedPtr<Entity>& viewpoint)
{
    m_viewpoint = viewpoint;
}

void ViewEllipseGeometry::setLineStripSink(LineStripSink* sink)
{
    m_sink = sink ? sink : &LineStripSink::gl();
}

float ViewEllipseGeometry::fadedOpacity(float minimumRadius, float distance, float pixelSize) const
{
    float alpha = m_opacity;
    if (m_fadeWithSize) {
        // Keeping the height at 1 km or more avoids a zero or negative divisor when the camera is
        // at or inside the smallest radius.
        const float height = std::max(distance - minimumRadius, 1.0f);
        const float pixels = minimumRadius / height / pixelSize;
        // This is 10800 / pixels: 240 pixels give 45 and full opacity, 180 give 60 and a factor of
        // 2/3, 120 give 90 and a factor of 0.
        const float q = 360.0f / (pixels / 30.0f);
        if (q > 45.0f) {
            alpha *= std::max((90.0f - q) / 45.0f, 0.0f);
        }
    }
    return alpha;
}

void ViewEllipseGeometry::render(RenderContext& rc, double t)
{
    Geometry* bodyGeometry = m_body ? m_body->geometry() : nullptr;
    if (!bodyGeometry || !bodyGeometry->isEllipsoidal() || !m_viewpoint) {
        return;
    }
    const AlignedEllipsoid ellipsoid = bodyGeometry->ellipsoid();
    const Eigen::Vector3d& semiAxes = ellipsoid.semiAxes();
    const float minimumRadius = float(semiAxes.minCoeff());
    const float distance = rc.modelview().block<3, 1>(0, 3).norm();
    const float alpha = fadedOpacity(minimumRadius, distance, rc.pixelSize());
    // The clamp in fadedOpacity yields exactly 0, so an exact comparison is enough.
    if (alpha == 0.0f) {
        return;
    }

    const Eigen::Vector3d viewpoint
        = m_body->orientation(t).conjugate() * (m_viewpoint->position(t) - m_body->position(t));
    // From inside there is no limb; the polar plane would still cut a full
    // surface ellipse. From a viewpoint with no position there is none either.
    if (!(viewpoint.cwiseQuotient(semiAxes).squaredNorm() > 1.0)) {
        return;
    }

    rc.setVertexInfo(VertexLayout::PositionLayout());
    Material material;
    material.diffuse = m_color;
    material.opacity = alpha;
    rc.bindMaterial(material);
    rc.validateState();

    const OrientedEllipse limb = ellipsoid.limb(viewpoint);
    rc.pushModelView();
    m_sink->beginStrip();
    // There are 500 steps of 0.72 degrees; i = 500 wraps to angle 0, since the sine of a rounded
    // full turn is not exactly 0.
    for (int i = 0; i < OutlineVertexCount; ++i) {
        // The last vertex repeats the first exactly, closing the outline.
        const double theta = double(i % (OutlineVertexCount - 1)) * kTwoPi / (OutlineVertexCount - 1);
        // Scaling about the body's centre lifts in proportion: 0.6 km for a point 6000 km out.
        m_sink->vertex(
            (limb.center() + std::cos(theta) * limb.semiAxis1() + std::sin(theta) * limb.semiAxis2()) * kSurfaceLift);
    }
    m_sink->endStrip();
    rc.popModelView();
}

} // namespace tavril
