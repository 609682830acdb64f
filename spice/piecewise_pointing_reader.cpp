/*
 * Answers pointing requests by picking the interval of the request time and passing the request to
 * that interval's mini-segment reader. open() builds one reader per interval, in the same order,
 * so an index from the layout also selects the reader.
 */
#include "spice/piecewise_pointing_reader.h"

namespace spice {

std::unique_ptr<PiecewisePointingReader> PiecewisePointingReader::open(const DafArray& array)
{
    std::unique_ptr<PiecewisePointingReader> reader(new PiecewisePointingReader());
    PiecewiseLayout& layout = reader->m_layout;
    if (!layout.read(array, "interval selection flag")) {
        return nullptr;
    }
    reader->m_miniSegments.reserve(layout.miniSegments.size());
    for (std::size_t i = 0; i < layout.miniSegments.size(); ++i) {
        std::unique_ptr<SlidingWindowPointingReader> miniSegment = SlidingWindowPointingReader::openMiniSegment(
            layout.miniSegments[i], layout.boundaries[i], layout.boundaries[i + 1]);
        if (!miniSegment) {
            return nullptr;
        }
        reader->m_miniSegments.push_back(std::move(miniSegment));
    }
    return reader;
}

LinkStatus PiecewisePointingReader::pointing(double ticks, const SpacecraftClock& clock, Pointing& pointing)
{
    // interval() would clamp an outside time or NaN into an end interval, so such requests stop
    // here. The chosen mini-segment can still answer Missing, when its last packet comes before
    // the request.
    if (!(ticks >= m_layout.boundaries.front() && ticks <= m_layout.boundaries.back())) {
        return LinkStatus::Missing;
    }
    return m_miniSegments[m_layout.interval(ticks)]->pointing(ticks, clock, pointing);
}

} // namespace spice
