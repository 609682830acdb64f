#pragma once

#include "tavril/render/shadow_volume.h"

#include <Eigen/Core>

namespace tavril {

class Entity;

// One shadow volume that reaches the receiver of the last query.
struct FoundShadow {
    Entity* occluder = nullptr;
    Eigen::Vector3d occluderPosition = Eigen::Vector3d::Zero();
    Eigen::Vector3d direction = Eigen::Vector3d::UnitZ();
    ShadowFrame shadowFrame;
    // Radius change of the umbra (negative) and the penumbra per unit of
    // distance behind the occluder.
    float umbraSlope = 0.0f;
    float penumbraSlope = 0.0f;
};

} // namespace tavril
