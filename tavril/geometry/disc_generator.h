#pragma once

#include "tavril/geometry/initial_state_generator.h"

namespace tavril {

// Start positions uniform in a disc of the emitter's x-y plane; one velocity for all.
class DiscGenerator : public InitialStateGenerator {
public:
    DiscGenerator(float radius, const Eigen::Vector3f& velocity);

    std::string className() const override;
    // Pairs of symmetric draws d1, d2 until d1² + d2² ≤ 1: (radius d2, radius d1, 0).
    void generateParticle(std::uint64_t& state, Eigen::Vector3f& position, Eigen::Vector3f& velocity) const override;
    float maxPositionDeviation() const override { return m_radius; }
    float maxSpeed() const override;

private:
    float m_radius;
    Eigen::Vector3f m_velocity;
};

} // namespace tavril
