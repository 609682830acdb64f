#pragma once

#include "tavril/geometry/initial_state_generator.h"

#include <vector>

namespace tavril {

// Start states interpolated along a strip of (position, velocity) states: a
// random segment between consecutive states, then a random point on it.
class StripParticleGenerator : public InitialStateGenerator {
public:
    // Alternately a position and a velocity; an odd last vector is ignored.
    // With fewer than two states every particle starts at 0 with velocity 0.
    explicit StripParticleGenerator(const std::vector<Eigen::Vector3f>& states);

    void generateParticle(std::uint64_t& state, Eigen::Vector3f& position, Eigen::Vector3f& velocity) const override;
    float maxPositionDeviation() const override { return m_maxPositionDeviation; }
    float maxSpeed() const override { return m_maxSpeed; }

    std::uint32_t segmentCount() const { return m_segmentCount; }

private:
    std::vector<Eigen::Vector3f> m_positions;
    std::vector<Eigen::Vector3f> m_velocities;
    std::uint32_t m_segmentCount = 0;
    float m_maxPositionDeviation = 0.0f;
    float m_maxSpeed = 0.0f;
};

} // namespace tavril
