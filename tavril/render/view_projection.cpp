/*
 * Turns a view volume, kept as side bounds on the near plane plus near and far distances, into a
 * GL projection matrix and a culling frustum. The factories reduce their arguments to those
 * bounds, and the other methods derive their answers from them on every call, so no cached result
 * can go stale. A bound pair may be swapped to mirror the image, so code here must not assume left
 * < right.
 */
#include "tavril/render/view_projection.h"

#include <cmath>

namespace tavril {

// Values are stored unchecked. matrix() divides by right − left, top − bottom and far − near, so
// the two values of each pair must differ; slice() on a perspective volume also divides by the
// near distance.
ViewProjection::ViewProjection(
    ProjectionType type, float left, float right, float bottom, float top, float nearDistance, float farDistance)
    : m_type(type)
    , m_left(left)
    , m_right(right)
    , m_bottom(bottom)
    , m_top(top)
    , m_near(nearDistance)
    , m_far(farDistance)
{
}

ViewProjection ViewProjection::createPerspective(float fovY, float aspectRatio, float nearDistance, float farDistance)
{
    // Half the height of the near rectangle: a fovY of π/2 and a near distance of 2 give h = 2,
    // and an aspect ratio of 1.5 then gives w = 3.
    const double h = nearDistance * std::tan(fovY / 2.0);
    const double w = h * aspectRatio;
    return ViewProjection(Perspective, float(-w), float(w), float(-h), float(h), nearDistance, farDistance);
}

ViewProjection ViewProjection::createMirroredPerspective(
    float fovY, float aspectRatio, float nearDistance, float farDistance)
{
    const ViewProjection normal = createPerspective(fovY, aspectRatio, nearDistance, farDistance);
    // The swap makes right − left negative, which flips the sign of the matrix's x scale. Triangle
    // winding on screen is reversed along with the image.
    return ViewProjection(
        Perspective, normal.m_right, normal.m_left, normal.m_bottom, normal.m_top, nearDistance, farDistance);
}

ViewProjection ViewProjection::createOrthographic(
    float left, float right, float bottom, float top, float nearDistance, float farDistance)
{
    return ViewProjection(Orthographic, left, right, bottom, top, nearDistance, farDistance);
}

ViewProjection ViewProjection::createOrthographic2D(float left, float right, float bottom, float top)
{
    return ViewProjection(Orthographic, left, right, bottom, top, -1.0f, 1.0f);
}

float ViewProjection::fovY() const
{
    // Undoes createPerspective: top 2, bottom −2 and near 2 give 2·atan(1) = π/2. The absolute
    // value keeps the angle positive when top and bottom are swapped.
    return 2.0f * std::atan(std::abs(m_top - m_bottom) * 0.5f / m_near);
}

Eigen::Matrix4f ViewProjection::matrix() const
{
    const float l = m_left;
    const float r = m_right;
    const float b = m_bottom;
    const float t = m_top;
    const float n = m_near;
    const float f = m_far;
    Eigen::Matrix4f m;
    // clang-format off
    switch (m_type) {
    case Perspective:
        // The comma initializer fills row by row, whatever the storage order. The last row puts −z
        // into w, so after the divide z = −n lands on −1 and z = −f on 1.
        m << 2 * n / (r - l), 0, (r + l) / (r - l), 0,
             0, 2 * n / (t - b), (t + b) / (t - b), 0,
             0, 0, -(f + n) / (f - n), -2 * f * n / (f - n),
             0, 0, -1, 0;
        return m;
    case Orthographic:
        m << 2 / (r - l), 0, 0, -(r + l) / (r - l),
             0, 2 / (t - b), 0, -(t + b) / (t - b),
             0, 0, -2 / (f - n), -(f + n) / (f - n),
             0, 0, 0, 1;
        return m;
    }
    // clang-format on
    return Eigen::Matrix4f::Identity();
}

ViewProjection ViewProjection::slice(float nearDistance, float farDistance) const
{
    ViewProjection copy = *this;
    copy.m_near = nearDistance;
    copy.m_far = farDistance;
    if (m_type == Perspective) {
        // Keeps each bound's ratio to the near distance: moving near from 1 to 10 turns a right
        // bound of 0.5 into 5. Orthographic bounds do not depend on depth and stay as they are.
        const double scale = double(nearDistance) / double(m_near);
        copy.m_left = float(m_left * scale);
        copy.m_right = float(m_right * scale);
        copy.m_bottom = float(m_bottom * scale);
        copy.m_top = float(m_top * scale);
    }
    return copy;
}

Frustum ViewProjection::frustum() const
{
    if (m_type != Perspective) {
        // An orthographic box has no side planes through the eye: cull by depth only.
        return Frustum(m_near, m_far,
            { Eigen::Vector3d::Zero(), Eigen::Vector3d::Zero(), Eigen::Vector3d::Zero(), Eigen::Vector3d::Zero() });
    }
    // Each side plane holds the eye and the edge of the near rectangle; the
    // signs turn the normals inward also when a bound pair is swapped.
    const double n = m_near;
    const double sx = m_left < m_right ? 1.0 : -1.0;
    const double sy = m_top > m_bottom ? 1.0 : -1.0;
    // With left = −1 and n = 1 the left normal points along (1, 0, −1), and a point (0, 0, −5) on
    // the axis gets a positive dot product. With left = 1 the unsigned vector would be (1, 0, 1)
    // and the product negative; sx = −1 turns it back.
    return Frustum(m_near, m_far,
        { (sx * Eigen::Vector3d(n, 0.0, m_left)).normalized(), (sx * Eigen::Vector3d(-n, 0.0, -m_right)).normalized(),
            (sy * Eigen::Vector3d(0.0, n, m_bottom)).normalized(),
            (sy * Eigen::Vector3d(0.0, -n, -m_top)).normalized() });
}

} // namespace tavril
