#include "app/observations/spice_sensor.h"
#include "common/constants.h"
#include "tavril/visualizers/frustum_shape.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// The outline of a 50-vertex polygon (an instrument like IMAP Ultra) at the catalog's side divisions.
void BM_FieldOfViewOutline(benchmark::State& state)
{
    std::vector<Eigen::Vector3d> bounds;
    for (int k = 0; k < 50; ++k) {
        bounds.emplace_back(0.5 * std::cos(kTwoPi * k / 50), 0.3 * std::sin(kTwoPi * k / 50), 1.0);
    }
    const int samplesPerEdge = int(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            tavril::fieldOfViewOutline(tavril::Polygon, Eigen::Vector3d::UnitZ(), bounds, samplesPerEdge));
    }
}
BENCHMARK(BM_FieldOfViewOutline)->Arg(12)->Arg(125);

// Stored observations add a one-second window per footprint, every minute, in time order.
void BM_AddObservationWindows(benchmark::State& state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        SpiceSensor sensor(-1);
        for (int i = 0; i < count; ++i) {
            sensor.addObservationWindow(60.0 * i, 60.0 * i + 1.0);
        }
        benchmark::DoNotOptimize(sensor.observationWindows().data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AddObservationWindows)->Arg(1000)->Arg(100000);

// The per-frame test of a sensor shown only during its observations.
void BM_WindowLookup(benchmark::State& state)
{
    const int count = int(state.range(0));
    SpiceSensor sensor(-1);
    for (int i = 0; i < count; ++i) {
        sensor.addObservationWindow(60.0 * i, 60.0 * i + 1.0);
    }
    double t = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sensor.isInObservationWindow(t));
        t += 17.3;
        if (t > 60.0 * count) {
            t = 0.0;
        }
    }
}
BENCHMARK(BM_WindowLookup)->Arg(1000)->Arg(100000);

} // namespace

BENCHMARK_MAIN();
