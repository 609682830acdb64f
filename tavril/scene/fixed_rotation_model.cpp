/*
 * Hands back the quaternion given at construction whatever time is asked, without normalizing it,
 * so a caller that needs a rotation must pass a unit one.
 */
#include "tavril/scene/fixed_rotation_model.h"

namespace tavril {

FixedRotationModel::FixedRotationModel(const Eigen::Quaterniond& orientation)
    : m_orientation(orientation)
{
}

std::string FixedRotationModel::className() const
{
    return "FixedRotationModel";
}

Eigen::Quaterniond FixedRotationModel::orientation(double /*t*/) const
{
    return m_orientation;
}

} // namespace tavril
