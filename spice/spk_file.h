#pragma once

#include "spice/segment_file.h"
#include "spice/spk_segment.h"

namespace spice {

// A loaded SPK file: its DAF and its segments in file order.
using SpkFile = SegmentFile<SpkSegment>;

} // namespace spice
