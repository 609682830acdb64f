// The aurora of the data directory's add-on catalogs drawn by the universe
// renderer over the Earth's night side, read back pixel by pixel and held
// against the published figures it rests on: the north geomagnetic pole, the
// oval's band of geomagnetic latitude, green light low and red light high.

#include "app/catalog/catalog_loader.h"
#include "app/catalog/universe_catalog.h"
#include "app/catalog/viewpoint.h"
#include "app/textures/path_relative_texture_loader.h"
#include "common/constants.h"
#include "tavril/render/render_context.h"
#include "tavril/render/texture_map.h"
#include "tavril/render/universe_renderer.h"
#include "tavril/render/view_projection.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/geometry.h"
#include "tavril/scene/light_source.h"
#include "tavril/scene/universe.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/screenshot.h"
#include "tools/image_maps.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <Eigen/Geometry>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using tavril::CountedPtr;
using tavril::Entity;
using tavril::makeCounted;

namespace {

constexpr int kSize = testsupport::GLTestContext::Width;

// The particle sprite as the set-up makes it; every other texture white.
class SpriteTextureLoader : public PathRelativeTextureLoader {
public:
    void handleMakeResident(tavril::TextureMap* texture) override
    {
        if (texture->handle() != 0) {
            return;
        }
        const bool sprite = texture->name().size() >= 12
            && texture->name().compare(texture->name().size() - 12, 12, "particle.png") == 0;
        const QImage image = (sprite ? particleSprite(64) : QImage(8, 8, QImage::Format_ARGB32))
                                 .convertToFormat(QImage::Format_RGBA8888);
        std::vector<std::uint8_t> bytes(std::size_t(image.width() * image.height() * 4), 255);
        if (sprite) {
            std::copy_n(image.constBits(), bytes.size(), bytes.begin());
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        texture->generate(bytes.data(), bytes.size(), image.width(), image.height(), tavril::TextureMap::R8G8B8A8);
    }
    std::string resolveName(const std::string& name) override { return name; }
    std::string searchPath() const override { return m_path; }
    void setSearchPath(const std::string& path) override { m_path = path; }

private:
    std::string m_path;
};

double radians(double degrees)
{
    return degrees * kRadiansPerDegree;
}

Eigen::Vector3d unitVector(double latitude, double longitude)
{
    return Eigen::Vector3d(std::cos(radians(latitude)) * std::cos(radians(longitude)),
        std::cos(radians(latitude)) * std::sin(radians(longitude)), std::sin(radians(latitude)));
}

class ParticleSceneDrawing : public testsupport::GLTest {
protected:
    void TearDown() override { tavril::RenderContext::releaseAll(); }
};

} // namespace

// Seen from 1200 km above the night side, poleward, at 52 degrees
// geomagnetic latitude: the curtain stands against the dark Earth and the
// sky, lit only where the oval's band of 65-72 degrees geomagnetic latitude
// reaches from 100 to 400 km above the surface (and a particle's width
// around it), green at its foot and red at its top.
TEST_F(ParticleSceneDrawing, AuroraIsGreenBelowRedOverTheOvalAndDarkElsewhere)
{
    // The Earth of the built-in solar system, its rotation model kept, at the
    // origin with no map; the Sun straight behind it as the camera sees it.
    QFile solarSystem(QStringLiteral(ORRELIS_DATA_DIR "/solarsys_nospice.json"));
    ASSERT_TRUE(solarSystem.open(QIODevice::ReadOnly));
    QJsonObject earth;
    for (const QJsonValue& value :
        QJsonDocument::fromJson(solarSystem.readAll()).object().value(QStringLiteral("items")).toArray()) {
        if (value.toObject().value(QStringLiteral("name")).toString() == QLatin1String("Earth")) {
            earth = value.toObject();
        }
    }
    ASSERT_FALSE(earth.isEmpty());
    const Eigen::Vector3d radii(6378.1366, 6378.1366, 6356.7519);
    const QJsonArray radiiJson = earth.value(QStringLiteral("geometry")).toObject().value(QStringLiteral("radii")).toArray();
    ASSERT_EQ(radiiJson, (QJsonArray { radii.x(), radii.y(), radii.z() }));
    earth.insert(QStringLiteral("center"), QStringLiteral("SSB"));
    earth.insert(QStringLiteral("trajectory"), QJsonObject { { "type", "FixedPoint" }, { "position", QJsonArray { 0, 0, 0 } } });
    earth.insert(QStringLiteral("geometry"), QJsonObject { { "type", "Globe" }, { "radii", radiiJson } });
    earth.remove(QStringLiteral("trajectoryPlot"));

    const double t = (2461389.875 - kJ2000JulianDate) * kSecondsPerDay; // 2026-12-15 09:00 TT
    const double cameraLatitude = 52.0, cameraLongitude = 172.0, cameraAltitude = 1200.0;
    // The published north geomagnetic pole (IGRF-13, 2020) and geomagnetic axes on it.
    const Eigen::Vector3d pole = unitVector(80.7, -72.7);
    const Eigen::Vector3d magneticEast = Eigen::Vector3d::UnitZ().cross(pole).normalized();
    const Eigen::Vector3d magneticX = magneticEast.cross(pole);
    const auto magnetic = [&](double latitude, double longitude) {
        const Eigen::Vector3d u = unitVector(latitude, longitude);
        return Eigen::Vector3d(u.x() * magneticX + u.y() * magneticEast + u.z() * pole);
    };

    testsupport::ScratchDirectory scratch;
    auto universe = makeCounted<tavril::Universe>();
    CatalogLoader loader(universe);
    loader.setTextureLoader(makeCounted<SpriteTextureLoader>());
    UniverseCatalog catalog;
    // Placed first without the Sun, whose place follows from the Earth's orientation.
    loader.loadCatalogFile(scratch.write(QStringLiteral("earth.json"),
                               QJsonDocument(QJsonObject { { "name", "Earth" }, { "version", "1.0" },
                                                 { "items", QJsonArray { earth } } })
                                   .toJson()),
        &catalog);
    ASSERT_EQ(loader.messageLog(), QString());
    Entity* earthEntity = catalog.find(QStringLiteral("Earth"), UniverseCatalog::ExactMatch);
    ASSERT_TRUE(earthEntity);
    const Eigen::Quaterniond earthOrientation = earthEntity->orientation(t);
    const Eigen::Vector3d camera
        = earthOrientation * (magnetic(cameraLatitude, cameraLongitude) * (6371.0 + cameraAltitude));
    const Eigen::Vector3d target = earthOrientation * (magnetic(69.0, cameraLongitude) * (6371.0 + 250.0));
    const Eigen::Vector3d sun = -camera.normalized() * kKilometersPerAu;
    loader.loadCatalogFile(scratch.write(QStringLiteral("sun.json"),
                               QStringLiteral(R"({"name": "Sun", "version": "1.0", "items": [{"name": "Sun",
                                   "center": "SSB", "trajectory": {"type": "FixedPoint", "position": [%1, %2, %3]},
                                   "geometry": {"type": "Globe", "radius": 696000.0, "emissive": true}}]})")
                                   .arg(sun.x(), 0, 'f', 3)
                                   .arg(sun.y(), 0, 'f', 3)
                                   .arg(sun.z(), 0, 'f', 3)
                                   .toUtf8()),
        &catalog);
    loader.setTextureSearchPath(QStringLiteral(ORRELIS_DATA_DIR "/addons"));
    loader.loadCatalogFile(QStringLiteral(ORRELIS_DATA_DIR "/addons/aurora.json"), &catalog);
    ASSERT_EQ(loader.messageLog(), QString());
    for (const QString& name : catalog.names()) {
        universe->addEntity(CountedPtr<Entity>(catalog.find(name, UniverseCatalog::ExactMatch)));
    }
    auto light = makeCounted<tavril::LightSource>();
    light->setType(0);
    light->setColor(Eigen::Vector4f(1.0f, 1.0f, 1.0f, 0.0f));
    universe->findEntity("Sun")->setLightSource(light);
    ASSERT_TRUE(universe->findEntity("Aurora Borealis"));

    tavril::UniverseRenderer renderer;
    ASSERT_TRUE(renderer.initializeGraphics(0));
    renderer.setDefaultSunEnabled(false);
    renderer.setAmbientLight(tavril::Spectrum(0.0f, 0.0f, 0.0f));
    const double fovY = radians(70.0);
    const double focal = kSize / 2.0 / std::tan(fovY / 2.0);
    const Eigen::Quaterniond orientation = lookAtRotation(camera, target, camera.normalized());
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ASSERT_EQ(renderer.beginViewSet(universe.get(), t), 0);
    ASSERT_EQ(renderer.renderView(nullptr, camera, orientation,
                  tavril::ViewProjection::createPerspective(float(fovY), 1.0f, 1.0f, 1e12f),
                  Eigen::Vector4i(0, 0, kSize, kSize), nullptr),
        0);
    ASSERT_EQ(renderer.endViewSet(), 0);
    const std::vector<std::uint8_t> pixels = testsupport::readPixels(0, 0, kSize, kSize);
    testsupport::saveScreenshotPng("aurora_over_the_night_side");

    // A particle lights what passes within its size (at most 30 km) of it,
    // or a little more where a mipmap blurs its sprite, and strays 5 km by
    // its velocity's spread.
    constexpr double reach = 45.0;
    constexpr double step = 3.0;
    const Eigen::Quaterniond toEarth = earthOrientation.conjugate();
    int dark = 0;
    for (int y = 1; y < kSize; y += 2) {
        for (int x = 1; x < kSize; x += 2) {
            const Eigen::Vector3d ray = toEarth * orientation
                * Eigen::Vector3d((x + 0.5 - kSize / 2.0) / focal, (y + 0.5 - kSize / 2.0) / focal, -1.0).normalized();
            const Eigen::Vector3d from = toEarth * camera;
            // Up to the ground, or out of the shell of the aurora's reach.
            double end = 2.0e4;
            double along = 0.0;
            if (tavril::testRayEllipsoidIntersection<double>(from, ray, radii, &along)) {
                end = along;
            }
            bool reaches = false;
            for (double s = 0.0; s < end && !reaches; s += step) {
                const Eigen::Vector3d p = from + s * ray;
                const Eigen::Vector3d u = p.normalized();
                const double height = p.norm() - 1.0 / u.cwiseQuotient(radii).norm();
                const double latitude = std::asin(u.dot(pole)) * kDegreesPerRadian;
                const double spread = reach / p.norm() * kDegreesPerRadian;
                reaches = height >= 100.0 - reach && height <= 400.0 + reach && latitude >= 65.0 - spread
                    && latitude <= 72.0 + spread;
            }
            if (!reaches) {
                ++dark;
                const std::uint8_t* rgb = &pixels[std::size_t(4 * (y * kSize + x))];
                EXPECT_LE(std::max({ rgb[0], rgb[1], rgb[2] }), 1) << "nothing to light at " << x << ", " << y;
            }
        }
    }
    EXPECT_GT(dark, 2000);

    // Up each column the curtain turns from green at its foot to red at its
    // top, in the middle of the picture where it runs across the view (at
    // its ends it turns toward the camera, its foot before its top). Where
    // the light of many particles adds up to the brightest value its hue is
    // lost: such pixels say nothing.
    const auto at = [&](int x, int y) { return &pixels[std::size_t(4 * (y * kSize + x))]; };
    const auto lit = [&](int x, int y) { return std::max({ at(x, y)[0], at(x, y)[1], at(x, y)[2] }) >= 16; };
    const auto saturated = [](const std::uint8_t* rgb) { return std::max({ rgb[0], rgb[1], rgb[2] }) == 255; };
    int columns = 0;
    for (int x = kSize / 4; x < kSize * 3 / 4; ++x) {
        // The longest run of lit pixels, across gaps of up to 4 pixels
        // between the particles: the curtain, without stray particles.
        constexpr int gap = 4;
        int foot = 0, top = -1;
        for (int y = 0, start = -1, last = -1; y <= kSize; ++y) {
            if (y < kSize && !lit(x, y)) {
                continue;
            }
            if (start < 0 || y == kSize || y - last > gap + 1) {
                if (start >= 0 && last - start > top - foot) {
                    foot = start;
                    top = last;
                }
                start = y;
            }
            last = y;
        }
        if (top - foot < 10) {
            continue;
        }
        // The first lit pixels 2 inside either end.
        int lowRow = foot + 2, highRow = top - 2;
        while (!lit(x, lowRow)) {
            ++lowRow;
        }
        while (!lit(x, highRow)) {
            --highRow;
        }
        const std::uint8_t* low = at(x, lowRow);
        const std::uint8_t* high = at(x, highRow);
        if (lowRow >= highRow || saturated(low) || saturated(high)) {
            continue;
        }
        ++columns;
        EXPECT_GT(low[1], low[0]) << "green at the foot of column " << x << ", row " << lowRow;
        EXPECT_GT(high[0], high[1]) << "red at the top of column " << x << ", row " << highRow;
    }
    EXPECT_GT(columns, 100);
}
