#include "spice/pck_file.h"

#include "spice/error_subsystem.h"

namespace spice {

namespace {

// Chebyshev polynomials for the three angles over records of equal length.
constexpr int kChebyshevAngles = 2;

} // namespace

PckSegment::PckSegment(DafFile& file, const DafSummary& summary, int index)
    : m_startTime(summary.doubles[0])
    , m_stopTime(summary.doubles[1])
    , m_classId(summary.integers[0])
    , m_frame(summary.integers[1])
    , m_type(summary.integers[2])
    , m_array(file, summary.firstAddress(), summary.lastAddress(),
          "PCK segment " + std::to_string(index) + " ('" + summary.name + "') of '" + file.path() + "'")
{
}

bool PckSegment::angles(double et, double values[6])
{
    if (!m_reader) {
        if (m_type != kChebyshevAngles) {
            signalError("SPICE(NOTSUPPORTED)",
                "The " + m_array.description() + " holds data of binary PCK type " + std::to_string(m_type)
                    + ", which this program does not read; it reads type 2 (Chebyshev polynomials for the angles).");
            return false;
        }
        // The layout of SPK type 2, with the three angles in place of the three coordinates.
        m_reader = ChebyshevSegmentReader::open(2, m_array);
        if (!m_reader) {
            return false;
        }
    }
    return m_reader->state(et, values);
}

} // namespace spice
