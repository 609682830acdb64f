// Frames drawn in the GL test context (Mesa's software renderer, so the
// figures bound what a GPU pays from above): a swarm of 1,000,000 bodies in
// its one draw call, and an emitter's 200,000 particles through the render
// context's particle path.

#include "app/observations/keplerian_swarm.h"
#include "common/constants.h"
#include "tavril/geometry/disc_generator.h"
#include "tavril/geometry/particle_emitter.h"
#include "tavril/render/material.h"
#include "tavril/render/render_context.h"
#include "tavril/render/view_projection.h"
#include "tavril/scene/debug_log.h"
#include "tavril/scene/orbital_elements.h"
#include "tests/support/gl_test_context.h"

#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

void quiet(const char*) { }

// Makes the GL context current and returns a render context with a square orthographic view
// reaching halfWidth to each side of the centre. On failure it marks the benchmark as skipped and
// returns null, and the caller must then return without entering its loop.
std::unique_ptr<tavril::RenderContext> makeContext(benchmark::State& state, float halfWidth)
{
    if (!testsupport::GLTestContext::makeCurrent()) {
        state.SkipWithError(testsupport::GLTestContext::failureReason().c_str());
        return nullptr;
    }
    tavril::setDebugLogSink(&quiet);
    std::unique_ptr<tavril::RenderContext> rc(tavril::RenderContext::createContext(true, 0));
    if (!rc) {
        state.SkipWithError("no render context");
        return nullptr;
    }
    rc->setViewportSize(testsupport::GLTestContext::Width, testsupport::GLTestContext::Height);
    // The depth range is far wider than either scene: a swarm body gets at most 3 x 1.3 = 3.9 au
    // from the centre, about 5.8e8 km, against 1e10.
    rc->setProjection(tavril::ViewProjection::createOrthographic(
        -halfWidth, halfWidth, -halfWidth, halfWidth, -1e10f, 1e10f));
    rc->setRenderPass(1);
    return rc;
}

void BM_DrawSwarm(benchmark::State& state)
{
    auto rc = makeContext(state, float(3.0 * kKilometersPerAu));
    if (!rc) {
        return;
    }
    auto swarm = tavril::makeCounted<KeplerianSwarm>();
    swarm->setEpoch(0.0);
    swarm->setFadeSize(0.0f);
    // A fixed seed, so the library's repeated calls of this function, and later runs, draw the
    // same orbits.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < state.range(0); ++i) {
        tavril::OrbitalElements elements;
        const double a = 2.0 + unit(random);
        elements.eccentricity = unit(random) * 0.3;
        // Periapsis is (1 − e) a: for a = 2.5 au and e = 0.2 it is 2 au.
        elements.periapsisDistance = (1.0 - elements.eccentricity) * a * kKilometersPerAu;
        elements.inclination = unit(random) * 0.5;
        elements.ascendingNode = unit(random) * kTwoPi;
        elements.argumentOfPeriapsis = unit(random) * kTwoPi;
        elements.meanAnomaly = unit(random) * kTwoPi;
        // Kepler's third law about the Sun: the period in years is a^1.5 with a in au. For a =
        // 2.25 that is 3.375 years, or about 5.9e-8 radians per second.
        elements.meanMotion = kTwoPi / (std::pow(a, 1.5) * 365.25 * kSecondsPerDay);
        swarm->addObject(elements, -1e9);
    }
    double t = 0.0;
    swarm->render(*rc, t); // uploads the orbits and builds the program
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        swarm->render(*rc, t);
        glFinish();
        // A day further each frame, so no frame repeats the positions of the one before.
        t += kSecondsPerDay;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    rc.reset();
    tavril::RenderContext::releaseAll();
}
// Wall time, because the software renderer can work in threads of its own, which this thread's CPU
// time would leave out.
BENCHMARK(BM_DrawSwarm)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawParticles(benchmark::State& state)
{
    auto rc = makeContext(state, 200.0f);
    if (!rc) {
        return;
    }
    auto emitter = tavril::makeCounted<tavril::ParticleEmitter>();
    emitter->setGenerator(tavril::makeCounted<tavril::DiscGenerator>(100.0f, Eigen::Vector3f(0, 0, 1)));
    // The particles alive at once are rate x lifetime: 200,000 / 10 = 20,000 a second, each living
    // 10 s, gives the 200,000 of the argument. The 10 here and the lifetime below must stay equal.
    emitter->setSpawnRate(double(state.range(0)) / 10.0);
    emitter->setLifetime(10.0);
    emitter->setEndTime(1000.0);
    emitter->setStartSize(0.2f);
    emitter->setEndSize(0.5f);
    tavril::Material material;
    material.diffuse = tavril::Spectrum(1.0f, 1.0f, 1.0f);
    material.blendMode = tavril::Material::Additive;
    // Many lifetimes in, so the number of particles is steady. At 1/60 s a frame, 30,000 frames
    // pass before the emitter's end time of 1000.
    double t = 500.0;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        rc->bindMaterial(material);
        rc->drawParticles(*emitter, t);
        glFinish();
        t += 1.0 / 60.0;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    rc.reset();
    tavril::RenderContext::releaseAll();
}
BENCHMARK(BM_DrawParticles)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
