/*
 * Answers state requests by picking the interval of the epoch and handing the request to that
 * interval's mini-segment reader. open() keeps one reader per interval, in the layout's order, so
 * the two share an index.
 */
#include "spice/piecewise_sliding_window_segment_reader.h"

#include "spice/text_utilities.h"


namespace spice {

std::unique_ptr<PiecewiseSlidingWindowSegmentReader> PiecewiseSlidingWindowSegmentReader::open(const DafArray& array)
{
    std::unique_ptr<PiecewiseSlidingWindowSegmentReader> reader(new PiecewiseSlidingWindowSegmentReader());
    PiecewiseLayout& layout = reader->m_layout;
    if (!layout.read(array, "boundary flag")) {
        return nullptr;
    }
    reader->m_miniSegments.reserve(layout.miniSegments.size());
    for (std::size_t i = 0; i < layout.miniSegments.size(); ++i) {
        std::unique_ptr<SlidingWindowSegmentReader> miniSegment
            = SlidingWindowSegmentReader::open(layout.miniSegments[i], SlidingWindowSegmentReader::kMaxPiecewiseSubtype);
        if (!miniSegment) {
            return nullptr;
        }
        const double intervalStart = layout.boundaries[i];
        const double intervalStop = layout.boundaries[i + 1];
        // Epochs may run past the interval on both sides but must not fall short of it: 0 to 50
        // serves an interval of 10 to 40, 0 to 35 does not. The negated test refuses NaN as well.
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
    // There is no range check here: an epoch outside the boundaries goes to the first or last
    // mini-segment.
    return m_miniSegments[m_layout.interval(et)]->state(et, state);
}

} // namespace spice
