#pragma once

#include "spice/segment_index.h"
#include "spice/spk_segment.h"

#include <string>

namespace spice {

// The segments of every loaded SPK file, by body, in priority order: later
// files before earlier ones, and within a file later segments before earlier
// ones. It follows the kernel registry's loads and unloads, and chains
// segments from centre to centre to relate any two bodies.
class SpkEphemeris {
public:
    // Chains of centres longer than this stop with an error, as do chains
    // that come back to a body they have passed.
    static constexpr int kMaxChainLength = 100;

    static SpkEphemeris& instance();

    // The segment with the highest priority that has data for `body` at `et`; null when none has.
    SpkSegment* findSegment(int body, double et);

    // The geometric state of `target` relative to `observer` at `et` in the
    // frame with code `frame`; false after signalling an error
    // (SPICE(SPKINSUFFDATA) when the loaded data do not connect them).
    bool geometricState(int target, double et, int frame, int observer, double state[6]);

private:
    SpkEphemeris();
    // A segment's state turned into J2000; false after signalling an error.
    bool segmentState(SpkSegment& segment, double et, double state[6]);
    bool insufficientData(int target, int observer, double et) const;
    // The error of a chain of centres from `body` that cannot end: it comes
    // back to bodies[loopStart] after `links` links, or (loopStart < 0) it
    // is longer than kMaxChainLength.
    bool tooManyLevels(int body, double et, const int* bodies, int loopStart, int links) const;

    SegmentIndex<SpkSegment> m_segments;
};

} // namespace spice
