#include "app/textures/name_template_tiled_map.h"

#include "tavril/render/texture_map.h"
#include "tavril/render/texture_map_loader.h"

#include <benchmark/benchmark.h>

namespace {

// Leaves every tile loading, as while a globe waits for its files: each
// request then climbs to level 0.
class WaitingLoader : public tavril::TextureMapLoader {
public:
    void handleMakeResident(tavril::TextureMap* texture) override { texture->setStatus(tavril::TextureMap::Loading); }
};

// One frame's tile requests for an 8 × 8 patch of a deep level, after the
// first frame has named and recorded every tile on the way up.
void patchOfWaitingTiles(benchmark::State& state)
{
    const auto level = static_cast<std::uint32_t>(state.range(0));
    auto loader = tavril::makeCounted<WaitingLoader>();
    auto map = tavril::makeCounted<NameTemplateTiledMap>(loader.get(), "tiles/%level/%column_%row.png", 512, 20);
    const std::uint32_t first = (1u << level) / 2;
    for (auto _ : state) {
        for (std::uint32_t row = first; row < first + 8; ++row) {
            for (std::uint32_t column = first; column < first + 8; ++column) {
                benchmark::DoNotOptimize(map->tile(level, column, row));
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * 64);
}

} // namespace

BENCHMARK(patchOfWaitingTiles)->Arg(4)->Arg(10)->Arg(16);

BENCHMARK_MAIN();
