// The texture loader's own work per frame on the GL thread, in the tests' GL
// context (Mesa's software renderer): results arriving from the worker,
// eviction, uploads and the stamps of the textures drawn, for a model whose
// every material names its own texture and all of them are in view. A stand-in
// worker answers each request to read with a decoded image by the next frame,
// and each to measure at once, so that the figures hold the GL thread's work
// alone.

#include "app/textures/network_texture_loader.h"
#include "tavril/render/texture_map.h"
#include "tavril/scene/debug_log.h"
#include "tests/support/gl_test_context.h"

#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void quiet(const char*) { }

struct ModelInView {
    tavril::CountedPtr<NetworkTextureLoader> loader;
    std::vector<tavril::TextureMap*> textures;
    std::vector<tavril::TextureMap*> requested;
    QImage image;
};

// count textures of side x side pixels, asked for by no file: the stand-in
// worker records each request.
bool setUp(benchmark::State& state, ModelInView& model, int count, int side)
{
    if (!testsupport::GLTestContext::makeCurrent()) {
        state.SkipWithError(testsupport::GLTestContext::failureReason().c_str());
        return false;
    }
    tavril::setDebugLogSink(&quiet);
    model.loader = tavril::makeCounted<NetworkTextureLoader>(false);
    NetworkTextureLoader* loader = model.loader.get();
    const quint64 imageBytes = quint64(side) * quint64(side) * 4;
    QObject::disconnect(loader, &NetworkTextureLoader::localTextureSizeRequested, nullptr, nullptr);
    QObject::connect(loader, &NetworkTextureLoader::localTextureSizeRequested,
        [loader, imageBytes](tavril::TextureMap* texture) { loader->admitMeasuredTexture(texture, imageBytes); });
    QObject::disconnect(loader, &NetworkTextureLoader::localTextureRequested, nullptr, nullptr);
    std::vector<tavril::TextureMap*>* requested = &model.requested;
    QObject::connect(loader, &NetworkTextureLoader::localTextureRequested,
        [requested](tavril::TextureMap* texture) { requested->push_back(texture); });
    model.image = QImage(side, side, QImage::Format_RGB32);
    model.image.fill(qRgb(90, 140, 200));
    for (int i = 0; i < count; ++i) {
        model.textures.push_back(
            model.loader->loadTexture("material" + std::to_string(i) + ".png", tavril::TextureProperties()));
    }
    return true;
}

// One frame as the view runs it, after the worker's answers to the last one
// have arrived; returns its wall time in seconds.
double runFrame(ModelInView& model)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<tavril::TextureMap*> answered;
    answered.swap(model.requested);
    for (tavril::TextureMap* texture : answered) {
        model.loader->queueTexture(texture, model.image);
    }
    model.loader->incrementFrameCount();
    model.loader->evictTextures();
    model.loader->uploadQueuedTextures();
    for (tavril::TextureMap* texture : model.textures) {
        texture->makeResident();
    }
    glFinish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void reportMemory(benchmark::State& state, const ModelInView& model)
{
    int resident = 0;
    for (const tavril::TextureMap* texture : model.textures) {
        resident += texture->status() == tavril::TextureMap::Ready ? 1 : 0;
    }
    state.counters["resident_textures"] = resident;
    state.counters["resident_MiB"] = double(model.loader->textureMemoryUsed()) / double(1 << 20);
}

// The first 64 frames after the model comes into view: the time is the
// slowest of them, when the arrived textures are uploaded.
void BM_ModelComingIntoView(benchmark::State& state)
{
    const int count = int(state.range(0));
    const int side = int(state.range(1));
    ModelInView last;
    for (auto _ : state) {
        ModelInView model;
        if (!setUp(state, model, count, side)) {
            return;
        }
        double slowest = 0.0;
        double total = 0.0;
        for (int frame = 0; frame < 64; ++frame) {
            const double seconds = runFrame(model);
            slowest = std::max(slowest, seconds);
            total += seconds;
        }
        state.SetIterationTime(slowest);
        state.counters["mean_frame_ms"] = total / 64.0 * 1e3;
        reportMemory(state, model);
        model.loader = nullptr;
    }
}

// Frames once the loader asks for nothing more, the model still in view:
// what every further frame costs while it stays there; and the mean of the
// frames until then, while the textures that fit arrive.
void BM_ModelInViewSettled(benchmark::State& state)
{
    ModelInView model;
    if (!setUp(state, model, int(state.range(0)), int(state.range(1)))) {
        return;
    }
    int frames = 0;
    double settling = 0.0;
    do {
        settling += runFrame(model);
        ++frames;
    } while (!model.requested.empty() && frames < 100000);
    state.counters["frames_to_settle"] = frames;
    state.counters["settling_frame_ms"] = settling / frames * 1e3;
    for (auto _ : state) {
        state.SetIterationTime(runFrame(model));
    }
    reportMemory(state, model);
}

// Results arriving between frames while the textures of a model all wait
// (drawn, and each result making room only for the next): each takes the
// most recently drawn waiting texture and asks for it. The time is per
// result; some 49,000 textures wait on average.
void BM_ResultArrivingWhileTexturesWait(benchmark::State& state)
{
    ModelInView model;
    if (!setUp(state, model, int(state.range(0)), 4)) {
        return;
    }
    model.loader->setMemoryBudget(std::uint64_t(1) << 20);
    model.loader->incrementFrameCount();
    for (tavril::TextureMap* texture : model.textures) {
        texture->makeResident();
    }
    std::size_t answered = 0;
    for (auto _ : state) {
        model.loader->queueTexture(model.requested[answered++], model.image);
    }
    state.counters["waiting_at_end"] = double(model.loader->waitingCount());
}

} // namespace

BENCHMARK(BM_ResultArrivingWhileTexturesWait)->Arg(65535)->Iterations(32768)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModelComingIntoView)
    ->Args({ 1024, 512 })
    ->Args({ 16384, 64 })
    ->Args({ 65535, 64 })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_ModelInViewSettled)
    ->Args({ 1024, 512 })
    ->Args({ 16384, 64 })
    ->Args({ 65535, 64 })
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
