#pragma once

#include "spice/daf_array.h"
#include "spice/lazy_segment_reader.h"
#include "spice/segment_file.h"
#include "spice/spk_segment_reader.h"

namespace spice {

// One segment of a binary PCK: Euler angles of a body-fixed frame (its class
// ID) relative to a reference frame over a span of ephemeris time.
class PckSegment {
public:
    // Every binary PCK summary has two doubles (the coverage) and five integers.
    static constexpr int kSummaryDoubles = 2;
    static constexpr int kSummaryIntegers = 5;
    static constexpr const char* kKindName = "binary PCK";

    PckSegment(DafFile& file, const DafSummary& summary, int index);

    double startTime() const { return m_startTime; }
    double stopTime() const { return m_stopTime; }
    int classId() const { return m_classId; }
    int frame() const { return m_frame; }
    bool covers(double et) const { return m_startTime <= et && et <= m_stopTime; }

    // The angles a1, a2, a3 (radians) of [a3]_3 [a2]_1 [a1]_3, which turns the
    // reference frame into the body-fixed one, and their rates (radians per
    // second) at `et`; false after signalling an error.
    bool angles(double et, double values[6]);

private:
    double m_startTime = 0.0;
    double m_stopTime = 0.0;
    int m_classId = 0;
    int m_frame = 0;
    int m_type = 0;
    DafArray m_array;
    LazySegmentReader<SpkSegmentReader> m_reader;
};

// A loaded binary PCK file: its DAF and its segments in file order.
using PckFile = SegmentFile<PckSegment>;

} // namespace spice
