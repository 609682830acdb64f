// One frame of a particle emitter at the catalog's limit of 200,000 live
// particles, handed to a renderer that only counts them: the generation cost
// that every frame pays before drawing. And one frame of a system of 200
// such emitters, thinned to a system's budget as its drawing thins them.

#include "tavril/geometry/disc_generator.h"
#include "tavril/geometry/particle_budget.h"
#include "tavril/geometry/particle_emitter.h"
#include "tavril/geometry/particle_system_geometry.h"
#include "tavril/render/particle_renderer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Adds up the counts over calls, so an emitter may hand over its particles in several portions. A
// new renderer for each frame starts the total at zero.
class CountingRenderer : public tavril::ParticleRenderer {
public:
    void renderParticles(const tavril::Particle* particles, std::size_t count) override
    {
        benchmark::DoNotOptimize(particles);
        total += count;
    }
    std::size_t total = 0;
};

tavril::CountedPtr<tavril::ParticleEmitter> discEmitter(double liveParticles)
{
    auto emitter = tavril::makeCounted<tavril::ParticleEmitter>();
    emitter->setGenerator(tavril::makeCounted<tavril::DiscGenerator>(100.0f, Eigen::Vector3f(0, 0, 1)));
    // Rate times lifetime gives the live number: 200,000 / 10 = 20,000 spawned a second, each
    // living 10 s, make 200,000 at a time.
    emitter->setSpawnRate(liveParticles / 10.0);
    emitter->setLifetime(10.0);
    emitter->setEndTime(1000.0);
    emitter->setVelocityVariation(0.2f);
    emitter->setForce(Eigen::Vector3f(0, 0, -0.01f));
    emitter->setColorKeyCount(2);
    return emitter;
}

void BM_GenerateParticles(benchmark::State& state)
{
    const tavril::CountedPtr<tavril::ParticleEmitter> emitter = discEmitter(double(state.range(0)));
    // Kept across frames, so that the storage reserved here is reused and not allocated in each
    // timed frame.
    std::vector<tavril::Particle> buffer;
    buffer.reserve(4096);
    // 500 s before the emitter's end time: at 1/60 s a frame, 30,000 frames pass before t reaches
    // it.
    double t = 500.0;
    for (auto _ : state) {
        CountingRenderer renderer;
        emitter->generateParticles(t, buffer, renderer);
        benchmark::DoNotOptimize(renderer.total);
        t += 1.0 / 60.0;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GenerateParticles)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_GenerateThinnedSystem(benchmark::State& state)
{
    tavril::ParticleSystemGeometry system;
    for (int i = 0; i < 200; ++i) {
        system.addEmitter(discEmitter(200000.0).get(), nullptr);
    }
    // 200 emitters of 200,000 particles ask for 40 million in all. The one share serves every
    // emitter and frame, and is worked out before the loop because the emitters do not change.
    const double share
        = tavril::particleShare(system.requestedParticles(), double(tavril::MaxSystemParticles));
    std::vector<tavril::Particle> buffer;
    buffer.reserve(4096);
    double t = 500.0;
    std::size_t particles = 0;
    for (auto _ : state) {
        CountingRenderer renderer;
        for (const auto& emitter : system.emitters()) {
            emitter->generateParticles(t, buffer, renderer, share);
        }
        // Overwritten in each frame, so the counter reports the last frame and not a sum over the
        // run.
        particles = renderer.total;
        t += 1.0 / 60.0;
    }
    state.counters["particles"] = double(particles);
}
BENCHMARK(BM_GenerateThinnedSystem)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
