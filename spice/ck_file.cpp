/*
 * Answers pointing requests for one CK segment, whose bounds, frame, type and array range come
 * from its summary. The constructor opens no reader; pointing obtains one through m_reader and
 * passes the request on to it.
 */
#include "spice/ck_file.h"

namespace spice {

CkSegment::CkSegment(DafFile& file, const DafSummary& summary, int index)
    : m_startTicks(summary.doubles[0])
    , m_stopTicks(summary.doubles[1])
    , m_structure(summary.integers[0])
    , m_frame(summary.integers[1])
    , m_type(summary.integers[2])
    , m_hasAngularVelocity(summary.integers[3] != 0)
    , m_array(file, summary.firstAddress(), summary.lastAddress(),
          "CK segment " + std::to_string(index) + " ('" + summary.name + "') of '" + file.path() + "'")
{
}

LinkStatus CkSegment::pointing(double ticks, const SpacecraftClock& clock, Pointing& pointing)
{
    CkSegmentReader* reader
        = m_reader.get([this] { return openCkSegmentReader(m_type, m_hasAngularVelocity, m_array); });
    // Without a reader the result is Failed, and pointing is left untouched.
    if (!reader) {
        return LinkStatus::Failed;
    }
    return reader->pointing(ticks, clock, pointing);
}

} // namespace spice
