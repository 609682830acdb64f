/*
 * Loads the input as a DE406 ephemeris through the scratch file and, if it is accepted, evaluates
 * the trajectory of each body that has one at its start, middle and end.
 */
#include "app/ephemeris/planetary_ephemeris.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool silenced = (fuzzsupport::silenceDiagnostics(), true);
    static_cast<void>(silenced);

    const auto ephemeris = PlanetaryEphemeris::loadDe406(fuzzsupport::writeInputFile(data, size));
    if (ephemeris) {
        for (int body = 0; body < PlanetaryEphemeris::kBodyCount; ++body) {
            // A null trajectory means the file brought nothing for this body.
            if (const ChebyshevPolyTrajectory* trajectory = ephemeris->trajectory(body)) {
                const double start = trajectory->segmentStart();
                const double end = start + trajectory->segmentCount() * trajectory->segmentLength();
                fuzzsupport::exerciseTrajectory(*trajectory, { start, 0.5 * (start + end), end });
            }
        }
    }
    return 0;
}
