// Whole frames, rasterisation included, along the views a user reaches in a
// first session: the default view, near the Earth, near the ISS, inside the
// asteroid belt, narrow and wide fields, stars at every limiting magnitude,
// and the same after time steps, with the add-on catalogs loaded (ISS and
// Hubble, GPS, the asteroids, the particle scenes); then their extremes: a
// few metres from a satellite, a thousand years away, the Sun up close, rings
// edge-on, orbits from afar, the narrowest and widest fields; and each
// particle scene (the aurora, Tvashtar's plume, Enceladus' geysers) from
// close by, from far away and from inside its cloud. A frame is timed from the start of its
// synchronisation to the end of its buffer swap, which waits for Mesa's
// software renderer to finish the frame. Each view is one benchmark; the last
// one reports the slowest frame of the whole walk beside the median frame:
// a frame that costs many times its neighbours is a freeze to the user.
// Runs in the window of one program start under the X server of DISPLAY.
//
// The walk starts at a fixed date with the simulated clock standing still, so
// every run draws the same geometry. ORRELIS_WALK_START (a date as the
// catalogs write it, e.g. "2031-05-02 17:40 UTC") and ORRELIS_WALK_TIME_RATE
// (simulated seconds per real second) start it elsewhere, to sweep dates and
// orbit phases. ORRELIS_WALK_LOG names a file that gets a line as each frame
// is asked for and one with its wall and main-thread CPU times when it is
// swapped, flushed at once, so a watcher outside can catch a frame that hangs.

#include "app/catalog/catalog_values.h"
#include "app/catalog/universe_catalog.h"
#include "app/catalog/viewpoint.h"
#include "app/shell/orrelis.h"
#include "app/shell/orrelis_main.h"
#include "app/view/observer_action.h"
#include "app/view/simulation_settings.h"
#include "app/view/universe_view.h"
#include "common/constants.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/observer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int FramesPerView = 6;
constexpr double AstronomicalUnit = 1.495978707e8; // km
const char* const DefaultStart = "2026-12-15 09:00 UTC";
const char* const AddOnCatalogs[] = { "earthorbiting.json", "addons/gps.json", "addons/asteroids.json",
    "addons/hildas.json", "addons/aurora.json", "addons/tvashtar.json", "addons/enceladus-jets.json" };

Orrelis* g_window = nullptr;
std::vector<double> g_frameMs;
double g_slowestMs = 0.0;
std::string g_slowestView;
std::FILE* g_frameLog = nullptr;
double g_start = 0.0; // TDB s
double g_timeRate = 0.0;

double clockMs(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

double monotonicMs()
{
    return clockMs(CLOCK_MONOTONIC);
}

tavril::Entity* body(const char* name)
{
    return g_window->catalog()->find(QString::fromLatin1(name), UniverseCatalog::ExactMatch);
}

// The camera `offset` km from the centre body (inertial axes), looking at the
// target body (the centre when null), the ecliptic north up.
bool place(const char* center, const Eigen::Vector3d& offset, const char* target = nullptr)
{
    UniverseView* view = g_window->view();
    tavril::Entity* centerBody = body(center);
    tavril::Entity* targetBody = target ? body(target) : centerBody;
    if (!centerBody || !targetBody) {
        return false;
    }
    view->setCurrentAction(nullptr);
    view->setCentralBody(QString::fromLatin1(center));
    view->setObserverPosition(offset);
    const double t = view->simulationTime();
    const Eigen::Vector3d eye = centerBody->position(t) + offset;
    const Eigen::Vector3d toward = targetBody->position(t) - eye;
    const Eigen::Vector3d up = toward.cross(Eigen::Vector3d::UnitZ()).norm() > 1e-9 * toward.norm()
        ? Eigen::Vector3d::UnitZ()
        : Eigen::Vector3d::UnitY();
    view->setObserverOrientation(lookAtRotation(eye, targetBody->position(t), up));
    return true;
}

// The camera at `eye`, looking at `target`, both in the body's own axes (km)
// about the origin entity (the body itself when null), with the body as the
// centre and its z axis up.
bool placeInBody(const char* name, const Eigen::Vector3d& eye, const Eigen::Vector3d& target, const char* origin = nullptr)
{
    UniverseView* view = g_window->view();
    tavril::Entity* scene = body(name);
    tavril::Entity* originBody = origin ? body(origin) : scene;
    if (!scene || !originBody) {
        return false;
    }
    view->setCurrentAction(nullptr);
    view->setCentralBody(QString::fromLatin1(name));
    const double t = view->simulationTime();
    const Eigen::Quaterniond axes = scene->orientation(t);
    const Eigen::Vector3d from = originBody->position(t);
    view->setObserverPosition(from + axes * eye - scene->position(t));
    view->setObserverOrientation(lookAtRotation(from + axes * eye, from + axes * target, axes * Eigen::Vector3d::UnitZ()));
    return true;
}

// A point of the aurora's geomagnetic axes about the Earth's centre:
// latitude and longitude in degrees, distance in km.
Eigen::Vector3d geomagnetic(double latitude, double longitude, double distance)
{
    const double phi = latitude * kRadiansPerDegree, lambda = longitude * kRadiansPerDegree;
    return distance * Eigen::Vector3d(std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi));
}

struct View {
    const char* name;
    std::function<bool()> apply;
};

const std::vector<View>& views()
{
    static const std::vector<View> list = [] {
        const auto settings = [] { return g_window->settings(); };
        const auto fov = [](double degrees) { g_window->view()->setFOV(degrees * kRadiansPerDegree); };
        const auto stars = [settings](double magnitude) { settings()->setLimitingMagnitude(magnitude); };
        const auto timeStep = [](double days) {
            UniverseView* view = g_window->view();
            view->setSimulationTime(view->simulationTime() + days * kSecondsPerDay);
        };
        return std::vector<View> {
            { "default", [] { return true; } },
            { "Earth at 30,000 km", [] { return place("Earth", Eigen::Vector3d(3e4, 0.0, 5e3)); } },
            { "Earth at 300 km", [] { return place("Earth", Eigen::Vector3d(0.0, -6678.0, 300.0)); } },
            { "ISS at 100 m", [] { return place("ISS", Eigen::Vector3d(0.1, 0.02, 0.0)); } },
            { "ISS at 1 km, Earth behind", [] { return place("ISS", Eigen::Vector3d(0.0, 0.0, 1.0)); } },
            { "ISS at 963 km", [] { return place("ISS", Eigen::Vector3d(600.0, 700.0, 250.0), "Earth"); } },
            { "Earth from the GPS orbits", [] { return place("Earth", Eigen::Vector3d(0.0, -26560.0, 0.0)); } },
            { "inside the asteroid belt", [] { return place("Sun", Eigen::Vector3d(2.7 * AstronomicalUnit, 0.0, 1e6)); } },
            { "inside the belt, toward the Sun",
                [] { return place("Sun", Eigen::Vector3d(0.0, 2.8 * AstronomicalUnit, 0.0)); } },
            { "Hildas from Jupiter", [] { return place("Jupiter", Eigen::Vector3d(2e6, 0.0, 1e5), "Sun"); } },
            { "narrow field on Jupiter",
                [fov] {
                    fov(0.1);
                    return place("Earth", Eigen::Vector3d(2e4, 0.0, 0.0), "Jupiter");
                } },
            { "wide field at the Earth",
                [fov] {
                    fov(90.0);
                    return place("Earth", Eigen::Vector3d(0.0, 1e4, 2e3));
                } },
            { "stars to magnitude 4", [fov, stars] { fov(45.0); stars(4.0); return place("Earth", Eigen::Vector3d(0.0, 0.0, 1e5), "Sun"); } },
            { "stars to magnitude 8", [stars] { stars(8.0); return true; } },
            { "stars to magnitude 13", [stars] { stars(13.0); return true; } },
            { "stars to magnitude 13, wide", [fov] { fov(90.0); return true; } },
            { "stars to magnitude 13, narrow", [fov] { fov(0.5); return true; } },
            { "ISS a year on",
                [fov, stars, timeStep] {
                    fov(45.0);
                    stars(8.0);
                    timeStep(365.25);
                    return place("ISS", Eigen::Vector3d(0.0, 0.0, 1.0));
                } },
            { "ISS a month back", [timeStep] { timeStep(-30.0); return place("ISS", Eigen::Vector3d(0.5, 0.5, 0.0)); } },
            { "asteroid belt 10 years on",
                [timeStep] {
                    timeStep(3652.5);
                    return place("Sun", Eigen::Vector3d(2.7 * AstronomicalUnit, 0.0, 1e6));
                } },
            { "ISS at 3 m", [] { return place("ISS", Eigen::Vector3d(0.003, 0.0, 0.0)); } },
            // Outside the ephemeris the Earth holds its place with its velocity kept: its plot's
            // segments all stroke the same lines past the camera.
            { "ISS a thousand years back",
                [timeStep] {
                    timeStep(-365250.0);
                    return place("ISS", Eigen::Vector3d(0.003, 0.0, 0.001));
                } },
            { "Earth at 300 km a thousand years back",
                [] { return place("Earth", Eigen::Vector3d(0.0, -6678.0, 300.0)); } },
            { "GPS at 3 m, back to now",
                [timeStep] {
                    timeStep(365250.0);
                    return place("GPS BIIR-2 (PRN 13)", Eigen::Vector3d(0.003, 0.0, 0.0), "Earth");
                } },
            { "the Sun at 1e6 km", [] { return place("Sun", Eigen::Vector3d(0.0, 1e6, 0.0)); } },
            { "Saturn's rings edge-on", [] { return place("Saturn", Eigen::Vector3d(3e5, 0.0, 0.0)); } },
            { "orbits from 100 au", [] { return place("Sun", Eigen::Vector3d(0.0, 0.0, 100 * AstronomicalUnit)); } },
            { "narrowest field on the ISS",
                [fov] {
                    fov(0.1);
                    return place("Earth", Eigen::Vector3d(0.0, 1e4, 0.0), "ISS");
                } },
            { "widest field 12 km above the Earth",
                [fov] {
                    fov(90.0);
                    return place("Earth", Eigen::Vector3d(0.0, 6390.0, 0.0), "ISS");
                } },
            { "in the belt's plane, stars to magnitude 13",
                [fov, stars] {
                    fov(45.0);
                    stars(13.0);
                    return place("Sun", Eigen::Vector3d(2.7 * AstronomicalUnit, 1.0, 0.0));
                } },
            { "aurora from 2,000 km",
                [stars] {
                    stars(8.0);
                    return placeInBody(
                        "Aurora Borealis", geomagnetic(58.0, 0.0, 8371.0), geomagnetic(68.0, 0.0, 6621.0), "Earth");
                } },
            { "aurora from 30,000 km",
                [] {
                    return placeInBody(
                        "Aurora Borealis", geomagnetic(50.0, 0.0, 36371.0), Eigen::Vector3d::Zero(), "Earth");
                } },
            { "inside the aurora",
                [] {
                    return placeInBody(
                        "Aurora Borealis", geomagnetic(70.3, 0.0, 6621.0), geomagnetic(70.8, 5.0, 6621.0), "Earth");
                } },
            { "Tvashtar's plume from 800 km",
                [] {
                    return placeInBody(
                        "Tvashtar Paterae", Eigen::Vector3d(-800.0, 0.0, 300.0), Eigen::Vector3d(0.0, 0.0, 150.0));
                } },
            { "Tvashtar's plume from 9,000 km",
                [] {
                    return placeInBody(
                        "Tvashtar Paterae", Eigen::Vector3d(-6400.0, 0.0, 6400.0), Eigen::Vector3d::Zero());
                } },
            { "inside Tvashtar's plume",
                [] {
                    return placeInBody(
                        "Tvashtar Paterae", Eigen::Vector3d(0.0, 0.0, 200.0), Eigen::Vector3d(100.0, 0.0, 200.0));
                } },
            { "Enceladus' geysers from 600 km",
                [] {
                    return placeInBody(
                        "Enceladus' Geysers", Eigen::Vector3d(-600.0, 0.0, 200.0), Eigen::Vector3d(0.0, 0.0, 150.0));
                } },
            { "Enceladus' geysers from 3,000 km",
                [] {
                    return placeInBody(
                        "Enceladus' Geysers", Eigen::Vector3d(-2100.0, 0.0, 2100.0), Eigen::Vector3d::Zero());
                } },
            { "inside Enceladus' geysers",
                [] {
                    return placeInBody(
                        "Enceladus' Geysers", Eigen::Vector3d(0.0, 0.0, 100.0), Eigen::Vector3d(0.0, 100.0, 100.0));
                } },
        };
    }();
    return list;
}

void viewFrames(benchmark::State& state)
{
    const View& walked = views()[std::size_t(state.range(0))];
    state.SetLabel(walked.name);
    if (!walked.apply()) {
        state.SkipWithError("a body of the view is missing from the catalogs");
        return;
    }
    UniverseView* view = g_window->view();
    double frameStart = 0.0;
    const auto started = QObject::connect(
        view, &QQuickWindow::beforeSynchronizing, view, [&] { frameStart = monotonicMs(); }, Qt::DirectConnection);
    double viewSlowestMs = 0.0;
    QEventLoop loop;
    const auto swapped = QObject::connect(view, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    int frame = 0;
    for (auto _ : state) {
        if (g_frameLog) {
            std::fprintf(g_frameLog, "asked\t%s\t%d\t%.3f\n", walked.name, frame, monotonicMs());
            std::fflush(g_frameLog);
        }
        const double cpuStart = clockMs(CLOCK_THREAD_CPUTIME_ID);
        frameStart = -1.0;
        view->update();
        loop.exec();
        const double frameMs = frameStart < 0.0 ? 0.0 : monotonicMs() - frameStart;
        if (g_frameLog) {
            std::fprintf(g_frameLog, "swapped\t%s\t%d\t%.3f\twall ms %.1f\tcpu ms %.1f\tt %.3f\n", walked.name, frame,
                monotonicMs(), frameMs, clockMs(CLOCK_THREAD_CPUTIME_ID) - cpuStart, view->simulationTime());
            std::fflush(g_frameLog);
        }
        ++frame;
        state.SetIterationTime(frameMs * 1e-3);
        g_frameMs.push_back(frameMs);
        viewSlowestMs = std::max(viewSlowestMs, frameMs);
        if (frameMs > g_slowestMs) {
            g_slowestMs = frameMs;
            g_slowestView = walked.name;
        }
    }
    QObject::disconnect(started);
    QObject::disconnect(swapped);
    state.counters["slowest ms"] = viewSlowestMs;
}

void slowestBesideMedian(benchmark::State& state)
{
    for (auto _ : state) {
    }
    if (g_frameMs.empty()) {
        state.SkipWithError("no frame was drawn");
        return;
    }
    std::vector<double> sorted = g_frameMs;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    state.counters["frames"] = double(sorted.size());
    state.counters["median ms"] = median;
    state.counters["slowest ms"] = g_slowestMs;
    state.counters["slowest/median"] = median > 0.0 ? g_slowestMs / median : 0.0;
    state.SetLabel("slowest: " + g_slowestView);
}

void registerBenchmarks()
{
    for (std::size_t i = 0; i < views().size(); ++i) {
        benchmark::RegisterBenchmark("viewFrames", viewFrames)
            ->Arg(int(i))
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(FramesPerView);
    }
    benchmark::RegisterBenchmark("slowestBesideMedian", slowestBesideMedian)->Iterations(1);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "view_walk_benchmark: no X server: run under xvfb-run\n");
        return 0;
    }
    const QString data = QStringLiteral(ORRELIS_SOURCE_DIR "/data/");
    for (const char* catalog : AddOnCatalogs) {
        if (!QFile::exists(data + QLatin1String(catalog))) {
            std::fprintf(stderr, "view_walk_benchmark: no %s in the data directory: run scripts/prepare-data.sh\n",
                catalog);
            return 0;
        }
    }
    if (!QFile::exists(data + QStringLiteral("tycho2.stars"))) {
        std::fprintf(stderr, "view_walk_benchmark: no default data directory: run scripts/prepare-data.sh\n");
        return 0;
    }
    const QString startText = qEnvironmentVariableIsSet("ORRELIS_WALK_START")
        ? qEnvironmentVariable("ORRELIS_WALK_START")
        : QString::fromLatin1(DefaultStart);
    bool startRead = false;
    g_start = parseDateValue(startText, &startRead);
    bool rateRead = true;
    if (qEnvironmentVariableIsSet("ORRELIS_WALK_TIME_RATE")) {
        g_timeRate = qEnvironmentVariable("ORRELIS_WALK_TIME_RATE").toDouble(&rateRead);
    }
    if (!startRead || !rateRead) {
        std::fprintf(stderr, "view_walk_benchmark: ORRELIS_WALK_START or ORRELIS_WALK_TIME_RATE is unreadable\n");
        return 1;
    }
    if (qEnvironmentVariableIsSet("ORRELIS_WALK_LOG")) {
        g_frameLog = std::fopen(qgetenv("ORRELIS_WALK_LOG").constData(), "w");
        if (!g_frameLog) {
            std::fprintf(stderr, "view_walk_benchmark: cannot write ORRELIS_WALK_LOG\n");
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    registerBenchmarks();
    // Settings of its own: the stored choices of the machine's user stay out.
    QTemporaryDir scratch;
    qputenv("HOME", QFile::encodeName(scratch.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    int programArgc = 1;
    return orrelisMain(programArgc, argv, QStringLiteral(ORRELIS_SOURCE_DIR "/bench"), [data](Orrelis& window) {
        g_window = &window;
        UniverseView* view = window.view();
        // Queued behind the window's own first-frame load: the catalogs are in.
        QObject::connect(view, &UniverseView::readyToDisplay, view, [data] {
            QTimer::singleShot(0, [data] {
                for (const char* catalog : AddOnCatalogs) {
                    g_window->loadCatalogFile(data + QLatin1String(catalog));
                }
                g_window->settings()->setLabelsVisibility(true);
                g_window->settings()->setPlanetOrbitsVisibility(true);
                g_window->settings()->setTimeScale(g_timeRate);
                g_window->view()->setSimulationTime(g_start);
                benchmark::RunSpecifiedBenchmarks();
                QCoreApplication::exit(0);
            });
        }, Qt::QueuedConnection);
    });
}
