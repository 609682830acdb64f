// Loading a generated JSON catalog of 10,000 small bodies around the Sun,
// each with a Keplerian trajectory, a label and a trajectory plot, into a
// fresh universe: the whole of loadCatalogFile, from the file's bytes to the
// last body added.

#include "app/catalog/catalog_contents.h"
#include "app/catalog/catalog_loader.h"
#include "app/catalog/universe_catalog.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/universe.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

// A main-belt-like population: the same catalog for every run.
QString writeCatalog(const QString& fileName, int bodyCount)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        return QString();
    }
    QTextStream out(&file);
    out.setRealNumberPrecision(10);
    out << "{\n\"version\": \"1.0\",\n\"name\": \"Generated bodies\",\n\"items\": [\n";
    std::mt19937 random(42);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < bodyCount; ++i) {
        const double a = 2.1 + 1.2 * unit(random);
        out << (i ? ",\n" : "") << "{\"name\": \"Body " << i + 1 << "\", \"class\": \"asteroid\", \"center\": \"Sun\","
            << " \"label\": {\"color\": \"#a0a0a0\"},"
            << " \"trajectoryPlot\": {\"color\": \"#606060\", \"sampleCount\": 100, \"fade\": 0.5},"
            << " \"trajectoryFrame\": \"EclipticJ2000\","
            << " \"trajectory\": {\"type\": \"Keplerian\", \"semiMajorAxis\": \"" << a << " au\","
            << " \"period\": \"" << std::pow(a, 1.5) << " y\", \"eccentricity\": " << 0.3 * unit(random)
            << ", \"inclination\": " << 20.0 * unit(random) << ", \"ascendingNode\": " << 360.0 * unit(random)
            << ", \"argumentOfPeriapsis\": " << 360.0 * unit(random) << ", \"meanAnomaly\": " << 360.0 * unit(random)
            << ", \"epoch\": 2451545.0},"
            << " \"geometry\": {\"type\": \"Globe\", \"radius\": " << 1.0 + 50.0 * unit(random) << "}}";
    }
    out << "\n]\n}\n";
    out.flush();
    return file.error() == QFileDevice::NoError ? fileName : QString();
}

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

void loadGeneratedCatalog(benchmark::State& state)
{
    QTemporaryDir directory;
    const QString fileName
        = writeCatalog(directory.filePath(QStringLiteral("generated.json")), int(state.range(0)));
    if (fileName.isEmpty()) {
        state.SkipWithError("cannot write the generated catalog");
        return;
    }
    int bodies = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto universe = universeWithSun();
        auto catalog = std::make_unique<UniverseCatalog>();
        catalog->addBody(QStringLiteral("Sun"), universe->entities().front(), nullptr);
        state.ResumeTiming();
        {
            CatalogLoader loader(universe);
            const auto contents = loader.loadCatalogFile(fileName, catalog.get());
            bodies = int(contents->bodyNames.size());
        }
        state.PauseTiming();
        catalog.reset();
        universe = nullptr;
        state.ResumeTiming();
    }
    if (bodies != state.range(0)) {
        state.SkipWithError("the catalog did not load every body");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(loadGeneratedCatalog)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
