/*
 * Writes the input to a file and reads it in turn as a position table, a state table and a
 * quaternion table. A reader that gives nothing is passed over and the next still gets its turn.
 * The first two results share one set of test times taken from their own samples, while the
 * rotation is evaluated at fixed times.
 */
#include "app/ephemeris/sampled_table_files.h"
#include "fuzz/fuzz_support.h"

namespace {

void exerciseSamples(const InterpolatedStateTrajectory& trajectory)
{
    const unsigned int count = trajectory.sampleCount();
    if (count == 0) {
        return;
    }
    const double first = trajectory.sampleTime(0);
    const double last = trajectory.sampleTime(count - 1);
    // Samples from 0 to 10 give the times -1, 0, 5, 10 and 11: both ends, the middle, and one unit
    // outside each end.
    fuzzsupport::exerciseTrajectory(trajectory, { first - 1.0, first, 0.5 * (first + last), last, last + 1.0 });
}

} // namespace

// One input through the three table readers: they share the record reader
// and differ in the values per record.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool silenced = (fuzzsupport::silenceDiagnostics(), true);
    static_cast<void>(silenced);

    const QString path = fuzzsupport::writeInputFile(data, size);
    if (const auto positions = loadXyzFile(path)) {
        exerciseSamples(*positions);
    }
    if (const auto states = loadXyzvFile(path)) {
        exerciseSamples(*states);
    }
    if (const auto rotation = loadQuaternionFile(path, 1)) {
        volatile double sink = 0.0;
        for (double t : { -1e12, 0.0, 1e12 }) {
            sink = rotation->orientation(t).w() + rotation->angularVelocity(t).z();
        }
        static_cast<void>(sink);
    }
    return 0;
}
