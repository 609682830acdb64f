#include "tavril/scene/frame_axes.h"

namespace tavril {

namespace {

constexpr double kNegligibleComponent = 1e-12;

} // namespace

bool isNegligible(const Eigen::Vector3d& v)
{
    return v.cwiseAbs().maxCoeff() <= kNegligibleComponent;
}

Eigen::Quaterniond orientationFromAxes(const Eigen::Vector3d& x, const Eigen::Vector3d& y, const Eigen::Vector3d& z)
{
    Eigen::Matrix3d axes;
    axes.col(0) = x;
    axes.col(1) = y;
    axes.col(2) = z;
    return Eigen::Quaterniond(axes);
}

Eigen::Quaterniond orientationFromXAndNormal(const Eigen::Vector3d& x, const Eigen::Vector3d& normal)
{
    if (isNegligible(normal)) {
        return Eigen::Quaterniond::Identity();
    }
    const Eigen::Vector3d z = normal.normalized();
    return orientationFromAxes(x, z.cross(x), z);
}

Eigen::Vector3d orbitalAngularVelocity(const Eigen::Vector3d& position, const Eigen::Vector3d& velocity)
{
    if (isNegligible(position)) {
        return Eigen::Vector3d::Zero();
    }
    return position.cross(velocity) / position.squaredNorm();
}

} // namespace tavril
