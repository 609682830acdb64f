#include "tavril/visualizers/feature_label_set_geometry.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// One frame's placement of 10 000 surface feature names on a Moon-sized
// body seen from 3000 km, a milliradian per pixel: which are drawn and where.
void placeFeatureLabels(benchmark::State& state)
{
    constexpr int FeatureCount = 10000;
    constexpr double Radius = 1737.4;
    tavril::FeatureLabelSetGeometry set;
    set.setBodyEllipsoid(Eigen::Vector3d::Constant(Radius));
    // A Fibonacci lattice: evenly over the sphere; sizes 20 to 220 km.
    const double goldenAngle = 3.14159265358979323846 * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < FeatureCount; ++i) {
        const double z = 1.0 - (2.0 * i + 1.0) / FeatureCount;
        const double r = std::sqrt(1.0 - z * z);
        const Eigen::Vector3d position
            = Radius * Eigen::Vector3d(r * std::cos(i * goldenAngle), r * std::sin(i * goldenAngle), z);
        set.addFeature("Crater", position.cast<float>(), 20.0f + float(i % 201), tavril::Spectrum::White());
    }
    const Eigen::Vector3f camera = Eigen::Vector3f(1.0f, 0.5f, 0.3f).normalized() * float(Radius + 3000.0);
    std::vector<tavril::PlacedLabel> placed;
    placed.reserve(FeatureCount);
    for (auto _ : state) {
        set.placeLabels(camera, 0.001f, placed);
        benchmark::DoNotOptimize(placed.data());
    }
    state.counters["drawn"] = double(placed.size());
    state.SetItemsProcessed(state.iterations() * FeatureCount);
}

} // namespace

BENCHMARK(placeFeatureLabels)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
