/*
 * Times the reading of mesh files from a system directory, with or without four clean-up calls
 * after it, and the merging of vertices alone. Each benchmark first checks that its file exists,
 * then sends the debug log to an empty function during its loop and sets the sink to null after
 * it. The two forms of importModel differ only in the clean-up, so the difference of their times
 * is its cost.
 */
#include "tavril/geometry/mesh_geometry.h"
#include "tavril/scene/debug_log.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <string>

// Real models of Debian's glmark2-data, read where the package puts them:
// the import alone, and the import followed by the catalog's clean-up.
namespace {

const std::string modelDirectory = "/usr/share/glmark2/models/";

void discard(const char*)
{
}

// When this returns false the benchmark is already marked as skipped, and the caller has only to
// return.
bool present(benchmark::State& state, const std::string& path)
{
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0) {
        state.SkipWithError(("missing " + path + " (install glmark2-data)").c_str());
        return false;
    }
    return true;
}

void importModel(benchmark::State& state, const char* name, bool cleanUp)
{
    const std::string path = modelDirectory + name;
    if (!present(state, path)) {
        return;
    }
    tavril::setDebugLogSink(discard);
    for (auto _ : state) {
        tavril::CountedPtr<tavril::MeshGeometry> mesh = tavril::MeshGeometry::loadFromFile(path, nullptr);
        // A null mesh from the import passes over the clean-up.
        if (cleanUp && mesh) {
            mesh->mergeSubmeshes();
            mesh->uniquifyVertices(0.0f, 0.0f, 0.0f);
            mesh->mergeMaterials();
            mesh->compressIndices();
        }
        benchmark::DoNotOptimize(mesh.get());
    }
    tavril::setDebugLogSink(nullptr);
}

void uniquifyOnly(benchmark::State& state, const char* name)
{
    const std::string path = modelDirectory + name;
    if (!present(state, path)) {
        return;
    }
    tavril::setDebugLogSink(discard);
    for (auto _ : state) {
        state.PauseTiming();
        tavril::CountedPtr<tavril::MeshGeometry> mesh = tavril::MeshGeometry::loadFromFile(path, nullptr);
        mesh->mergeSubmeshes();
        state.ResumeTiming();
        // The merge changes the mesh, hence a new import in each iteration with the clock stopped.
        // The mesh pointer goes at the end of the body with the clock running, so the time
        // includes its release.
        mesh->uniquifyVertices(0.0f, 0.0f, 0.0f);
        benchmark::DoNotOptimize(mesh.get());
    }
    tavril::setDebugLogSink(nullptr);
}

BENCHMARK_CAPTURE(importModel, bunny_obj, "bunny.obj", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(importModel, bunny_obj_and_cleanup, "bunny.obj", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(uniquifyOnly, bunny_obj, "bunny.obj")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(importModel, asteroid_high_3ds, "asteroid-high.3ds", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(importModel, asteroid_high_3ds_and_cleanup, "asteroid-high.3ds", true)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
