#include "tavril/geometry/surface_label_placement.h"

#include "tavril/scene/geometry.h"

#include <cmath>

namespace tavril {

SurfaceLabelPlacement::SurfaceLabelPlacement(
    const Eigen::Vector3f& eye, const Eigen::Vector3f& occluderSemiAxes, float planeDistance)
    : m_eye(eye)
    , m_occluder(occluderSemiAxes)
    , m_planeDistance(planeDistance)
{
    const float eyeDistance = eye.norm();
    m_usable = eyeDistance > 0.0f && std::isfinite(eyeDistance) && planeDistance > 0.0f && std::isfinite(planeDistance)
        && occluderSemiAxes.allFinite() && (occluderSemiAxes.array() > 0.0f).all();
    if (m_usable) {
        m_normal = -eye / eyeDistance;
    }
}

bool SurfaceLabelPlacement::place(const Eigen::Vector3f& point, Eigen::Vector3f* anchor) const
{
    if (!m_usable) {
        return false;
    }
    const Eigen::Vector3f sight = point - m_eye;
    // The plane is m_planeDistance ahead along the normal: the line of sight
    // reaches it at m_planeDistance / (n·sight) times its length, ahead of the
    // camera only when n·sight > 0.
    const float along = m_normal.dot(sight);
    if (!(along > 0.0f)) {
        return false;
    }
    const Eigen::Vector3f onPlane = m_eye + sight * (m_planeDistance / along);
    const float range = sight.norm();
    if (!onPlane.allFinite() || !(range > 0.0f)) {
        return false;
    }
    float hit = 0.0f;
    if (!testRayEllipsoidIntersection<float>(m_eye, sight / range, m_occluder, &hit) || !(hit > range)) {
        return false;
    }
    *anchor = onPlane;
    return true;
}

} // namespace tavril
