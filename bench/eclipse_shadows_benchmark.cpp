/*
 * Measures how eclipse work grows with the number of globes. The globes are built once per size,
 * outside the timed loop; each iteration then refills one shared volume set and queries it, in the
 * order clear, add, cull, query. Bodies, positions and radii are parallel lists, and the pointer a
 * shadow is added under is the one its globe is queried by.
 */
#include "tavril/geometry/world_geometry.h"
#include "tavril/render/eclipse_shadow_volume_set.h"
#include "tavril/scene/body.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// A view set's eclipse work: the volumes of n globes lit by the Sun at the
// origin, then one query per globe as each is drawn. Globes lie in a disc out
// to 30 AU, radii 100 to 70,000 km.
void volumesAndQueries(benchmark::State& state)
{
    // The seed is fixed and each globe takes three draws, so the 50-globe scene is the start of
    // the larger ones.
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> logDistance(7.5, 9.6);
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
    std::uniform_real_distribution<double> logRadius(2.0, 4.85);
    const auto count = std::size_t(state.range(0));
    std::vector<tavril::CountedPtr<tavril::Body>> globes;
    std::vector<Eigen::Vector3d> positions;
    std::vector<double> radii;
    for (std::size_t i = 0; i < count; ++i) {
        const double distance = std::pow(10.0, logDistance(random));
        const double a = angle(random);
        positions.emplace_back(distance * std::cos(a), distance * std::sin(a), 0.0);
        radii.push_back(std::pow(10.0, logRadius(random)));
        auto geometry = tavril::makeCounted<tavril::WorldGeometry>();
        // The axes are full diameters: a radius of 100 km goes in as 200.
        geometry->setEllipsoidAxes(Eigen::Vector3f::Constant(float(2.0 * radii.back())));
        globes.push_back(tavril::makeCounted<tavril::Body>());
        globes.back()->setGeometry(geometry);
    }
    auto volumes = tavril::makeCounted<tavril::EclipseShadowVolumeSet>();
    std::size_t found = 0;
    for (auto _ : state) {
        volumes->clear();
        for (std::size_t i = 0; i < count; ++i) {
            volumes->addShadow(globes[i].get(), positions[i], Eigen::Quaternionf::Identity(), Eigen::Vector3d::Zero(),
                6.96e5);
        }
        volumes->frustumCull();
        // Reset on each pass, so that the counter reports the shadowed globes of one pass, not a
        // sum over iterations.
        found = 0;
        for (std::size_t i = 0; i < count; ++i) {
            found += volumes->findShadows(globes[i].get(), positions[i], radii[i]) ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["shadowed"] = double(found);
}

} // namespace

BENCHMARK(volumesAndQueries)->Arg(50)->Arg(200)->Arg(1000);

BENCHMARK_MAIN();
