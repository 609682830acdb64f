#include "app/catalog/catalog_loader.h"
#include "app/catalog/universe_catalog.h"
#include "app/textures/path_relative_texture_loader.h"
#include "common/constants.h"
#include "tavril/geometry/planetary_rings.h"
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
#include "tests/support/sky_view.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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
constexpr double kAmbient = 0.2;

// Every texture white and opaque, made resident as soon as it is asked for.
class WhiteTextureLoader : public PathRelativeTextureLoader {
public:
    void handleMakeResident(tavril::TextureMap* texture) override
    {
        const std::vector<std::uint8_t> white(8 * 4, 255);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        texture->generate(white.data(), white.size(), 8, 1, tavril::TextureMap::R8G8B8A8);
    }
    std::string resolveName(const std::string& name) override { return name; }
    std::string searchPath() const override { return m_path; }
    void setSearchPath(const std::string& path) override { m_path = path; }

private:
    std::string m_path;
};

QJsonArray catalogItems(const char* name)
{
    QFile file(QDir(QStringLiteral(ORRELIS_DATA_DIR)).filePath(QLatin1String(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("items")).toArray();
}

class RingedPlanetShadows : public testsupport::GLTest {
protected:
    void TearDown() override { tavril::RenderContext::releaseAll(); }
};

} // namespace

// Saturn and its rings as the default catalogs give them, at 2017-06-15 TDB
// when the Sun stood 26.7° north of the ring plane: the rings shadow the
// globe's southern day side and the globe shadows the rings behind it.
TEST_F(RingedPlanetShadows, DefaultSaturnAndItsRingsShadowEachOther)
{
    // Heliocentric Saturn on the J2000 equator, from ERFA's plan94 at JD 2457919.5 (au).
    const Eigen::Vector3d saturnPosition = Eigen::Vector3d(-1.00666081, -9.26541335, -3.78337545) * kKilometersPerAu;
    const double t = (2457919.5 - kJ2000JulianDate) * kSecondsPerDay;

    // The built-in catalog's Sun, Saturn, and whatever rides on Saturn with a
    // ring geometry, Saturn held where the ephemeris puts it at the date (the
    // SPICE-driven catalog gives the same bodies the same geometry).
    QJsonArray items;
    QJsonObject sun { { "name", "Sun" }, { "center", "SSB" },
        { "trajectory", QJsonObject { { "type", "FixedPoint" }, { "position", QJsonArray { 0, 0, 0 } } } } };
    QStringList ringNames;
    for (const QJsonValue& value : catalogItems("solarsys_nospice.json")) {
        QJsonObject item = value.toObject();
        const QString name = item.value(QStringLiteral("name")).toString();
        const QJsonObject geometry = item.value(QStringLiteral("geometry")).toObject();
        if (name == QLatin1String("Sun")) {
            sun.insert(QStringLiteral("geometry"), geometry);
        } else if (name == QLatin1String("Saturn")) {
            item.insert(QStringLiteral("trajectoryFrame"), QStringLiteral("ICRF"));
            item.insert(QStringLiteral("trajectory"),
                QJsonObject { { "type", "FixedPoint" },
                    { "position", QJsonArray { saturnPosition.x(), saturnPosition.y(), saturnPosition.z() } } });
            items.append(item);
        } else if (item.value(QStringLiteral("center")).toString() == QLatin1String("Saturn")
            && geometry.value(QStringLiteral("type")).toString() == QLatin1String("Rings")) {
            ringNames.append(name);
            items.append(item);
        }
    }
    ASSERT_EQ(ringNames.size(), 1) << "Saturn's rings are no item of their own";
    items.prepend(sun);
    testsupport::ScratchDirectory scratch;
    const QString catalogPath = scratch.write(QStringLiteral("saturn.json"),
        QJsonDocument(QJsonObject { { "name", "Saturn" }, { "version", "1.0" }, { "items", items } }).toJson());
    auto universe = makeCounted<tavril::Universe>();
    CatalogLoader loader(universe);
    loader.setTextureLoader(makeCounted<WhiteTextureLoader>());
    UniverseCatalog catalog;
    loader.loadCatalogFile(catalogPath, &catalog);
    ASSERT_EQ(loader.messageLog(), QString());

    // Into the scene as the view puts them.
    for (const QString& name : catalog.names()) {
        universe->addEntity(CountedPtr<Entity>(catalog.find(name, UniverseCatalog::ExactMatch)));
    }
    Entity* sunEntity = universe->findEntity("Sun");
    Entity* saturn = universe->findEntity("Saturn");
    Entity* ringEntity = universe->findEntity(ringNames.first().toStdString());
    ASSERT_TRUE(sunEntity && saturn && ringEntity);
    // The Sun's light as the view gives it.
    auto light = makeCounted<tavril::LightSource>();
    light->setType(0);
    light->setColor(Eigen::Vector4f(1.0f, 1.0f, 1.0f, 0.0f));
    sunEntity->setLightSource(light);
    auto* rings = dynamic_cast<tavril::PlanetaryRings*>(ringEntity->geometry());
    ASSERT_TRUE(rings);
    const tavril::AlignedEllipsoid globe = saturn->geometry()->ellipsoid();
    const Eigen::Vector3d radii = globe.semiAxes();
    const double inner = rings->innerRadius();
    const double outer = rings->outerRadius();

    const Eigen::Vector3d planet = saturn->position(t);
    const Eigen::Quaterniond saturnOrientation = saturn->orientation(t);
    const Eigen::Vector3d normal = ringEntity->orientation(t) * Eigen::Vector3d::UnitZ();
    // The rings lie in Saturn's equator, whose pole is at RA 40.589°, Dec 83.537° (IAU).
    const double ra = 40.589 * kRadiansPerDegree, dec = 83.537 * kRadiansPerDegree;
    EXPECT_GT(normal.dot(Eigen::Vector3d(std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra), std::sin(dec))),
        std::cos(0.05 * kRadiansPerDegree));
    EXPECT_GT((saturnOrientation * Eigen::Vector3d::UnitZ()).dot(normal), 1.0 - 1e-12);
    const Eigen::Vector3d toSun = (sunEntity->position(t) - planet).normalized();
    ASSERT_NEAR(std::asin(toSun.dot(normal)) * kDegreesPerRadian, 26.7, 0.1);

    tavril::UniverseRenderer renderer;
    ASSERT_TRUE(renderer.initializeGraphics(0));
    renderer.setDefaultSunEnabled(false);
    renderer.setAmbientLight(tavril::Spectrum(kAmbient, kAmbient, kAmbient));
    const double fovY = 50.0 * kRadiansPerDegree;
    const double focal = kSize / 2.0 / std::tan(fovY / 2.0);
    const double distance = 4.5e5;
    // Three pixels' worth of kilometres at Saturn, and half a texel more
    // at the rings' edges, where their texture fades into its border.
    const double margin = 3.0 * distance / focal;
    const double ringMargin = margin + (outer - inner) / 16.0;
    // The rings are drawn at opacity 0.99 over the black sky.
    const double ringDark = 255.0 * 0.99 * kAmbient;

    // In Saturn's axes: whether the ray meets the globe scaled by the factor, and where.
    const auto hitsGlobe = [&](const Eigen::Vector3d& from, const Eigen::Vector3d& along, double scale, double* at) {
        const Eigen::Vector3d origin = saturnOrientation.conjugate() * (from - planet);
        const Eigen::Vector3d direction = saturnOrientation.conjugate() * along;
        return tavril::testRayEllipsoidIntersection<double>(origin, direction, radii * scale, at);
    };

    // From the lit north, where the globe's shadow lies on the rings
    // behind it; from the south, the Sun's mirror image in the ring plane,
    // where the rings' shadow lies on the globe's day side.
    const Eigen::Vector3d sunInPlane = (toSun - toSun.dot(normal) * normal).normalized();
    struct View {
        Eigen::Vector3d direction;
        const char* screenshot;
    };
    const View views[] = {
        { (normal - 0.4 * sunInPlane).normalized(), "saturn_globe_shadow_on_rings" },
        { (toSun - 2.0 * toSun.dot(normal) * normal).normalized(), "saturn_ring_shadow_on_globe" },
    };
    int ringShadowed = 0, ringLit = 0, globeShadowed = 0, globeLit = 0;
    for (const View& view : views) {
        SCOPED_TRACE(view.screenshot);
        const Eigen::Vector3d camera = planet + view.direction * distance;
        const Eigen::Quaterniond orientation
            = Eigen::Quaterniond::FromTwoVectors(Eigen::Vector3d::UnitZ(), view.direction);
        // The view with the eclipse shadows, and without them for the light
        // each pixel would have.
        const auto draw = [&](bool eclipseShadows) {
            renderer.setEclipseShadowsEnabled(eclipseShadows);
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            EXPECT_EQ(renderer.beginViewSet(universe.get(), t), 0);
            EXPECT_EQ(renderer.renderView(nullptr, camera, orientation,
                          tavril::ViewProjection::createPerspective(float(fovY), 1.0f, 1.0f, 1e12f),
                          Eigen::Vector4i(0, 0, kSize, kSize), nullptr),
                0);
            EXPECT_EQ(renderer.endViewSet(), 0);
            return testsupport::readPixels(0, 0, kSize, kSize);
        };
        const std::vector<std::uint8_t> unshadowed = draw(false);
        const std::vector<std::uint8_t> pixels = draw(true);
        testsupport::saveScreenshot(view.screenshot);
        const bool fromLitSide = view.direction.dot(normal) > 0.0;

        for (int y = 2; y < kSize; y += 3) {
            for (int x = 2; x < kSize; x += 3) {
                const Eigen::Vector3d ray = orientation
                    * Eigen::Vector3d((x + 0.5 - kSize / 2.0) / focal, (y + 0.5 - kSize / 2.0) / focal, -1.0)
                          .normalized();
                const int value = pixels[std::size_t(4 * (y * kSize + x))];
                const int light = unshadowed[std::size_t(4 * (y * kSize + x))];
                double along = 0.0;
                const bool onGlobe = hitsGlobe(camera, ray, 1.0, &along);
                const double toPlane = (planet - camera).dot(normal) / ray.dot(normal);
                const Eigen::Vector3d onPlane = camera + ray * toPlane - planet;
                const bool nearRings
                    = toPlane > 0.0 && onPlane.norm() > inner - ringMargin && onPlane.norm() < outer + ringMargin;
                // Well inside Saturn's outline: the shadow maps are off,
                // and the limb is left to its own rounding.
                double inside = 0.0;
                if (hitsGlobe(camera, ray, 0.97, &inside) && (along < toPlane || !nearRings)) {
                    const Eigen::Vector3d surface = camera + ray * along;
                    const Eigen::Vector3d local = saturnOrientation.conjugate() * (surface - planet);
                    const Eigen::Vector3d n
                        = (saturnOrientation * local.cwiseQuotient(radii.cwiseProduct(radii))).normalized();
                    const Eigen::Vector3d sunward = (sunEntity->position(t) - surface).normalized();
                    if (n.dot(sunward) < 0.2) {
                        continue;
                    }
                    // Where the line to the Sun crosses the ring plane.
                    const double s = -(surface - planet).dot(normal) / sunward.dot(normal);
                    const double rho = (surface + s * sunward - planet).norm();
                    const bool shadowed = s > 0.0 && rho > inner + ringMargin && rho < outer - ringMargin;
                    const bool lit = s <= 0.0 || rho < inner - ringMargin || rho > outer + ringMargin;
                    if (shadowed) {
                        ++globeShadowed;
                        // Only the ambient light is left.
                        EXPECT_NEAR(value, 255.0 * kAmbient, 2.0) << "globe " << x << ", " << y;
                        EXPECT_GT(light, value + 20) << "globe " << x << ", " << y;
                    } else if (lit) {
                        ++globeLit;
                        EXPECT_NEAR(value, light, 2) << "globe " << x << ", " << y;
                    }
                    continue;
                }
                if (!fromLitSide || onGlobe || onPlane.norm() < inner + ringMargin
                    || onPlane.norm() > outer - ringMargin) {
                    continue;
                }
                // The ring, dark where the globe stands between it and the Sun.
                const Eigen::Vector3d point = planet + onPlane;
                const Eigen::Vector3d sunward = (sunEntity->position(t) - point).normalized();
                const double sideMargin = margin / radii.x();
                if (hitsGlobe(point, sunward, 1.0 - sideMargin, nullptr)) {
                    ++ringShadowed;
                    EXPECT_NEAR(value, ringDark, 2.0) << "ring " << x << ", " << y;
                    EXPECT_GT(light, value + 20) << "ring " << x << ", " << y;
                } else if (!hitsGlobe(point, sunward, 1.0 + sideMargin, nullptr)) {
                    ++ringLit;
                    EXPECT_NEAR(value, light, 2) << "ring " << x << ", " << y;
                    EXPECT_GT(value, ringDark + 20.0) << "ring " << x << ", " << y;
                }
            }
        }
    }
    // Each kind of pixel covers a good patch of the pictures.
    EXPECT_GT(globeShadowed, 50);
    EXPECT_GT(globeLit, 50);
    EXPECT_GT(ringShadowed, 50);
    EXPECT_GT(ringLit, 50);
}
