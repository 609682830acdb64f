/*
 * Hands every particle the two vectors given at construction, leaving the random state untouched.
 */
#include "tavril/geometry/point_generator.h"

namespace tavril {

PointGenerator::PointGenerator(const Eigen::Vector3f& position, const Eigen::Vector3f& velocity)
    : m_position(position)
    , m_velocity(velocity)
{
}

std::string PointGenerator::className() const
{
    return "PointGenerator";
}

void PointGenerator::generateParticle(std::uint64_t&, Eigen::Vector3f& position, Eigen::Vector3f& velocity) const
{
    position = m_position;
    velocity = m_velocity;
}

float PointGenerator::maxPositionDeviation() const
{
    // Measured from the origin, not from the start position: (3, 4, 0) gives 5.
    return m_position.norm();
}

float PointGenerator::maxSpeed() const
{
    return m_velocity.norm();
}

} // namespace tavril
