#pragma once

#include <Eigen/Core>

namespace tavril {

class LightSource;

// A light of the open view set, gathered once for all its views.
struct ViewSetLight {
    LightSource* light = nullptr;
    // Kilometres.
    Eigen::Vector3d position = Eigen::Vector3d::Zero();
    // Kilometres: the Sun's for the default Sun, else the light entity's
    // bounding radius.
    double radius = 0.0;
};

} // namespace tavril
