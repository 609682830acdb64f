#pragma once

#include "spice/ck_file.h"
#include "spice/frame_link.h"
#include "spice/segment_index.h"

#include <cstdint>
#include <unordered_map>

namespace spice {

// The orientation of CK frames: the pointing of the frame's structure (its
// class ID) from the loaded C-kernels, the latest loaded first, at the
// encoded SCLK of the structure's clock (CK_<structure>_SCLK, or the
// structure's ID divided by 1000).
class CkPointing {
public:
    static CkPointing& instance();

    // The link from the CK frame of `structure` into its segment's base frame
    // at `et`, with its rate when `withRates`.
    LinkStatus link(int structure, double et, bool withRates, FrameLink& link, MissingLink& missing);

private:
    CkPointing();
    // The ID of the structure's clock, remembered until the kernel pool changes.
    int clockId(int structure);

    SegmentIndex<CkSegment> m_segments;
    std::unordered_map<int, int> m_clockIds;
    std::uint64_t m_poolGeneration = ~std::uint64_t(0);
};

} // namespace spice
