// The view's own work per frame with the full default data: the time from
// the start of a frame's synchronisation to the end of the view's render
// pass, with every GL call issued but before the swap (Mesa's software
// renderer rasterises on its own threads meanwhile). The wall time is the
// figure; "cpu ms" is the GUI thread's processor time in it.
//   0: the default scene (Sun, planets, major moons) with the planets'
//      orbits and the labels on;
//   1: the same with 10,000 Earth satellites from generated two-line element
//      sets, each with a label and an orbit plot, as the add-on catalogs
//      write them;
//   2: the default scene with 100,000 generated bodies on Keplerian orbits
//      about the Sun, each with a label and no geometry, as element catalogs
//      write them: a plain body's label fades by its orbit's size, so all
//      100,000 labels show at the default view;
//   3: the same bodies with a label fade size of 1000 km, so that every label
//      is faded out at the default view.
// Each case unloads the catalog it loaded.
// unloadCatalog: unloading 10,000 and 100,000 plain generated bodies, and
// 2,000 and 20,000 decorated ones (each with a trajectory plot about the Sun).
// Runs in the window of one program start under the X server of DISPLAY.

#include "app/shell/orrelis.h"
#include "app/shell/orrelis_main.h"
#include "app/view/simulation_settings.h"
#include "app/view/universe_view.h"
#include "bench/generated_catalog.h"

#include <QCoreApplication>
#include <QDate>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

namespace {

constexpr int SatelliteCount = 10000;
constexpr int KeplerianBodyCount = 100000;

Orrelis* g_window = nullptr;
QString g_satelliteCatalog;
QString g_keplerianCatalog;
QString g_fadedLabelsCatalog;

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

// Modulo-10 checksum of an element-set line's first 68 characters.
QString withChecksum(const QString& line)
{
    int sum = 0;
    for (const QChar c : line) {
        if (c.isDigit()) {
            sum += c.digitValue();
        } else if (c == QLatin1Char('-')) {
            sum += 1;
        }
    }
    return line + QString::number(sum % 10);
}

// Low and medium orbits of today's epoch within the element sets' ranges.
bool writeSatelliteCatalog(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QTextStream out(&file);
    const QDate today = QDate::currentDate();
    const QString epoch = QStringLiteral("%1%2.50000000")
                              .arg(today.year() % 100, 2, 10, QLatin1Char('0'))
                              .arg(today.dayOfYear(), 3, 10, QLatin1Char('0'));
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    out << "{\"version\": \"1.0\", \"name\": \"Generated satellites\", \"items\": [\n";
    for (int i = 0; i < SatelliteCount; ++i) {
        const int number = 70000 + i;
        const double meanMotion = 2.0 + 14.0 * unit(random);
        const QString line1 = withChecksum(QStringLiteral("1 %1U 26001A   %2  .00000000  00000-0  00000-0 0  999")
                                               .arg(number)
                                               .arg(epoch));
        const QString line2 = withChecksum(QStringLiteral("2 %1 %2 %3 %4 %5 %6 %7%8")
                                               .arg(number)
                                               .arg(100.0 * unit(random), 8, 'f', 4)
                                               .arg(360.0 * unit(random), 8, 'f', 4)
                                               .arg(int(200000 * unit(random)), 7, 10, QLatin1Char('0'))
                                               .arg(360.0 * unit(random), 8, 'f', 4)
                                               .arg(360.0 * unit(random), 8, 'f', 4)
                                               .arg(meanMotion, 11, 'f', 8)
                                               .arg(1, 5, 10, QLatin1Char(' ')));
        out << (i ? ",\n" : "") << "{\"name\": \"Sat " << number << "\", \"class\": \"spacecraft\","
            << " \"label\": {\"color\": \"#80ffa0\"},"
            << " \"trajectoryPlot\": {\"color\": \"#80ffa0\", \"duration\": \"" << 1440.0 / meanMotion
            << " m\", \"sampleCount\": 200, \"opacity\": 0.6, \"fade\": 0.3},"
            << " \"center\": \"Earth\", \"trajectory\": {\"type\": \"TLE\", \"name\": \"Sat " << number
            << "\", \"line1\": \"" << line1 << "\", \"line2\": \"" << line2 << "\"}}";
    }
    out << "\n]}\n";
    out.flush();
    return file.error() == QFileDevice::NoError;
}

void viewFrame(benchmark::State& state)
{
    UniverseView* view = g_window->view();
    g_window->settings()->setPlanetOrbitsVisibility(true);
    g_window->settings()->setLabelsVisibility(true);
    const QString catalog = state.range(0) == 1 ? g_satelliteCatalog
        : state.range(0) == 2                   ? g_keplerianCatalog
        : state.range(0) == 3                   ? g_fadedLabelsCatalog
                                                : QString();
    if (state.range(0) != 0) {
        if (catalog.isEmpty()) {
            state.SkipWithError("cannot write the generated catalog");
            return;
        }
        g_window->loadCatalogFile(catalog);
    }

    double frameStart = 0.0;
    double cpuStart = 0.0;
    double frameMs = 0.0;
    double cpuMs = 0.0;
    const auto started = QObject::connect(view, &QQuickWindow::beforeSynchronizing, view, [&] {
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        frameStart = double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
        cpuStart = threadCpuMs();
    }, Qt::DirectConnection);
    // Connected after the view's own render-pass handler, so it runs when that has finished.
    const auto rendered = QObject::connect(view, &QQuickWindow::beforeRendering, view, [&] {
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        frameMs = double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6 - frameStart;
        cpuMs = threadCpuMs() - cpuStart;
    }, Qt::DirectConnection);

    // A few frames first: plots fill and textures arrive.
    QEventLoop loop;
    const auto swapped = QObject::connect(view, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    for (int i = 0; i < 20; ++i) {
        loop.exec();
    }
    double cpuTotal = 0.0;
    for (auto _ : state) {
        frameMs = -1.0;
        loop.exec();
        if (frameMs < 0.0) {
            state.SkipWithError("a frame was swapped without the view's render pass");
            break;
        }
        state.SetIterationTime(frameMs * 1e-3);
        cpuTotal += cpuMs;
    }
    QObject::disconnect(started);
    QObject::disconnect(rendered);
    QObject::disconnect(swapped);
    state.counters["cpu ms"] = benchmark::Counter(cpuTotal, benchmark::Counter::kAvgIterations);
    if (!catalog.isEmpty()) {
        g_window->unloadCatalog(catalog, false);
    }
}

// Unloading a catalog of range(0) generated bodies of kind range(1) (see
// GeneratedBodies) from the window, loaded untimed: the bodies leave the
// catalog, the scene and, when decorated, the view's trajectory plots.
void unloadCatalog(benchmark::State& state)
{
    const auto bodies = GeneratedBodies(state.range(1));
    QTemporaryDir directory;
    const QString catalog = directory.filePath(QStringLiteral("unloaded.json"));
    if (!directory.isValid() || !writeGeneratedCatalog(catalog, int(state.range(0)), bodies)) {
        state.SkipWithError("cannot write the generated catalog");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        g_window->loadCatalogFile(catalog);
        state.ResumeTiming();
        if (!g_window->unloadCatalog(catalog, false)) {
            state.SkipWithError("the catalog was not loaded");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(unloadCatalog)
    ->Args({ 10000, int(GeneratedBodies::Plain) })
    ->Args({ 100000, int(GeneratedBodies::Plain) })
    ->Args({ 2000, int(GeneratedBodies::Decorated) })
    ->Args({ 20000, int(GeneratedBodies::Decorated) })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(viewFrame)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "view_frame_benchmark: no X server: run under xvfb-run\n");
        return 0;
    }
    if (!QFile::exists(QStringLiteral(ORRELIS_SOURCE_DIR "/data/tycho2.stars"))) {
        std::fprintf(stderr, "view_frame_benchmark: no default data directory: run ./run.sh or scripts/prepare-data.sh\n");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    // Settings of its own: the stored choices of the machine's user stay out.
    QTemporaryDir scratch;
    qputenv("HOME", QFile::encodeName(scratch.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    const QString catalog = scratch.filePath(QStringLiteral("satellites.json"));
    if (writeSatelliteCatalog(catalog)) {
        g_satelliteCatalog = catalog;
    }
    const QString keplerian = scratch.filePath(QStringLiteral("keplerian.json"));
    if (writeGeneratedCatalog(keplerian, KeplerianBodyCount, GeneratedBodies::Plain)) {
        g_keplerianCatalog = keplerian;
    }
    const QString fadedLabels = scratch.filePath(QStringLiteral("faded-labels.json"));
    if (writeGeneratedCatalog(fadedLabels, KeplerianBodyCount, GeneratedBodies::FadedLabels)) {
        g_fadedLabelsCatalog = fadedLabels;
    }
    int programArgc = 1;
    return orrelisMain(programArgc, argv, QStringLiteral(ORRELIS_SOURCE_DIR "/bench"), [](Orrelis& window) {
        g_window = &window;
        UniverseView* view = window.view();
        // Queued behind the window's own first-frame load: the catalogs are in.
        QObject::connect(view, &UniverseView::readyToDisplay, view, [] {
            QTimer::singleShot(0, [] {
                benchmark::RunSpecifiedBenchmarks();
                QCoreApplication::exit(0);
            });
        }, Qt::QueuedConnection);
    });
}
