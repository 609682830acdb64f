/*
 * Answers every time with the same stored position and zero velocity, so both distance queries
 * follow from the length of that one vector.
 */
#include "tavril/scene/fixed_point_trajectory.h"

namespace tavril {

FixedPointTrajectory::FixedPointTrajectory(const Eigen::Vector3d& position)
    : m_position(position)
{
}

std::string FixedPointTrajectory::className() const
{
    return "FixedPointTrajectory";
}

StateVector FixedPointTrajectory::state(double /*t*/) const
{
    return StateVector(m_position, Eigen::Vector3d::Zero());
}

double FixedPointTrajectory::boundingSphereRadius() const
{
    return m_position.norm();
}

PathBound FixedPointTrajectory::pathBound() const
{
    PathBound bound;
    bound.minimumDistance = m_position.norm();
    // Equal limits leave a shell of no thickness: the point (3, 4, 0) gives 5 and 5.
    bound.maximumDistance = bound.minimumDistance;
    return bound;
}

} // namespace tavril
