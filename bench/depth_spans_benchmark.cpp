#include "tavril/render/depth_span.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Items spread over the distances of a solar-system view: centres from 1 m
// to 1e9 km, log-uniform, each a hundredth to a tenth of its distance across.
std::vector<tavril::VisibleItem> scatteredItems(std::size_t count)
{
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> logDistance(-3.0, 9.0);
    std::uniform_real_distribution<double> relativeSize(0.01, 0.1);
    std::vector<tavril::VisibleItem> items(count);
    for (tavril::VisibleItem& item : items) {
        const double distance = std::pow(10.0, logDistance(random));
        const double radius = distance * relativeSize(random);
        item.nearDistance = float((distance - radius) * 0.5);
        item.farDistance = float(distance + radius);
        item.boundingRadius = float(radius);
    }
    return items;
}

// What a view does with its items once gathered: the stable sort by far
// distance, then the raw, merged and widened spans.
void sortAndSpan(benchmark::State& state)
{
    const std::vector<tavril::VisibleItem> gathered = scatteredItems(std::size_t(state.range(0)));
    std::vector<tavril::VisibleItem> items;
    std::vector<tavril::VisibleItem> scratch;
    const std::vector<tavril::VisibleItem> noSplittableItems;
    std::vector<tavril::DepthSpan> rawSpans;
    std::vector<tavril::DepthSpan> spans;
    for (auto _ : state) {
        items = gathered;
        tavril::sortItemsByFar(items, scratch);
        tavril::buildDepthSpans(items, noSplittableItems, 1e-5f, 1e12f, rawSpans, spans);
        benchmark::DoNotOptimize(spans.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["spans"] = double(spans.size());
}

} // namespace

BENCHMARK(sortAndSpan)->Arg(100)->Arg(1000)->Arg(10000);

BENCHMARK_MAIN();
