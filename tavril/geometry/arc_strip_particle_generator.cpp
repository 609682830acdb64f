/*
 * Draws random starting states from a strip of arc vectors. The constructor splits each arc into
 * unit direction and length and records the largest length and speed as bounds; generateParticle
 * then picks a segment and blends its two end points. Sampling leaves the object unchanged, since
 * the random state belongs to the caller.
 */
#include "tavril/geometry/arc_strip_particle_generator.h"

#include "tavril/geometry/particle_random.h"

#include <algorithm>
#include <limits>

namespace tavril {

ArcStripParticleGenerator::ArcStripParticleGenerator(
    const std::vector<Eigen::Vector3f>& arcs, const std::vector<float>& magnitudes)
    : m_magnitudes(magnitudes)
{
    m_directions.reserve(arcs.size());
    m_lengths.reserve(arcs.size());
    for (const Eigen::Vector3f& arc : arcs) {
        const float length = arc.norm();
        m_lengths.push_back(length);
        m_directions.push_back(length > 0.0f ? Eigen::Vector3f(arc / length) : Eigen::Vector3f::Zero());
    }
    // The cap keeps the count within 32 bits. One point gives 0 segments, yet its length and speed
    // still enter the maxima.
    const std::size_t points
        = std::min<std::size_t>(std::min(arcs.size(), magnitudes.size()), std::numeric_limits<std::uint32_t>::max());
    if (points == 0) {
        return;
    }
    m_segmentCount = std::uint32_t(points - 1);
    for (std::size_t i = 0; i <= m_segmentCount; ++i) {
        m_maxPositionDeviation = std::max(m_maxPositionDeviation, m_lengths[i]);
        m_maxSpeed = std::max(m_maxSpeed, m_magnitudes[i]);
    }
}

void ArcStripParticleGenerator::generateParticle(
    std::uint64_t& state, Eigen::Vector3f& position, Eigen::Vector3f& velocity) const
{
    position.setZero();
    velocity.setZero();
    if (m_segmentCount == 0) {
        return;
    }
    // Point i + 1 is read as well, so i has to stay below m_segmentCount.
    const std::uint32_t i = segmentDraw(state, m_segmentCount);
    const float u = unitDraw(state);
    const Eigen::Vector3f mixed = (1.0f - u) * m_directions[i] + u * m_directions[i + 1];
    const float length = mixed.norm();
    // Written as a negation so that a NaN length also stops here, before the division.
    if (!(length > 0.0f)) {
        return;
    }
    const Eigen::Vector3f direction = mixed / length;
    // Lengths 100 and 200 with u = 0.25 give 125; a blend cannot exceed the larger end, which
    // keeps m_maxPositionDeviation a valid bound.
    position = direction * ((1.0f - u) * m_lengths[i] + u * m_lengths[i + 1]);
    velocity = direction * ((1.0f - u) * m_magnitudes[i] + u * m_magnitudes[i + 1]);
}

} // namespace tavril
