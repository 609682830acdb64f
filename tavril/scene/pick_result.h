#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/entity.h"

#include <Eigen/Core>

namespace tavril {

// The nearest hit along a pick ray.
struct PickResult {
    // Null when nothing was hit.
    CountedPtr<Entity> hitEntity;
    // Kilometres along the ray from its origin.
    double distance = 0.0;
    // Inertial position of the hit.
    Eigen::Vector3d intersectionPoint = Eigen::Vector3d::Zero();

    void setHit(const CountedPtr<Entity>& entity, double hitDistance, const Eigen::Vector3d& point)
    {
        hitEntity = entity;
        distance = hitDistance;
        intersectionPoint = point;
    }
};

} // namespace tavril
