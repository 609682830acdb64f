#pragma once

#include "tavril/scene/trajectory.h"

#include <vector>

// Cubic Hermite interpolation between timed samples of positions, or of
// positions with velocities. Before the first sample and after the last the
// state is that sample's. Sample times are expected to increase.
class InterpolatedStateTrajectory : public tavril::Trajectory {
public:
    struct PositionSample {
        double time; // TDB seconds since J2000.0
        Eigen::Vector3d position; // km
    };
    struct StateSample {
        double time;
        tavril::StateVector state;
    };

    // Velocities are estimated from neighbouring positions.
    explicit InterpolatedStateTrajectory(const std::vector<PositionSample>& samples);
    explicit InterpolatedStateTrajectory(const std::vector<StateSample>& samples);

    tavril::StateVector state(double t) const override;
    double boundingSphereRadius() const override;
    // Before the first sample its time, after the last the last one's.
    double heldTime(double t) const override;

    unsigned int sampleCount() const;
    // 0 when index is not below sampleCount().
    double sampleTime(unsigned int index) const;

private:
    tavril::StateVector stateFromStates(double t) const;
    tavril::StateVector stateFromPositions(double t) const;
    Eigen::Vector3d estimatedVelocity(std::size_t index) const;

    std::vector<PositionSample> m_positionSamples;
    std::vector<StateSample> m_stateSamples;
    double m_boundingRadius = 0.0;
};
