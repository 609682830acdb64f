#pragma once

#include "tavril/geometry/initial_state_generator.h"

namespace tavril {

// Every particle starts at one position with one velocity; no draw.
class PointGenerator : public InitialStateGenerator {
public:
    PointGenerator(const Eigen::Vector3f& position, const Eigen::Vector3f& velocity);

    std::string className() const override;
    void generateParticle(std::uint64_t& state, Eigen::Vector3f& position, Eigen::Vector3f& velocity) const override;
    float maxPositionDeviation() const override;
    float maxSpeed() const override;

private:
    Eigen::Vector3f m_position;
    Eigen::Vector3f m_velocity;
};

} // namespace tavril
