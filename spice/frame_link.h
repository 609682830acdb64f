#pragma once

#include "spice/rotations.h"

#include <string>

namespace spice {

// One step of a chain of frames: from a frame into the frame whose axes its
// orientation is given in.
struct FrameLink {
    int parent = 0;
    // v_parent = toParent.rotation v_frame; the rate only where rates were asked for.
    FrameRotation toParent = FrameRotation::identity();
};

// How a step was looked for: found; missing for want of data or of a sound
// definition (not signalled, so that another route may still connect two
// frames); or failed with an error signalled (a damaged file).
enum class LinkStatus { Linked, Missing, Failed };

// Why a link is missing: the toolkit's short message and a sentence for the long one.
struct MissingLink {
    std::string shortMessage;
    std::string reason;
};

} // namespace spice
