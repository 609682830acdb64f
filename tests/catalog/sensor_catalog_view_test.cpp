// A mission's observations read from a catalog and drawn by the view.

#include "app/catalog/catalog_loader.h"
#include "app/catalog/universe_catalog.h"
#include "app/observations/spice_sensor.h"
#include "app/observations/stored_sensor_observations.h"
#include "app/view/simulation_settings.h"
#include "app/view/universe_view.h"
#include "tavril/scene/body.h"
#include "tavril/scene/observer.h"
#include "tavril/scene/universe.h"
#include "tavril/visualizers/local_visualizer.h"
#include "tavril/visualizers/observation_label_set_geometry.h"
#include "tavril/visualizers/sensor_frustum_geometry.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/view_fixture.h"
#include "tests/support/synthetic_mission.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using tavril::CountedPtr;

constexpr int kWidth = 400;
constexpr int kHeight = 300;

// Shows the bodies of a loaded catalog in a real view. The view, the kernels and the current
// directory all need undoing after a test, and TearDown does so in a fixed order.
class SensorCatalogView : public testsupport::SyntheticMission {
protected:
    void SetUp() override
    {
        SyntheticMission::SetUp();
        // The current directory belongs to the whole process. Without the old one to go back to,
        // later tests would resolve relative paths in this scratch directory.
        m_previousDirectory = QDir::currentPath();
        QDir::setCurrent(m_dataDirectory.path(QString()));
    }

    void TearDown() override
    {
        // The view goes first: it holds the addresses of m_catalog and m_settings and draws the
        // bodies that are changed below.
        m_view.reset();
        for (const QString& name : m_catalog.names()) {
            // A body without geometry, or with another kind such as Earth's globe, gives a null
            // cast and is passed over.
            if (auto* frustum = dynamic_cast<tavril::SensorFrustumGeometry*>(
                    m_catalog.find(name, UniverseCatalog::ExactMatch)->geometry())) {
                frustum->setSource(nullptr);
            }
        }
        // SPICE keeps loaded kernels for the whole process, so they would still be there for later
        // tests. The list is empty if a test ended before filling it.
        m_loader.unloadSpiceKernels(m_kernels);
        QDir::setCurrent(m_previousDirectory);
        SyntheticMission::TearDown();
    }

    testsupport::ScratchDirectory m_dataDirectory;
    QString m_previousDirectory;
    CountedPtr<tavril::Universe> m_universe = tavril::makeCounted<tavril::Universe>();
    UniverseCatalog m_catalog;
    // Built from m_universe, so it has to be declared after it: members are initialised in the
    // order of their declaration.
    CatalogLoader m_loader { m_universe };
    SimulationSettings m_settings;
    std::unique_ptr<UniverseView> m_view;
    QStringList m_kernels;
};

// Checks the observation windows and the label that the catalog produced, then renders one frame
// and samples it at chosen pixels. Where those pixels lie is computed here from the orbit and the
// camera, not asked of the view.
TEST_F(SensorCatalogView, FilledObservationsOfACatalogShowOnTheGroundTrack)
{
    // The view: at 700 s, 1500 km above the ground point of 600 s (where
    // the footprints end and the swath begins), north up, with the Sun behind
    // the camera.
    const double t = 700.0;
    // The ground track runs in the plane z = 0, at the angle meanMotion() · et from the x axis.
    const double angle600 = meanMotion() * 600.0;
    const Eigen::Vector3d up600(std::cos(angle600), std::sin(angle600), 0.0);
    const Eigen::Vector3d eye = up600 * (EarthRadius + 1500.0);
    const Eigen::Vector3d sun = up600 * 1.5e8;

    // Time zero is 12:00, so the first group spans 0 to 590 s: room for footprints at 0, 60 and so
    // on to 540 s, but not at 600 s, where the second group starts. Its obsRate of 0 gives one
    // unbroken swath. The zero opacities keep the frustum and its grid from tinting the ground
    // sampled later.
    const std::string catalog = R"({"version": "1.0",
        "spiceKernels": ["earth.tpc", "mission.tsc", "mission.tf", "camera.ti", "orbit.bsp", "bus.bc"],
        "items": [
          {"name": "Earth", "center": "SSB", "geometry": {"type": "Globe", "radius": 6378.1366},
           "rotationModel": {"type": "Spice", "fromFrame": "IAU_EARTH"}},
          {"name": "Sun", "center": "Earth", "trajectory": {"type": "FixedPoint", "position": [)"
        + std::to_string(sun.x()) + ", " + std::to_string(sun.y()) + R"(, 0]}},
          {"name": "Mission", "center": "Earth", "trajectory": {"type": "Spice", "target": -77, "center": 399},
           "geometry": {"type": "Spice", "instrName": "-77100", "target": "Earth", "range": 100000,
                        "frustumOpacity": 0, "gridOpacity": 0}},
          {"name": "Scan", "center": "Earth", "rotationModel": {"type": "Spice", "fromFrame": "IAU_EARTH"},
           "geometry": {"type": "Observations", "sensor": "Mission", "label": "Ground track",
             "fillInObservations": true, "footprintColor": [1, 0, 0],
             "groups": [{"startTime": "2000-01-01 12:00", "endTime": "2000-01-01 12:09:50"},
                        {"startTime": "2000-01-01 12:10", "endTime": "2000-01-01 12:20", "obsRate": 0}]}}
        ]})";
    // Beside the kernels the fixture wrote.
    const std::unique_ptr<CatalogContents> contents
        = m_loader.loadCatalogFile(QString::fromStdString(writeFile("mission.json", catalog)), &m_catalog);
    // Stored ahead of the assertions that can end the test, so that TearDown unloads the kernels
    // whichever of them fails.
    m_kernels = contents->spiceKernels;
    EXPECT_EQ(m_loader.messageLog(), QString());
    // What find() returns for these names is dereferenced further down, so a missing body has to
    // stop the test here.
    ASSERT_EQ(contents->bodyNames, QStringList({ "Earth", "Sun", "Mission", "Scan" }));

    auto* sensor = dynamic_cast<SpiceSensor*>(m_catalog.find("Mission", UniverseCatalog::ExactMatch)->geometry());
    ASSERT_NE(sensor, nullptr);
    // A second for each footprint, the swath's span; date texts agree to some microseconds.
    std::vector<std::pair<double, double>> windows;
    for (int i = 0; i < 10; ++i) {
        // The last footprint, i = 9, covers 540 to 541 s. With the swath there are 11 windows.
        windows.emplace_back(60.0 * i, 60.0 * i + 1.0);
    }
    windows.emplace_back(600.0, 1200.0);
    ASSERT_EQ(sensor->observationWindows().size(), windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        EXPECT_NEAR(sensor->observationWindows()[i].first, windows[i].first, 1e-4) << i;
        EXPECT_NEAR(sensor->observationWindows()[i].second, windows[i].second, 1e-4) << i;
    }
    tavril::Entity* scan = m_catalog.find("Scan", UniverseCatalog::ExactMatch);
    const auto* labelsShown = dynamic_cast<tavril::LocalVisualizer*>(scan->visualizer("main observation labels"));
    ASSERT_NE(labelsShown, nullptr);
    const auto* labels = dynamic_cast<const tavril::ObservationLabelSetGeometry*>(labelsShown->geometry());
    ASSERT_NE(labels, nullptr);
    // Two groups but one label: it belongs to the observations as a whole.
    ASSERT_EQ(labels->observations().size(), 1u);
    EXPECT_EQ(labels->observations()[0].label, "Ground track");

    testsupport::useProgramSpiceErrorHandling();
    m_view = std::make_unique<UniverseView>(m_universe, &m_catalog, &m_settings);
    m_view->setUpdateInterval(1000000);
    m_view->resize(kWidth, kHeight);
    // Connected before show(), as the signal may come while the window is being exposed. wait()
    // needs a new emission, so it is called only if none has arrived yet.
    QSignalSpy ready(m_view.get(), &UniverseView::readyToDisplay);
    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get(), 60000));
    if (ready.isEmpty()) {
        ASSERT_TRUE(ready.wait(60000));
    }
    testsupport::passStartUpFade(*m_view);
    for (const QString& name : contents->bodyNames) {
        m_view->replaceEntity(m_catalog.find(name, UniverseCatalog::ExactMatch), m_catalog.findInfo(name));
    }

    const Eigen::Vector3d forward = -eye.normalized();
    // Defined as long as the camera does not look along z; here eye lies in the plane z = 0. For
    // an eye on the +x axis, forward is −x, side is +y (east) and the up row is +z (north).
    const Eigen::Vector3d side = forward.cross(Eigen::Vector3d::UnitZ()).normalized();
    Eigen::Matrix3d view;
    view.row(0) = side;
    view.row(1) = side.cross(forward);
    view.row(2) = -forward;
    tavril::Entity* earth = m_catalog.find("Earth", UniverseCatalog::ExactMatch);
    m_view->observer()->setCenter(earth);
    m_view->observer()->setPosition(eye);
    // The rows of view are the camera's right, up and backward axes, so view takes inertial
    // vectors to camera ones. The observer's orientation goes the other way, which for a rotation
    // is the transpose.
    m_view->observer()->setOrientation(Eigen::Quaterniond(Eigen::Matrix3d(view.transpose())));
    m_view->setSimulationTime(t);
    const QImage image = m_view->grabFrame();
    image.save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/catalog_observations.png"));
    // Drawn in a frame, the sensor counts as on for the panels.
    EXPECT_TRUE(m_view->isSensorOn(QStringLiteral("Mission")));

    // The focal length in pixels: half the image height over the tangent of half the vertical
    // field of view.
    const double focal = kHeight / 2.0 / std::tan(UniverseView::DefaultFovY / 2.0);
    auto pixelOf = [&](const Eigen::Vector3d& inertial) -> QPoint {
        // The camera looks along −z, so −e.z() is the depth; y is subtracted because image rows
        // count downwards. The ground point of 600 s gives e = (0, 0, −1500), hence the image
        // centre, about (200, 150).
        const Eigen::Vector3d e = view * (inertial - eye);
        return QPoint(int(std::floor(kWidth / 2.0 + focal * e.x() / -e.z())),
            int(std::floor(kHeight / 2.0 - focal * e.y() / -e.z())));
    };
    // Ground points are where the ground was when they were seen: turn them with the Earth to t.
    auto groundAt = [&](double et) -> Eigen::Vector3d {
        const double angle = meanMotion() * et;
        const Eigen::Vector3d ground(EarthRadius * std::cos(angle), EarthRadius * std::sin(angle), 0.0);
        // The conjugate takes the point to Earth-fixed coordinates at et, and orientation(t)
        // brings it back at the time drawn. The point of 480 s is carried on by 220 s of rotation,
        // that of 720 s is turned back by 20 s.
        return earth->orientation(t) * (earth->orientation(et).conjugate() * ground);
    };
    struct Spot {
        double et;
        bool filled;
    };
    // Footprints every minute up to 540 s, the swath from 600 s up to now, bare
    // ground between footprints and ahead of the swath.
    const Spot spots[]
        = { { 480.0, true }, { 510.0, false }, { 540.0, true }, { 620.0, true }, { 680.0, true }, { 720.0, false } };
    // 510 s is midway between two footprints. 720 s is inside the swath's window but later than
    // the 700 s drawn, so it has to be bare too.
    for (const Spot& spot : spots) {
        const QPoint p = pixelOf(groundAt(spot.et));
        ASSERT_TRUE(image.rect().contains(p)) << spot.et;
        const QRgb pixel = image.pixel(p);
        SCOPED_TRACE(testing::Message() << spot.et << " at " << p.x() << ", " << p.y() << ": " << qRed(pixel) << " "
                                        << qGreen(pixel) << " " << qBlue(pixel));
        if (spot.filled) {
            EXPECT_GT(qRed(pixel) - qGreen(pixel), 100);
        } else {
            // A black pixel must not pass for bare ground, so green has a lower bound; red and
            // green close together rule out a faint red tint.
            EXPECT_GT(qGreen(pixel), 100);
            EXPECT_LT(std::abs(qRed(pixel) - qGreen(pixel)), 8);
        }
    }
}

} // namespace
