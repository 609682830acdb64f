#pragma once

#include "spice/piecewise_layout.h"
#include "spice/sliding_window_pointing_reader.h"

#include <vector>

namespace spice {

// CK type 6: mini-segments laid out as type 5 segments without
// interpolation intervals, each giving pointing over its own interval (up
// to its last packet) and possibly padded with packets beyond it, in the
// piecewise layout of SPK type 19.
class PiecewisePointingReader : public CkSegmentReader {
public:
    // Null after signalling an error when the layout or any mini-segment is not sound.
    static std::unique_ptr<PiecewisePointingReader> open(const DafArray& array);

    LinkStatus pointing(double ticks, const SpacecraftClock& clock, Pointing& pointing) override;

private:
    PiecewisePointingReader() = default;

    PiecewiseLayout m_layout;
    std::vector<std::unique_ptr<SlidingWindowPointingReader>> m_miniSegments;
};

} // namespace spice
