#pragma once

#include "spice/daf_array.h"

#include <cstddef>
#include <vector>

namespace spice {

// The layout shared by the piecewise segment types (SPK 19, CK 6):
// mini-segments, then the N + 1 interval boundaries, a directory of every
// 100th, the N + 1 mini-segment pointers (1-based, the last one past the
// end), the boundary flag (1: a request on a common boundary uses the later
// interval) and N.
struct PiecewiseLayout {
    std::vector<double> boundaries;
    bool laterOnBoundary = false;
    // Each mini-segment as an array of its own, named in its errors.
    std::vector<DafArray> miniSegments;

    // Reads the layout; false after signalling an error when it is not sound.
    bool read(const DafArray& array, const char* flagName);
    // The interval of a request time, the flag deciding on a common boundary,
    // clamped to the first and last intervals.
    std::size_t interval(double t) const;
};

} // namespace spice
