/*
 * Draws particle start states spread over a box, all with one velocity. The position bound is
 * fixed at construction as the centre's distance plus half the box diagonal, by the triangle
 * inequality.
 */
#include "tavril/geometry/box_generator.h"

#include "tavril/geometry/particle_random.h"

namespace tavril {

BoxGenerator::BoxGenerator(const Eigen::Vector3f& size, const Eigen::Vector3f& center, const Eigen::Vector3f& velocity)
    : m_size(size)
    , m_center(center)
    , m_velocity(velocity)
    , m_maxPositionDeviation(center.norm() + (size * 0.5f).norm())
{
}

std::string BoxGenerator::className() const
{
    return "BoxGenerator";
}

void BoxGenerator::generateParticle(std::uint64_t& state, Eigen::Vector3f& position, Eigen::Vector3f& velocity) const
{
    // Separate statements fix the order of the draws, which function arguments would leave
    // unspecified.
    const float d1 = symmetricDraw(state);
    const float d2 = symmetricDraw(state);
    const float d3 = symmetricDraw(state);
    position = m_center + 0.5f * Eigen::Vector3f(m_size.x() * d3, m_size.y() * d2, m_size.z() * d1);
    velocity = m_velocity;
}

float BoxGenerator::maxSpeed() const
{
    return m_velocity.norm();
}

} // namespace tavril
