#include "tavril/geometry/globe_tile.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// One frame's tree for an Earth-sized globe seen from an altitude (km,
// the argument), 60° field of view over 1024 pixels, nothing culled.
void tessellateFromAltitude(benchmark::State& state)
{
    const Eigen::Vector3f semiAxes(6378.0f, 6378.0f, 6356.8f);
    const Eigen::Vector3f eye = Eigen::Vector3f(0.6f, 0.64f, 0.48f).normalized() * (6378.0f + float(state.range(0)));
    const Eigen::Vector4f open[6]
        = { { 0, 0, 0, 1 }, { 0, 0, 0, 1 }, { 0, 0, 0, 1 }, { 0, 0, 0, 1 }, { 0, 0, 0, 1 }, { 0, 0, 0, 1 } };
    const float pixelSize = 2.0f * std::tan(0.5236f) / 1024.0f;
    tavril::GlobeTilePool pool;
    for (auto _ : state) {
        const auto roots = tavril::createRootTiles(&pool, semiAxes);
        roots.first->tessellate(eye, open, semiAxes, 0.5f, pixelSize);
        roots.second->tessellate(eye, open, semiAxes, 0.5f, pixelSize);
        benchmark::DoNotOptimize(pool.size());
    }
    state.counters["tiles"] = double(pool.size());
}
BENCHMARK(tessellateFromAltitude)->Arg(0)->Arg(10)->Arg(1000)->Arg(100000);

} // namespace

BENCHMARK_MAIN();
