#include "spice/piecewise_sliding_window_segment_reader.h"

#include "spice/text_utilities.h"

#include <algorithm>
#include <cmath>

namespace spice {

std::unique_ptr<PiecewiseSlidingWindowSegmentReader> PiecewiseSlidingWindowSegmentReader::open(const DafArray& array)
{
    std::unique_ptr<PiecewiseSlidingWindowSegmentReader> reader(new PiecewiseSlidingWindowSegmentReader());
    const std::int64_t size = array.size();
    std::int64_t count = 0;
    std::int64_t flag = 0;
    // Each interval takes at least a boundary and a pointer besides its mini-segment.
    if (!array.readCountFromEnd(1, 1, std::max<std::int64_t>(1, (size - 4) / 2), "interval count", count)
        || !array.readCountFromEnd(2, 0, 1, "boundary flag", flag)) {
        return nullptr;
    }
    reader->m_laterOnBoundary = flag == 1;
    const std::int64_t pointersOffset = size - 2 - (count + 1);
    const std::int64_t boundariesOffset = pointersOffset - count / 100 - (count + 1);
    if (boundariesOffset < 0) {
        array.invalid(std::to_string(count) + " intervals need " + std::to_string(size - boundariesOffset)
            + " words for their boundaries and pointers, but it has " + std::to_string(size));
        return nullptr;
    }
    reader->m_boundaries.resize(static_cast<std::size_t>(count + 1));
    std::vector<double> pointers(static_cast<std::size_t>(count + 1));
    if (!array.read(boundariesOffset, count + 1, reader->m_boundaries.data())
        || !array.read(pointersOffset, count + 1, pointers.data())) {
        return nullptr;
    }
    for (std::size_t i = 0; i < reader->m_boundaries.size(); ++i) {
        if (!std::isfinite(reader->m_boundaries[i])
            || (i > 0 && !(reader->m_boundaries[i] > reader->m_boundaries[i - 1]))) {
            array.invalid("its interval boundary " + std::to_string(i + 1) + " ("
                + formatDouble(reader->m_boundaries[i]) + ") does not follow the one before");
            return nullptr;
        }
    }
    // Pointers are 1-based; the mini-segments lie in order before the boundaries.
    for (std::size_t i = 0; i < pointers.size(); ++i) {
        const double low = i == 0 ? 1.0 : pointers[i - 1] + 1.0;
        if (!(pointers[i] >= low && pointers[i] <= static_cast<double>(boundariesOffset + 1))
            || std::floor(pointers[i]) != pointers[i]) {
            array.invalid("its mini-segment pointer " + std::to_string(i + 1) + " is " + formatDouble(pointers[i])
                + ", not a whole number from " + formatDouble(low) + " to " + std::to_string(boundariesOffset + 1));
            return nullptr;
        }
    }
    reader->m_miniSegments.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t first = static_cast<std::int64_t>(pointers[static_cast<std::size_t>(i)]) - 1;
        const std::int64_t end = static_cast<std::int64_t>(pointers[static_cast<std::size_t>(i + 1)]) - 1;
        const DafArray part = array.part(
            first, end - first, "mini-segment " + std::to_string(i + 1) + " of the " + array.description());
        std::unique_ptr<SlidingWindowSegmentReader> miniSegment
            = SlidingWindowSegmentReader::open(part, SlidingWindowSegmentReader::kMaxPiecewiseSubtype);
        if (!miniSegment) {
            return nullptr;
        }
        const double intervalStart = reader->m_boundaries[static_cast<std::size_t>(i)];
        const double intervalStop = reader->m_boundaries[static_cast<std::size_t>(i + 1)];
        if (!(miniSegment->firstEpoch() <= intervalStart && intervalStop <= miniSegment->lastEpoch())) {
            array.invalid("the epochs of its mini-segment " + std::to_string(i + 1) + " ("
                + formatDouble(miniSegment->firstEpoch()) + " to " + formatDouble(miniSegment->lastEpoch())
                + ") do not cover its interval (" + formatDouble(intervalStart) + " to " + formatDouble(intervalStop)
                + ")");
            return nullptr;
        }
        reader->m_miniSegments.push_back(std::move(miniSegment));
    }
    return reader;
}

bool PiecewiseSlidingWindowSegmentReader::state(double et, double state[6])
{
    // On a common boundary the flag picks the later or the earlier interval.
    const auto bound = m_laterOnBoundary ? std::upper_bound(m_boundaries.begin(), m_boundaries.end(), et)
                                         : std::lower_bound(m_boundaries.begin(), m_boundaries.end(), et);
    const std::int64_t last = static_cast<std::int64_t>(m_miniSegments.size()) - 1;
    const std::int64_t index = std::clamp<std::int64_t>((bound - m_boundaries.begin()) - 1, 0, last);
    return m_miniSegments[static_cast<std::size_t>(index)]->state(et, state);
}

} // namespace spice
