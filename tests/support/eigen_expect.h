#pragma once

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <gtest/gtest.h>

namespace testsupport {

// Vectors agree within `tolerance` in Euclidean distance.
inline ::testing::AssertionResult vectorsNear(
    const Eigen::Vector3d& actual, const Eigen::Vector3d& expected, double tolerance)
{
    if ((actual - expected).norm() <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "actual " << actual.transpose() << ", expected " << expected.transpose()
                                         << " (tolerance " << tolerance << ")";
}

// Rotations agree within `tolerance` radians, whatever the signs of the quaternions.
inline ::testing::AssertionResult rotationsNear(
    const Eigen::Quaterniond& actual, const Eigen::Quaterniond& expected, double tolerance)
{
    const double angle = actual.normalized().angularDistance(expected.normalized());
    if (angle <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "rotations differ by " << angle << " rad: actual "
                                         << actual.coeffs().transpose() << ", expected "
                                         << expected.coeffs().transpose() << " (x, y, z, w)";
}

// A turn of `angle` radians about the x or z axis.
inline Eigen::Quaterniond rotationX(double angle)
{
    return Eigen::Quaterniond(Eigen::AngleAxisd(angle, Eigen::Vector3d::UnitX()));
}

inline Eigen::Quaterniond rotationZ(double angle)
{
    return Eigen::Quaterniond(Eigen::AngleAxisd(angle, Eigen::Vector3d::UnitZ()));
}

} // namespace testsupport
