#pragma once

#include "tavril/scene/object.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <string>

namespace tavril {

// Attitude of an object's body axes in its arc's body frame.
class RotationModel : public Object {
public:
    virtual std::string className() const;

    // Rotation from body axes to the axes of the arc's body frame.
    virtual Eigen::Quaterniond orientation(double t) const = 0;

    // Radians per second, in the axes of the arc's body frame.
    virtual Eigen::Vector3d angularVelocity(double t) const;
};

} // namespace tavril
