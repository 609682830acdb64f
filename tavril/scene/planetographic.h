#pragma once

#include <Eigen/Core>

namespace tavril {

// The point of the ellipsoid with semi-axes (a, b, c) km whose surface normal
// has the planetographic latitude and longitude (radians), moved `height` km
// along that normal: the inverse of AlignedEllipsoid::planetographicCoordinates,
// and defined beside it. Semi-axes must be positive.
Eigen::Vector3d planetographicToCartesian(
    const Eigen::Vector3d& semiAxes, double latitude, double longitude, double height);

} // namespace tavril
