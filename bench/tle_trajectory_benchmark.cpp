#include "app/ephemeris/tle_trajectory.h"

#include <benchmark/benchmark.h>

namespace {

// States of one trajectory a minute apart through a day after its epoch, as
// successive frames at a high time rate would ask for them.
void statesThroughADay(benchmark::State& state, const char* line1, const char* line2)
{
    const tavril::CountedPtr<TleTrajectory> trajectory = TleTrajectory::create(line1, line2);
    if (!trajectory) {
        state.SkipWithError("invalid element set");
        return;
    }
    const double epoch = trajectory->epoch();
    double offset = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(trajectory->state(epoch + offset));
        offset = offset < 86400.0 ? offset + 60.0 : 0.0;
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

// A sun-synchronous low orbit (SGP4) and a geostationary one in synchronous
// resonance (SDP4), from Debian's python3-sgp4 verification file.
BENCHMARK_CAPTURE(statesThroughADay, LEO, "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836",
    "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550");
BENCHMARK_CAPTURE(statesThroughADay, GEO, "1 24208U 96044A   06177.04061740 -.00000094  00000-0  10000-3 0  1600",
    "2 24208   3.8536  80.0121 0026640 311.0977  48.3000  1.00778054 36119");

BENCHMARK_MAIN();
