/*
 * Ties one SPK segment's descriptor to its data and evaluates its state on request. The reader for
 * the segment's data type is obtained when a state is first needed, and the latest good state is
 * kept, so asking again for the same time does no interpolation.
 */
#include "spice/spk_segment.h"

#include "spice/daf_file.h"
#include "spice/text_utilities.h"

#include <algorithm>
#include <cmath>

namespace spice {

SpkSegment::SpkSegment(DafFile& file, const DafSummary& summary, int index)
    : m_array(file, summary.firstAddress(), summary.lastAddress(),
        "SPK segment " + std::to_string(index) + " ('" + summary.name + "') of '" + file.path() + "'")
{
    m_descriptor.startTime = summary.doubles[0];
    m_descriptor.stopTime = summary.doubles[1];
    m_descriptor.target = summary.integers[0];
    m_descriptor.center = summary.integers[1];
    m_descriptor.frame = summary.integers[2];
    m_descriptor.type = summary.integers[3];
    m_descriptor.name = summary.name;
}

bool SpkSegment::state(double et, double state[6])
{
    if (m_hasCachedState && et == m_cachedTime) {
        std::copy(m_cachedState, m_cachedState + 6, state);
        return true;
    }
    SpkSegmentReader* reader = m_reader.get([this] { return openSpkSegmentReader(m_descriptor.type, m_array); });
    if (!reader) {
        return false;
    }
    m_hasCachedState = false;
    if (!reader->state(et, state)) {
        return false;
    }
    // A state that is not finite is reported and not kept. By then the caller's array has been
    // written, so its contents mean nothing after a false return.
    if (!std::all_of(state, state + 6, [](double value) { return std::isfinite(value); })) {
        return m_array.invalid("its state at ET " + formatDouble(et) + " is not finite");
    }
    std::copy(state, state + 6, m_cachedState);
    m_cachedTime = et;
    m_hasCachedState = true;
    return true;
}

} // namespace spice
