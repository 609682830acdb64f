// The view's per-frame refresh of trajectory plots: the nine planet orbits
// and one observer plot, at a sample count and a step of simulated time per
// frame (a minute: few frames add a sample; a day: every frame adds some).
#include "app/catalog/universe_catalog.h"
#include "app/view/simulation_settings.h"
#include "app/view/universe_view.h"
#include "tavril/scene/observer.h"
#include "tavril/scene/universe.h"
#include "tests/support/circular_trajectory.h"
#include "tests/support/scene_builders.h"

#include <QApplication>

#include <benchmark/benchmark.h>

using namespace tavril;

// Times only the step of the simulated time and the refresh that follows it; building the bodies
// and the view and a first refresh come before the loop.
static void BM_RefreshPlanetOrbits(benchmark::State& state)
{
    const int sampleCount = int(state.range(0));
    const double frameStep = double(state.range(1)); // s
    auto universe = makeCounted<Universe>();
    UniverseCatalog catalog;
    SimulationSettings settings;
    auto sun = testsupport::makeFixedEntity("Sun", Eigen::Vector3d::Zero());
    catalog.addBody(QStringLiteral("Sun"), sun.get(), nullptr);
    std::vector<CountedPtr<Entity>> planets;
    double radius = 5.8e7;
    double period = 7.6e6;
    for (const char* name : { "Mercury", "Venus", "Earth", "Mars", "Jupiter", "Saturn", "Uranus", "Neptune" }) {
        planets.push_back(
            testsupport::makeEntity(name, makeCounted<testsupport::CircularTrajectory>(radius, period), sun));
        // Since 1.6 to the power 1.5 is about 2.02, doubling the period keeps the orbits close to
        // Kepler's third law. The radius runs from 5.8e7 km to about 1.56e10 km at the eighth
        // planet.
        radius *= 1.6;
        period *= 2.0;
    }
    // Indices follow the order of the name list: 2 is Earth, here and as the observer's centre,
    // and 3 is Mars.
    planets.push_back(
        testsupport::makeEntity("Moon", makeCounted<testsupport::CircularTrajectory>(384400.0, 2.36e6), planets[2]));
    auto info = makeCounted<BodyInfo>();
    info->plotSampleCount = sampleCount;
    for (const auto& planet : planets) {
        catalog.addBody(QString::fromStdString(planet->name()), planet.get(), info.get());
        universe->addEntity(planet);
    }

    // The view holds pointers to the catalog and the settings, so they are declared before it and
    // destroyed after it.
    UniverseView view(universe, &catalog, &settings);
    view.setUpdateInterval(1000000);
    view.setSimulationTime(0.0);
    settings.setPlanetOrbitsVisibility(true);
    view.observer()->setCenter(planets[2]);
    view.plotTrajectoryObserver(planets[3].get(), info.get());
    double t = 0.0;
    // Refreshes once at time zero, so that the plots' first fill stays out of the timing.
    view.updateTrajectoryPlots();
    for (auto _ : state) {
        t += frameStep;
        view.setSimulationTime(t);
        view.updateTrajectoryPlots();
    }
    state.counters["plots"] = double(view.trajectoryPlots().size());
}
BENCHMARK(BM_RefreshPlanetOrbits)
    ->Args({ 100, 60 })
    ->Args({ 10000, 60 })
    ->Args({ 10000, 86400 })
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while the application object is constructed, so this must come
    // first. The offscreen plugin needs no display server.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
