/*
 * Evaluates discrete states as two-body orbits at a requested ephemeris time. open checks the
 * layout and GM and loads the epochs into memory, while the states stay in the array until
 * propagate reads them. state picks the epochs around the time, has propagate carry their states
 * to it, and blends the two results.
 */
#include "spice/two_body_segment_reader.h"

#include "spice/neighbour_blend.h"
#include "spice/text_utilities.h"
#include "spice/two_body_propagation.h"

#include <algorithm>
#include <cmath>

namespace spice {

std::unique_ptr<TwoBodySegmentReader> TwoBodySegmentReader::open(const DafArray& array)
{
    std::unique_ptr<TwoBodySegmentReader> reader(new TwoBodySegmentReader(array));
    std::int64_t count = 0;
    if (!array.readCountFromEnd(1, 1, array.size() / 7, "state count", count) || !array.readFromEnd(2, reader->m_gm)) {
        return nullptr;
    }
    // Six words per state, one per epoch, the directory, then GM and the count: 250 states need
    // 1750 + 2 + 2 = 1754 words. A longer array is accepted.
    if (7 * count + count / 100 + 2 > array.size()) {
        array.invalid(std::to_string(count) + " states, their epochs and directory need more than its "
            + std::to_string(array.size()) + " words");
        return nullptr;
    }
    if (!(reader->m_gm > 0.0) || !std::isfinite(reader->m_gm)) {
        array.invalid("the centre's GM is " + formatDouble(reader->m_gm) + " km^3/s^2");
        return nullptr;
    }
    reader->m_epochs.resize(static_cast<std::size_t>(count));
    if (!array.read(6 * count, count, reader->m_epochs.data())) {
        return nullptr;
    }
    return reader;
}

bool TwoBodySegmentReader::state(double et, double state[6])
{
    const std::int64_t count = static_cast<std::int64_t>(m_epochs.size());
    // The first epoch not before et: et lies between it and the one before.
    const std::int64_t later = std::lower_bound(m_epochs.begin(), m_epochs.end(), et) - m_epochs.begin();
    // An et equal to the first epoch also lands here, with later at 0.
    if (later == 0 || later == count) {
        return propagate(later == 0 ? 0 : count - 1, et, state);
    }
    double first[6];
    double second[6];
    if (!propagate(later - 1, et, first) || !propagate(later, et, second)) {
        return false;
    }
    blendNeighbours(m_epochs[static_cast<std::size_t>(later - 1)], m_epochs[static_cast<std::size_t>(later)], et,
        first, second, state);
    return true;
}

bool TwoBodySegmentReader::propagate(std::int64_t index, double et, double state[6]) const
{
    double initial[6];
    if (!m_array.read(6 * index, 6, initial)) {
        return false;
    }
    // The interval is signed: the earlier neighbour runs forward to et and the later one backward.
    // open has already checked GM, so a refusal points to the state.
    if (!propagateTwoBody(m_gm, initial, et - m_epochs[static_cast<std::size_t>(index)], state)) {
        return m_array.invalid("state " + std::to_string(index + 1)
            + " cannot be propagated: it is at the centre "
              "or not finite");
    }
    return true;
}

} // namespace spice
