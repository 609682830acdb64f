/*
 * Draws an instrument's field of view from a source entity towards a target entity with
 * immediate-mode OpenGL. For each draw, the positions and orientations of both are gathered into a
 * Placement, edge directions are made from the shape and the two angles, and each ray is cut at
 * the target's ellipsoid or at the range. The resulting points, in inertial axes about the source,
 * stay in m_footprintPoints, and the surface, the outline and the grid are all built from them. A
 * Placement must be filled by a successful place() before edgeDistance() can use it.
 */
#include "tavril/visualizers/sensor_frustum_geometry.h"

#include "common/constants.h"
#include "tavril/render/material.h"
#include "tavril/render/render_context.h"
#include "tavril/render/vertex_layout.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame_axes.h"

#include <GL/glew.h>

namespace tavril {

namespace {

// Edge rays end just above the surface they meet, so that the globe does not hide the footprint.
constexpr double kSurfaceClearance = 0.9999;
// Nested outlines of the grid, at k/8 of the way out for k = 1..7.
constexpr int kGridLoops = 8;
// Spokes of a cone: every sixth of its 48 points.
constexpr int kConeSpokeStep = 6;
// Spokes of a pyramid: its four corners.
constexpr int kPyramidSpokeStep = 12;
constexpr double kDefaultFov = 5.0 * kRadiansPerDegree;

void vertex(const Eigen::Vector3d& point)
{
    glVertex3d(point.x(), point.y(), point.z());
}

} // namespace

SensorFrustumGeometry::SensorFrustumGeometry()
    : m_horizontalFov(kDefaultFov)
    , m_verticalFov(kDefaultFov)
{
    setDepthSpanPolicy(SplitAcrossSpans);
}

SensorFrustumGeometry::~SensorFrustumGeometry() = default;

bool SensorFrustumGeometry::refersTo(const EntityPredicate& test) const
{
    return passes(m_source.get(), test) || passes(m_target.get(), test);
}

// The two tests are independent, so one call can drop both the source and the target. Dropping
// them releases the counted references held here.
void SensorFrustumGeometry::forgetEntities(const EntityPredicate& test)
{
    if (passes(m_source.get(), test)) {
        m_source = nullptr;
    }
    if (passes(m_target.get(), test)) {
        m_target = nullptr;
    }
}

float SensorFrustumGeometry::boundingSphereRadius() const
{
    return float(m_range);
}

// The frustum's opacity alone decides the pass; the footprint and grid opacities play no part. At
// 0.995 everything is drawn in pass 0, at 0.5 in pass 1.
bool SensorFrustumGeometry::isOpaque() const
{
    return m_frustumOpacity > 0.99f;
}

void SensorFrustumGeometry::setSource(Entity* source)
{
    if (source != m_source.get()) {
        m_source = source;
    }
}

void SensorFrustumGeometry::setTarget(Entity* target)
{
    if (target != m_target.get()) {
        m_target = target;
    }
}

bool SensorFrustumGeometry::place(double t, Placement& placement) const
{
    if (!m_source || !m_target) {
        return false;
    }
    // A position that is NaN or infinite in either entity carries over into the difference, so one
    // test covers both.
    placement.separation = m_target->position(t) - m_source->position(t);
    if (!placement.separation.allFinite()) {
        return false;
    }
    // Without the target's axes its surface is nowhere that rays could end
    // on: they would pass through it to the range. Without the source's the
    // frustum points nowhere.
    const Eigen::Quaterniond targetOrientation = m_target->orientation(t);
    placement.sourceOrientation = m_source->orientation(t);
    if (!hasAxes(targetOrientation) || !hasAxes(placement.sourceOrientation)) {
        return false;
    }
    placement.inertialToTarget = targetOrientation.conjugate().toRotationMatrix();
    // The separation runs from source to target, so its negative is the source as seen from the
    // target's centre. With the target at the origin in unrotated axes and the source at x = 7000,
    // the separation is (−7000, 0, 0) and the ray starts at (7000, 0, 0).
    placement.rayOrigin = -(placement.inertialToTarget * placement.separation);
    const Geometry* targetGeometry = m_target->geometry();
    placement.semiAxes = targetGeometry && targetGeometry->isEllipsoidal() ? targetGeometry->ellipsoid().semiAxes()
                                                                           : Eigen::Vector3d::Ones();
    // The product applies the right-hand rotation first: frustum axes to source axes, then source
    // axes to inertial.
    placement.frustumToInertial = (placement.sourceOrientation * m_orientation).toRotationMatrix();
    return true;
}

double SensorFrustumGeometry::edgeDistance(const Placement& placement, const Eigen::Vector3d& direction) const
{
    double distance = m_range;
    double hit = 0.0;
    const Eigen::Vector3d inertial = placement.frustumToInertial * direction;
    // The ellipsoid is axis-aligned only in the target's own axes, so the direction is turned
    // there too, to match rayOrigin.
    if (testRayEllipsoidIntersection<double>(
            placement.rayOrigin, placement.inertialToTarget * inertial, placement.semiAxes, &hit)) {
        distance = kSurfaceClearance * hit;
    }
    // With a hit at 7000 the ray ends at 6999.3 for a range of 10000, but at 5000 for a range of
    // 5000.
    return m_range <= distance ? m_range : distance;
}

bool SensorFrustumGeometry::isDrawingPass(const RenderContext& rc) const
{
    // The renderer calls a translucent item in both passes; drawing in one
    // keeps its opacity what it says.
    return rc.renderPass() == (isOpaque() ? 0 : 1);
}

void SensorFrustumGeometry::bindFrustumMaterial(RenderContext& rc, float opacity) const
{
    Material material;
    material.lightingModel = Material::StandardLighting;
    material.diffuse = m_frustumColor;
    material.opacity = opacity;
    rc.bindMaterial(material);
    rc.validateState();
}

void SensorFrustumGeometry::render(RenderContext& rc, double t)
{
    if (!isDrawingPass(rc)) {
        return;
    }
    rc.setVertexInfo(VertexLayout::PositionLayout());
    bindFrustumMaterial(rc, m_frustumOpacity);
    // Cleared before place() is tried, so that a draw without a placement leaves no points from an
    // earlier one.
    m_footprintPoints.clear();
    Placement placement;
    if (!place(t, placement)) {
        return;
    }
    sensorFrustumDirections(m_frustumShape, m_horizontalFov, m_verticalFov, m_directions);
    for (const Eigen::Vector3d& u : m_directions) {
        // The distance is in units of the direction's length, so the unnormalised direction is the
        // right factor here.
        m_footprintPoints.push_back(placement.frustumToInertial * u * edgeDistance(placement, u));
    }
    drawFrustum(rc, placement.sourceOrientation, m_frustumShape == Rectangular ? kPyramidSpokeStep : kConeSpokeStep);
}

void SensorFrustumGeometry::drawFrustum(
    RenderContext& rc, const Eigen::Quaterniond& sourceOrientation, int spokeStep) const
{
    const std::vector<Eigen::Vector3d>& points = m_footprintPoints;
    if (points.empty()) {
        return;
    }
    // The renderer placed the model-view at the source in its body axes; this
    // turns it to inertial axes about the same centre.
    rc.pushModelView();
    rc.rotateModelView(sourceOrientation.conjugate().cast<float>());

    // The surface comes first, and the outline and grid are drawn over it with their own
    // opacities.
    if (m_frustumOpacity > 0.0f) {
        bindFrustumMaterial(rc, m_frustumOpacity);
        // The surface is open at its far end, so both its inner and outer sides can face the
        // camera. Culling is switched off for it and put back only if it was on.
        const bool culling = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
        glDisable(GL_CULL_FACE);
        glBegin(GL_TRIANGLE_FAN);
        vertex(Eigen::Vector3d::Zero());
        for (auto it = points.rbegin(); it != points.rend(); ++it) {
            vertex(*it);
        }
        // Repeats the fan's first rim point to close the surface: n points give n triangles from n
        // + 2 vertices.
        vertex(points.back());
        glEnd();
        if (culling) {
            glEnable(GL_CULL_FACE);
        }
    }

    if (m_footprintOpacity > 0.0f) {
        bindFrustumMaterial(rc, 1.0f);
        glBegin(GL_LINE_LOOP);
        for (const Eigen::Vector3d& point : points) {
            vertex(point);
        }
        glEnd();
    }

    if (m_gridOpacity > 0.0f) {
        bindFrustumMaterial(rc, m_gridOpacity);
        for (int k = 1; k < kGridLoops; ++k) {
            // Scaling about the source shrinks the whole outline: an edge point 800 km out gives
            // rings at 100, 200, up to 700 km.
            const double scale = double(k) / kGridLoops;
            glBegin(GL_LINE_LOOP);
            for (const Eigen::Vector3d& point : points) {
                vertex(point * scale);
            }
            glEnd();
        }
        // A step of 0 would never advance the loop below. With 48 points, a step of 6 gives 8
        // spokes and a step of 12 gives 4.
        if (spokeStep > 0) {
            glBegin(GL_LINES);
            for (std::size_t i = 0; i < points.size(); i += std::size_t(spokeStep)) {
                vertex(Eigen::Vector3d::Zero());
                vertex(points[i]);
            }
            glEnd();
        }
    }

    rc.popModelView();
}

} // namespace tavril
