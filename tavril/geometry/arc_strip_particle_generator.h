#pragma once

#include "tavril/geometry/initial_state_generator.h"

#include <vector>

namespace tavril {

// Particles that start on the surface swept between consecutive arc vectors
// and fly radially outward: direction, distance and speed are interpolated
// between two neighbouring arc points.
class ArcStripParticleGenerator : public InitialStateGenerator {
public:
    // Arc vectors (km) and their speeds (km/s); the segments run over the
    // first min(arcs, speeds) points. A zero-length arc has direction 0.
    ArcStripParticleGenerator(const std::vector<Eigen::Vector3f>& arcs, const std::vector<float>& magnitudes);

    // A particle whose interpolated direction has length 0 (an arc of length
    // 0, or opposite arcs at the middle) starts at 0 with velocity 0.
    void generateParticle(std::uint64_t& state, Eigen::Vector3f& position, Eigen::Vector3f& velocity) const override;
    float maxPositionDeviation() const override { return m_maxPositionDeviation; }
    float maxSpeed() const override { return m_maxSpeed; }

    std::uint32_t segmentCount() const { return m_segmentCount; }

private:
    std::vector<Eigen::Vector3f> m_directions;
    std::vector<float> m_lengths;
    std::vector<float> m_magnitudes;
    std::uint32_t m_segmentCount = 0;
    float m_maxPositionDeviation = 0.0f;
    float m_maxSpeed = 0.0f;
};

} // namespace tavril
