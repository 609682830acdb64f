/*
 * Passes the input through the scratch file to the Chebyshev trajectory reader and evaluates an
 * accepted trajectory at both ends, at the middle and 1.0 beyond each end, where times lie outside
 * the segments.
 */
#include "app/ephemeris/chebyshev_trajectory_file.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool silenced = (fuzzsupport::silenceDiagnostics(), true);
    static_cast<void>(silenced);

    const auto trajectory = loadChebyshevTrajectoryFile(fuzzsupport::writeInputFile(data, size));
    if (trajectory) {
        const double start = trajectory->segmentStart();
        const double end = start + trajectory->segmentCount() * trajectory->segmentLength();
        fuzzsupport::exerciseTrajectory(*trajectory, { start - 1.0, start, 0.5 * (start + end), end, end + 1.0 });
    }
    return 0;
}
