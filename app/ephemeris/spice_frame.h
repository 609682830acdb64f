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
        // A chain of frames whose every definition the toolkit takes, but
        // which is longer than the toolkit follows.
        ChainTooLong,
    };
    Kind kind = Kind::UnloadedClock;
    // The C-kernel frame, the frame whose definition is refused, or the frame
    // asked about for a chain too long.
    std::string frame;
    // UnloadedClock: the clock's SPICE code.
    int clockId = 0;
    // Loop: the frames of the loop, in the order followed, each once.
    std::vector<std::string> loop;
    // RefusedDefinition and ChainTooLong: the toolkit's message, as
    // SpiceError::toolkitMessage gives it.
    std::string reason;
};

// The fault that keeps the SPICE frame of that name, or the chain of
// fixed-offset frames it is defined through, from being turned into J2000
// at any time; none when the chain ends in a frame whose orientation rests
// on data (an inertial, PCK, dynamic frame, or a C-kernel frame with its
// clock), or when the loaded kernels do not define the frame. Frame names,
// classes and class IDs are the toolkit's (namfrm_c, frinfo_c), and so is
// each fixed-offset frame's definition (tkfram_c); a C-kernel frame's clock
// is the one the documentation names: CK_<structure>_SCLK, else the
// structure's code / 1000. Whether the chain is longer than the toolkit
// follows is the toolkit's judgement too (pxform_c): for the fixed-offset
// part alone, and for the whole chain where the frame it ends in turns at
// J2000's epoch. Leaves no toolkit error set and logs nothing.
std::optional<SpiceFrameFault> spiceFrameFault(const std::string& frameName);

// A frame built into the toolkit that the kernel pool defines again, under
// its name or its code, with values other than the built-in ones. The
// toolkit keeps its own definition and ignores the pool's.
struct BuiltInFrameRedefinition {
    // The built-in frame's name.
    std::string frame;
    // The assignments that differ from it, as a kernel writes them
    // ("FRAME_IAU_EARTH = 1400100", "FRAME_10013_CLASS = 4").
    std::vector<std::string> assignments;

    bool operator==(const BuiltInFrameRedefinition& other) const
    {
        return frame == other.frame && assignments == other.assignments;
    }
};

// The built-in frames (bltfrm_c) that the loaded kernels define again, in
// the order of their codes: FRAME_<name>, FRAME_<code>_NAME and the class,
// class ID and centre under the code or the name. Leaves no toolkit error set.
std::vector<BuiltInFrameRedefinition> builtInFrameRedefinitions();
