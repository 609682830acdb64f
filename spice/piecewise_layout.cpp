/*
 * Finds the parts of a piecewise segment by working back from its last word, then cuts it into
 * mini-segments and maps request times onto them. read() fills the boundaries, the flag and the
 * mini-segment arrays. interval() relies on what read() checked, so it needs a read() that
 * returned true; after a failed one some members may already be overwritten.
 */
#include "spice/piecewise_layout.h"

#include "spice/text_utilities.h"

#include <algorithm>
#include <cmath>

namespace spice {

bool PiecewiseLayout::read(const DafArray& array, const char* flagName)
{
    const std::int64_t size = array.size();
    std::int64_t count = 0;
    std::int64_t flag = 0;
    // Each interval takes at least a boundary and a pointer besides its mini-segment.
    if (!array.readCountFromEnd(1, 1, std::max<std::int64_t>(1, (size - 4) / 2), "interval count", count)
        || !array.readCountFromEnd(2, 0, 1, flagName, flag)) {
        return false;
    }
    laterOnBoundary = flag == 1;
    // With 20 words and 2 intervals, the 3 pointers start at offset 15 and the 3 boundaries at 12,
    // which leaves words 0 to 11 for the mini-segments.
    const std::int64_t pointersOffset = size - 2 - (count + 1);
    // count / 100 is the length of the directory: 100 intervals have 101 boundaries and one entry.
    const std::int64_t boundariesOffset = pointersOffset - count / 100 - (count + 1);
    if (boundariesOffset < 0) {
        return array.invalid(std::to_string(count) + " intervals need " + std::to_string(size - boundariesOffset)
            + " words for their boundaries and pointers, but it has " + std::to_string(size));
    }
    boundaries.resize(static_cast<std::size_t>(count + 1));
    std::vector<double> pointers(static_cast<std::size_t>(count + 1));
    if (!array.read(boundariesOffset, count + 1, boundaries.data())
        || !array.read(pointersOffset, count + 1, pointers.data())) {
        return false;
    }
    // Strictly rising boundaries leave no interval empty and let interval() use a binary search.
    for (std::size_t i = 0; i < boundaries.size(); ++i) {
        if (!std::isfinite(boundaries[i]) || (i > 0 && !(boundaries[i] > boundaries[i - 1]))) {
            return array.invalid("its interval boundary " + std::to_string(i + 1) + " (" + formatDouble(boundaries[i])
                + ") does not follow the one before");
        }
    }
    // Pointers are 1-based; the mini-segments lie in order before the boundaries.
    for (std::size_t i = 0; i < pointers.size(); ++i) {
        const double low = i == 0 ? 1.0 : pointers[i - 1] + 1.0;
        // Written so that NaN fails too, and done before the casts to integers below. A step of at
        // least one from the last pointer gives each mini-segment at least one word.
        if (!(pointers[i] >= low && pointers[i] <= static_cast<double>(boundariesOffset + 1))
            || std::floor(pointers[i]) != pointers[i]) {
            return array.invalid("its mini-segment pointer " + std::to_string(i + 1) + " is "
                + formatDouble(pointers[i]) + ", not a whole number from " + formatDouble(low) + " to "
                + std::to_string(boundariesOffset + 1));
        }
    }
    miniSegments.clear();
    miniSegments.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        // Pointers 1, 6 and 13 give 5 words from offset 0 and 7 words from offset 5.
        const std::int64_t first = static_cast<std::int64_t>(pointers[static_cast<std::size_t>(i)]) - 1;
        const std::int64_t end = static_cast<std::int64_t>(pointers[static_cast<std::size_t>(i + 1)]) - 1;
        miniSegments.push_back(
            array.part(first, end - first, "mini-segment " + std::to_string(i + 1) + " of the " + array.description()));
    }
    return true;
}

std::size_t PiecewiseLayout::interval(double t) const
{
    // With boundaries 0, 10 and 20 and a request at 10, upper_bound stops at index 2, so interval
    // 1; lower_bound stops at index 1, so interval 0.
    const auto bound = laterOnBoundary ? std::upper_bound(boundaries.begin(), boundaries.end(), t)
                                       : std::lower_bound(boundaries.begin(), boundaries.end(), t);
    const std::int64_t last = static_cast<std::int64_t>(miniSegments.size()) - 1;
    // The clamp also serves the outer boundaries: in that example lower_bound gives -1 for a
    // request at 0, and upper_bound gives 2 for one at 20.
    return static_cast<std::size_t>(std::clamp<std::int64_t>((bound - boundaries.begin()) - 1, 0, last));
}

} // namespace spice
