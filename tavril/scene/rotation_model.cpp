/*
 * Base defaults that suit a fixed attitude; a model that turns overrides angularVelocity.
 */
#include "tavril/scene/rotation_model.h"

namespace tavril {

std::string RotationModel::className() const
{
    return "RotationModel";
}

Eigen::Vector3d RotationModel::angularVelocity(double /*t*/) const
{
    return Eigen::Vector3d::Zero();
}

} // namespace tavril
