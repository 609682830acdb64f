/*
 * Takes a point to normalised device coordinates with one homogeneous transform and a divide by w.
 */
#include "tavril/render/project_point.h"

#include <Eigen/Geometry>

namespace tavril {

Eigen::Vector3f projectPoint(const Eigen::Matrix4f& projectionModelView, const Eigen::Vector3f& point)
{
    const Eigen::Vector4f clip = projectionModelView * point.homogeneous();
    return clip.head<3>() / clip.w();
}

} // namespace tavril
