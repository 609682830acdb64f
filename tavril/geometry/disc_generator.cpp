#include "tavril/geometry/disc_generator.h"

#include "tavril/geometry/particle_random.h"

namespace tavril {

DiscGenerator::DiscGenerator(float radius, const Eigen::Vector3f& velocity)
    : m_radius(radius)
    , m_velocity(velocity)
{
}

std::string DiscGenerator::className() const
{
    return "DiscGenerator";
}

void DiscGenerator::generateParticle(std::uint64_t& state, Eigen::Vector3f& position, Eigen::Vector3f& velocity) const
{
    // More than three quarters of the pairs land in the disc, so the loop ends
    // after a few draws; the generator is a full-period LCG, so it always does.
    float d1;
    float d2;
    do {
        d1 = symmetricDraw(state);
        d2 = symmetricDraw(state);
    } while (d1 * d1 + d2 * d2 > 1.0f);
    position = Eigen::Vector3f(m_radius * d2, m_radius * d1, 0.0f);
    velocity = m_velocity;
}

float DiscGenerator::maxSpeed() const
{
    return m_velocity.norm();
}

} // namespace tavril
