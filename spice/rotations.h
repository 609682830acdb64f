#pragma once

#include <Eigen/Core>

namespace spice {

// A transformation of states (position, velocity) from one frame into
// another: [R, 0; dR/dt, R] in 3x3 blocks.
using StateTransform = Eigen::Matrix<double, 6, 6>;

// The rotation of the coordinate axes by `angle` about axis 0, 1 or 2 (the
// toolkit's [angle]_axis): it turns coordinates in the old axes into
// coordinates in the new ones.
Eigen::Matrix3d axisRotation(int axis, double angle);
// Its derivative with respect to the angle.
Eigen::Matrix3d axisRotationDerivative(int axis, double angle);

// W with W x = v × x.
Eigen::Matrix3d crossProductMatrix(const Eigen::Vector3d& v);

StateTransform makeStateTransform(const Eigen::Matrix3d& rotation, const Eigen::Matrix3d& derivative);
// The inverse of a state transform, [Rᵀ, 0; dRᵀ, Rᵀ].
StateTransform invertStateTransform(const StateTransform& transform);

// The state transform [a3]_3 [a2]_1 [a1]_3 for angles a1, a2, a3 changing
// at the rates r1, r2, r3 (radians and radians per second): how body-fixed
// axes given by a pole and a prime meridian turn out of their reference frame.
StateTransform eulerStateTransform313(double a1, double a2, double a3, double r1, double r2, double r3);

} // namespace spice
