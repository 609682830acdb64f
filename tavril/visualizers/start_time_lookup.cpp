/*
 * Finds the entry in effect at a time by a linear scan over neighbouring pairs of start times.
 */
#include "tavril/visualizers/start_time_lookup.h"

namespace tavril {

std::size_t findStartTimeEntry(const std::vector<double>& startTimes, double t)
{
    if (startTimes.empty()) {
        return NoEntry;
    }
    for (std::size_t i = 1; i < startTimes.size(); ++i) {
        if (startTimes[i - 1] <= t && t < startTimes[i]) {
            return i - 1;
        }
    }
    // Starts 0, 10, 20 give entry 1 at t = 15 and entry 2 at t = 25.
    return startTimes.size() - 1;
}

} // namespace tavril
