#pragma once

#include <Eigen/Core>
#include <Eigen/Geometry>

namespace tavril {

class Entity;
class Geometry;

// One drawable of the current view: a body's geometry or a visualizer's, with
// the depth interval it occupies along the view direction. Distances are
// kilometres.
struct VisibleItem {
    Entity* entity = nullptr;
    Geometry* geometry = nullptr;
    // The entity's position at the view set's time.
    Eigen::Vector3d position = Eigen::Vector3d::Zero();
    // Position minus camera position, moved toward the camera for visualizers
    // drawn in front of their body.
    Eigen::Vector3d cameraRelativePosition = Eigen::Vector3d::Zero();
    // Geometry axes to inertial axes.
    Eigen::Quaternionf orientation = Eigen::Quaternionf::Identity();
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
    float boundingRadius = 0.0f;
    // Still listed (it may shadow what is in view) but never drawn.
    bool outsideFrustum = false;
};

} // namespace tavril
