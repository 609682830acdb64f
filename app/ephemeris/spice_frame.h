#pragma once

#include "tavril/scene/frame.h"

#include <optional>
#include <string>
#include <vector>

// The axes of a SPICE frame, read from the loaded kernels at each time: its
// orientation and angular velocity relative to the toolkit's J2000 frame,
// which stands for the inertial axes. Failures are handled as by
// SpiceRotationModel, recording the frame's name.
class SpiceFrame : public tavril::Frame {
public:
    explicit SpiceFrame(const std::string& frameName);

    Eigen::Quaterniond orientation(double t) const override;
    Eigen::Vector3d angularVelocity(double t) const override;
    // Itself: the kernels, not a body of the scene, turn it.
    tavril::CountedPtr<tavril::Frame> withBodiesReplaced(const tavril::EntityReplacement& replace) override;

    const std::string& frameName() const { return m_frameName; }

private:
    std::string m_frameName;
};

// Why the orientation of a SPICE frame cannot be computed at any time, as
// the frame definitions of the loaded kernels tell.
struct SpiceFrameFault {
    enum class Kind {
        // A C-kernel frame whose pointing is counted in a spacecraft clock
        // that no loaded kernel defines.
        UnloadedClock,
        // A frame whose definition the toolkit refuses: a fixed-offset frame
        // relative to a frame no kernel defines, one whose ANGLES have no
        // UNITS, a frame without its class.
        RefusedDefinition,
        // Fixed-offset frames defined relative to each other in a loop.
        Loop,
        // More fixed-offset frames in a row than the check follows.
        ChainTooLong,
    };
    Kind kind = Kind::UnloadedClock;
    // The C-kernel frame, the frame whose definition is refused, or the one
    // the check gave up at (the given frame itself, or one that fixed-offset
    // frames lead to).
    std::string frame;
    // UnloadedClock: the clock's SPICE code.
    int clockId = 0;
    // Loop: the frames of the loop, in the order followed, each once.
    std::vector<std::string> loop;
    // RefusedDefinition: the toolkit's message, as SpiceError::toolkitMessage gives it.
    std::string reason;
};

// The fixed-offset frames the check follows in a row before it gives up.
constexpr int kMaxFollowedFrames = 64;

// The fault that keeps the SPICE frame of that name, or the chain of
// fixed-offset frames it is defined through, from being turned into J2000
// at any time; none when the chain ends in a frame whose orientation rests
// on data (an inertial, PCK, dynamic frame, or a C-kernel frame with its
// clock), or when the loaded kernels do not define the frame. Frame names,
// classes and class IDs are the toolkit's (namfrm_c, frinfo_c); a
// fixed-offset frame's relative frame is read as the frames documentation
// names it (TKFRAME_<code or name>_RELATIVE) and the toolkit itself
// (pxform_c) judges each link; a C-kernel frame's clock is the one the
// documentation names: CK_<structure>_SCLK, else the structure's code / 1000.
// At most kMaxFollowedFrames fixed-offset frames are followed. Leaves no
// toolkit error set and logs nothing.
std::optional<SpiceFrameFault> spiceFrameFault(const std::string& frameName);
