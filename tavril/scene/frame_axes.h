#pragma once

#include <Eigen/Core>
#include <Eigen/Geometry>

namespace tavril {

// Building blocks of the frames that assemble their axes from directions.

// What a frame gives where it has no axes (it turns with a body that does not
// exist at that time): NaN, so that whatever is placed in it has no position
// either, as where data fail.
Eigen::Quaterniond noAxes();
// Whether an orientation (of a body, a frame or the camera) gives axes at
// all: false for noAxes() and for any quaternion with a component that is
// not finite. The one test of "no axes", as position(t).allFinite() is of
// "no position".
bool hasAxes(const Eigen::Quaterniond& orientation);
// The NaN vector: no position, spin or direction.
Eigen::Vector3d noVector();

// True when each component has magnitude at most 1e-12: such a vector gives
// no direction.
bool isNegligible(const Eigen::Vector3d& v);

// The unit vector along a finite v, scaled by its largest component first so
// that no finite vector overflows or underflows on the way (Eigen's
// stableNormalized overflows for components near DBL_MAX); zero for zero,
// NaN for a vector that is not finite.
Eigen::Vector3d unitDirection(const Eigen::Vector3d& v);

// True when two directions (finite, of any length) lie too close to one line,
// either way, for the second to fix an axis across the first: the cross
// product of their unit vectors is negligible. A frame built on them, a
// camera's up about its look direction and a level frame's up about the line
// to its target are refused by this one rule. A zero direction fixes nothing
// either: true. False when either is not finite: that is no direction at
// all, which the caller finds as the NaN it turns into.
bool areNearlyParallel(const Eigen::Vector3d& u, const Eigen::Vector3d& v);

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
