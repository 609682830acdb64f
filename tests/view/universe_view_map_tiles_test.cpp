#include "app/textures/multi_wms_tiled_map.h"
#include "app/textures/network_texture_loader.h"
#include "app/view/map_layer.h"
#include "app/view/simulation_settings.h"
#include "app/view/universe_view.h"

#include "tavril/geometry/world_geometry.h"
#include "tavril/render/spectrum.h"
#include "tavril/render/universe_renderer.h"
#include "tavril/scene/body.h"
#include "tavril/scene/universe.h"
#include "tests/support/fake_wms_server.h"
#include "tests/support/scene_builders.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/view_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

using namespace tavril;

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
// Where the view puts its camera, km from the centre, looking along -z with +y up.
constexpr double kCameraDistance = 1e9;

struct Direction {
    double longitude;
    double latitude;
};

// The longitude and latitude (degrees) of the globe point seen through a
// pixel centre, or nothing off the globe.
std::optional<Direction> globePointAt(double px, double py, double radius)
{
    const double tanHalf = std::tan(UniverseView::DefaultFovY / 2.0);
    const Eigen::Vector3d ray
        = Eigen::Vector3d((px - kWidth / 2.0) / (kHeight / 2.0) * tanHalf, (kHeight / 2.0 - py) / (kHeight / 2.0) * tanHalf,
            -1.0)
              .normalized();
    const Eigen::Vector3d camera(0.0, 0.0, kCameraDistance);
    const double b = camera.dot(ray);
    const double discriminant = b * b - (camera.squaredNorm() - radius * radius);
    if (discriminant <= 0.0) {
        return std::nullopt;
    }
    const Eigen::Vector3d point = (camera + (-b - std::sqrt(discriminant)) * ray) / radius;
    const double degrees = 180.0 / 3.14159265358979323846;
    return Direction { std::atan2(point.y(), point.x()) * degrees, std::asin(std::clamp(point.z(), -1.0, 1.0)) * degrees };
}

} // namespace

TEST(UniverseViewMapTiles, GlobeShowsTheServersTilesAtThePredictedPixels)
{
    testsupport::ScratchDirectory dataDirectory;
    const QString previousDirectory = QDir::currentPath();
    QDir::setCurrent(dataDirectory.path(QString()));
    testsupport::ScratchCacheLocation cacheLocation;
    testsupport::FakeWmsServer server;
    const QString layer = QStringLiteral("mars-colour");
    ASSERT_NE(findMapLayer(layer), nullptr);
    QSettings().setValue("WebMapLayers/" + layer, server.urlTemplate(QStringLiteral("mars")));

    testsupport::useProgramSpiceErrorHandling();
    auto universe = makeCounted<Universe>();
    SimulationSettings settings;
    auto view = std::make_unique<UniverseView>(universe, nullptr, &settings);
    QSettings().remove(QStringLiteral("WebMapLayers"));
    view->setUpdateInterval(1000000);
    view->resize(kWidth, kHeight);
    QSignalSpy ready(view.get(), &UniverseView::readyToDisplay);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), 60000));
    if (ready.isEmpty()) {
        ASSERT_TRUE(ready.wait(60000));
    }
    testsupport::passStartUpFade(*view);

    // A globe 110 pixels in radius, its north pole toward the camera.
    const double radius = 110.0 / (kHeight / 2.0) * std::tan(UniverseView::DefaultFovY / 2.0) * kCameraDistance;
    auto globe = makeCounted<WorldGeometry>();
    globe->setEllipsoidAxes(Eigen::Vector3f::Constant(float(2.0 * radius)));
    // Tiled globes are lit even when emissive: a full ambient light shows
    // their texels as they are.
    view->renderer()->setAmbientLight(Spectrum(1.0f, 1.0f, 1.0f));
    auto map = makeCounted<MultiWMSTiledMap>(view->textureLoader(), QString(), layer, 1, layer, 1, 512);
    globe->setBaseMap(map.get());
    view->replaceEntity(testsupport::makeFixedBody("Mars", Eigen::Vector3d::Zero(), globe), nullptr);

    // Points at 30 to 70 degrees of latitude all round, away from the
    // hemisphere seams at 0 and 180 degrees of longitude.
    struct Probe {
        QPoint pixel;
        QRgb expected;
    };
    std::vector<Probe> probes;
    for (int py = 40; py < kHeight - 40; py += 9) {
        for (int px = 90; px < kWidth - 90; px += 9) {
            const std::optional<Direction> point = globePointAt(px + 0.5, py + 0.5, radius);
            if (point && point->latitude > 30.0 && point->latitude < 70.0 && std::abs(point->longitude) > 8.0
                && std::abs(point->longitude) < 172.0) {
                probes.push_back({ QPoint(px, py), testsupport::FakeWmsServer::colourAt(point->longitude, point->latitude) });
            }
        }
    }
    ASSERT_GT(probes.size(), 100u);
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 4 && std::abs(qGreen(a) - qGreen(b)) <= 4
            && std::abs(qBlue(a) - qBlue(b)) <= 4;
    };

    // The two hemispheres' tiles arrive one after the other, as fast as the
    // loader's thread and the machine let them: draw until every probe shows
    // its server colour; the deadline only ends a load that hangs.
    const auto showsEveryProbe = [&](const QImage& frame) {
        return std::all_of(probes.begin(), probes.end(),
            [&](const Probe& probe) { return near(frame.pixel(probe.pixel), probe.expected); });
    };
    QImage image;
    QDeadlineTimer deadline(60000);
    do {
        QCoreApplication::processEvents();
        image = view->grabFrame();
    } while (!showsEveryProbe(image) && !deadline.hasExpired());
    image.save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/universe_view_map_tiles.png"));
    int mismatches = 0;
    for (const Probe& probe : probes) {
        const QRgb shown = image.pixel(probe.pixel);
        if (!near(shown, probe.expected)) {
            ++mismatches;
            ADD_FAILURE() << "pixel " << probe.pixel.x() << "," << probe.pixel.y() << " shows " << qRed(shown) << ","
                          << qGreen(shown) << "," << qBlue(shown) << ", server colour " << qRed(probe.expected) << ","
                          << qGreen(probe.expected) << "," << qBlue(probe.expected);
            if (mismatches > 10) {
                break;
            }
        }
    }
    // Both level-0 tiles, one server image each.
    EXPECT_EQ(server.requests().size(), 2);

    view.reset();
    QDir::setCurrent(previousDirectory);
}
