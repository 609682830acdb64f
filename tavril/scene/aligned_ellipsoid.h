#pragma once

#include "tavril/scene/oriented_ellipse.h"

#include <Eigen/Core>

namespace tavril {

// An ellipsoid centred at the origin with its semi-axes (kilometres, taken as
// lengths) along x, y and z. All-zero semi-axes mean "no ellipsoid"; a zero semi-axis (rings
// are (R, R, 0)) flattens it to a solid ellipse, whose answers are the limits
// of those of thinner and thinner ellipsoids.
class AlignedEllipsoid {
public:
    AlignedEllipsoid();
    explicit AlignedEllipsoid(const Eigen::Vector3d& semiAxes);

    const Eigen::Vector3d& semiAxes() const { return m_semiAxes; }

    // The surface point nearest to p. For the centre itself, the end of the
    // shortest semi-axis.
    Eigen::Vector3d closestPoint(const Eigen::Vector3d& p) const;
    double distance(const Eigen::Vector3d& p) const;

    // Unit outward normal at the surface point q.
    Eigen::Vector3d normal(const Eigen::Vector3d& q) const;

    // (latitude, longitude, height): the direction of the surface normal at the
    // nearest surface point in radians, and the height above the surface in
    // kilometres, negative inside.
    Eigen::Vector3d planetographicCoordinates(const Eigen::Vector3d& p) const;

    // The ellipse in which the plane through the centre with unit normal
    // planeNormal cuts the surface; always true.
    bool planeIntersection(const Eigen::Vector3d& planeNormal, OrientedEllipse& section) const;

    // The central section parallel to the plane of tangency seen from the
    // viewpoint: the limb for a distant viewpoint, slightly larger for a near one.
    OrientedEllipse limb(const Eigen::Vector3d& viewpoint) const;

    // The central section perpendicular to direction.
    OrientedEllipse perpendicularSection(const Eigen::Vector3d& direction) const;

private:
    OrientedEllipse centralSection(const Eigen::Vector3d& planeNormal) const;
    bool isSolid() const;

    Eigen::Vector3d m_semiAxes;
};

} // namespace tavril
