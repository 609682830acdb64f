#include "app/shell/orrelis.h"

#include "app/catalog/body_info.h"
#include "app/catalog/universe_catalog.h"
#include "app/shell/body_object.h"
#include "app/shell/loaded_catalog.h"
#include "app/shell/qml_orrelis_wrapper.h"
#include "app/textures/network_texture_loader.h"
#include "app/view/marker_layer.h"
#include "app/view/observer_action.h"
#include "app/view/simulation_settings.h"
#include "app/view/state_url.h"
#include "app/view/universe_view.h"
#include "common/constants.h"
#include "tavril/geometry/world_geometry.h"
#include "tavril/render/hierarchical_tiled_map.h"
#include "tavril/render/spectrum.h"
#include "tavril/scene/body_fixed_frame.h"
#include "tavril/scene/calendar_date.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/observer.h"
#include "tavril/scene/two_body_rotating_frame.h"
#include "tavril/scene/universe.h"
#include "tavril/visualizers/direction_vector_visualizer.h"
#include "tavril/visualizers/frame_visualizer.h"
#include "tavril/visualizers/sensor_frustum_geometry.h"
#include "tavril/visualizers/trajectory_geometry.h"
#include "tavril/visualizers/view_ellipse_visualizer.h"
#include "tests/shell/program_run.h"
#include "tests/support/hostile_files.h"
#include "tests/support/marker_visualizer.h"
#include "tests/support/qt_message_capture.h"
#include "tests/support/resting_spk_kernel.h"
#include "tests/support/scratch_directory.h"

#include <QDir>
#include <QFile>
#include <QFileOpenEvent>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>

#include <SpiceUsr.h>

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

using programrun::fileNames;
using programrun::kernelUses;
using programrun::RecordingPrompts;
using programrun::runProgram;
using testsupport::QtMessageCapture;
using testsupport::ScratchDirectory;

namespace {

// True when a loaded kernel defines the pool variable.
bool poolHas(const char* variable)
{
    SpiceInt count = 0;
    SpiceDouble value = 0.0;
    SpiceBoolean found = SPICEFALSE;
    gdpool_c(variable, 0, 1, &count, &value, &found);
    if (failed_c()) {
        reset_c();
        return false;
    }
    return found == SPICETRUE;
}

tavril::Entity* catalogBody(Orrelis& window, const char* name)
{
    return window.catalog()->find(QLatin1String(name), UniverseCatalog::ExactMatch);
}

// A data directory with two solar systems (the Earth placed differently in
// each) and user catalogs whose tiny text kernels each define one pool
// variable: A and B share one kernel, and B names another twice.
class OrrelisUnloading : public ::testing::Test {
protected:
    void SetUp() override
    {
        programrun::useUserDirectories(m_scratch.path(QStringLiteral("user")));
        QDir top(m_scratch.path(QString()));
        top.mkpath(QStringLiteral("root/bin"));
        top.mkpath(QStringLiteral("root/data/kernels"));
        const char* kernels[][2] = {
            { "system.tpc", "SYSTEM_PROBE" },
            { "shared.tpc", "SHARED_PROBE" },
            { "a.tpc", "A_PROBE" },
            { "twice.tpc", "TWICE_PROBE" },
        };
        for (const auto& kernel : kernels) {
            m_scratch.write(QStringLiteral("root/data/kernels/%1").arg(QLatin1String(kernel[0])),
                QStringLiteral("\\begindata\n%1 = ( 1.0 )\n\\begintext\n").arg(QLatin1String(kernel[1])).toUtf8());
        }
        writeSolarSystem("solarsys.json", R"("spiceKernels": ["kernels/system.tpc"],)", "0, 149597870.7, 0");
        writeSolarSystem("solarsys_nospice.json", "", "149597870.7, 0, 0");
        m_scratch.write(QStringLiteral("root/data/start-viewpoints.json"), R"({"name": "Views", "version": "1.0",
            "items": [{"type": "Viewpoint", "name": "Default Start", "center": "Sun", "reference": "Earth",
                       "altitude": 5e6, "azimuth": 0, "elevation": 0, "up": "EclipticNorth"}]})");
        m_scratch.write(QStringLiteral("root/data/a.json"), R"({"name": "A", "version": "1.0",
            "spiceKernels": ["kernels/shared.tpc", "kernels/a.tpc"],
            "items": [{"name": "Probe A", "center": "Earth",
                       "trajectory": {"type": "FixedPoint", "position": [7000, 0, 0]}},
                      {"type": "Viewpoint", "name": "Near A", "center": "Earth", "reference": "Sun",
                       "altitude": 1e4, "azimuth": 0, "elevation": 0, "up": "EclipticNorth"}]})");
        m_scratch.write(QStringLiteral("root/data/b.json"), R"({"name": "B", "version": "1.0",
            "spiceKernels": ["kernels/shared.tpc", "kernels/twice.tpc", "kernels/twice.tpc"],
            "items": [{"name": "Probe B", "center": "Earth",
                       "trajectory": {"type": "FixedPoint", "position": [0, 9000, 0]}}]})");
    }

    void writeSolarSystem(const char* name, const char* kernels, const char* earthPosition)
    {
        m_scratch.write(QStringLiteral("root/data/%1").arg(QLatin1String(name)),
            QStringLiteral(R"({"name": "System", "version": "1.0", %1
                "items": [
                  {"name": "Sun", "class": "star", "center": "SSB",
                   "trajectory": {"type": "FixedPoint", "position": [0, 0, 0]}},
                  {"name": "Earth", "class": "planet", "center": "Sun",
                   "trajectory": {"type": "FixedPoint", "position": [%2]},
                   "geometry": {"type": "Globe", "radius": 6378.0,
                                "baseMap": {"type": "MultiWMS", "topLayer": "%3",
                                            "baseLayer": "bmng-01", "baseLevelCount": 7,
                                            "detailLayer": "earth-global", "detailLevelCount": 13,
                                            "tileSize": 480}}}]})")
                .arg(QLatin1String(kernels), QLatin1String(earthPosition),
                    QStringLiteral("textures/earth/bmng-01_%1_%2_%3.jpg"))
                .toUtf8());
    }

    // Runs the program with the SPICE switch stored as given, and the
    // settings lines that follow.
    int run(bool spiceBodies, const std::function<void(Orrelis&)>& check, const QByteArray& moreSettings = {})
    {
        programrun::writeSettingsFile(
            (spiceBodies ? "[General]\nspiceBodies=true\n" : "[General]\nspiceBodies=false\n") + moreSettings);
        return runProgram(m_scratch.path(QStringLiteral("root/bin")), {}, check);
    }

    ScratchDirectory m_scratch;
    RecordingPrompts m_prompts;
};

// A catalog file that is a FIFO or leads to a device is refused with the
// warning at once: the window's thread never waits on it. An empty file is a
// catalog without entries, as before, and a file of /proc, which opens but
// reports a size of 0, is refused with the reason in the message log.
TEST_F(OrrelisUnloading, CatalogFilesThatAreNoRegularFilesAreRefusedAtOnce)
{
    testsupport::HostileFiles hostile(m_scratch.path(QStringLiteral("root/data")));
    const QString fifo = hostile.fifoWithoutWriter(QStringLiteral("pipe.json"));
    const QString zero = m_scratch.path(QStringLiteral("root/data/zero.json"));
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    const QString empty = hostile.emptyFile(QStringLiteral("empty.json"));
    const QString maps = hostile.link(QStringLiteral("maps.json"), QStringLiteral("/proc/self/maps"));
    // Guards against a hang only: a reader stuck on the FIFO is let go.
    std::promise<void> finished;
    std::thread watchdog([&hostile, done = finished.get_future()] {
        if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            hostile.releaseReaders();
        }
    });
    run(false, [&](Orrelis& window) {
        for (const QString& path : { fifo, zero }) {
            SCOPED_TRACE(path.toStdString());
            m_prompts.warnings.clear();
            window.loadCatalogFile(path);
            ASSERT_EQ(m_prompts.warnings.size(), 1u);
            EXPECT_EQ(m_prompts.warnings[0].text, QStringLiteral("Could not open file '%1'.").arg(path));
        }
        m_prompts.warnings.clear();
        window.loadCatalogFile(empty);
        EXPECT_TRUE(m_prompts.warnings.empty());
        m_prompts.logs.clear();
        window.loadCatalogFile(maps);
        EXPECT_TRUE(m_prompts.warnings.empty());
        EXPECT_EQ(m_prompts.logs,
            QStringList { QStringLiteral("Cannot open required file /proc/%1/maps: the file reports a size of 0 but "
                                         "holds data (a special file, such as those under /proc)\n")
                              .arg(::getpid()) });
    });
    finished.set_value();
    watchdog.join();
}

TEST_F(OrrelisUnloading, KernelsStayLoadedWhileACatalogNamesThem)
{
    struct Step {
        bool load;
        const char* file;
        QStringList userCatalogs;
        int sharedUses;
        int aUses;
        int twiceUses;
    };
    const QString views = QStringLiteral("start-viewpoints.json");
    const std::vector<Step> steps = {
        { true, "a.json", { views, "a.json" }, 1, 1, 0 },
        // Loaded again: one record, its kernels counted once.
        { true, "a.json", { views, "a.json" }, 1, 1, 0 },
        { true, "b.json", { views, "a.json", "b.json" }, 2, 1, 2 },
        { false, "a.json", { views, "b.json" }, 1, 0, 2 },
        { false, "b.json", { views }, 0, 0, 0 },
        // After a full unload the counts start from 1 again.
        { true, "b.json", { views, "b.json" }, 1, 0, 2 },
        { true, "a.json", { views, "b.json", "a.json" }, 2, 1, 2 },
        { false, "b.json", { views, "a.json" }, 1, 1, 0 },
        { false, "a.json", { views }, 0, 0, 0 },
    };
    const int status = run(true, [&](Orrelis& window) {
        EXPECT_TRUE(poolHas("SYSTEM_PROBE"));
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Step& step = steps[i];
            SCOPED_TRACE(testing::Message() << "step " << i << (step.load ? " load " : " unload ") << step.file);
            if (step.load) {
                window.loadCatalogFile(QLatin1String(step.file));
            } else {
                EXPECT_TRUE(window.unloadCatalog(QLatin1String(step.file), false));
            }
            EXPECT_EQ(fileNames(window.loadedCatalogs()), step.userCatalogs);
            EXPECT_EQ(kernelUses(QStringLiteral("shared.tpc")), step.sharedUses);
            EXPECT_EQ(kernelUses(QStringLiteral("a.tpc")), step.aUses);
            EXPECT_EQ(kernelUses(QStringLiteral("twice.tpc")), step.twiceUses);
            EXPECT_EQ(poolHas("SHARED_PROBE"), step.sharedUses > 0);
            EXPECT_EQ(poolHas("A_PROBE"), step.aUses > 0);
            EXPECT_EQ(poolHas("TWICE_PROBE"), step.twiceUses > 0);
        }
        EXPECT_TRUE(poolHas("SYSTEM_PROBE"));
        EXPECT_TRUE(m_prompts.warnings.empty());
        // Loaded again, the catalog's bodies replace themselves, which the loader notes.
        for (const QString& log : m_prompts.logs) {
            EXPECT_TRUE(log.contains(QStringLiteral("Item already existed"))) << log.toStdString();
        }
    });
    EXPECT_EQ(status, 0);
}

TEST_F(OrrelisUnloading, BodiesLeaveTheSceneAndTheCameraKeepsACentre)
{
    const int status = run(true, [&](Orrelis& window) {
        UniverseView* view = window.view();
        tavril::Universe* universe = window.universe();
        window.loadCatalogFile(QStringLiteral("a.json"));
        window.loadCatalogFile(QStringLiteral("b.json"));
        tavril::Entity* earth = catalogBody(window, "Earth");
        tavril::Entity* sun = catalogBody(window, "Sun");
        ASSERT_TRUE(earth && sun);

        // The selected body's catalog goes: "Sun" is selected, the body's plot goes with it.
        tavril::Entity* probeA = catalogBody(window, "Probe A");
        ASSERT_TRUE(probeA);
        view->setSelectedBody(probeA);
        earth->setVisualizer("traj - Probe A", tavril::makeCounted<testsupport::MarkerVisualizer>(4.0f));
        earth->setVisualizer("traj - Earth", tavril::makeCounted<testsupport::MarkerVisualizer>(4.0f));
        EXPECT_TRUE(window.unloadCatalog(QStringLiteral("a.json"), false));
        EXPECT_EQ(view->selectedEntity(), sun);
        EXPECT_FALSE(earth->visualizer("traj - Probe A"));
        EXPECT_TRUE(earth->visualizer("traj - Earth"));
        EXPECT_FALSE(universe->findEntity("Probe A"));
        EXPECT_FALSE(catalogBody(window, "Probe A"));
        EXPECT_FALSE(window.catalog()->findViewpoint(QStringLiteral("Near A")));
        EXPECT_EQ(fileNames(window.loadedCatalogs()), (QStringList { "start-viewpoints.json", "b.json" }));

        {
            QtMessageCapture messages;
            EXPECT_FALSE(window.unloadCatalog(QStringLiteral("nowhere.json"), true));
            EXPECT_TRUE(messages.messages().contains(QStringLiteral("Catalog could not be found")))
                << messages.messages().join('\n').toStdString();
        }
        EXPECT_EQ(fileNames(window.loadedCatalogs()), (QStringList { "start-viewpoints.json", "b.json" }));
        EXPECT_EQ(fileNames(window.baseCatalogs()), QStringList { "solarsys.json" });

        window.unloadLastCatalog();
        EXPECT_EQ(fileNames(window.loadedCatalogs()), QStringList { "start-viewpoints.json" });
        EXPECT_FALSE(universe->findEntity("Probe B"));
        window.unloadLastCatalog();
        EXPECT_TRUE(window.loadedCatalogs().isEmpty());
        EXPECT_FALSE(window.catalog()->findViewpoint(QStringLiteral("Default Start")));
        window.unloadLastCatalog();
        EXPECT_TRUE(window.loadedCatalogs().isEmpty());
        EXPECT_EQ(fileNames(window.baseCatalogs()), QStringList { "solarsys.json" });

        // The Sun's catalog, by the relative name of the start-up, while the
        // Sun is selected and centred.
        view->setSelectedBody(sun);
        view->setBodyToObserverCenter(sun);
        const double t = view->simulationTime();
        const Eigen::Vector3d cameraBefore = view->observer()->absolutePosition(t);
        const Eigen::Quaterniond orientationBefore = view->observer()->absoluteOrientation(t);
        EXPECT_TRUE(window.unloadCatalog(QStringLiteral("solarsys.json"), false));
        EXPECT_TRUE(window.baseCatalogs().isEmpty());
        EXPECT_FALSE(view->selectedEntity());
        const tavril::Entity* center = view->observer()->center();
        ASSERT_TRUE(center);
        EXPECT_EQ(center->name(), "SSB");
        EXPECT_LT(center->position(t).norm(), 1e-9);
        EXPECT_LT((view->observer()->absolutePosition(t) - cameraBefore).norm(), 1e-6);
        EXPECT_LT(view->observer()->absoluteOrientation(t).angularDistance(orientationBefore), 1e-12);
        EXPECT_FALSE(universe->findEntity("Sun"));
        EXPECT_FALSE(universe->findEntity("Earth"));
        EXPECT_FALSE(poolHas("SYSTEM_PROBE"));
    });
    EXPECT_EQ(status, 0);
}

// Unloading by hand names on the status line what left the scene, above all
// what came with a required file (a view catalog's surface feature labels).
TEST_F(OrrelisUnloading, UnloadingTheLastCatalogSaysWhatLeftWithIt)
{
    const QString globe = QStringLiteral(R"({"name": "%1", "center": "Sun",
        "trajectory": {"type": "FixedPoint", "position": [%2, 0, 0]}, "geometry": {"type": "Globe", "radius": 1000}})");
    const QString labels = QStringLiteral(R"({"type": "FeatureLabels", "body": "%1",
        "features": [{"name": "Crater", "latitude": 10, "longitude": 20, "diameter": 30}]})");
    const auto catalog = [](const QString& extra, const QStringList& items) {
        return QStringLiteral(R"({"name": "C", "version": "1.0", %1 "items": [%2]})")
            .arg(extra, items.join(QStringLiteral(", ")))
            .toUtf8();
    };
    QDir(m_scratch.path(QStringLiteral("root/data"))).mkpath(QStringLiteral("features"));
    m_scratch.write(QStringLiteral("root/data/moon.json"), catalog({}, { globe.arg("Moon").arg(3e5) }));
    m_scratch.write(QStringLiteral("root/data/features/moon.json"), catalog({}, { labels.arg("Moon") }));
    m_scratch.write(QStringLiteral("root/data/features/earth.json"), catalog({}, { labels.arg("Earth") }));
    const QString viewpoint = QStringLiteral(R"({"type": "Viewpoint", "name": "%1", "center": "Earth",
        "reference": "Sun", "altitude": 1e5, "azimuth": 0, "elevation": 0, "up": "EclipticNorth"})");
    m_scratch.write(QStringLiteral("root/data/views.json"),
        catalog(R"("require": ["moon.json", "features/earth.json", "features/moon.json"],)",
            { viewpoint.arg("One"), viewpoint.arg("Two"), viewpoint.arg("Three"),
                R"({"type": "Visualizer", "tag": "axes", "body": "Earth", "style": {"type": "BodyAxes"}})" }));
    QStringList bodies;
    for (int i = 1; i <= 4; ++i) {
        bodies << globe.arg(QStringLiteral("Globe %1").arg(i)).arg(i * 1e6) << labels.arg(QStringLiteral("Globe %1").arg(i));
    }
    m_scratch.write(QStringLiteral("root/data/globes.json"), catalog({}, bodies));

    const int status = run(true, [&](Orrelis& window) {
        for (const char* file : { "a.json", "b.json", "globes.json", "views.json" }) {
            window.loadCatalogFile(QLatin1String(file));
        }
        struct Step {
            const char* file;
            const char* status;
        };
        const Step steps[] = {
            { "views.json",
                "Unloaded views.json: 1 body, 3 viewpoints, 1 visualizer and the surface feature labels of Earth and "
                "Moon" },
            { "globes.json", "Unloaded globes.json: 4 bodies and the surface feature labels of 4 bodies" },
            // The shared kernel stays loaded for a.json.
            { "b.json", "Unloaded b.json: 1 body and 1 SPICE kernel" },
            { "a.json", "Unloaded a.json: 1 body, 1 viewpoint and 2 SPICE kernels" },
            { "start-viewpoints.json", "Unloaded start-viewpoints.json: 1 viewpoint" },
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.file);
            ASSERT_FALSE(window.loadedCatalogs().isEmpty());
            EXPECT_EQ(fileNames(window.loadedCatalogs()).last(), QLatin1String(step.file));
            window.unloadLastCatalog();
            EXPECT_EQ(window.view()->statusMessage().toStdString(), step.status);
        }
        EXPECT_TRUE(m_prompts.logs.isEmpty()) << m_prompts.logs.join('\n').toStdString();
    });
    EXPECT_EQ(status, 0);
}

TEST_F(OrrelisUnloading, AnUnloadedSensorBodyIsFreed)
{
    m_scratch.write(QStringLiteral("root/data/sensor.json"), R"({"name": "S", "version": "1.0",
        "items": [{"name": "Camera", "center": "Earth",
                   "trajectory": {"type": "FixedPoint", "position": [7000, 0, 0]},
                   "geometry": {"type": "Sensor", "target": "Earth", "range": 1}}]})");
    const int status = run(true, [&](Orrelis& window) {
        window.loadCatalogFile(QStringLiteral("sensor.json"));
        const tavril::CountedPtr<tavril::Entity> camera(catalogBody(window, "Camera"));
        ASSERT_TRUE(camera);
        const auto* frustum = dynamic_cast<tavril::SensorFrustumGeometry*>(camera->geometry());
        ASSERT_TRUE(frustum);
        ASSERT_EQ(frustum->source(), camera.get());
        EXPECT_TRUE(window.unloadCatalog(QStringLiteral("sensor.json"), false));
        // Nothing but this test holds the body now.
        EXPECT_EQ(camera->refCount(), 1);
    });
    EXPECT_EQ(status, 0);
}

// Pixels of two frames of one size that differ by more than 2/255 in a channel.
int differingPixels(const QImage& first, const QImage& second)
{
    const QImage a = first.convertToFormat(QImage::Format_RGB32);
    const QImage b = second.convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            differing += std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2
                || std::abs(qBlue(p) - qBlue(q)) > 2;
        }
    }
    return differing;
}

class OrrelisUnloadLeftovers : public programrun::SunEarthProgramTest { };

// Unloading a catalog takes away all that is drawn for its bodies or toward
// them, wherever it hangs: the probe's arc plot on Home, the arrows, axes,
// terminators and plots that Home carries toward the probe or in frames that
// follow it, plots of the probe seen from Home, its marker, a sensor's look
// at it, and the catalog's sensor among Home's. The frame drawn then is the
// one drawn before the catalog was loaded, what Home had of its own stays,
// and nothing holds the probe any more.
TEST_F(OrrelisUnloadLeftovers, NothingIsLeftDrawnForOrTowardAnUnloadedBody)
{
    // The Sun's glare, so that no message of its own comes with the catalogs'.
    QDir(m_scratch.path(QStringLiteral("root/data"))).mkpath(QStringLiteral("textures"));
    QImage flare(4, 4, QImage::Format_ARGB32);
    flare.fill(Qt::white);
    ASSERT_TRUE(flare.save(m_scratch.path(QStringLiteral("root/data/textures/flare.png"))));
    m_scratch.write(QStringLiteral("root/data/home.json"), R"({"name": "Home", "version": "1.0", "items": [
        {"name": "Home", "class": "planet", "center": "Sun",
         "trajectory": {"type": "FixedPoint", "position": [1e8, 0, 0]},
         "geometry": {"type": "Globe", "radius": 3000}},
        {"name": "Moonlet", "class": "satellite", "center": "Home",
         "trajectory": {"type": "Keplerian", "semiMajorAxis": "14000 km", "period": "2 d"}}]})");
    m_scratch.write(QStringLiteral("root/data/probe.json"), R"({"name": "Probe", "version": "1.0", "items": [
        {"name": "Probe", "class": "spacecraft", "startTime": "2000-01-01 12:00",
         "arcs": [{"arcName": "parking orbit", "center": "Home", "endTime": "2000-01-03 12:00",
                   "trajectory": {"type": "Keplerian", "semiMajorAxis": "9000 km", "period": "3 h"},
                   "arcPlot": {"color": "white", "sampleCount": 500}}]},
        {"name": "Home Camera", "class": "sensor", "parent": "Home", "center": "Home", "visible": false,
         "trajectory": {"type": "FixedPoint", "position": [0, 0, 4000]},
         "geometry": {"type": "Sensor", "target": "Home", "range": "5000 km"}}]})");
    m_scratch.write(QStringLiteral("root/data/tracker.json"), R"({"name": "Tracker", "version": "1.0", "items": [
        {"name": "Tracker", "class": "sensor", "parent": "Home", "center": "Home", "visible": false,
         "trajectory": {"type": "FixedPoint", "position": [0, 0, 5000]},
         "geometry": {"type": "Sensor", "target": "Probe", "range": "50000 km"}}]})");
    const int status = runProgram(
        programDirectory(), {},
        [&](Orrelis& window) {
            UniverseView* view = window.view();
            window.settings()->setPauseState(true);
            view->tick(UniverseView::StartUpFadeDuration + 1.0);
            ASSERT_TRUE(programrun::uncoverScene(view));
            window.loadCatalogFile(QStringLiteral("home.json"));
            view->setSimulationTime(43200.0);
            tavril::Entity* home = catalogBody(window, "Home");
            tavril::Entity* sun = catalogBody(window, "Sun");
            tavril::Entity* moonlet = catalogBody(window, "Moonlet");
            ASSERT_TRUE(home && sun && moonlet);
            const tavril::CountedPtr<tavril::Frame> inertial(tavril::InertialFrame::equatorJ2000());
            // Looking down −z at Home from 40,000 km.
            view->setBodyToObserverCenter(home);
            view->observer()->setPosition(Eigen::Vector3d(0.0, 0.0, 4e4));
            view->observer()->setOrientation(Eigen::Quaterniond::Identity());
            // Home's own, which stay.
            home->setVisualizer("Sun direction", view->createBodyDirectionVisualizer(home, sun));
            view->plotTrajectory(moonlet, nullptr);
            view->plotTrajectorySeenFrom(moonlet, nullptr, tavril::CountedPtr<tavril::Entity>(sun), inertial);
            view->markers()->addMarker(
                tavril::CountedPtr<tavril::Entity>(home), Eigen::Vector4f::Ones(), 20.0f, 0, view->tickRealTime(), 1e9);
            // Past the messages' time, whose lines would differ.
            const auto frame = [view] {
                view->tick(60.0);
                return view->grabFrame();
            };
            const QImage before = frame();
            const std::size_t plotsBefore = view->trajectoryPlots().size();

            window.loadCatalogFile(QStringLiteral("probe.json"));
            window.loadCatalogFile(QStringLiteral("tracker.json"));
            ASSERT_TRUE(m_prompts.logs.isEmpty()) << m_prompts.logs.join('\n').toStdString();
            const tavril::CountedPtr<tavril::Entity> probe(catalogBody(window, "Probe"));
            ASSERT_TRUE(probe);
            home->setVisualizer("Probe direction", view->createBodyDirectionVisualizer(home, probe.get()));
            home->setVisualizer("probe terminator", view->createViewEllipseVisualizer(home, probe.get()));
            {
                const tavril::CountedPtr<tavril::Frame> homeToProbe = tavril::makeCounted<tavril::TwoBodyRotatingFrame>(
                    tavril::CountedPtr<tavril::Entity>(home), probe);
                const auto axis = tavril::makeCounted<tavril::FrameVisualizer>("X", 12000.0);
                axis->setFrame(homeToProbe);
                home->setVisualizer("Home-Probe: X", axis);
                view->plotTrajectorySeenFrom(moonlet, nullptr, tavril::CountedPtr<tavril::Entity>(home), homeToProbe);
            }
            view->plotTrajectory(probe.get(), nullptr);
            view->plotTrajectorySeenFrom(probe.get(), nullptr, tavril::CountedPtr<tavril::Entity>(home), inertial);
            view->markers()->addMarker(probe, Eigen::Vector4f::Ones(), 20.0f, 0, view->tickRealTime(), 1e9);
            const char* const towardProbe[] = { "arc-Probe-Home-parking orbit", "Probe direction", "probe terminator",
                "Home-Probe: X", "traj - Probe", "trajobs - Probe", "trajobs - Moonlet" };
            for (const char* tag : towardProbe) {
                ASSERT_TRUE(home->visualizer(tag)) << tag;
            }
            auto* tracker = dynamic_cast<tavril::SensorFrustumGeometry*>(catalogBody(window, "Tracker")->geometry());
            ASSERT_TRUE(tracker);
            ASSERT_EQ(tracker->target(), probe.get());
            BodyObject homeHandle(home);
            EXPECT_EQ(view->getSensorsForBody(&homeHandle), (QStringList { "Home Camera", "Tracker" }));
            EXPECT_GT(differingPixels(before, frame()), 500);

            EXPECT_TRUE(window.unloadCatalog(QStringLiteral("probe.json"), true));
            EXPECT_EQ(differingPixels(before, frame()), 0);
            for (const char* tag : towardProbe) {
                EXPECT_FALSE(home->visualizer(tag)) << tag;
            }
            EXPECT_TRUE(home->visualizer("Sun direction"));
            EXPECT_TRUE(home->visualizer("traj - Moonlet"));
            EXPECT_TRUE(sun->visualizer("trajobs - Moonlet"));
            EXPECT_EQ(view->trajectoryPlots().size(), plotsBefore);
            EXPECT_EQ(tracker->target(), nullptr);
            EXPECT_EQ(tracker->source(), catalogBody(window, "Tracker"));
            EXPECT_EQ(view->getSensorsForBody(&homeHandle), QStringList { "Tracker" });
            ASSERT_EQ(view->markers()->markers().size(), 1u);
            EXPECT_EQ(view->markers()->markers()[0]->body.get(), home);
            EXPECT_EQ(probe->refCount(), 1);
            // A sensor body looks from itself: unloaded, it is freed.
            EXPECT_TRUE(window.unloadCatalog(QStringLiteral("tracker.json"), false));
        },
        nullptr, nullptr, [](Orrelis& window) { window.view()->setUpdateInterval(1000000); });
    EXPECT_EQ(status, 0);
}

// The texture loader keeps the name of the item that asked for each texture
// (globe, ring and particle textures here) while the item holds it: once the
// catalog is unloaded, the names go within a few frames, and the table is
// back to its size.
class OrrelisTextureRequesters : public programrun::SunEarthProgramTest { };

TEST_F(OrrelisTextureRequesters, GoWithTheirCatalog)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::white);
    for (const char* name : { "ball.png", "ring.png", "spark.png" }) {
        ASSERT_TRUE(image.save(m_scratch.path(QStringLiteral("root/data/%1").arg(QLatin1String(name)))));
    }
    m_scratch.write(QStringLiteral("root/data/textured.json"), R"({"name": "T", "version": "1.0",
        "items": [{"name": "Ball", "center": "Earth", "trajectory": {"type": "FixedPoint", "position": [20000, 0, 0]},
                   "geometry": {"type": "Globe", "radius": 1000, "baseMap": "ball.png",
                                "ringSystem": {"innerRadius": 1500, "outerRadius": 3000, "texture": "ring.png"}}},
                  {"name": "Plume", "center": "Earth", "trajectory": {"type": "FixedPoint", "position": [0, 20000, 0]},
                   "geometry": {"type": "ParticleSystem", "emitters": [{"texture": "spark.png", "lifetime": 10,
                       "spawnRate": 1, "startTime": "2000-01-01 12:00", "endTime": "2100-01-01 12:00",
                       "generator": {"type": "Point", "position": [0, 0, 0], "velocity": [0, 0, 1]}}]}}]})");
    const int status = runProgram(programDirectory(), {}, [&](Orrelis& window) {
        NetworkTextureLoader* textures = window.view()->textureLoader();
        const int before = textures->requesterCount();
        window.loadCatalogFile(QStringLiteral("textured.json"));
        ASSERT_TRUE(catalogBody(window, "Ball"));
        EXPECT_EQ(textures->requesterCount(), before + 3);
        EXPECT_TRUE(m_prompts.logs.isEmpty()) << m_prompts.logs.join(QString()).toStdString();

        ASSERT_TRUE(window.unloadCatalog(QStringLiteral("textured.json"), false));
        const std::uint64_t unloadedAt = textures->frameCount();
        ASSERT_TRUE(programrun::waitUntil(
            [&] { return textures->frameCount() >= unloadedAt + 2 * NetworkTextureLoader::kRecentFrames; }));
        EXPECT_EQ(textures->requesterCount(), before);
    });
    EXPECT_EQ(status, 0);
}

// With moveObserver the camera, kept where it was, turns over 2 s to look at
// the centre that replaces the unloaded one: the selection, or "SSB" at the
// origin when nothing is selected.
TEST_F(OrrelisUnloading, MovingTheObserverTurnsTheCameraToTheNewCentre)
{
    const int status = run(true, [&](Orrelis& window) {
        UniverseView* view = window.view();
        window.settings()->setPauseState(true);
        window.loadCatalogFile(QStringLiteral("a.json"));
        struct Case {
            const char* file;
            const char* centre; // unloaded with the file
            const char* selection; // none when null
            const char* newCentre;
        };
        const Case cases[] = {
            { "a.json", "Probe A", "Earth", "Earth" },
            { "solarsys.json", "Sun", nullptr, "SSB" },
        };
        for (const Case& c : cases) {
            view->setSelectedBody(c.selection ? catalogBody(window, c.selection) : nullptr);
            view->setBodyToObserverCenter(catalogBody(window, c.centre));
            // Looking away from everything.
            view->setObserverOrientation(Eigen::Quaterniond(Eigen::AngleAxisd(1.0, Eigen::Vector3d::UnitX())));
            const double t = view->simulationTime();
            const Eigen::Vector3d camera = view->observer()->absolutePosition(t);

            EXPECT_TRUE(window.unloadCatalog(QLatin1String(c.file), true)) << c.file;
            const tavril::Entity* centre = view->observer()->center();
            ASSERT_TRUE(centre);
            EXPECT_EQ(centre->name(), c.newCentre);
            ASSERT_TRUE(view->currentAction()) << c.file;
            view->tick(1.0, view->realTime() + 1.0);
            view->tick(1.5, view->realTime() + 2.5);
            const Eigen::Vector3d look = view->observer()->absoluteOrientation(t) * -Eigen::Vector3d::UnitZ();
            const Eigen::Vector3d toward = (centre->position(t) - camera).normalized();
            EXPECT_GT(look.dot(toward), 1.0 - 1e-9) << c.file;
            EXPECT_LT((view->observer()->absolutePosition(t) - camera).norm(), 1e-6) << c.file;
        }
    });
    EXPECT_EQ(status, 0);
}

// A selection that does not exist at the time shown cannot take the camera
// off a centre whose catalog is unloaded: the camera goes about the Sun,
// where it stands, the selection stays, and the status line says why, after
// what left when the catalog is unloaded by hand.
TEST_F(OrrelisUnloading, TheCameraLeavesAnUnloadedCentreWhenTheSelectionDoesNotExistNow)
{
    m_scratch.write(QStringLiteral("root/data/late.json"), R"({"name": "Late", "version": "1.0",
        "items": [{"name": "Late", "center": "Sun", "startTime": "2200-01-01",
                   "trajectory": {"type": "FixedPoint", "position": [2e8, 0, 0]}}]})");
    const int status = run(true, [&](Orrelis& window) {
        UniverseView* view = window.view();
        window.settings()->setPauseState(true);
        window.loadCatalogFile(QStringLiteral("late.json"));
        tavril::Entity* late = catalogBody(window, "Late");
        ASSERT_TRUE(late);
        ASSERT_FALSE(view->isPresentNow(*late));
        struct Case {
            bool byHand;
            const char* status;
        };
        const Case cases[] = {
            { false, "Set center to Sun, as Late does not exist at this time" },
            { true,
                "Unloaded a.json: 1 body, 1 viewpoint and 2 SPICE kernels. Set center to Sun, as Late does not exist "
                "at this time" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.byHand ? "unloaded by hand" : "unloaded by name");
            window.loadCatalogFile(QStringLiteral("a.json"));
            view->setBodyToObserverCenter(catalogBody(window, "Probe A"));
            view->setSelectedBody(late);
            ASSERT_TRUE(view->observer()->center());
            ASSERT_EQ(view->observer()->center()->name(), "Probe A");
            const double t = view->simulationTime();
            const Eigen::Vector3d camera = view->observer()->absolutePosition(t);

            if (c.byHand) {
                window.unloadLastCatalog();
            } else {
                EXPECT_TRUE(window.unloadCatalog(QStringLiteral("a.json"), false));
            }
            const tavril::Entity* centre = view->observer()->center();
            ASSERT_TRUE(centre);
            EXPECT_EQ(centre, catalogBody(window, "Sun"));
            EXPECT_LT((view->observer()->absolutePosition(t) - camera).norm(), 1e-6);
            EXPECT_EQ(view->selectedEntity(), late);
            EXPECT_EQ(view->statusMessage().toStdString(), c.status);
            // Turning toward the new centre when unloaded by hand.
            EXPECT_EQ(bool(view->currentAction()), c.byHand);
            // The view's URL names a body it can be opened by again.
            view->setCurrentAction(nullptr);
            const QUrl url = view->viewStateUrl();
            EXPECT_TRUE(view->setStateFromUrl(url)) << url.toString().toStdString();
            EXPECT_EQ(view->observer()->center(), catalogBody(window, "Sun"));
        }
    });
    EXPECT_EQ(status, 0);
}

// Unloaded by hand, a catalog whose body is the camera's centre says where
// the camera went, whatever the selection was: the body itself (the
// selection moves to the Sun, and the camera with it), another body of the
// catalog, a body that stays, or none; in whichever order the catalog lists
// the centre and the selection. The camera stays where it stands and turns
// toward its new centre. The tenth time as the first.
TEST_F(OrrelisUnloading, UnloadingTheCentreSaysWhereTheCameraWentWhateverTheSelection)
{
    m_scratch.write(QStringLiteral("root/data/pair.json"), R"({"name": "Pair", "version": "1.0",
        "items": [{"name": "Lander", "center": "Earth",
                   "trajectory": {"type": "FixedPoint", "position": [0, 0, 8000]}},
                  {"name": "Relay", "center": "Earth",
                   "trajectory": {"type": "FixedPoint", "position": [0, 0, -8000]}}]})");
    const int status = run(true, [&](Orrelis& window) {
        UniverseView* view = window.view();
        window.settings()->setPauseState(true);
        struct Case {
            const char* file;
            const char* centre;
            const char* selection; // none when null
            const char* newCentre;
            const char* unloaded;
        };
        const char* const unloadedA = "Unloaded a.json: 1 body, 1 viewpoint and 2 SPICE kernels";
        const char* const unloadedPair = "Unloaded pair.json: 2 bodies";
        const Case cases[] = {
            { "a.json", "Probe A", "Probe A", "Sun", unloadedA },
            { "a.json", "Probe A", "Earth", "Earth", unloadedA },
            { "a.json", "Probe A", nullptr, "Sun", unloadedA },
            { "pair.json", "Lander", "Relay", "Sun", unloadedPair },
            { "pair.json", "Relay", "Lander", "Sun", unloadedPair },
        };
        for (int round = 1; round <= 10; ++round) {
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << "round " << round << ", centre " << c.centre << ", selection "
                                                << (c.selection ? c.selection : "none"));
                window.loadCatalogFile(QLatin1String(c.file));
                view->setBodyToObserverCenter(catalogBody(window, c.centre));
                view->setSelectedBody(c.selection ? catalogBody(window, c.selection) : nullptr);
                const bool selectionStays = !c.selection || QLatin1String(c.selection) == QLatin1String("Earth");
                const double t = view->simulationTime();
                const Eigen::Vector3d camera = view->observer()->absolutePosition(t);

                window.unloadLastCatalog();
                tavril::Entity* newCentre = catalogBody(window, c.newCentre);
                EXPECT_EQ(view->observer()->center(), newCentre);
                EXPECT_EQ(view->selectedEntity(),
                    selectionStays ? (c.selection ? catalogBody(window, c.selection) : nullptr)
                                   : catalogBody(window, "Sun"));
                EXPECT_EQ(
                    view->statusMessage().toStdString(), std::string(c.unloaded) + ". Set center to " + c.newCentre);
                EXPECT_LT((view->observer()->absolutePosition(t) - camera).norm(), 1e-6);
                ASSERT_TRUE(view->currentAction());
                EXPECT_EQ(view->currentAction()->target(), newCentre);
                view->setCurrentAction(nullptr);
            }
        }
    });
    EXPECT_EQ(status, 0);
}

// A camera held past a probe's end stands about the probe's centre, the
// Earth, waiting to go back to the probe. Unloaded by hand, the probe's
// catalog takes the view's centre with it: the camera goes where it goes
// for an unloaded centre (the selection, the Sun when the probe itself was
// selected), turns toward it and says so after what left, so that the facts
// of the selection are about what the view shows. Unloading another catalog
// leaves it held, waiting for the probe, and says nothing of it.
TEST_F(OrrelisUnloading, UnloadingTheProbeAHeldCameraWaitsForSaysWhereTheCameraWent)
{
    m_scratch.write(QStringLiteral("root/data/probe.json"), R"({"name": "Probe", "version": "1.0",
        "items": [{"name": "Probe", "center": "Earth", "startTime": "2000-01-01 12:00", "endTime": "2000-01-02 12:00",
                   "trajectory": {"type": "FixedPoint", "position": [0, 0, 8000]}}]})");
    const int status = run(true, [&](Orrelis& window) {
        UniverseView* view = window.view();
        window.settings()->setPauseState(true);
        struct Case {
            const char* unloaded; // the last catalog loaded, unloaded by hand
            const char* selection;
            const char* centre; // after the unload; null: held about the Earth, waiting for the probe
            const char* status;
        };
        const Case cases[] = {
            { "probe.json", "Probe", "Sun", "Unloaded probe.json: 1 body. Set center to Sun" },
            { "probe.json", "Earth", "Earth", "Unloaded probe.json: 1 body. Set center to Earth" },
            { "a.json", "Probe", nullptr, "Unloaded a.json: 1 body, 1 viewpoint and 2 SPICE kernels" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.unloaded << ", selection " << c.selection);
            window.loadCatalogFile(QStringLiteral("probe.json"));
            if (QLatin1String(c.unloaded) == QLatin1String("a.json")) {
                window.loadCatalogFile(QStringLiteral("a.json"));
            }
            tavril::Entity* earth = catalogBody(window, "Earth");
            const tavril::CountedPtr<tavril::Entity> probe(catalogBody(window, "Probe"));
            ASSERT_TRUE(earth && probe);
            view->setSimulationTime(86400.0 * 0.5);
            view->setBodyToObserverCenter(probe.get());
            view->setSelectedBody(catalogBody(window, c.selection));
            view->setSimulationTime(86400.0 * 2.0);
            view->tick(0.0);
            ASSERT_EQ(view->observer()->center(), earth);
            ASSERT_EQ(view->viewCenter(), probe.get());
            const double t = view->simulationTime();
            const Eigen::Vector3d camera = view->observer()->absolutePosition(t);

            window.unloadLastCatalog();
            EXPECT_EQ(view->statusMessage().toStdString(), c.status);
            EXPECT_LT((view->observer()->absolutePosition(t) - camera).norm(), 1e-6);
            if (c.centre) {
                tavril::Entity* centre = catalogBody(window, c.centre);
                EXPECT_EQ(view->observer()->center(), centre);
                EXPECT_EQ(view->viewCenter(), centre);
                EXPECT_EQ(view->selectedEntity(), centre);
                ASSERT_TRUE(view->currentAction());
                EXPECT_EQ(view->currentAction()->target(), centre);
                EXPECT_EQ(view->viewStateUrl().path().toStdString(), c.centre);
            } else {
                EXPECT_EQ(view->observer()->center(), earth);
                EXPECT_EQ(view->viewCenter(), probe.get());
                EXPECT_EQ(view->selectedEntity(), probe.get());
                EXPECT_FALSE(view->currentAction());
                window.unloadLastCatalog();
            }
            view->setCurrentAction(nullptr);
        }
    });
    EXPECT_EQ(status, 0);
}

// A state URL places the camera as a whole: one that comes in while the
// camera turns toward the centre that replaces an unloaded one ends the
// turn, which would otherwise carry the camera away from the URL's view.
TEST_F(OrrelisUnloading, AStateUrlEndsTheTurnTowardANewCentre)
{
    const int status = run(true, [&](Orrelis& window) {
        UniverseView* view = window.view();
        window.settings()->setPauseState(true);
        window.loadCatalogFile(QStringLiteral("a.json"));
        view->setSelectedBody(catalogBody(window, "Earth"));
        view->setBodyToObserverCenter(catalogBody(window, "Probe A"));
        view->setObserverOrientation(Eigen::Quaterniond(Eigen::AngleAxisd(1.0, Eigen::Vector3d::UnitX())));
        window.unloadLastCatalog();
        ASSERT_TRUE(view->currentAction());

        StateUrlRecord record;
        record.center = QStringLiteral("Earth");
        record.simulationTime = view->simulationTime();
        record.position = Eigen::Vector3d(0.0, 0.0, 2e4);
        record.orientation = Eigen::Quaterniond(Eigen::AngleAxisd(0.5, Eigen::Vector3d::UnitY()));
        record.timeScale = 0.0;
        QFileOpenEvent event(writeStateUrl(record));
        QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
        EXPECT_FALSE(view->currentAction());
        view->tick(1.0, view->realTime() + 1.0);
        view->tick(1.5, view->realTime() + 2.5);
        EXPECT_EQ(view->observer()->center(), catalogBody(window, "Earth"));
        EXPECT_LT((view->observer()->position() - record.position).norm(), 1e-6);
        EXPECT_LT(view->observer()->orientation().angularDistance(record.orientation), 1e-5);
    });
    EXPECT_EQ(status, 0);
}

TEST_F(OrrelisUnloading, AddOnsReloadInPlaceAndLeaveTheirViewpoints)
{
    const int status = run(true, [&](Orrelis& window) {
        const QString path = QDir(m_scratch.path(QStringLiteral("root/data"))).filePath(QStringLiteral("a.json"));
        window.loadAddOn(path);
        window.loadAddOn(path);
        EXPECT_EQ(fileNames(window.loadedCatalogs()), (QStringList { "start-viewpoints.json", "a.json" }));
        EXPECT_EQ(kernelUses(QStringLiteral("a.tpc")), 1);
        EXPECT_TRUE(window.universe()->findEntity("Probe A"));

        window.unloadAddOn(path);
        EXPECT_EQ(fileNames(window.loadedCatalogs()), QStringList { "start-viewpoints.json" });
        EXPECT_FALSE(window.universe()->findEntity("Probe A"));
        EXPECT_FALSE(catalogBody(window, "Probe A"));
        EXPECT_EQ(kernelUses(QStringLiteral("a.tpc")), 0);
        EXPECT_FALSE(poolHas("A_PROBE"));
        EXPECT_TRUE(window.catalog()->findViewpoint(QStringLiteral("Near A")));
    });
    EXPECT_EQ(status, 0);
}

TEST_F(OrrelisUnloading, SwitchingSpiceBodiesSwapsTheSolarSystemUnderTheUserCatalogs)
{
    const int status = run(true, [&](Orrelis& window) {
        UniverseView* view = window.view();
        window.loadCatalogFile(QStringLiteral("a.json"));
        window.loadCatalogFile(QStringLiteral("b.json"));
        const QStringList userCatalogs { "start-viewpoints.json", "a.json", "b.json" };

        tavril::Entity* earth = catalogBody(window, "Earth");
        ASSERT_TRUE(earth);
        // The view comes back through its state URL, which keeps six
        // decimals: the time is a whole number of millionths of a day.
        const double time = 1000.0 * 86400.0;
        view->setSimulationTime(time);
        view->setBodyToObserverCenter(earth);
        view->applyObserverFrame(SimulationSettings::BodyFixed, Eigen::Vector3d::UnitY());
        view->setFOV(30.0 * kRadiansPerDegree);
        window.settings()->setTimeScale(250.0);
        view->setSelectedBody(catalogBody(window, "Probe B"));
        const Eigen::Vector3d position(12345.678901, -2345.5, 777.25);
        const Eigen::Quaterniond orientation = Eigen::Quaterniond(0.3, -0.5, 0.7, 0.1).normalized();
        view->observer()->setPosition(position);
        view->observer()->setOrientation(orientation);

        struct Case {
            bool spiceDriven;
            const char* solarSystem;
            const char* status;
            Eigen::Vector3d earthPosition;
        };
        const Case cases[] = {
            { false, "solarsys_nospice.json", "Bodies are driven with default data",
                Eigen::Vector3d(149597870.7, 0.0, 0.0) },
            { true, "solarsys.json", "Bodies are driven from spice data", Eigen::Vector3d(0.0, 149597870.7, 0.0) },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.solarSystem);
            QSignalSpy catalogChanges(window.appWrapper(), &QMLOrrelisWrapper::loadedCatalogsChanged);
            window.settings()->setBodiesSpiceDriven(c.spiceDriven);
            EXPECT_EQ(fileNames(window.baseCatalogs()), QStringList { QLatin1String(c.solarSystem) });
            EXPECT_EQ(fileNames(window.loadedCatalogs()), userCatalogs);
            // The add-on switches asked again after the reload, and find their catalogs loaded.
            EXPECT_FALSE(catalogChanges.isEmpty());
            EXPECT_TRUE(window.appWrapper()->isCatalogLoaded(QStringLiteral("b.json")));
            EXPECT_TRUE(window.appWrapper()->isCatalogLoaded(QLatin1String(c.solarSystem)));
            EXPECT_EQ(poolHas("SYSTEM_PROBE"), c.spiceDriven);
            EXPECT_TRUE(poolHas("A_PROBE"));
            EXPECT_TRUE(poolHas("TWICE_PROBE"));

            tavril::Entity* newEarth = catalogBody(window, "Earth");
            ASSERT_TRUE(newEarth);
            EXPECT_EQ(window.universe()->findEntity("Earth"), newEarth);
            EXPECT_LT((newEarth->position(1.0e8) - c.earthPosition).norm(), 1e-6);
            EXPECT_EQ(view->observer()->center(), newEarth);
            EXPECT_LT((view->observer()->position() - position).norm(), 1e-6);
            EXPECT_LT(view->observer()->orientation().angularDistance(orientation), 1e-5);
            EXPECT_DOUBLE_EQ(view->simulationTime(), time);
            EXPECT_EQ(view->observerFrameMode(), SimulationSettings::BodyFixed);
            EXPECT_NEAR(view->fovY() * kDegreesPerRadian, 30.0, 1e-9);
            EXPECT_EQ(window.settings()->timeScale(), 250.0);
            EXPECT_EQ(view->selectedEntity(), catalogBody(window, "Probe B"));
            EXPECT_EQ(view->statusMessage(), QLatin1String(c.status));
        }
        EXPECT_TRUE(m_prompts.warnings.empty());
    });
    EXPECT_EQ(status, 0);
}

// A swap whose bodies cannot take the view back (its centre is in one solar
// system only) says why with the switch, and leaves the camera where it was
// on the Sun, a body the user can find; while that Sun does not exist at the
// time shown (it ends in 1990 here), about no body. One program run each.
class OrrelisSwapWithoutTheView : public OrrelisUnloading, public ::testing::WithParamInterface<bool> {};

TEST_P(OrrelisSwapWithoutTheView, SwitchingSpiceBodiesSaysWhyTheViewMovedAndLeavesTheCameraOnTheSun)
{
    const auto system = [&](const char* name, const char* kernels, const char* sunEnd, const char* vulcan) {
        m_scratch.write(QStringLiteral("root/data/%1").arg(QLatin1String(name)),
            QStringLiteral(R"({"name": "System", "version": "1.0", %1
                "items": [
                  {"name": "Sun", "class": "star", "center": "SSB", %2
                   "trajectory": {"type": "FixedPoint", "position": [0, 0, 0]}},
                  {"name": "Earth", "class": "planet", "center": "Sun",
                   "trajectory": {"type": "FixedPoint", "position": [149597870.7, 0, 0]}} %3]})")
                .arg(QLatin1String(kernels), QLatin1String(sunEnd), QLatin1String(vulcan))
                .toUtf8());
    };
    const bool sunEnds = GetParam();
    system("solarsys_nospice.json", "", "", R"(, {"name": "Vulcan", "class": "planet", "center": "Sun",
                   "trajectory": {"type": "FixedPoint", "position": [2e7, 0, 0]}})");
    system("solarsys.json", R"("spiceKernels": ["kernels/system.tpc"],)", sunEnds ? R"("endTime": "1990-01-01",)" : "",
        "");
    const int status = run(false, [&](Orrelis& window) {
        UniverseView* view = window.view();
        window.settings()->setPauseState(true);
        view->setSimulationTime(1000.0 * 86400.0);
        view->setBodyToObserverCenter(catalogBody(window, "Vulcan"));
        view->observer()->setPosition(Eigen::Vector3d(1e4, -2e4, 3e4));
        const double t = view->simulationTime();
        const Eigen::Vector3d place = view->observer()->absolutePosition(t);

        window.settings()->setBodiesSpiceDriven(true);
        EXPECT_EQ(view->statusMessage(),
            sunEnds ? "Bodies are driven from spice data. Vulcan is not among them: camera held in place"
                    : "Bodies are driven from spice data. Vulcan is not among them: camera on the Sun");
        tavril::Entity* center = view->observer()->center();
        if (sunEnds) {
            EXPECT_EQ(center, nullptr);
        } else {
            EXPECT_EQ(center, catalogBody(window, "Sun"));
        }
        EXPECT_EQ(view->observerFrameMode(), SimulationSettings::Inertial);
        EXPECT_LT((view->observer()->absolutePosition(t) - place).norm(), 1e-6);

        // Back on the default data, which can take a view about the Sun or about none.
        window.settings()->setBodiesSpiceDriven(false);
        EXPECT_EQ(view->statusMessage(), "Bodies are driven with default data");
        EXPECT_EQ(view->observer()->center(), catalogBody(window, "Sun"));
        // Six decimals of a kilometre through the state URL.
        EXPECT_LT((view->observer()->absolutePosition(t) - place).norm(), 1e-5);
    });
    EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(SpiceSun, OrrelisSwapWithoutTheView, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "EndedBeforeTheTime" : "There"; });

// Switched on at a time past the data of the SPICE-driven Earth, with the
// camera on the Earth, the switch says in its own words, short enough for
// the status line, which body has no position and where the camera now is;
// the camera keeps its place, on the Sun, and the Earth stays selected.
TEST_F(OrrelisUnloading, SwitchingToSpiceBodiesPastTheirDataSaysWhichBodyHasNoPosition)
{
    m_scratch.write(QStringLiteral("root/data/kernels/earth.bsp"),
        QByteArray::fromStdString(
            testsupport::restingSpkKernel(399, 10, Eigen::Vector3d(0.0, 149597870.7, 0.0), -1e8, 1e8)));
    m_scratch.write(QStringLiteral("root/data/solarsys.json"), R"({"name": "System", "version": "1.0",
        "spiceKernels": ["kernels/earth.bsp"],
        "items": [
          {"name": "Sun", "class": "star", "center": "SSB",
           "trajectory": {"type": "FixedPoint", "position": [0, 0, 0]}},
          {"name": "Earth", "class": "planet", "center": "Sun",
           "trajectory": {"type": "Spice", "target": 399, "center": 10, "frame": "J2000"}}]})");
    const int status = run(false, [&](Orrelis& window) {
        UniverseView* view = window.view();
        window.settings()->setPauseState(true);
        // A century on, past the kernel's end.
        view->setSimulationTime(36525.0 * 86400.0);
        view->setBodyToObserverCenter(catalogBody(window, "Earth"));
        view->setSelectedBody(catalogBody(window, "Earth"));
        view->observer()->setPosition(Eigen::Vector3d(1e4, -2e4, 3e4));
        const double t = view->simulationTime();
        const Eigen::Vector3d place = view->observer()->absolutePosition(t);

        window.settings()->setBodiesSpiceDriven(true);
        const QString message = view->statusMessage();
        EXPECT_EQ(message, "Bodies are driven from spice data. Earth has no position at this time: camera on the Sun");
        EXPECT_EQ(view->observer()->center(), catalogBody(window, "Sun"));
        EXPECT_EQ(view->selectedEntity(), catalogBody(window, "Earth"));
        EXPECT_LT((view->observer()->absolutePosition(t) - place).norm(), 1e-6);
    });
    EXPECT_EQ(status, 0);
}

// The SPICE switch and back at a time the SPICE kernels do not cover (1750,
// as the planetary kernel's 1800 to 2100): while the SPICE-driven Earth has
// no position the camera is held in place, and the default bodies take the
// view back whole, centre, frame, pose and selection, with the centre
// indicator on the Earth. Only the switch speaks: no URL refused on the
// terminal, and no SPICE line about the bodies gone once it is back. A
// camera held so goes back onto the Earth as the time comes within the
// kernels, as one that lost its centre with the time does.
TEST_F(OrrelisUnloading, TheSpiceSwitchAndBackWhereSpiceHasNoDataKeepsTheView)
{
    const double dataStart = -1e8;
    const double dataEnd = 1e8;
    m_scratch.write(QStringLiteral("root/data/kernels/sun.bsp"),
        QByteArray::fromStdString(testsupport::restingSpkKernel(10, 0, Eigen::Vector3d::Zero(), dataStart, dataEnd)));
    m_scratch.write(QStringLiteral("root/data/kernels/earth.bsp"),
        QByteArray::fromStdString(
            testsupport::restingSpkKernel(399, 10, Eigen::Vector3d(0.0, 149597870.7, 0.0), dataStart, dataEnd)));
    m_scratch.write(QStringLiteral("root/data/solarsys.json"), R"({"name": "System", "version": "1.0",
        "spiceKernels": ["kernels/sun.bsp", "kernels/earth.bsp"],
        "items": [
          {"name": "Sun", "class": "star", "center": "SSB",
           "trajectory": {"type": "Spice", "target": 10, "center": 0, "frame": "J2000"}},
          {"name": "Earth", "class": "planet", "center": "Sun",
           "trajectory": {"type": "Spice", "target": 399, "center": 10, "frame": "J2000"}}]})");
    m_scratch.write(QStringLiteral("root/data/solarsys_nospice.json"), R"({"name": "System", "version": "1.0",
        "items": [
          {"name": "Sun", "class": "star", "center": "SSB",
           "trajectory": {"type": "FixedPoint", "position": [0, 0, 0]}},
          {"name": "Earth", "class": "planet", "center": "Sun",
           "trajectory": {"type": "FixedPoint", "position": [0, 149597870.7, 0]}}]})");
    programrun::writeSettingsFile("[General]\nspiceBodies=false\n");
    const int status = runProgram(
        m_scratch.path(QStringLiteral("root/bin")), {},
        [&](Orrelis& window) {
            UniverseView* view = window.view();
            window.settings()->setPauseState(true);
            view->tick(UniverseView::StartUpFadeDuration + 1.0);
            ASSERT_TRUE(programrun::uncoverScene(view));
            view->setSimulationTime(
                tavril::CalendarDate(1750, 1, 1, 0, 0, 0, 0, tavril::TimeScale::UTC).toTdbSeconds());
            const double t = view->simulationTime();
            view->setBodyToObserverCenter(catalogBody(window, "Earth"));
            view->setSelectedBody(catalogBody(window, "Earth"));
            view->applyObserverFrame(SimulationSettings::Inertial, Eigen::Vector3d::UnitY());
            // Looking down its −z axis at the Earth from 20,000 km.
            const Eigen::Vector3d position(0.0, 0.0, 2e4);
            view->observer()->setPosition(position);
            view->observer()->setOrientation(Eigen::Quaterniond::Identity());
            const Eigen::Vector3d place = view->observer()->absolutePosition(t);
            // Pixels that the centre indicator changes about the window's centre.
            const auto indicatorPixels = [&] {
                window.settings()->setCenterIndicatorVisibility(false);
                const QImage without = view->grabFrame();
                window.settings()->setCenterIndicatorVisibility(true);
                const QImage with = view->grabFrame();
                int changed = 0;
                for (int y = with.height() / 2 - 20; y <= with.height() / 2 + 20; ++y) {
                    for (int x = with.width() / 2 - 20; x <= with.width() / 2 + 20; ++x) {
                        changed += with.pixel(x, y) != without.pixel(x, y);
                    }
                }
                return changed;
            };
            ASSERT_GT(indicatorPixels(), 20);

            QtMessageCapture terminal;
            window.settings()->setBodiesSpiceDriven(true);
            EXPECT_EQ(view->statusMessage(),
                "Bodies are driven from spice data. Earth has no position at this time: camera held in place");
            EXPECT_EQ(view->observer()->center(), nullptr);
            EXPECT_LT((view->observer()->absolutePosition(t) - place).norm(), 1e-6);
            EXPECT_EQ(view->selectedEntity(), catalogBody(window, "Earth"));
            EXPECT_EQ(indicatorPixels(), 0);
            // A frame drawn with the SPICE bodies says what they lack.
            EXPECT_TRUE(view->spiceMessage().startsWith(QLatin1String("No Spice Data")))
                << view->spiceMessage().toStdString();

            window.settings()->setBodiesSpiceDriven(false);
            EXPECT_EQ(view->statusMessage(), "Bodies are driven with default data");
            tavril::Entity* earth = catalogBody(window, "Earth");
            EXPECT_EQ(view->observer()->center(), earth);
            EXPECT_EQ(view->selectedEntity(), earth);
            EXPECT_EQ(view->observerFrameMode(), SimulationSettings::Inertial);
            // Six decimals of a kilometre through the state URL.
            EXPECT_LT((view->observer()->position() - position).norm(), 1e-5);
            EXPECT_LT(view->observer()->orientation().angularDistance(Eigen::Quaterniond::Identity()), 1e-5);
            EXPECT_GT(indicatorPixels(), 20);
            view->tick(0.1);
            view->grabFrame();
            EXPECT_EQ(view->spiceMessage(), QString());
            EXPECT_EQ(view->statusMessage(), "Bodies are driven with default data");
            for (const QString& line : terminal.messages()) {
                EXPECT_FALSE(line.contains(QLatin1String("URL"))) << line.toStdString();
            }

            // Held by the SPICE-driven bodies again, the camera goes back
            // onto the Earth once the time is within their kernels.
            window.settings()->setBodiesSpiceDriven(true);
            EXPECT_EQ(view->observer()->center(), nullptr);
            view->setSimulationTime(0.0);
            view->tick(0.1);
            EXPECT_EQ(view->observer()->center(), catalogBody(window, "Earth"));
            EXPECT_LT((view->observer()->position() - position).norm(), 1e-5);
            EXPECT_EQ(view->statusMessage(), "Camera back on Earth");
        },
        nullptr, nullptr, [](Orrelis& window) { window.view()->setUpdateInterval(1000000); });
    EXPECT_EQ(status, 0);
}

// What the user put on bodies, through their menus and the scripting
// commands' ways, survives the SPICE switch and back at times the SPICE data
// cover (2025) and past either end (2101, 1750), where the SPICE-driven
// bodies have no position: grids, arrows with the colour and scale the user
// gave them, terminators, plots with their line width, observer plots in
// frames about the bodies, hidden bodies and markers, on the new bodies and
// about them. The Body handles of the menus report them as they are, and
// what they report is drawn. A body the switch leaves out (Vulcan) loses
// what it had, as do the arrows toward it. What a catalog made it makes
// again, once. A SPICE failure names the catalog body standing for the code.
class OrrelisSpiceSwitchDecorations : public OrrelisUnloading, public ::testing::WithParamInterface<int> {};

TEST_P(OrrelisSpiceSwitchDecorations, WhatTheUserPutOnBodiesSurvivesTheSwitchAndBack)
{
    const auto tdb = [](int year) {
        return tavril::CalendarDate(year, 1, 1, 0, 0, 0, 0, tavril::TimeScale::UTC).toTdbSeconds();
    };
    const double dataStart = tdb(1800);
    const double dataEnd = tdb(2100);
    const double au = 149597870.7;
    m_scratch.write(QStringLiteral("root/data/kernels/sun.bsp"),
        QByteArray::fromStdString(testsupport::restingSpkKernel(10, 0, Eigen::Vector3d::Zero(), dataStart, dataEnd)));
    m_scratch.write(QStringLiteral("root/data/kernels/earth.bsp"),
        QByteArray::fromStdString(
            testsupport::restingSpkKernel(399, 10, Eigen::Vector3d(0.0, au, 0.0), dataStart, dataEnd)));
    m_scratch.write(QStringLiteral("root/data/solarsys.json"), R"({"name": "System", "version": "1.0",
        "spiceKernels": ["kernels/sun.bsp", "kernels/earth.bsp"],
        "items": [
          {"name": "Sun", "class": "star", "center": "SSB",
           "trajectory": {"type": "Spice", "target": 10, "center": 0, "frame": "J2000"}},
          {"name": "Earth", "class": "planet", "center": "Sun",
           "trajectory": {"type": "Spice", "target": 399, "center": 10, "frame": "J2000"},
           "geometry": {"type": "Globe", "radius": 6378.0}}]})");
    m_scratch.write(QStringLiteral("root/data/solarsys_nospice.json"), R"({"name": "System", "version": "1.0",
        "items": [
          {"name": "Sun", "class": "star", "center": "SSB",
           "trajectory": {"type": "FixedPoint", "position": [0, 0, 0]}},
          {"name": "Earth", "class": "planet", "center": "Sun",
           "trajectory": {"type": "FixedPoint", "position": [0, 149597870.7, 0]},
           "geometry": {"type": "Globe", "radius": 6378.0}},
          {"name": "Vulcan", "class": "planet", "center": "Sun",
           "trajectory": {"type": "FixedPoint", "position": [4.5e7, 0, 0]},
           "geometry": {"type": "Globe", "radius": 3000.0}}]})");
    m_scratch.write(QStringLiteral("root/data/probes.json"), R"({"name": "Probes", "version": "1.0",
        "items": [{"name": "Probe A", "center": "Earth",
                   "trajectory": {"type": "FixedPoint", "position": [7000, 0, 0]}},
                  {"name": "Jumper", "center": "Earth",
                   "trajectory": {"type": "Spice", "target": -992, "center": 399, "frame": "J2000"}},
                  {"type": "Visualizer", "tag": "catalog axes", "body": "Earth", "style": {"type": "BodyAxes"}}]})");
    programrun::writeSettingsFile("[General]\nspiceBodies=false\nplanetOrbits=false\n");
    const int year = GetParam();
    const int status = runProgram(
        m_scratch.path(QStringLiteral("root/bin")), {},
        [&](Orrelis& window) {
            UniverseView* view = window.view();
            window.settings()->setPauseState(true);
            view->tick(UniverseView::StartUpFadeDuration + 1.0);
            ASSERT_TRUE(programrun::uncoverScene(view));
            window.loadCatalogFile(QStringLiteral("probes.json"));
            view->setSimulationTime(tdb(year));
            const auto body = [&window](const char* name) { return catalogBody(window, name); };
            tavril::Entity* earth = body("Earth");
            ASSERT_TRUE(earth && body("Sun") && body("Vulcan") && body("Probe A"));

            // Looking down −z at the Earth from 20,000 km; the observer plot
            // of the probe is made in the Earth's body-fixed axes.
            view->setBodyToObserverCenter(earth);
            view->applyObserverFrame(SimulationSettings::BodyFixed, Eigen::Vector3d::UnitY());
            view->plotTrajectoryObserver(body("Probe A"), nullptr);
            view->applyObserverFrame(SimulationSettings::Inertial, Eigen::Vector3d::UnitY());
            const Eigen::Vector3d position(0.0, 0.0, 2e4);
            view->observer()->setPosition(position);
            view->observer()->setOrientation(Eigen::Quaterniond::Identity());

            const tavril::Spectrum velocityColor(1.0f, 0.5f, 0.0f);
            BodyObject(earth).setLongLatGrid(true);
            const auto velocity = view->createVelocityArrowVisualizer(earth);
            static_cast<tavril::VectorVisualizer*>(velocity.get())->setColor(velocityColor);
            earth->setVisualizer("Velocity direction", velocity);
            const auto toSun = view->createBodyDirectionVisualizer(earth, body("Sun"));
            static_cast<tavril::VectorVisualizer*>(toSun.get())->setScale(2.5);
            earth->setVisualizer("Sun direction", toSun);
            earth->setVisualizer("Vulcan direction", view->createBodyDirectionVisualizer(earth, body("Vulcan")));
            earth->setVisualizer("sun terminator", view->createViewEllipseVisualizer(earth, body("Sun")));
            body("Vulcan")->setVisualizer("Velocity direction", view->createVelocityArrowVisualizer(body("Vulcan")));
            // As the scripting command sets a plot's line width.
            BodyInfo* earthInfo = window.catalog()->findInfo(QStringLiteral("Earth"));
            ASSERT_TRUE(earthInfo);
            earthInfo->plotLineWidth = 3.0f;
            view->plotTrajectory(earth, earthInfo);
            view->plotTrajectory(body("Probe A"), nullptr);
            view->setSelectedBody(body("Probe A"));
            view->toggleSelectedObject();
            view->setSelectedBody(earth);
            view->markers()->addMarker(tavril::CountedPtr<tavril::Entity>(earth), Eigen::Vector4f::Ones(), 20.0f, 0,
                view->realTime(), 1e9);
            view->markers()->addMarker(tavril::CountedPtr<tavril::Entity>(body("Vulcan")), Eigen::Vector4f::Ones(),
                20.0f, 0, view->realTime(), 1e9);
            // Held, so that its successor cannot take its address.
            tavril::CountedPtr<tavril::Visualizer> catalogAxes(earth->visualizer("catalog axes"));
            ASSERT_TRUE(catalogAxes);
            const double t = view->simulationTime();
            const Eigen::Vector3d place = view->observer()->absolutePosition(t);

            for (const bool spiceDriven : { true, false }) {
                SCOPED_TRACE(spiceDriven ? "SPICE-driven" : "back on default data");
                window.settings()->setBodiesSpiceDriven(spiceDriven);
                earth = body("Earth");
                tavril::Entity* sun = body("Sun");
                ASSERT_TRUE(earth && sun);
                // The camera keeps its place: on the Earth where it has a
                // position, else held where it was.
                EXPECT_LT((view->observer()->absolutePosition(t) - place).norm(), 1e-5);
                EXPECT_EQ(view->observer()->center(), !spiceDriven || year == 2025 ? earth : nullptr);
                EXPECT_FALSE(body("Vulcan") && body("Vulcan")->visualizer("Velocity direction"));

                // What the Earth's menu reports as checked.
                BodyObject handle(earth);
                EXPECT_TRUE(handle.longLatGrid());
                EXPECT_TRUE(handle.velocityArrow());
                EXPECT_TRUE(handle.hasVisualizer(QStringLiteral("Sun direction")));
                EXPECT_FALSE(handle.hasVisualizer(QStringLiteral("Vulcan direction")));
                EXPECT_TRUE(handle.hasVisualizer(QStringLiteral("sun terminator")));
                EXPECT_TRUE(view->hasTrajectoryPlots(&handle));

                const auto* arrow = dynamic_cast<tavril::VectorVisualizer*>(earth->visualizer("Velocity direction"));
                ASSERT_TRUE(arrow);
                EXPECT_EQ(arrow->color(), velocityColor);
                const auto* direction
                    = dynamic_cast<tavril::DirectionVectorVisualizer*>(earth->visualizer("Sun direction"));
                ASSERT_TRUE(direction);
                EXPECT_EQ(direction->target(), sun);
                EXPECT_EQ(direction->scale(), 2.5);
                const auto* terminator
                    = dynamic_cast<tavril::ViewEllipseVisualizer*>(earth->visualizer("sun terminator"));
                ASSERT_TRUE(terminator);
                EXPECT_EQ(terminator->viewEllipse()->body(), earth);
                EXPECT_EQ(terminator->viewEllipse()->viewpoint(), sun);

                const auto* plot = dynamic_cast<const tavril::TrajectoryGeometry*>(
                    sun->visualizer("traj - Earth") ? sun->visualizer("traj - Earth")->geometry() : nullptr);
                ASSERT_TRUE(plot);
                EXPECT_EQ(plot->lineWidth(), 3.0f);
                EXPECT_TRUE(earth->visualizer("traj - Probe A"));
                const tavril::Visualizer* observerPlot = earth->visualizer("trajobs - Probe A");
                ASSERT_TRUE(observerPlot);
                const auto* plotFrame = dynamic_cast<const tavril::BodyFixedFrame*>(
                    static_cast<const tavril::TrajectoryGeometry*>(observerPlot->geometry())->frame());
                ASSERT_TRUE(plotFrame);
                EXPECT_EQ(plotFrame->body(), earth);
                // One entry for each plot, none left of the bodies gone.
                EXPECT_EQ(view->trajectoryPlots().size(), 3u);

                EXPECT_FALSE(body("Probe A")->isVisible());
                ASSERT_EQ(view->markers()->markers().size(), 1u);
                EXPECT_EQ(view->markers()->markers()[0]->body.get(), earth);

                // Made again by its catalog, and only once.
                EXPECT_TRUE(earth->visualizer("catalog axes"));
                EXPECT_NE(earth->visualizer("catalog axes"), catalogAxes.get());
                catalogAxes = tavril::CountedPtr<tavril::Visualizer>(earth->visualizer("catalog axes"));

                view->tick(0.1);
                view->grabFrame();
                EXPECT_TRUE(view->spiceMessage().contains(QLatin1String("Jumper")))
                    << view->spiceMessage().toStdString();
                EXPECT_FALSE(view->spiceMessage().contains(QLatin1String("-992")))
                    << view->spiceMessage().toStdString();
            }

            // Drawn as the menu says: taking the grid or the arrow off changes the picture.
            const auto changedPixels = [&view](const std::function<void(bool)>& shown) {
                const QImage with = view->grabFrame();
                shown(false);
                const QImage without = view->grabFrame();
                shown(true);
                int changed = 0;
                for (int y = 0; y < with.height(); ++y) {
                    for (int x = 0; x < with.width(); ++x) {
                        changed += with.pixel(x, y) != without.pixel(x, y);
                    }
                }
                return changed;
            };
            BodyObject handle(earth);
            EXPECT_GT(changedPixels([&handle](bool on) { handle.setLongLatGrid(on); }), 100);
            const tavril::CountedPtr<tavril::Visualizer> arrow(earth->visualizer("Velocity direction"));
            EXPECT_GT(changedPixels([&](bool on) {
                if (on) {
                    earth->setVisualizer("Velocity direction", arrow);
                } else {
                    earth->removeVisualizer("Velocity direction");
                }
            }),
                100);
        },
        nullptr, nullptr, [](Orrelis& window) { window.view()->setUpdateInterval(1000000); });
    EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(Years, OrrelisSpiceSwitchDecorations, ::testing::Values(2025, 2101, 1750),
    [](const ::testing::TestParamInfo<int>& info) { return "In" + std::to_string(info.param); });

// A probe's plots (its own path and its path seen from the Earth), made
// while it flies its first arc about the Earth, stay across the SPICE switch
// and back made where it does not exist (past its last arc) or flies a later
// arc about the Sun: on the bodies of the same names, on the arc they show,
// and drawn once the time is back in that arc.
TEST_F(OrrelisUnloading, PlotsOfABodyStayAcrossTheSpiceSwitchWhereverItIs)
{
    m_scratch.write(QStringLiteral("root/data/mission.json"), R"({"name": "Mission", "version": "1.0",
        "items": [{"name": "Lunar Probe", "class": "spacecraft", "startTime": "2020-01-01 00:00 UTC",
                   "arcs": [{"center": "Earth", "endTime": "2020-01-02 00:00 UTC",
                             "trajectory": {"type": "Keplerian", "semiMajorAxis": "7000 km", "period": "100 m"}},
                            {"center": "Sun", "endTime": "2020-01-03 00:00 UTC",
                             "trajectory": {"type": "Keplerian", "semiMajorAxis": "1 au", "period": "365 d"}}]}]})");
    const auto tdb = [](int day, int hour) {
        return tavril::CalendarDate(2020, 1, day, hour, 0, 0, 0, tavril::TimeScale::UTC).toTdbSeconds();
    };
    const double aboutEarth = tdb(1, 12);
    const auto check = [&](Orrelis& window) {
        UniverseView* view = window.view();
        window.settings()->setPauseState(true);
        view->tick(UniverseView::StartUpFadeDuration + 1.0);
        ASSERT_TRUE(programrun::uncoverScene(view));
        window.loadCatalogFile(QStringLiteral("mission.json"));
        const auto probe = [&window] { return catalogBody(window, "Lunar Probe"); };
        const auto earth = [&window] { return catalogBody(window, "Earth"); };
        ASSERT_TRUE(probe() && earth());
        const std::string ownTag = "traj - Lunar Probe";
        const std::string seenTag = "trajobs - Lunar Probe";
        // Pixels that the Earth's plot under one tag changes, drawn without the other.
        const auto drawnAlone = [&](const std::string& shown, const std::string& other) {
            const tavril::CountedPtr<tavril::Visualizer> shownPlot(earth()->visualizer(shown));
            const tavril::CountedPtr<tavril::Visualizer> otherPlot(earth()->visualizer(other));
            if (!shownPlot || !otherPlot) {
                return 0;
            }
            earth()->removeVisualizer(other);
            const QImage with = view->grabFrame();
            earth()->removeVisualizer(shown);
            const QImage without = view->grabFrame();
            earth()->setVisualizer(shown, shownPlot);
            earth()->setVisualizer(other, otherPlot);
            int changed = 0;
            for (int y = 0; y < with.height(); ++y) {
                for (int x = 0; x < with.width(); ++x) {
                    changed += with.pixel(x, y) != without.pixel(x, y);
                }
            }
            return changed;
        };

        const struct {
            const char* what;
            double switchedAt;
        } cases[] = { { "past its last arc", tdb(5, 0) }, { "in its arc about the Sun", tdb(2, 12) } };
        bool spiceDriven = false;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            view->setSimulationTime(aboutEarth);
            // Looking down −z at the Earth and the probe's orbit from 30,000 km.
            view->setBodyToObserverCenter(earth());
            view->applyObserverFrame(SimulationSettings::Inertial, Eigen::Vector3d::UnitY());
            view->observer()->setPosition(Eigen::Vector3d(0.0, 0.0, 3e4));
            view->observer()->setOrientation(Eigen::Quaterniond::Identity());
            view->plotTrajectory(probe(), window.catalog()->findInfo(QStringLiteral("Lunar Probe")));
            view->plotTrajectoryObserver(probe(), nullptr);
            ASSERT_TRUE(earth()->visualizer(ownTag) && earth()->visualizer(seenTag));
            const Eigen::Vector3d place = view->observer()->position();

            for (int swap = 0; swap < 2; ++swap) {
                SCOPED_TRACE(swap == 0 ? "switched" : "switched back");
                view->setSimulationTime(c.switchedAt);
                spiceDriven = !spiceDriven;
                window.settings()->setBodiesSpiceDriven(spiceDriven);
                ASSERT_TRUE(probe() && earth());
                EXPECT_TRUE(earth()->visualizer(ownTag));
                EXPECT_TRUE(earth()->visualizer(seenTag));
                EXPECT_FALSE(catalogBody(window, "Sun")->visualizer(ownTag));
                EXPECT_EQ(view->trajectoryPlots().size(), 2u);

                // Back in the arc about the Earth, the plots are there and drawn.
                view->setSimulationTime(aboutEarth);
                view->tick(0.0);
                ASSERT_EQ(view->observer()->center(), earth());
                EXPECT_LT((view->observer()->position() - place).norm(), 1e-5);
                BodyObject handle(probe());
                EXPECT_TRUE(view->hasTrajectoryPlots(&handle));
                EXPECT_TRUE(view->hasTrajectoryObserverPlots(probe()));
                EXPECT_GT(drawnAlone(ownTag, seenTag), 100);
                EXPECT_GT(drawnAlone(seenTag, ownTag), 100);
            }
            view->clearTrajectoryPlots(probe());
            view->clearTrajectoryObserverPlots(probe());
            EXPECT_TRUE(view->trajectoryPlots().empty());
        }
    };
    EXPECT_EQ(run(false, check, "planetOrbits=false\n"), 0);
}

// An add-on switch asks the application bridge again at every change of the
// catalog list, with its catalog's name relative to the data directory, also
// for catalogs named on the command line relative to another folder, the one
// the program was started in.
TEST_F(OrrelisUnloading, AddOnSwitchesFindTheCommandLineCatalogsLoaded)
{
    programrun::writeSettingsFile("[General]\nspiceBodies=true\n");
    ASSERT_TRUE(QDir::setCurrent(m_scratch.path(QStringLiteral("root/bin"))));
    std::vector<bool> answers;
    const auto ask = [&](Orrelis& window) {
        QObject::connect(window.appWrapper(), &QMLOrrelisWrapper::loadedCatalogsChanged, &window,
            [&answers, &window] { answers.push_back(window.appWrapper()->isCatalogLoaded(QStringLiteral("a.json"))); });
    };
    const int status = runProgram(
        m_scratch.path(QStringLiteral("root/bin")), { QStringLiteral("../data/a.json") },
        [&](Orrelis& window) {
            EXPECT_EQ(fileNames(window.loadedCatalogs()), (QStringList { "start-viewpoints.json", "a.json" }));
            ASSERT_FALSE(answers.empty());
            EXPECT_TRUE(answers.back());
            window.unloadLastCatalog();
            EXPECT_FALSE(answers.back());
        },
        nullptr, nullptr, ask);
    EXPECT_EQ(status, 0);
}

// Started with either solar system stored, one program run each.
class OrrelisMapMonth : public OrrelisUnloading, public ::testing::WithParamInterface<bool> {};

TEST_P(OrrelisMapMonth, TheEarthShowsTheStoredMonthWhicheverSolarSystemIsLoaded)
{
    // The catalogs name the January map; the stored month (0-based) is May.
    const auto earthMapLayer = [](Orrelis& window) -> std::string {
        tavril::Entity* earth = catalogBody(window, "Earth");
        auto* globe = earth ? dynamic_cast<tavril::WorldGeometry*>(earth->geometry()) : nullptr;
        tavril::HierarchicalTiledMap* map = globe ? globe->tiledBaseMap() : nullptr;
        return map ? map->tileResourceName(0, 0, 0) : std::string("no tiled Earth map");
    };
    const char* mayMap = "textures/earth/bmng-05_0_0_0.jpg";
    const bool startSpiceDriven = GetParam();
    const int status = run(
        startSpiceDriven,
        [&](Orrelis& window) {
            EXPECT_EQ(earthMapLayer(window), mayMap) << "at start";
            for (const bool spiceDriven : { !startSpiceDriven, startSpiceDriven }) {
                window.settings()->setBodiesSpiceDriven(spiceDriven);
                EXPECT_EQ(earthMapLayer(window), mayMap) << "switched to SPICE-driven " << spiceDriven;
            }
        },
        "earthMapMonth=4\n");
    EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(StoredSolarSystem, OrrelisMapMonth, ::testing::Values(true, false),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "SpiceDriven" : "BuiltIn"; });

TEST_F(OrrelisUnloading, StoredDefaultBodiesLoadTheDefaultSolarSystemAtStart)
{
    QtMessageCapture messages;
    const int status = run(false, [&](Orrelis& window) {
        EXPECT_EQ(fileNames(window.baseCatalogs()), QStringList { "solarsys_nospice.json" });
        EXPECT_TRUE(catalogBody(window, "Earth"));
        EXPECT_FALSE(poolHas("SYSTEM_PROBE"));
        EXPECT_NE(window.view()->statusMessage(), QStringLiteral("Bodies are driven with default data"));
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(messages.messages().contains(QStringLiteral("Catalog could not be found")));
}

TEST_F(OrrelisUnloading, OpenCatalogStartsAtTheStoredPathAndStoresTheChoice)
{
    const QString documentsCatalogName = QStringLiteral("user/home/Documents/orrel.json");
    const QString documentsCatalog = m_scratch.path(documentsCatalogName);
    const QString chosen = QDir(m_scratch.path(QStringLiteral("root/data"))).filePath(QStringLiteral("a.json"));
    const int status = run(true, [&](Orrelis& window) {
        struct Case {
            const char* name;
            bool documentsCatalog;
            QString choice;
            QString expectedStart;
            QVariant expectedStored;
        };
        const Case cases[] = {
            { "nothing stored, no documents catalog, cancelled", false, QString(), QString(), QVariant() },
            { "the documents catalog, a file chosen", true, chosen, documentsCatalog, chosen },
            { "the stored path, cancelled", true, QString(), chosen, chosen },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            if (c.documentsCatalog) {
                m_scratch.write(documentsCatalogName, "{}");
            }
            m_prompts.fileDialogDirectories.clear();
            m_prompts.chosenFile = c.choice;
            window.loadCatalog();
            EXPECT_EQ(m_prompts.fileDialogDirectories, QStringList { c.expectedStart });
            EXPECT_EQ(QSettings().value(QStringLiteral("SolarSystemDir")), c.expectedStored);
        }
        EXPECT_EQ(fileNames(window.loadedCatalogs()), (QStringList { "start-viewpoints.json", "a.json" }));
    });
    EXPECT_EQ(status, 0);
}

} // namespace
