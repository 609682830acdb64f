#pragma once

#include <Eigen/Core>
#include <Eigen/Geometry>

namespace tavril {

// Building blocks of the frames that assemble their axes from directions.

// True when each component has magnitude at most 1e-12: such a vector gives
// no direction.
bool isNegligible(const Eigen::Vector3d& v);

// The orientation whose x, y and z axes, in inertial coordinates, are the given
// orthonormal right-handed columns.
Eigen::Quaterniond orientationFromAxes(const Eigen::Vector3d& x, const Eigen::Vector3d& y, const Eigen::Vector3d& z);

// Axes with x along the unit vector `x` and z along `normal` (perpendicular
// to x); the identity when `normal` is negligible.
Eigen::Quaterniond orientationFromXAndNormal(const Eigen::Vector3d& x, const Eigen::Vector3d& normal);

// The angular velocity (p × v) / |p|² of a direction p moving with velocity v;
// zero when p is negligible.
Eigen::Vector3d orbitalAngularVelocity(const Eigen::Vector3d& position, const Eigen::Vector3d& velocity);

} // namespace tavril
