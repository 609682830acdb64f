// Loading generated JSON catalogs of bodies around the Sun into a fresh
// universe (the whole of loadCatalogFile, from the file's bytes to the last
// body added), and admitting the loaded bodies to the view's universe as the
// main window does after a load.
//   loadGeneratedCatalog: 10,000 bodies, each with a Keplerian trajectory, a
//     label, a trajectory plot and a globe;
//   loadPlainCatalog: 10,000 and 100,000 bodies with a Keplerian trajectory
//     and a label only, the shape of the element catalogs mission users load;
//   admitToView: the same plain bodies handed to the view one by one, after
//     the universe has made room for them, as the main window does; for the
//     large catalog also the time its first 10,000 bodies took.

#include "app/catalog/catalog_contents.h"
#include "app/catalog/catalog_loader.h"
#include "app/catalog/universe_catalog.h"
#include "app/view/simulation_settings.h"
#include "app/view/universe_view.h"
#include "bench/generated_catalog.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/universe.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

namespace {

tavril::CountedPtr<tavril::Universe> universeWithSun()
{
    auto universe = tavril::makeCounted<tavril::Universe>();
    auto sun = tavril::makeCounted<tavril::Body>();
    sun->setName("Sun");
    auto arc = tavril::makeCounted<tavril::Arc>();
    arc->setDuration(1e12);
    sun->chronology()->addArc(arc);
    sun->chronology()->setBeginning(-5e11);
    universe->addEntity(sun);
    return universe;
}

// One file per size and kind for the whole run, in a directory that outlives the cases.
QString generatedCatalog(int bodyCount, GeneratedBodies bodies)
{
    static QTemporaryDir directory;
    static std::map<std::pair<int, GeneratedBodies>, QString> written;
    QString& fileName = written[{ bodyCount, bodies }];
    if (fileName.isEmpty()) {
        const QString candidate = directory.filePath(
            QStringLiteral("generated-%1-%2.json").arg(bodyCount).arg(int(bodies)));
        if (directory.isValid() && writeGeneratedCatalog(candidate, bodyCount, bodies)) {
            fileName = candidate;
        }
    }
    return fileName;
}

// A universe and object catalog holding the Sun, as the main window starts them.
struct Scene {
    tavril::CountedPtr<tavril::Universe> universe = universeWithSun();
    std::unique_ptr<UniverseCatalog> catalog = std::make_unique<UniverseCatalog>();
    Scene() { catalog->addBody(QStringLiteral("Sun"), universe->entities().front(), nullptr); }
};

void loadCatalog(benchmark::State& state, GeneratedBodies bodies)
{
    const QString fileName = generatedCatalog(int(state.range(0)), bodies);
    if (fileName.isEmpty()) {
        state.SkipWithError("cannot write the generated catalog");
        return;
    }
    int loaded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        {
            CatalogLoader loader(scene->universe);
            const auto contents = loader.loadCatalogFile(fileName, scene->catalog.get());
            loaded = int(contents->bodyNames.size());
        }
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    if (loaded != state.range(0)) {
        state.SkipWithError("the catalog did not load every body");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void loadGeneratedCatalog(benchmark::State& state)
{
    loadCatalog(state, GeneratedBodies::Decorated);
}

void loadPlainCatalog(benchmark::State& state)
{
    loadCatalog(state, GeneratedBodies::Plain);
}

// Also reports, for more bodies than that, the time taken by the first
// FirstBodies of the same admission: admission grows linearly when the whole
// costs about size / FirstBodies times as much. Set apart from a separate
// run of FirstBodies, it is free of the processor cache that a small
// catalog still fits in and a large one does not.
constexpr int FirstBodies = 10000;

void admitToView(benchmark::State& state)
{
    const QString fileName = generatedCatalog(int(state.range(0)), GeneratedBodies::Plain);
    if (fileName.isEmpty()) {
        state.SkipWithError("cannot write the generated catalog");
        return;
    }
    using Clock = std::chrono::steady_clock;
    std::size_t admitted = 0;
    double firstMs = 0.0;
    double totalMs = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        // Built and torn down untimed: the figure is the admission alone.
        auto scene = std::make_unique<Scene>();
        auto settings = std::make_unique<SimulationSettings>();
        auto view = std::make_unique<UniverseView>(scene->universe, scene->catalog.get(), settings.get());
        view->setUpdateInterval(1000000);
        auto loader = std::make_unique<CatalogLoader>(tavril::makeCounted<tavril::Universe>());
        auto contents = loader->loadCatalogFile(fileName, scene->catalog.get());
        state.ResumeTiming();
        const auto start = Clock::now();
        scene->universe->reserve(scene->universe->entityList().size() + std::size_t(contents->bodyNames.size()));
        int handed = 0;
        for (const QString& name : contents->bodyNames) {
            if (tavril::Entity* body = scene->catalog->find(name, UniverseCatalog::ExactMatch)) {
                view->replaceEntity(tavril::CountedPtr<tavril::Entity>(body), scene->catalog->findInfo(name));
            }
            if (++handed == FirstBodies) {
                firstMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            }
        }
        totalMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.PauseTiming();
        admitted = scene->universe->entityList().size() - 1;
        view.reset();
        contents.reset();
        loader.reset();
        scene.reset();
        settings.reset();
        state.ResumeTiming();
    }
    if (admitted != std::size_t(state.range(0))) {
        state.SkipWithError("the view did not admit every body");
    }
    if (state.range(0) > FirstBodies) {
        state.counters["first 10000 ms"] = firstMs;
        state.counters["whole/first"] = totalMs / firstMs;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(loadGeneratedCatalog)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(loadPlainCatalog)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
// Each run builds its view and loads its catalog untimed: one admission per run.
BENCHMARK(admitToView)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
