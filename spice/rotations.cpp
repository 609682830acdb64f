#include "spice/rotations.h"

#include <cmath>

namespace spice {

Eigen::Matrix3d axisRotation(int axis, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    Eigen::Matrix3d m = Eigen::Matrix3d::Identity();
    const int i = (axis + 1) % 3;
    const int j = (axis + 2) % 3;
    m(i, i) = c;
    m(j, j) = c;
    m(i, j) = s;
    m(j, i) = -s;
    return m;
}

Eigen::Matrix3d axisRotationDerivative(int axis, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    Eigen::Matrix3d m = Eigen::Matrix3d::Zero();
    const int i = (axis + 1) % 3;
    const int j = (axis + 2) % 3;
    m(i, i) = -s;
    m(j, j) = -s;
    m(i, j) = c;
    m(j, i) = -c;
    return m;
}

Eigen::Matrix3d crossProductMatrix(const Eigen::Vector3d& v)
{
    Eigen::Matrix3d m;
    m << 0.0, -v.z(), v.y(), v.z(), 0.0, -v.x(), -v.y(), v.x(), 0.0;
    return m;
}

StateTransform makeStateTransform(const Eigen::Matrix3d& rotation, const Eigen::Matrix3d& derivative)
{
    StateTransform transform;
    transform.topLeftCorner<3, 3>() = rotation;
    transform.topRightCorner<3, 3>().setZero();
    transform.bottomLeftCorner<3, 3>() = derivative;
    transform.bottomRightCorner<3, 3>() = rotation;
    return transform;
}

StateTransform invertStateTransform(const StateTransform& transform)
{
    return makeStateTransform(
        transform.topLeftCorner<3, 3>().transpose(), transform.bottomLeftCorner<3, 3>().transpose());
}

StateTransform eulerStateTransform313(double a1, double a2, double a3, double r1, double r2, double r3)
{
    const Eigen::Matrix3d first = axisRotation(2, a1);
    const Eigen::Matrix3d second = axisRotation(0, a2);
    const Eigen::Matrix3d third = axisRotation(2, a3);
    const Eigen::Matrix3d derivative = axisRotationDerivative(2, a3) * r3 * second * first
        + third * axisRotationDerivative(0, a2) * r2 * first + third * second * axisRotationDerivative(2, a1) * r1;
    return makeStateTransform(third * second * first, derivative);
}

} // namespace spice
