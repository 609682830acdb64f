#pragma once

#include "spice/piecewise_layout.h"
#include "spice/sliding_window_segment_reader.h"

#include <vector>

namespace spice {

// SPK type 19: mini-segments laid out as type 18 segments (with a third
// subtype, Hermite interpolation of the position with its velocity), each
// used over its own interpolation interval and possibly padded with packets
// beyond it; then the N + 1 interval boundaries, a directory of every 100th,
// the N + 1 mini-segment pointers (1-based, the last one past the end), the
// boundary flag (1: a request on a common boundary uses the later interval)
// and N.
class PiecewiseSlidingWindowSegmentReader : public SpkSegmentReader {
public:
    // Null after signalling an error when the layout or any mini-segment is not sound.
    static std::unique_ptr<PiecewiseSlidingWindowSegmentReader> open(const DafArray& array);

    bool state(double et, double state[6]) override;

private:
    PiecewiseSlidingWindowSegmentReader() = default;

    PiecewiseLayout m_layout;
    std::vector<std::unique_ptr<SlidingWindowSegmentReader>> m_miniSegments;
};

} // namespace spice
