/*
 * Times loading the star file into a catalog, reading the same file as plain bytes, and looking up
 * stars by id. The two file cases read one path and skip with a message when it is missing, so
 * their times can be set side by side. The look-up case fills a catalog in memory and needs no
 * file.
 */
#include "app/catalog/star_catalog_file.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Start-up's read of the data directory's star file, index included.
void loadTycho2Stars(benchmark::State& state)
{
    const QString fileName = QStringLiteral(ORRELIS_DATA_DIR "/tycho2.stars");
    if (!QFile::exists(fileName)) {
        state.SkipWithError("no tycho2.stars in the data directory: run scripts/prepare-data.sh");
        return;
    }
    std::size_t stars = 0;
    for (auto _ : state) {
        const auto catalog = loadStarCatalog(fileName);
        // A load that fails counts as 0 stars.
        stars = catalog ? catalog->stars().size() : 0;
        benchmark::DoNotOptimize(stars);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * stars));
}

// The physical limit of the load above: the same file's bytes read into memory.
void readTycho2Bytes(benchmark::State& state)
{
    const std::string fileName = ORRELIS_DATA_DIR "/tycho2.stars";
    if (!QFile::exists(QString::fromStdString(fileName))) {
        state.SkipWithError("no tycho2.stars in the data directory: run scripts/prepare-data.sh");
        return;
    }
    std::size_t size = 0;
    for (auto _ : state) {
        // Opened at the end, so tellg gives the file's size; seekg must then go back to 0 before
        // the read.
        std::ifstream in(fileName, std::ios::binary | std::ios::ate);
        std::vector<char> bytes(static_cast<std::size_t>(in.tellg()));
        in.seekg(0);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// Look-ups of every constellation figure's stars, as buildLines makes them.
void findStars(benchmark::State& state)
{
    tavril::StarCatalog catalog;
    // The largest id is 2,499,999 x 1663 = 4,157,498,337, which fits in 32 bits, so no two stars
    // share one.
    for (std::uint32_t i = 0; i < 2500000; ++i) {
        catalog.addStar(i * 1663u, 0.0f, 0.0f, 10.0f, 0.5f);
    }
    catalog.buildCatalogIndex();
    std::uint32_t id = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(catalog.findStar(id));
        // A step of 7919 stars, so neighbouring look-ups land far apart.
        id += 7919u * 1663u;
    }
}

} // namespace

BENCHMARK(loadTycho2Stars)->Unit(benchmark::kMillisecond);
BENCHMARK(readTycho2Bytes)->Unit(benchmark::kMillisecond);
BENCHMARK(findStars);

BENCHMARK_MAIN();
