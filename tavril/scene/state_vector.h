#pragma once

#include <Eigen/Core>

namespace tavril {

// Position in kilometres and velocity in kilometres per second.
struct StateVector {
    Eigen::Vector3d position = Eigen::Vector3d::Zero();
    Eigen::Vector3d velocity = Eigen::Vector3d::Zero();

    StateVector() = default;
    StateVector(const Eigen::Vector3d& position, const Eigen::Vector3d& velocity)
        : position(position)
        , velocity(velocity)
    {
    }
};

} // namespace tavril
