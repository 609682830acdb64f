#pragma once

#include <Eigen/Core>

namespace tavril {

// Where labels of points on a body's surface are drawn: on a plane between
// the camera and the body, perpendicular to the line from the camera to the
// body's centre, so that a label keeps its place on the screen but is not
// cut by the surface. A point is labelled only when it is on the side of the
// body that faces the camera. All coordinates in the body's frame (km).
class SurfaceLabelPlacement {
public:
    // eye: the camera; occluderSemiAxes: the ellipsoid that hides points
    // behind it (usually a little inside the surface); planeDistance: how far
    // in front of the camera, towards the centre, the label plane lies. An eye
    // at the centre, a plane at or behind the camera, or anything not finite
    // leaves the placement unusable: it then labels nothing.
    SurfaceLabelPlacement(const Eigen::Vector3f& eye, const Eigen::Vector3f& occluderSemiAxes, float planeDistance);

    bool isUsable() const { return m_usable; }
    const Eigen::Vector3f& eye() const { return m_eye; }

    // The label anchor of a surface point: where the line of sight through it
    // crosses the label plane. False, with anchor untouched, when the point
    // is not labelled: its line of sight does not cross the plane ahead of
    // the camera, misses the occluder (the point lies on or beyond the limb),
    // or meets the occluder before the point (the far side).
    bool place(const Eigen::Vector3f& point, Eigen::Vector3f* anchor) const;

private:
    Eigen::Vector3f m_eye;
    Eigen::Vector3f m_occluder;
    // Unit normal towards the centre.
    Eigen::Vector3f m_normal = Eigen::Vector3f::Zero();
    float m_planeDistance;
    bool m_usable = false;
};

} // namespace tavril
