#pragma once

#include "tavril/scene/rotation_model.h"

#include <vector>

// Spherical linear interpolation between timed orientations. Before the first
// sample and after the last the orientation is that sample's. Sample times
// are expected to increase.
class InterpolatedRotation : public tavril::RotationModel {
public:
    struct Sample {
        double time; // TDB seconds since J2000.0
        Eigen::Quaterniond orientation;
    };

    explicit InterpolatedRotation(const std::vector<Sample>& samples);

    Eigen::Quaterniond orientation(double t) const override;
    // Constant between two samples; outside them, that of the end pair.
    Eigen::Vector3d angularVelocity(double t) const override;

private:
    std::vector<Sample> m_samples;
};
