/*
 * Culls camera-space spheres against near and far depths and side planes, keeping some that miss
 * the volume near its corners.
 */
#include "tavril/render/frustum.h"

namespace tavril {

Frustum::Frustum(float nearDistance, float farDistance, const std::array<Eigen::Vector3d, 4>& planeNormals)
    : m_near(nearDistance)
    , m_far(farDistance)
    , m_planeNormals(planeNormals)
{
}

bool Frustum::intersectsSphere(const Eigen::Vector3f& center, float radius) const
{
    if (center.z() - radius > -m_near || -m_far > center.z() + radius) {
        return false;
    }
    const Eigen::Vector3d c = center.cast<double>();
    for (const Eigen::Vector3d& normal : m_planeNormals) {
        // Normals must have unit length for the dot product to compare with the radius.
        if (!normal.isZero() && normal.dot(c) <= -radius) {
            return false;
        }
    }
    return true;
}

} // namespace tavril
