#pragma once

#include "tavril/geometry/initial_state_generator.h"

namespace tavril {

// Start positions uniform in an axis-aligned box (full edge lengths, km)
// around a centre; one velocity for all.
class BoxGenerator : public InitialStateGenerator {
public:
    BoxGenerator(const Eigen::Vector3f& size, const Eigen::Vector3f& center, const Eigen::Vector3f& velocity);

    std::string className() const override;
    // Three symmetric draws d1, d2, d3: centre + ½ (size.x d3, size.y d2, size.z d1).
    void generateParticle(std::uint64_t& state, Eigen::Vector3f& position, Eigen::Vector3f& velocity) const override;
    float maxPositionDeviation() const override { return m_maxPositionDeviation; }
    float maxSpeed() const override;

private:
    Eigen::Vector3f m_size;
    Eigen::Vector3f m_center;
    Eigen::Vector3f m_velocity;
    float m_maxPositionDeviation;
};

} // namespace tavril
