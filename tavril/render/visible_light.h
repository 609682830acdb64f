#pragma once

#include <Eigen/Core>

namespace tavril {

class LightSource;

// A light that reaches the current view.
struct VisibleLight {
    LightSource* light = nullptr;
    // Kilometres.
    Eigen::Vector3d position = Eigen::Vector3d::Zero();
    // Position minus camera position.
    Eigen::Vector3d cameraRelativePosition = Eigen::Vector3d::Zero();
    // The camera-relative position in camera axes.
    Eigen::Vector3f cameraSpacePosition = Eigen::Vector3f::Zero();
    float radius = 0.0f;
};

} // namespace tavril
