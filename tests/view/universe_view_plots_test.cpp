/*
 * Checks the trajectory plots of UniverseView without drawing them: bodies are added around a
 * resting Sun, plots are requested, and the view's entry list, the visualizers on the centre
 * bodies and the geometry behind them are read back. plotTrajectory hangs its visualizer on the
 * body's own centre, while plotTrajectoryObserver hangs one on the camera's centre; both feed the
 * same list in order of request. Style and duration are fixed when a plot is requested, whereas
 * the time window follows updateTrajectoryPlots, so tests set the simulation time and refresh
 * before reading a window. A second fixture repeats the setup with SPICE error capture to check
 * that a failing body stays quiet.
 */
#include "app/view/universe_view.h"

#include "app/catalog/body_info.h"
#include "app/catalog/radiation_exposure_table.h"
#include "app/catalog/universe_catalog.h"
#include "app/ephemeris/interpolated_state_trajectory.h"
#include "app/ephemeris/spice_error.h"
#include "app/ephemeris/spice_trajectory.h"
#include "app/view/body_position_sample_generator.h"
#include "app/view/simulation_settings.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/observer.h"
#include "tavril/scene/universe.h"
#include "tavril/scene/visualizer.h"
#include "tavril/visualizers/trajectory_curve.h"
#include "tavril/visualizers/trajectory_geometry.h"
#include "tests/support/circular_trajectory.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/linear_trajectory.h"
#include "tests/support/scene_builders.h"
#include "tests/support/spice_error_fixture.h"
#include "tests/support/spinning_frame.h"
#include "tests/view/catalog_view_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace tavril;
using testsupport::CircularTrajectory;
using testsupport::vectorsNear;

namespace {

// The automatic window is 0.99 of this, so 990000 s in the tests that give no duration.
constexpr double kPeriod = 1e6; // s
constexpr double kRadius = 1e6; // km

// A never-shown view (plots need no GL until they are drawn) at time 0 with
// the Sun at rest at the origin.
class PlotViewFixture : protected CatalogViewFixture {
protected:
    // The view must exist before its time is set, and m_sun must exist before addPlanet, which
    // uses it as the centre of each new body.
    void openPlotScene()
    {
        openScene();
        makeView();
        m_view->setSimulationTime(0.0);
        m_sun = testsupport::makeFixedEntity("Sun", Eigen::Vector3d::Zero());
        addBody(m_sun);
    }

    // The body moves relative to m_sun, so its plot is later found among the Sun's visualizers.
    // The caller gets a counted reference, which keeps the raw pointers handed to the view valid
    // for the test.
    CountedPtr<Entity> addPlanet(const std::string& name, const CountedPtr<Trajectory>& trajectory)
    {
        auto planet = testsupport::makeEntity(name, trajectory, m_sun);
        addBody(planet);
        return planet;
    }

    // The pointer is borrowed from the entry's visualizer and is null if the geometry is of
    // another type.
    static TrajectoryGeometry* geometryOf(const TrajectoryPlotEntry& entry)
    {
        return dynamic_cast<TrajectoryGeometry*>(entry.visualizer->geometry());
    }

    // Set by openPlotScene; carries the "traj - " visualizers of the bodies made by addPlanet.
    CountedPtr<Entity> m_sun;
};

// The scene setup stays outside the gtest base, so that the SPICE fixture below can combine it
// with a different one.
class UniverseViewPlotsTest : public ::testing::Test, protected PlotViewFixture {
protected:
    void SetUp() override { openPlotScene(); }
    void TearDown() override { closeScene(); }
};

// Unloading clears many bodies' plots at once; the others' stay, in order.
TEST_F(UniverseViewPlotsTest, ClearingManyBodiesKeepsTheOthersPlots)
{
    std::vector<CountedPtr<Entity>> planets;
    for (const char* name : { "A", "B", "C", "D" }) {
        planets.push_back(addPlanet(name, makeCounted<CircularTrajectory>(kRadius, kPeriod)));
        m_view->plotTrajectory(planets.back().get(), nullptr);
    }
    // The fifth entry belongs to A, whose ordinary plot is cleared below. It must survive, because
    // clearTrajectoryPlots leaves observer plots alone.
    m_view->plotTrajectoryObserver(planets[0].get(), nullptr);
    ASSERT_EQ(m_view->trajectoryPlots().size(), 5u);
    // Holding references keeps both visualizers alive across the clearing, so equal pointers
    // afterwards mean the same objects and not a reused address.
    const CountedPtr<Visualizer> b(m_sun->visualizer("traj - B"));
    const CountedPtr<Visualizer> observerPlot(m_view->trajectoryPlots()[4].visualizer);

    // The list is out of plotting order and holds a null, which is skipped. Of five entries those
    // of C, A and D go, leaving B and then the observer plot.
    m_view->clearTrajectoryPlots(std::vector<Entity*> { planets[2].get(), nullptr, planets[0].get(), planets[3].get() });
    ASSERT_EQ(m_view->trajectoryPlots().size(), 2u);
    EXPECT_EQ(m_view->trajectoryPlots()[0].visualizer, b);
    EXPECT_EQ(m_view->trajectoryPlots()[1].visualizer, observerPlot);
    for (const char* gone : { "traj - A", "traj - C", "traj - D" }) {
        EXPECT_EQ(m_sun->visualizer(gone), nullptr) << gone;
    }
    EXPECT_EQ(m_sun->visualizer("traj - B"), b.get());
    // An empty list clears nothing; it does not mean all bodies.
    m_view->clearTrajectoryPlots(std::vector<Entity*> {});
    EXPECT_EQ(m_view->trajectoryPlots().size(), 2u);
}

TEST_F(UniverseViewPlotsTest, OnePlotPerBodyAndTagWhateverTheOrder)
{
    auto planet = addPlanet("Planet", makeCounted<CircularTrajectory>(kRadius, kPeriod));
    UniverseView& view = *m_view;

    // Asking twice must leave one entry and one visualizer, and the two must be the same object.
    view.plotTrajectory(planet.get(), nullptr);
    view.plotTrajectory(planet.get(), nullptr);
    ASSERT_EQ(view.trajectoryPlots().size(), 1u);
    ASSERT_EQ(m_sun->visualizers()->size(), 1u);
    EXPECT_EQ(m_sun->visualizer("traj - Planet"), view.trajectoryPlots()[0].visualizer);
    EXPECT_TRUE(view.hasTrajectoryPlots(planet.get()));

    view.clearTrajectoryPlots(planet.get());
    EXPECT_TRUE(view.trajectoryPlots().empty());
    EXPECT_FALSE(view.hasTrajectoryPlots(planet.get()));
    view.plotTrajectory(planet.get(), nullptr);
    EXPECT_EQ(view.trajectoryPlots().size(), 1u);

    // The observer plot has its own tag, so it adds to the ordinary plot instead of replacing it:
    // one of each makes two, however often either is requested.
    view.plotTrajectoryObserver(planet.get(), nullptr);
    view.plotTrajectoryObserver(planet.get(), nullptr);
    EXPECT_EQ(view.trajectoryPlots().size(), 2u);
    // The camera's centre is the view's placeholder, which no catalog names.
    EXPECT_NE(view.observer()->center()->visualizer("trajobs - Planet"), nullptr);

    // A top-level body has no centre to carry its plot; null does nothing.
    view.plotTrajectory(m_sun.get(), nullptr);
    view.plotTrajectory(nullptr, nullptr);
    view.plotTrajectoryObserver(nullptr, nullptr);
    EXPECT_FALSE(view.hasTrajectoryPlots(m_sun.get()));
    EXPECT_FALSE(view.hasTrajectoryPlots(static_cast<tavril::Entity*>(nullptr)));
    EXPECT_EQ(view.trajectoryPlots().size(), 2u);

    // A body past its only arc has nothing to plot.
    view.setSimulationTime(testsupport::kArcBeginning - 10.0);
    // The planet still has its plot from above, so this request must also drop the old one, not
    // merely decline to add another.
    view.plotTrajectory(planet.get(), nullptr);
    EXPECT_FALSE(view.hasTrajectoryPlots(planet.get()));
}

TEST_F(UniverseViewPlotsTest, WindowSpansAlmostAPeriodEndingLeadAhead)
{
    // A zero duration selects the automatic window. The lead shifts both ends of the window and so
    // never changes the expected duration.
    const struct Case {
        const char* name;
        double duration;
        double lead;
        double expectedDuration;
    } cases[] = {
        { "automatic", 0.0, 0.0, 0.99 * kPeriod },
        { "automatic with lead", 0.0, 5000.0, 0.99 * kPeriod },
        { "given", 2e5, 0.0, 2e5 },
        { "given with lead", 2e5, -3000.0, 2e5 },
    };
    const double t = 12345.0;
    m_view->setSimulationTime(t);
    for (const Case& c : cases) {
        auto planet = addPlanet(c.name, makeCounted<CircularTrajectory>(kRadius, kPeriod));
        auto info = makeCounted<BodyInfo>();
        info->plotDuration = c.duration;
        info->plotLead = c.lead;
        info->plotSampleCount = 200;
        m_view->plotTrajectory(planet.get(), info.get());
        const TrajectoryPlotEntry& entry = m_view->trajectoryPlots().back();
        TrajectoryGeometry* geometry = geometryOf(entry);
        ASSERT_NE(geometry, nullptr) << c.name;
        EXPECT_EQ(entry.sampleCount, 200) << c.name;
        // The entry refers to the arc's own trajectory, so refreshes sample the body's motion
        // directly.
        EXPECT_EQ(entry.trajectory.get(), testsupport::arcOf(*planet)->trajectory()) << c.name;
        EXPECT_EQ(geometry->windowMode(), TrajectoryGeometry::MovingWindow) << c.name;
        EXPECT_EQ(geometry->frame(), testsupport::arcOf(*planet)->trajectoryFrame()) << c.name;
        EXPECT_DOUBLE_EQ(geometry->duration(), c.expectedDuration) << c.name;
    }

    // One refresh moves all four windows. Entries were appended in the order of the cases, so the
    // same index serves both below.
    m_view->updateTrajectoryPlots();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        TrajectoryGeometry* geometry = geometryOf(m_view->trajectoryPlots()[i]);
        // For "given with lead" the end is 12345 - 3000 = 9345 s and the start 9345 - 200000 =
        // -190655 s.
        EXPECT_NEAR(geometry->windowStart(), t + c.lead - c.expectedDuration, 1e-6) << c.name;
        EXPECT_NEAR(geometry->windowEnd(), t + c.lead, 1e-6) << c.name;
        const TrajectoryCurve* curve = geometry->curve();
        ASSERT_NE(curve, nullptr) << c.name;
        // The last sample is the body itself, lead seconds ahead.
        EXPECT_TRUE(
            vectorsNear(curve->back().position, CircularTrajectory(kRadius, kPeriod).state(t + c.lead).position, 1e-3))
            << c.name;
    }
}

TEST_F(UniverseViewPlotsTest, StyleComesFromTheBodyInfoAtHalfItsColour)
{
    auto planet = addPlanet("Planet", makeCounted<CircularTrajectory>(kRadius, kPeriod));
    auto info = makeCounted<BodyInfo>();
    // Halving gives the 0.4, 0.3, 0.2 expected below. The zero alpha must not reach the plot,
    // whose opacity comes from plotOpacity.
    info->plotColor = Eigen::Vector4f(0.8f, 0.6f, 0.4f, 0.0f);
    info->plotOpacity = 0.7f;
    info->plotLineWidth = 2.5f;
    info->plotFade = 0.25;
    auto radiation = makeCounted<RadiationExposureTable>(std::vector<RadiationSample> { { 0.0, 1.0, 0.0 } });
    info->radiationTable = radiation;

    m_view->plotTrajectory(planet.get(), info.get());
    m_view->plotTrajectoryObserver(planet.get(), info.get());
    ASSERT_EQ(m_view->trajectoryPlots().size(), 2u);
    const struct {
        const char* kind;
        // Only the body's own plot takes plotOpacity; the observer plot stays opaque whatever the
        // information says.
        float opacity;
    } kinds[] = { { "plot", 0.7f }, { "observer plot", 1.0f } };
    for (std::size_t i = 0; i < 2; ++i) {
        TrajectoryGeometry* geometry = geometryOf(m_view->trajectoryPlots()[i]);
        EXPECT_TRUE(vectorsNear(geometry->color().toVector3().cast<double>(), Eigen::Vector3d(0.4, 0.3, 0.2), 1e-6))
            << kinds[i].kind;
        EXPECT_EQ(geometry->opacity(), kinds[i].opacity) << kinds[i].kind;
        EXPECT_EQ(geometry->lineWidth(), 2.5f) << kinds[i].kind;
        EXPECT_EQ(geometry->fade(), 0.25) << kinds[i].kind;
        EXPECT_EQ(geometry->colorSource(), radiation.get()) << kinds[i].kind;
    }

    // Without information: white at half, one period's trail of 100 samples.
    auto plain = addPlanet("Plain", makeCounted<CircularTrajectory>(kRadius, kPeriod));
    m_view->plotTrajectory(plain.get(), nullptr);
    TrajectoryGeometry* geometry = geometryOf(m_view->trajectoryPlots().back());
    EXPECT_EQ(geometry->color(), Spectrum(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(geometry->opacity(), 1.0f);
    EXPECT_EQ(geometry->colorSource(), nullptr);
    EXPECT_EQ(m_view->trajectoryPlots().back().sampleCount, 100);
}

TEST_F(UniverseViewPlotsTest, TabulatedStatesArePlottedOnceAsTheyAre)
{
    // The 500 records run from -500000 s to -1000 s. Each 1000 s step moves the position by (1, 2,
    // -3) km, which agrees with the stored velocity.
    std::vector<InterpolatedStateTrajectory::StateSample> records;
    for (int i = 0; i < 500; ++i) {
        const double t = -5e5 + 1000.0 * i;
        records.push_back(
            { t, StateVector(Eigen::Vector3d(1e5 + i, 2.0 * i, -3.0 * i), Eigen::Vector3d(1.0, 2.0, -3.0) * 1e-3) });
    }
    auto planet = addPlanet("Probe", makeCounted<InterpolatedStateTrajectory>(records));
    auto info = makeCounted<BodyInfo>();
    // Neither setting may take effect: the curve keeps all 500 records over their full span, not
    // 150 samples over 1e5 s.
    info->plotSampleCount = 150;
    info->plotDuration = 1e5;
    m_view->plotTrajectory(planet.get(), info.get());

    const TrajectoryPlotEntry& entry = m_view->trajectoryPlots().at(0);
    // With neither a trajectory nor a generator the entry has no source to resample from, so a
    // refresh leaves its curve as it was.
    EXPECT_EQ(entry.trajectory, nullptr);
    EXPECT_EQ(entry.generator, nullptr);
    // A failed ASSERT leaves only this lambda, not the test. Times and positions are compared
    // exactly, since the records must be copied without interpolation.
    const auto expectRecords = [&](const char* when) {
        const TrajectoryCurve* curve = geometryOf(entry)->curve();
        ASSERT_NE(curve, nullptr) << when;
        ASSERT_EQ(curve->size(), 500u) << when;
        for (std::size_t i = 0; i < records.size(); i += 37) {
            EXPECT_EQ(curve->sample(i).time, records[i].time) << when << " " << i;
            EXPECT_EQ(curve->sample(i).position, records[i].state.position) << when << " " << i;
        }
    };
    expectRecords("at once");
    // Two of these times lie after the last record and one among them, reached by stepping
    // backwards.
    for (const double t : { 0.0, 3e5, -2e5 }) {
        m_view->setSimulationTime(t);
        m_view->updateTrajectoryPlots();
    }
    expectRecords("after frames");
}

TEST_F(UniverseViewPlotsTest, ObserverPlotFollowsTheBodyInTheCentresTurningAxes)
{
    // The camera centred on a moving "earth" in axes turning about a tilted axis.
    auto earth = addPlanet("earth", makeCounted<CircularTrajectory>(1.5e8, 3.15e7));
    auto probe = addPlanet("probe",
        makeCounted<testsupport::LinearTrajectory>(Eigen::Vector3d(1.5e8, 4e5, 1e4), Eigen::Vector3d(-0.5, 30.0, 0.2)));
    const Eigen::Quaterniond initial(Eigen::AngleAxisd(0.3, Eigen::Vector3d(1, 0, 0)));
    const Eigen::Vector3d axis = Eigen::Vector3d(0.1, -0.2, 1.0).normalized();
    const double rate = 7.292e-5; // rad/s
    auto spinning = makeCounted<testsupport::SpinningFrame>(initial, axis, rate);
    // Centre and frame are set before the plot is requested, because the request takes both from
    // the observer: the visualizer goes on earth and the geometry uses the spinning frame.
    m_view->observer()->setCenter(earth);
    m_view->observer()->setPositionFrame(spinning);

    auto info = makeCounted<BodyInfo>();
    // At 7.292e-5 rad/s the axes turn by about 6.3 rad in this window, just over a full turn, so a
    // wrong or missing rotation shows.
    info->plotDuration = 86400.0;
    info->plotSampleCount = 50;
    const double t = 1e4;
    m_view->setSimulationTime(t);
    m_view->plotTrajectoryObserver(probe.get(), info.get());
    EXPECT_NE(earth->visualizer("trajobs - probe"), nullptr);
    EXPECT_TRUE(m_view->hasTrajectoryObserverPlots(probe.get()));
    EXPECT_FALSE(m_view->hasTrajectoryObserverPlots(earth.get()));
    const TrajectoryPlotEntry& entry = m_view->trajectoryPlots().at(0);
    // The plotted path is relative to the camera's centre, so a generator supplies the samples
    // instead of the body's own trajectory.
    ASSERT_NE(entry.generator, nullptr);
    EXPECT_EQ(entry.trajectory, nullptr);
    EXPECT_EQ(geometryOf(entry)->frame(), spinning.get());

    m_view->updateTrajectoryPlots();
    const TrajectoryGeometry* geometry = geometryOf(entry);
    EXPECT_NEAR(geometry->windowStart(), t - 86400.0, 1e-6);
    EXPECT_NEAR(geometry->windowEnd(), t, 1e-6);
    const TrajectoryCurve* curve = geometry->curve();
    ASSERT_NE(curve, nullptr);
    ASSERT_GE(curve->size(), 50u);
    for (std::size_t i = 0; i < curve->size(); i += 7) {
        const TrajectoryCurveSample& sample = curve->sample(i);
        const double ts = sample.time;
        // Relative state in inertial axes, then into the turning axes.
        const Eigen::Vector3d p = probe->position(ts) - earth->position(ts);
        const Eigen::Vector3d v = probe->state(ts).velocity - earth->state(ts).velocity;
        // q takes turning axes to inertial ones, so its conjugate brings inertial vectors into the
        // turning axes. At ts = 10000 s the spin angle is 0.7292 rad, applied after the initial
        // tilt.
        const Eigen::Quaterniond q = Eigen::Quaterniond(Eigen::AngleAxisd(rate * ts, axis)) * initial;
        const Eigen::Vector3d omega = axis * rate;
        EXPECT_TRUE(vectorsNear(sample.position, q.conjugate() * p, 1e-6)) << ts;
        // Seen from turning axes a point also drifts by the rotation, so omega x p is subtracted
        // before the velocity is rotated.
        EXPECT_TRUE(vectorsNear(sample.velocity, q.conjugate() * (v - omega.cross(p)), 1e-9)) << ts;
    }

    m_view->clearTrajectoryObserverPlots(probe.get());
    EXPECT_TRUE(m_view->trajectoryPlots().empty());
    EXPECT_FALSE(m_view->hasTrajectoryObserverPlots(probe.get()));
}

TEST_F(UniverseViewPlotsTest, EntryOutlivesItsRemovedBody)
{
    CountedPtr<Entity> planet = addPlanet("Planet", makeCounted<CircularTrajectory>(kRadius, kPeriod));
    m_view->plotTrajectory(planet.get(), nullptr);
    m_view->plotTrajectoryObserver(planet.get(), nullptr);

    // Unloaded: the catalog and the universe forget it, its centre drops the plot.
    m_catalog->removeBody(QStringLiteral("Planet"));
    m_catalog->removeBody(QStringLiteral("Sun"));
    m_universe->removeEntity(m_sun);
    m_universe->removeEntity(planet);
    // The visualizers leave their centres here, but the view's entries still hold them, which is
    // why their geometry can be read at the end.
    m_sun->removeVisualizer("traj - Planet");
    m_view->observer()->center()->removeVisualizer("trajobs - Planet");
    // The test's own references go too, so whatever the refreshes below need must be kept alive by
    // the entries themselves.
    planet = nullptr;
    m_sun = nullptr;

    for (const double t : { 0.0, 1e5 }) {
        m_view->setSimulationTime(t);
        m_view->updateTrajectoryPlots();
    }
    ASSERT_EQ(m_view->trajectoryPlots().size(), 2u);
    // Still following time, to within one sampling step.
    const double step = 0.99 * kPeriod / 99.0;
    // 100 samples make 99 steps of 990000 / 99 = 10000 s. The end must therefore lie between 90000
    // and 110000 s, far from the 0 s of the first refresh.
    EXPECT_NEAR(geometryOf(m_view->trajectoryPlots()[0])->windowEnd(), 1e5, step + 1e-6);
    EXPECT_NEAR(geometryOf(m_view->trajectoryPlots()[1])->windowEnd(), 1e5, step + 1e-6);
}

class UniverseViewSpicePlotsTest : public testsupport::SpiceErrorFixture, protected PlotViewFixture {
protected:
    // Error capture is set up before the scene and taken down after it, so it covers the scene's
    // whole life. The base calls are explicit because these overrides replace them.
    void SetUp() override
    {
        SpiceErrorFixture::SetUp();
        openPlotScene();
    }
    void TearDown() override
    {
        closeScene();
        SpiceErrorFixture::TearDown();
    }
};

TEST_F(UniverseViewSpicePlotsTest, FailingSpiceTrajectoryLogsNothingDuringTheRefresh)
{
    // No kernel is loaded: every state of the body fails.
    auto probe = addPlanet("probe", makeCounted<SpiceTrajectory>(-999, 10, "J2000"));
    auto info = makeCounted<BodyInfo>();
    // A given duration avoids the automatic window, which depends on the body's period.
    info->plotDuration = 1000.0;
    m_view->plotTrajectory(probe.get(), info.get());
    m_view->plotTrajectoryObserver(probe.get(), info.get());
    // Both plots are entered although no state can be computed.
    ASSERT_EQ(m_view->trajectoryPlots().size(), 2u);

    m_view->updateTrajectoryPlots();
    // Nothing resets the counts after the setup, so these checks cover the two plot requests as
    // well as the refresh.
    EXPECT_EQ(error()->reportCount(), 0);
    EXPECT_EQ(logSize(), 0);
    EXPECT_FALSE(error()->hasFailed());
    EXPECT_TRUE(error()->failedBodies().isEmpty());
    // Reporting must be on again once the refresh returns, or later failures would go unnoticed.
    EXPECT_TRUE(error()->isEnabled());

    // Outside the refresh the failure is captured again.
    probe->state(0.0);
    // This also shows that the zeros above come from a quiet refresh and not from a capture that
    // never worked.
    EXPECT_TRUE(error()->hasFailed());
}

} // namespace
