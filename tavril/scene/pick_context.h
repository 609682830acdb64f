#pragma once

#include "tavril/render/view_projection.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <optional>

namespace tavril {

// A pick ray with the view it was cast from. Kilometres, inertial axes.
struct PickContext {
    Eigen::Vector3d pickOrigin = Eigen::Vector3d::Zero();
    // Unit length.
    Eigen::Vector3d pickDirection = Eigen::Vector3d::UnitZ();
    ViewProjection projection = ViewProjection::createOrthographic2D(-1.0f, 1.0f, -1.0f, 1.0f);
    Eigen::Quaterniond cameraOrientation = Eigen::Quaterniond::Identity();
    // Radians subtended by one pixel.
    float pixelAngle = 0.001f;
};

// The ray from the camera through a window pixel (x, y), y counted upward from
// the bottom of the viewport (x, y, width, height), and through the pixel's
// point on the projection's near rectangle, also where that rectangle lies off
// the axis (a stereo eye's). The camera looks along −z with +y up. None for a
// viewport without area or a near distance that is not positive.
std::optional<PickContext> pickContextAtPixel(const Eigen::Vector2d& pixel, const Eigen::Vector3d& cameraPosition,
    const Eigen::Quaterniond& cameraOrientation, const ViewProjection& projection, const Eigen::Vector4i& viewport);

} // namespace tavril
