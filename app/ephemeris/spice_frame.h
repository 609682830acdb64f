#pragma once

#include "tavril/scene/frame.h"

#include <string>

// The axes of a SPICE frame, read from the loaded kernels at each time: its
// orientation and angular velocity relative to the toolkit's J2000 frame,
// which stands for the inertial axes. Failures are handled as by
// SpiceRotationModel, recording the frame's name.
class SpiceFrame : public tavril::Frame {
public:
    explicit SpiceFrame(const std::string& frameName);

    Eigen::Quaterniond orientation(double t) const override;
    Eigen::Vector3d angularVelocity(double t) const override;

    const std::string& frameName() const { return m_frameName; }

private:
    std::string m_frameName;
};
