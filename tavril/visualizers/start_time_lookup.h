#pragma once

#include <cstddef>
#include <vector>

namespace tavril {

// Entry in effect at t among entries starting at startTimes (TDB seconds,
// expected increasing): entry i − 1 for the first i with
// startTimes[i − 1] ≤ t < startTimes[i]; otherwise, and with a single entry,
// the last one. NoEntry when there are none.
constexpr std::size_t NoEntry = static_cast<std::size_t>(-1);
std::size_t findStartTimeEntry(const std::vector<double>& startTimes, double t);

} // namespace tavril
