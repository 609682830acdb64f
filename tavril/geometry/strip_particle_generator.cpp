/*
 * Splits the flat list into positions and velocities once, then makes each particle from a drawn
 * segment and one fraction u that blends both quantities.
 */
#include "tavril/geometry/strip_particle_generator.h"

#include "tavril/geometry/particle_random.h"

#include <algorithm>
#include <limits>

namespace tavril {

StripParticleGenerator::StripParticleGenerator(const std::vector<Eigen::Vector3f>& states)
{
    // Seven vectors give 3 pairs and so 2 segments; the seventh is dropped.
    const std::size_t pairs = std::min<std::size_t>(states.size() / 2, std::numeric_limits<std::uint32_t>::max());
    m_positions.reserve(pairs);
    m_velocities.reserve(pairs);
    for (std::size_t i = 0; i < pairs; ++i) {
        m_positions.push_back(states[2 * i]);
        m_velocities.push_back(states[2 * i + 1]);
        // A point between two states is no farther out than the farther one, so these maxima cover
        // the blends too.
        m_maxPositionDeviation = std::max(m_maxPositionDeviation, states[2 * i].norm());
        m_maxSpeed = std::max(m_maxSpeed, states[2 * i + 1].norm());
    }
    m_segmentCount = pairs > 1 ? std::uint32_t(pairs - 1) : 0;
}

void StripParticleGenerator::generateParticle(
    std::uint64_t& state, Eigen::Vector3f& position, Eigen::Vector3f& velocity) const
{
    // Returns before any draw, leaving the random state unchanged.
    if (m_segmentCount == 0) {
        position.setZero();
        velocity.setZero();
        return;
    }
    const std::uint32_t i = segmentDraw(state, m_segmentCount);
    const float u = unitDraw(state);
    position = (1.0f - u) * m_positions[i] + u * m_positions[i + 1];
    velocity = (1.0f - u) * m_velocities[i] + u * m_velocities[i + 1];
}

} // namespace tavril
