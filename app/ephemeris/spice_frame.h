#pragma once

#include "tavril/scene/frame.h"

#include <optional>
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

// A C-kernel frame whose pointing is counted in a spacecraft clock that no
// loaded kernel defines.
struct UnloadedSpacecraftClock {
    // The name of the C-kernel frame, and the clock's SPICE code.
    std::string ckFrame;
    int clockId = 0;
};

// The C-kernel frame that the SPICE frame of that name turns with (the frame
// itself, or one that fixed-offset frames lead to), when no loaded kernel
// defines the spacecraft clock its C-kernels count time in: the frame's
// orientation cannot be computed at any time then. None when the chain needs
// no clock, has its clock, or the loaded kernels do not define the frame.
// The chain is followed by the kernel pool's frame definitions, at most
// 64 frames; a failed look-up leaves no toolkit error set.
std::optional<UnloadedSpacecraftClock> unloadedSpacecraftClock(const std::string& frameName);
