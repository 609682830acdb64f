// The catalog's clean-up of a freshly imported mesh, step by step, on one
// million triangles emitted as importers emit them (three vertices per
// triangle, positions, normals and texture coordinates), in four submeshes
// whose batches use eight materials, four of them duplicates.
#include "tavril/geometry/mesh_geometry.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

using tavril::CountedPtr;
using tavril::DrawBatch;
using tavril::makeCounted;
using tavril::MeshGeometry;
using tavril::Submesh;
using tavril::VertexData;
using tavril::VertexLayout;

namespace {

constexpr int kColumns = 1000;
constexpr int kRows = 500; // 2 × 1000 × 500 = one million triangles
// kRows has to stay a multiple of kSubmeshes: each submesh takes 500 / 4 = 125 rows, and a
// remainder of this integer division would be dropped from the mesh.
constexpr int kSubmeshes = 4;
constexpr int kMaterials = 8;

// Built afresh for each iteration, since the clean-up steps change the mesh in place. Each submesh
// holds 125 rows × 1000 cells × 6 = 750,000 vertices, three million in all, for a grid of only
// 1001 × 501 = 501,501 distinct corners.
CountedPtr<MeshGeometry> importedMesh()
{
    auto mesh = makeCounted<MeshGeometry>();
    for (int m = 0; m < kMaterials; ++m) {
        auto material = makeCounted<tavril::Material>();
        // Materials m and m + 4 get the same colour (1 and 5 both start with 0.25), which makes
        // the duplicates.
        material->diffuse = tavril::Spectrum(float(m % 4) / 4.0f, 0.5f, 0.5f);
        mesh->addMaterial(material.get());
    }
    const VertexLayout& layout = VertexLayout::PositionNormalTexLayout();
    const int rowsPerSubmesh = kRows / kSubmeshes;
    for (int s = 0; s < kSubmeshes; ++s) {
        std::vector<float> values;
        values.reserve(std::size_t(rowsPerSubmesh) * kColumns * 6 * 8);
        // Appends one corner as eight floats in the order of the layout. The values depend on i
        // and j alone, so the copies of a corner shared by up to six triangles are equal to the
        // bit, even across the border of two submeshes.
        auto emit = [&](int i, int j) {
            const float x = float(i);
            const float y = float(j);
            values.insert(values.end(),
                { x, y, std::sin(x * 0.05f) * std::cos(y * 0.03f), 0.0f, 0.0f, 1.0f, x / kColumns, y / kRows });
        };
        for (int j = s * rowsPerSubmesh; j < (s + 1) * rowsPerSubmesh; ++j) {
            for (int i = 0; i < kColumns; ++i) {
                emit(i, j), emit(i + 1, j), emit(i + 1, j + 1), emit(i, j), emit(i + 1, j + 1), emit(i, j + 1);
            }
        }
        std::vector<unsigned char> block(values.size() * sizeof(float));
        std::memcpy(block.data(), values.data(), block.size());
        const auto vertexCount = static_cast<std::uint32_t>(values.size() / 8);
        auto submesh = makeCounted<Submesh>(std::make_unique<VertexData>(std::move(block), vertexCount, layout));
        // One batch per grid row, as a 3DS face-material list gives them.
        const std::uint32_t rowVertices = kColumns * 6;
        for (int r = 0; r < rowsPerSubmesh; ++r) {
            // Vertices count from 0 again in each submesh: row 9, for instance, draws 2000
            // triangles from vertex 9 × 6000 = 54,000 with material 1.
            submesh->addDrawBatch(
                std::make_unique<DrawBatch>(DrawBatch::TriangleList, kColumns * 2, r * rowVertices),
                std::uint32_t(r % kMaterials));
        }
        mesh->addSubmesh(submesh.get());
    }
    return mesh;
}

// The order matters: BM_CleanUpStep takes a position in this list as its argument and runs the
// steps before it as preparation. Adding or removing a step also means changing DenseRange(0, 3)
// below.
const std::vector<std::function<void(MeshGeometry&)>>& steps()
{
    static const std::vector<std::function<void(MeshGeometry&)>> catalogOrder = {
        [](MeshGeometry& mesh) { mesh.mergeSubmeshes(); },
        [](MeshGeometry& mesh) { mesh.uniquifyVertices(0.0f, 0.0f, 0.0f); },
        [](MeshGeometry& mesh) { mesh.mergeMaterials(); },
        [](MeshGeometry& mesh) { mesh.compressIndices(); },
    };
    return catalogOrder;
}

// Times step state.range(0) alone, the steps before it run untimed.
void BM_CleanUpStep(benchmark::State& state)
{
    const auto step = std::size_t(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        CountedPtr<MeshGeometry> mesh = importedMesh();
        for (std::size_t k = 0; k < step; ++k) {
            steps()[k](*mesh);
        }
        state.ResumeTiming();
        steps()[step](*mesh);
        benchmark::DoNotOptimize(mesh->submesh(0)->vertices().vertexCount());
        state.PauseTiming();
        // Releases the mesh while the clock is stopped; at the end of the loop body its release
        // would be timed. The clock has to run again before the next iteration.
        mesh = CountedPtr<MeshGeometry>();
        state.ResumeTiming();
    }
}
// Without a fixed count the library would choose one from the timed part alone, and a quick step
// would bring many long untimed builds.
BENCHMARK(BM_CleanUpStep)
    ->ArgName("step")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_CleanUpAll(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        CountedPtr<MeshGeometry> mesh = importedMesh();
        state.ResumeTiming();
        for (const auto& step : steps()) {
            step(*mesh);
        }
        benchmark::DoNotOptimize(mesh->submesh(0)->vertices().vertexCount());
        state.PauseTiming();
        mesh = CountedPtr<MeshGeometry>();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CleanUpAll)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
