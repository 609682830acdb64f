#include "tavril/visualizers/vector_geometry.h"

#include "common/constants.h"
#include "tavril/render/material.h"
#include "tavril/render/project_point.h"
#include "tavril/render/render_context.h"

#include <Eigen/Geometry>

#include <cmath>

namespace tavril {

namespace {

// Real roots of a t² + 2 halfB t + c = 0, given its discriminant halfB² − a c
// (which callers compute in a form that is exactly 0 where the geometry makes
// it so). With a = 0 the equation is linear. Returns the number of roots.
int solveQuadratic(double a, double halfB, double c, double discriminant, double roots[2])
{
    if (a == 0.0) {
        if (halfB == 0.0) {
            return 0;
        }
        roots[0] = -c / (2.0 * halfB);
        return 1;
    }
    if (!(discriminant >= 0.0)) {
        return 0;
    }
    // The root away from the cancellation first, the other from the product
    // of the roots: both stay accurate when a is tiny.
    const double q = -(halfB + std::copysign(std::sqrt(discriminant), halfB));
    roots[0] = q / a;
    roots[1] = q != 0.0 ? c / q : roots[0];
    return 2;
}

// The smallest root that is not negative and passes the test; +∞ when none does.
template <typename Accept>
double nearestRoot(const double* roots, int count, Accept accept)
{
    double nearest = INFINITY;
    for (int i = 0; i < count; ++i) {
        if (roots[i] >= 0.0 && roots[i] < nearest && accept(roots[i])) {
            nearest = roots[i];
        }
    }
    return nearest;
}

// The quarter turn about +y taking the profile's +z onto +x.
const Eigen::Quaternionf& profileToArrow()
{
    static const Eigen::Quaternionf rotation(Eigen::AngleAxisf(float(kHalfPi), Eigen::Vector3f::UnitY()));
    return rotation;
}

// Half the arrow must span this many pixels for its label to show.
constexpr double MinLabelHalfLengthPixels = 10.0;
// A change of the screen direction below this many pixels keeps the label's side.
constexpr float LabelHysteresisPixels = 0.001f;

} // namespace

bool testRayCylinderIntersection(const Eigen::Vector3d& origin, const Eigen::Vector3d& direction, double radius,
    double length, double* distance)
{
    const Eigen::Vector2d p(origin.y(), origin.z());
    const Eigen::Vector2d d(direction.y(), direction.z());
    const double cross = p.x() * d.y() - p.y() * d.x();
    double roots[2];
    const int count = solveQuadratic(
        d.squaredNorm(), p.dot(d), p.squaredNorm() - radius * radius, radius * radius * d.squaredNorm() - cross * cross, roots);
    const double nearest = nearestRoot(roots, count, [&](double t) {
        const double x = origin.x() + t * direction.x();
        return x >= 0.0 && x <= length;
    });
    if (!std::isfinite(nearest)) {
        return false;
    }
    if (distance) {
        *distance = nearest;
    }
    return true;
}

bool testRayConeIntersection(const Eigen::Vector3d& origin, const Eigen::Vector3d& direction, double apexX,
    double height, double baseRadius, double* distance)
{
    // z counts from the apex toward the base; the side is |radial| = k z.
    const double k = baseRadius / height;
    const double k2 = k * k;
    const double zOrigin = apexX - origin.x();
    const double dz = -direction.x();
    const Eigen::Vector2d p(origin.y(), origin.z());
    const Eigen::Vector2d d(direction.y(), direction.z());
    const double cross = p.x() * d.y() - p.y() * d.x();
    const double a = d.squaredNorm() - k2 * dz * dz;
    const double halfB = p.dot(d) - k2 * zOrigin * dz;
    const double c = p.squaredNorm() - k2 * zOrigin * zOrigin;
    const double discriminant = k2 * (zOrigin * d - dz * p).squaredNorm() - cross * cross;
    double roots[2];
    const int count = solveQuadratic(a, halfB, c, discriminant, roots);
    // A ray through the apex meets the side there alone; rounding may put
    // that point a hair beyond the apex.
    const double slack = 1e-9 * height;
    const double nearest = nearestRoot(roots, count, [&](double t) {
        const double z = zOrigin + t * dz;
        return z >= -slack && z <= height + slack;
    });
    if (!std::isfinite(nearest)) {
        return false;
    }
    if (distance) {
        *distance = nearest;
    }
    return true;
}

Eigen::Vector2f arrowLabelOffset(const Eigen::Matrix4f& projectionModelView, int viewportWidth, int viewportHeight,
    float textWidth, float letterWidth, float& lastDx, float& lastDy)
{
    const Eigen::Vector3f origin = projectPoint(projectionModelView, Eigen::Vector3f::Zero());
    const Eigen::Vector3f tip = projectPoint(projectionModelView, Eigen::Vector3f::UnitZ());
    float dx = (tip.x() - origin.x()) * 0.5f * float(viewportWidth);
    float dy = (tip.y() - origin.y()) * 0.5f * float(viewportHeight);
    if (std::abs(dx - lastDx) < LabelHysteresisPixels) {
        dx = lastDx;
    } else {
        lastDx = dx;
    }
    if (std::abs(dy - lastDy) < LabelHysteresisPixels) {
        dy = lastDy;
    } else {
        lastDy = dy;
    }

    Eigen::Vector2f offset = Eigen::Vector2f::Zero();
    if (dx < 0.0f) {
        offset.x() -= textWidth;
    }
    if (dy < 0.0f) {
        offset.y() -= 2.0f * letterWidth;
    }
    return offset;
}

VectorGeometry::VectorGeometry(float shaftLength, float shaftRadius, float headLength, float headRadius)
    : m_shaftLength(shaftLength)
    , m_shaftRadius(shaftRadius)
    , m_headLength(headLength)
    , m_headRadius(headRadius)
    , m_profile(shaftLength, shaftRadius, headLength, headRadius)
{
}

VectorGeometry::~VectorGeometry() = default;

void VectorGeometry::render(RenderContext& rc, double /*t*/)
{
    Material material;
    material.emissive = m_color;
    material.opacity = m_opacity;

    const bool translucentPass = rc.renderPass() == 1;
    const bool translucent = m_opacity < 1.0f;

    rc.bindVertexData(m_profile.vertices());
    rc.pushModelView();
    rc.scaleModelView(Eigen::Vector3f::Constant(float(m_size * m_scale)));
    if (translucentPass == translucent) {
        rc.pushModelView();
        rc.rotateModelView(profileToArrow());
        rc.bindMaterial(material);
        m_profile.drawBatches(rc);
        drawLabel(rc);
        rc.popModelView();
    } else if (translucentPass) {
        // The label of an opaque arrow again, over the translucent items
        // drawn after it; a translucent arrow drew its own above, once.
        rc.pushModelView();
        rc.rotateModelView(profileToArrow());
        rc.bindMaterial(material);
        drawLabel(rc);
        rc.popModelView();
    }
    rc.unbindVertexData();
    rc.popModelView();
}

void VectorGeometry::drawLabel(RenderContext& rc)
{
    TextureFont* font = m_font ? m_font.get() : rc.defaultFont();
    if (!font || !m_labelEnabled) {
        return;
    }

    const Eigen::Vector2f offset = arrowLabelOffset(rc.projection() * rc.modelview(), rc.viewportWidth(),
        rc.viewportHeight(), font->textWidthUtf8(m_label), font->textWidth("A"), m_lastLabelDx, m_lastLabelDy);

    const float distance = rc.modelview().block<3, 1>(0, 3).norm();
    const double halfLengthPixels = m_scale * 0.5 * m_size / (double(rc.pixelSize()) * double(distance));
    if (!(halfLengthPixels >= MinLabelHalfLengthPixels)) {
        return;
    }

    rc.pushModelView();
    rc.translateModelView(Eigen::Vector3f::UnitZ());
    rc.drawText(Eigen::Vector3f(offset.x(), offset.y(), 0.0f), m_label, font, m_color, m_opacity);
    rc.popModelView();
}

float VectorGeometry::boundingSphereRadius() const
{
    return float(m_scale) * m_profile.boundingRadius() * float(m_size);
}

bool VectorGeometry::handleRayPick(
    const Eigen::Vector3d& origin, const Eigen::Vector3d& direction, double /*t*/, double& distance) const
{
    const double s = m_scale * m_size;
    const bool shaftHit = testRayCylinderIntersection(
        origin, direction, double(m_shaftRadius) * s, double(m_shaftLength) * s, &distance);
    const bool headHit = testRayConeIntersection(origin, direction,
        (double(m_shaftLength) + double(m_headLength)) * s, double(m_headLength) * s, double(m_headRadius) * s);
    return shaftHit || headHit;
}

} // namespace tavril
