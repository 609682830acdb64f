#pragma once

#include "spice/ck_segment_reader.h"
#include "spice/daf_array.h"
#include "spice/lazy_segment_reader.h"
#include "spice/segment_file.h"

namespace spice {

// One segment of a C-kernel: the attitude of a structure (an instrument or a
// spacecraft) relative to a base frame over a span of encoded SCLK ticks. Its
// reader is made on first use.
class CkSegment {
public:
    // Every CK summary has two doubles (the coverage in ticks) and six integers.
    static constexpr int kSummaryDoubles = 2;
    static constexpr int kSummaryIntegers = 6;
    static constexpr const char* kKindName = "CK";

    CkSegment(DafFile& file, const DafSummary& summary, int index);

    double startTicks() const { return m_startTicks; }
    double stopTicks() const { return m_stopTicks; }
    int structure() const { return m_structure; }
    int frame() const { return m_frame; }
    bool covers(double ticks) const { return m_startTicks <= ticks && ticks <= m_stopTicks; }

    // As CkSegmentReader::pointing.
    LinkStatus pointing(double ticks, const SpacecraftClock& clock, Pointing& pointing);

private:
    double m_startTicks = 0.0;
    double m_stopTicks = 0.0;
    int m_structure = 0;
    int m_frame = 0;
    int m_type = 0;
    bool m_hasAngularVelocity = false;
    DafArray m_array;
    LazySegmentReader<CkSegmentReader> m_reader;
};

// A loaded C-kernel: its DAF and its segments in file order.
using CkFile = SegmentFile<CkSegment>;

} // namespace spice
