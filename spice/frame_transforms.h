#pragma once

#include "spice/frame_link.h"
#include "spice/rotations.h"

#include <string>

namespace spice {

// The frame subsystem's transformations: every frame is linked to the frame
// its orientation is given in (an inertial frame to J2000, a PCK frame to the
// reference frame of its constants or segment, a CK frame to its segment's
// base frame, a TK frame to its relative frame), and a transformation between
// two frames follows both chains of links to the first frame they share.
class FrameTransforms {
public:
    // The most links a chain follows, which bounds its fixed storage. A chain
    // that is longer, or that comes back to a frame it has passed, ends
    // without reaching J2000, and SPICE(TOOMANYLEVELS) says which when the
    // other chain does not meet it.
    static constexpr int kMaxChainLength = 100;

    static FrameTransforms& instance();

    // The code of a frame name; false, with no error signalled, when the name is not known.
    bool codeForName(const std::string& name, int& code) const;
    // The code of a frame name; false after signalling SPICE(UNKNOWNFRAME) when the name is not known.
    bool requireCode(const char* name, int& code) const;
    // A frame's name and code for messages, e.g. "ITRF93 (frame code 13000)".
    std::string describe(int code) const;

    // The rotation of frame `from` into frame `to` at `et` and, when
    // `withRates`, its rate (for states: position and velocity); false after
    // signalling an error.
    bool transform(int from, int to, double et, bool withRates, FrameRotation& result) const;

private:
    FrameTransforms() = default;
    // The link from a frame other than J2000 to its parent at `et`.
    LinkStatus link(int frame, double et, bool withRates, FrameLink& link, MissingLink& missing) const;
};

} // namespace spice
