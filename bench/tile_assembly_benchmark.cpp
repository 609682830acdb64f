#include "app/textures/wms_requester.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A server image with detail everywhere, so that scaling and PNG compression
// do their full work.
QImage serverImage(int seed)
{
    QImage image(480, 480, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            line[x] = qRgb((x * 7 + seed * 31) & 255, (y * 5 + x) & 255, (x ^ y) & 255);
        }
    }
    return image;
}

// The level-0 tile of the 480-pixel Earth grid: four server images painted
// into one 512-pixel tile, which is then written as the kept PNG file.
void tileFromFourImages(benchmark::State& state)
{
    const SurfaceDefinition grid { QStringLiteral("http://127.0.0.1/wms?layers=x"), 480, 480, -180, -166, 76, 90 };
    QVector<PlannedPiece> pieces;
    if (!planTilePieces(grid, QRectF(-180, -90, 180, 180), 512, pieces) || pieces.size() != 4) {
        state.SkipWithError("the grid does not give four images");
        return;
    }
    const QImage images[] = { serverImage(0), serverImage(1), serverImage(2), serverImage(3) };
    QTemporaryDir directory;
    const QString file = directory.filePath(QStringLiteral("earth/earth,0,0,0.png"));
    const bool save = state.range(0) != 0;
    for (auto _ : state) {
        TileAssembly tile;
        tile.width = 512;
        tile.height = 512;
        for (int i = 0; i < 4; ++i) {
            paintTilePiece(tile, images[i], pieces[i].target);
        }
        if (save && !saveTileImage(tile.image, file)) {
            state.SkipWithError("the tile file could not be written");
            return;
        }
        benchmark::DoNotOptimize(tile.image.constBits());
    }
}

} // namespace

// 0: painted only; 1: painted and saved.
BENCHMARK(tileFromFourImages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
