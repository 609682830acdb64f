#pragma once

#include <Eigen/Core>

namespace spice {

// A transformation of states (position, velocity) from one frame into
// another: [R, 0; dR/dt, R] in 3x3 blocks.
using StateTransform = Eigen::Matrix<double, 6, 6>;

// How one frame's axes sit in another's at an instant: v_outer = rotation
// v_inner, and rate = d(rotation)/dt where rates are asked for. Left
// uninitialised by default, so that chains of them cost nothing to set up.
struct FrameRotation {
    Eigen::Matrix3d rotation;
    Eigen::Matrix3d rate;

    static FrameRotation identity();
    // A rotation that does not change with time.
    static FrameRotation fixed(const Eigen::Matrix3d& rotation);
};

// The rotation `inner` then `outer`; its rate (by the product rule) only when `withRates`.
FrameRotation compose(const FrameRotation& outer, const FrameRotation& inner, bool withRates);
// The inverse, [Rᵀ, dRᵀ]; its rate only when `withRates`.
FrameRotation invert(const FrameRotation& rotation, bool withRates);
// The rotation as a state transform.
StateTransform makeStateTransform(const FrameRotation& rotation);
// Turns a state (position, velocity) in place with the rotation and its rate.
void transformState(const FrameRotation& rotation, double state[6]);

// The rotation of the coordinate axes by `angle` about axis 0, 1 or 2 (the
// toolkit's [angle]_axis): it turns coordinates in the old axes into
// coordinates in the new ones.
Eigen::Matrix3d axisRotation(int axis, double angle);
// Its derivative with respect to the angle.
Eigen::Matrix3d axisRotationDerivative(int axis, double angle);

// W with W x = v × x.
Eigen::Matrix3d crossProductMatrix(const Eigen::Vector3d& v);

// The rotation [a3]_3 [a2]_1 [a1]_3 for angles a1, a2, a3 (radians) and,
// when `withRates`, its rate for the angles' rates r1, r2, r3 (radians per
// second): how body-fixed axes given by a pole and a prime meridian turn out
// of their reference frame.
FrameRotation eulerRotation313(double a1, double a2, double a3, double r1, double r2, double r3, bool withRates);

} // namespace spice
