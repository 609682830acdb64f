// From main to the first frame swapped with the solar-system catalog and the
// start viewpoints loaded, with the full default data directory. Each start
// is a fresh process (this program run again with "--start"), under the X
// server of DISPLAY, with settings of its own.
//
// For the steps of one start, run the program with
//   QT_LOGGING_RULES="orrelis.startup.debug=true"

#include "app/shell/orrelis.h"
#include "app/shell/orrelis_main.h"
#include "app/shell/startup_trace.h"
#include "app/view/universe_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const char* const kStartOption = "--start";

// A start that has not shown its first frame by then has hung.
constexpr int kStartLimitMs = 120000;

// One start: prints the milliseconds from main to the first frame swapped
// after the catalogs were loaded.
int runOneStart(int argc, char** argv)
{
    return orrelisMain(argc, argv, QStringLiteral(ORRELIS_SOURCE_DIR "/bench"), [](Orrelis& window) {
        UniverseView* view = window.view();
        // Queued behind the window's own first-frame load, so it runs when
        // the catalogs are in.
        QObject::connect(view, &UniverseView::readyToDisplay, view, [view] {
            QObject::connect(view, &QQuickWindow::frameSwapped, view, [] {
                std::printf("start-up ms %.3f\n", startupElapsedMs());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }, Qt::QueuedConnection);
        QTimer::singleShot(kStartLimitMs, [] { QCoreApplication::exit(3); });
    });
}

// arg 0: fresh settings (the solar system without SPICE, the default);
// arg 1: bodies driven by SPICE kernels ("solarsys.json").
void startProgram(benchmark::State& state)
{
    if (!QFile::exists(QStringLiteral(ORRELIS_SOURCE_DIR "/data/tycho2.stars"))) {
        state.SkipWithError("no default data directory: run ./run.sh or scripts/prepare-data.sh");
        return;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no X server: run under xvfb-run");
        return;
    }
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("config"));
    QDir().mkpath(config + QStringLiteral("/Halvorn"));
    if (state.range(0) == 1) {
        QFile settings(config + QStringLiteral("/Halvorn/Orrelis.conf"));
        if (!settings.open(QIODevice::WriteOnly) || settings.write("[General]\nspiceBodies=true\n") < 0) {
            state.SkipWithError("cannot write the settings file");
            return;
        }
    }
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));

    for (auto _ : state) {
        QProcess start;
        start.setProcessChannelMode(QProcess::SeparateChannels);
        start.setStandardErrorFile(QProcess::nullDevice());
        start.start(QCoreApplication::applicationFilePath(), { QString::fromLatin1(kStartOption) });
        if (!start.waitForFinished(kStartLimitMs + 10000) || start.exitStatus() != QProcess::NormalExit
            || start.exitCode() != 0) {
            start.kill();
            start.waitForFinished();
            state.SkipWithError("the program did not show its first frame");
            return;
        }
        double milliseconds = -1.0;
        for (const QByteArray& line : start.readAllStandardOutput().split('\n')) {
            std::sscanf(line.constData(), "start-up ms %lf", &milliseconds);
        }
        if (milliseconds < 0.0) {
            state.SkipWithError("the program printed no start-up time");
            return;
        }
        state.SetIterationTime(milliseconds * 1e-3);
    }
}

} // namespace

BENCHMARK(startProgram)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    startStartupTrace();
    if (argc > 1 && std::strcmp(argv[1], kStartOption) == 0) {
        int programArgc = 1;
        return runOneStart(programArgc, argv);
    }
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
