#include "spice/pck_file.h"

#include "spice/chebyshev_segment_reader.h"
#include "spice/chebyshev_velocity_segment_reader.h"
#include "spice/error_subsystem.h"

namespace spice {

namespace {

// Chebyshev polynomials for the three angles over records of equal length.
constexpr int kChebyshevAngles = 2;
// As type 2, with three more polynomials for the angles' rates.
constexpr int kChebyshevAnglesAndRates = 3;
// Chebyshev polynomials for the angles' rates, with the angles at each record's midpoint.
constexpr int kChebyshevAngleRates = 20;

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
    SpkSegmentReader* reader = m_reader.get([this]() -> std::unique_ptr<SpkSegmentReader> {
        // The layouts of SPK types 2, 3 and 20, with the three angles in place
        // of the three coordinates and their rates in place of the velocity.
        if (m_type == kChebyshevAngles || m_type == kChebyshevAnglesAndRates) {
            return ChebyshevSegmentReader::open(m_type, m_array);
        }
        if (m_type == kChebyshevAngleRates) {
            return ChebyshevVelocitySegmentReader::open(m_array);
        }
        signalError("SPICE(NOTSUPPORTED)",
            "The " + m_array.description() + " holds data of binary PCK type " + std::to_string(m_type)
                + ", which this program does not read; it reads types 2 (Chebyshev polynomials for the angles), "
                  "3 (for the angles and their rates) and 20 (for their rates).");
        return nullptr;
    });
    return reader && reader->state(et, values);
}

} // namespace spice
