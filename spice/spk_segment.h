#pragma once

#include "spice/daf_array.h"
#include "spice/lazy_segment_reader.h"
#include "spice/spk_segment_reader.h"

#include <string>

namespace spice {

class DafFile;
struct DafSummary;

// The descriptor of an SPK segment: coverage in TDB seconds past J2000, the
// bodies and frame by NAIF code, the data type and the array's addresses.
struct SpkDescriptor {
    double startTime = 0.0;
    double stopTime = 0.0;
    int target = 0;
    int center = 0;
    int frame = 0;
    int type = 0;
    std::string name;
};

// One segment of a loaded SPK file. Its reader is made on first use, so a
// file with segments of types that are not read, or with data that do not
// make a reader, still loads; asking such a segment for a state signals the
// error. The last state computed is kept, since chains of centres ask
// barycentres for the same time again and again.
class SpkSegment {
public:
    // Every SPK summary has two doubles (the coverage) and six integers.
    static constexpr int kSummaryDoubles = 2;
    static constexpr int kSummaryIntegers = 6;
    static constexpr const char* kKindName = "SPK";

    // `summary` must come from `file` (which checked its addresses); `index` counts from 1.
    SpkSegment(DafFile& file, const DafSummary& summary, int index);

    const SpkDescriptor& descriptor() const { return m_descriptor; }
    bool covers(double et) const { return m_descriptor.startTime <= et && et <= m_descriptor.stopTime; }

    // The state at `et`, relative to the centre in the segment's frame; false after signalling an error.
    bool state(double et, double state[6]);

private:
    SpkDescriptor m_descriptor;
    DafArray m_array;
    LazySegmentReader<SpkSegmentReader> m_reader;
    bool m_hasCachedState = false;
    double m_cachedTime = 0.0;
    double m_cachedState[6] = {};
};

} // namespace spice
