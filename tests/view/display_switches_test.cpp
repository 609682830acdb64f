// Every display switch of the view, the Graphics menu and the Guides menu,
// seen on screen: one small scene holds the subject of each, the camera
// looks at that subject, and the frame with the switch on must differ from
// the frame with it off where the subject is drawn, nowhere else, and come
// back when the switch is turned off again. A new switch joins the table.

#include "app/catalog/body_info.h"
#include "app/catalog/catalog_loader.h"
#include "app/catalog/universe_catalog.h"
#include "app/catalog/viewpoint.h"
#include "app/textures/network_texture_loader.h"
#include "app/view/simulation_settings.h"
#include "app/view/universe_view.h"
#include "common/constants.h"
#include "tavril/geometry/atmosphere.h"
#include "tavril/geometry/constellation_figure_table.h"
#include "tavril/geometry/mesh_geometry.h"
#include "tavril/geometry/planet_grid_layer.h"
#include "tavril/geometry/sky_image_layer.h"
#include "tavril/geometry/star_catalog.h"
#include "tavril/geometry/world_geometry.h"
#include "tavril/render/cube_map_framebuffer.h"
#include "tavril/render/data_chunk.h"
#include "tavril/render/texture_map.h"
#include "tavril/render/texture_properties.h"
#include "tavril/render/universe_renderer.h"
#include "tavril/scene/body.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/light_source.h"
#include "tavril/scene/observer.h"
#include "tavril/scene/universe.h"
#include "tavril/visualizers/feature_label_set_geometry.h"
#include "tavril/visualizers/local_visualizer.h"
#include "tavril/visualizers/observation_label_set_geometry.h"
#include "tavril/visualizers/sky_label_layer.h"
#include "tests/support/atm_scat_file.h"
#include "tests/support/circular_trajectory.h"
#include "tests/support/facing_square_geometry.h"
#include "tests/support/globe_switches.h"
#include "tests/support/scene_builders.h"
#include "tests/support/solid_glyph_font.h"
#include "tests/tools/data_tool.h"
#include "tests/view/catalog_view_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegExp>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace tavril;

namespace {

constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 240;
// A channel that moves by more than this has changed; within it, rounding.
constexpr int kChangeThreshold = 8;
constexpr int kSameThreshold = 2;
// A subject is seen when at least this many pixels of its region change.
constexpr int kSeenPixels = 4;
// Frames drawn at most while a frame still changes from the last (the glare
// fades in frame by frame); every other subject is whole in the next frame.
constexpr int kMaxSettlingFrames = 40;

// Where the subjects stand: far apart, so that each close look shows one.
constexpr double kSpacing = 4e6; // km
const Eigen::Vector3d kSunPosition(0.0, 0.0, 1.5e8);
// The camera looks at a subject from this side, near the Sun's.
const Eigen::Vector3d kViewSide = Eigen::Vector3d(0.3, 0.2, 1.0).normalized();

constexpr double kEarthRadius = 6000.0;
constexpr double kMoonOrbitRadius = 30000.0;
constexpr double kGlobeRadius = 5000.0;
constexpr double kMirrorRadius = 4000.0;

// A rectangle of the window (y down) in which a subject is drawn.
struct Region {
    int x0;
    int y0;
    int x1;
    int y1;

    static Region around(int radius)
    {
        return { kFrameWidth / 2 - radius, kFrameHeight / 2 - radius, kFrameWidth / 2 + radius,
            kFrameHeight / 2 + radius };
    }
    static Region whole() { return { 0, 0, kFrameWidth, kFrameHeight }; }
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

int channelDifference(QRgb a, QRgb b)
{
    return std::max({ std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)) });
}

struct Changes {
    int inside = 0;
    int outside = 0;
};

Changes countChanges(const QImage& a, const QImage& b, const Region& region, int threshold)
{
    Changes changes;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (channelDifference(a.pixel(x, y), b.pixel(x, y)) > threshold) {
                ++(region.contains(x, y) ? changes.inside : changes.outside);
            }
        }
    }
    return changes;
}

// Printable ASCII and the degree sign of the grid labels.
std::u32string fontCodes()
{
    std::u32string codes;
    for (char32_t c = 32; c < 127; ++c) {
        codes.push_back(c);
    }
    codes.push_back(U'\u00b0');
    return codes;
}

// A globe (polygons of `slices` × `stacks`) with outward normals, or a box,
// in OBJ text; the material library "scene.mtl" sits beside them.
std::string sphereObj(double radius, const char* material)
{
    constexpr int slices = 32;
    constexpr int stacks = 16;
    std::string text = "mtllib scene.mtl\nusemtl " + std::string(material) + "\n";
    for (int j = 0; j <= stacks; ++j) {
        const double latitude = kPi * (double(j) / stacks - 0.5);
        for (int i = 0; i <= slices; ++i) {
            const double longitude = kTwoPi * double(i) / slices;
            const Eigen::Vector3d n(
                std::cos(latitude) * std::cos(longitude), std::cos(latitude) * std::sin(longitude), std::sin(latitude));
            const Eigen::Vector3d p = radius * n;
            text += "v " + std::to_string(p.x()) + " " + std::to_string(p.y()) + " " + std::to_string(p.z()) + "\n";
            text += "vn " + std::to_string(n.x()) + " " + std::to_string(n.y()) + " " + std::to_string(n.z()) + "\n";
        }
    }
    const auto index = [](int i, int j) { return std::to_string(j * (slices + 1) + i + 1); };
    const auto corner = [&](int i, int j) { return index(i, j) + "//" + index(i, j); };
    for (int j = 0; j < stacks; ++j) {
        for (int i = 0; i < slices; ++i) {
            text += "f " + corner(i, j) + " " + corner(i + 1, j) + " " + corner(i + 1, j + 1) + "\n";
            text += "f " + corner(i, j) + " " + corner(i + 1, j + 1) + " " + corner(i, j + 1) + "\n";
        }
    }
    return text;
}

// A box of half-sizes (a, a, c), every face turned outward.
std::string boxObj(double a, double c)
{
    std::string text = "mtllib scene.mtl\nusemtl matte\n";
    for (int k = 0; k < 8; ++k) {
        text += "v " + std::to_string(k & 1 ? a : -a) + " " + std::to_string(k & 2 ? a : -a) + " "
            + std::to_string(k & 4 ? c : -c) + "\n";
    }
    text += "vn 1 0 0\nvn -1 0 0\nvn 0 1 0\nvn 0 -1 0\nvn 0 0 1\nvn 0 0 -1\n";
    // Corners (counter-clockwise seen from outside) and normal of each face.
    const int faces[6][5] = { { 2, 4, 8, 6, 1 }, { 1, 5, 7, 3, 2 }, { 3, 7, 8, 4, 3 }, { 1, 2, 6, 5, 4 },
        { 5, 6, 8, 7, 5 }, { 1, 3, 4, 2, 6 } };
    for (const auto& f : faces) {
        const auto c = [&](int k) { return std::to_string(f[k]) + "//" + std::to_string(f[4]); };
        text += "f " + c(0) + " " + c(1) + " " + c(2) + "\n";
        text += "f " + c(0) + " " + c(2) + " " + c(3) + "\n";
    }
    return text;
}

class DisplaySwitchesTest : public ::testing::Test, protected CatalogViewFixture {
protected:
    void SetUp() override
    {
        openScene();
        writeDataFiles();
        buildSky();
    }
    void TearDown() override
    {
        PlanetGridLayer::setLabelsVisible(m_gridLabels);
        FeatureLabelSetGeometry::setGlobalOpacity(m_featureOpacity);
        ObservationLabelSetGeometry::setGlobalOpacity(m_observationOpacity);
        closeScene();
    }

    void writeImage(const char* name, int width, int height, QRgb color)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(m_dataDirectory.path(name), nullptr, 100)) << name;
    }

    void writeText(const char* name, const std::string& text)
    {
        m_dataDirectory.write(QLatin1String(name), QByteArray::fromStdString(text));
    }

    // Fonts of solid blocks, the sky and glare pictures, the meshes.
    void writeDataFiles()
    {
        const struct {
            const char* file;
            int width;
            int height;
        } fonts[] = { { "sans-label-1x.txf", 5, 7 }, { "sans-medium-1x.txf", 6, 9 }, { "sans-large-1x.txf", 8, 12 } };
        for (const auto& font : fonts) {
            m_dataDirectory.write(
                QLatin1String(font.file), testsupport::solidGlyphFontBytes(fontCodes(), font.width, font.height));
        }
        ASSERT_TRUE(QDir().mkpath(m_dataDirectory.path("textures")));
        writeImage("textures/milkyway.jpg", 64, 32, qRgb(120, 120, 120));
        writeImage("textures/flare.png", 32, 32, qRgb(255, 255, 255));
        writeImage("textures/earth.png", 8, 4, qRgb(20, 30, 90));
        writeImage("textures/clouds.png", 8, 4, qRgb(255, 120, 120));
        writeText("scene.mtl",
            "newmtl mirror\nKd 0.3 0.3 0.3\nKs 1 1 1\nNs 30\nillum 3\n"
            "newmtl matte\nKd 1 1 1\nillum 1\n");
        writeText("mirror.obj", sphereObj(kMirrorRadius, "mirror"));
        writeText("plate.obj", boxObj(4000.0, 100.0));
        writeText("blocker.obj", boxObj(1000.0, 1000.0));
    }

    // Sky directions of the sky look (towards right ascension 0, declination 0).
    static double radians(double degrees) { return degrees * kRadiansPerDegree; }

    void buildSky()
    {
        auto catalog = makeCounted<StarCatalog>();
        struct Star {
            std::uint32_t id;
            double rightAscension;
            double declination;
        };
        // The first figure's two stars across the middle, and three more stars.
        std::vector<Star> stars
            = { { constellationFigurePairs[0].first, 352.0, -6.0 }, { constellationFigurePairs[0].second, 14.0, 4.0 },
                  { 1, 20.0, -15.0 }, { 2, 340.0, 12.0 }, { 3, 5.0, 18.0 } };
        std::sort(stars.begin(), stars.end(), [](const Star& a, const Star& b) { return a.id < b.id; });
        for (const Star& star : stars) {
            catalog->addStar(
                star.id, float(radians(star.rightAscension)), float(radians(star.declination)), 1.0f, 0.6f);
        }
        catalog->buildCatalogIndex();
        m_universe->setStarCatalog(catalog);
    }

    // A body of the catalog, admitted by the view (which gives it its label).
    CountedPtr<Body> addCatalogBody(const std::string& name, const Eigen::Vector3d& position,
        const CountedPtr<Geometry>& geometry, const CountedPtr<BodyInfo>& info = nullptr)
    {
        auto body = testsupport::makeFixedBody(name, position, geometry);
        m_catalog->addBody(QString::fromStdString(name), body.get(), info.get());
        m_view->replaceEntity(body, info.get());
        return body;
    }

    TextureMap* dataTexture(const char* name)
    {
        TextureMap* texture = m_view->textureLoader()->loadTexture(
            m_dataDirectory.path(name).toStdString(), TextureProperties(TextureProperties::Clamp));
        m_textures.push_back(CountedPtr<TextureMap>(texture));
        return texture;
    }

    CountedPtr<WorldGeometry> globe(double radius)
    {
        auto geometry = makeCounted<WorldGeometry>();
        geometry->setEllipsoidAxes(Eigen::Vector3f::Constant(float(2.0 * radius)));
        return geometry;
    }

    CountedPtr<MeshGeometry> mesh(const char* file)
    {
        auto geometry = MeshGeometry::loadFromFile(m_dataDirectory.path(file).toStdString(), nullptr);
        EXPECT_TRUE(geometry) << file;
        if (geometry) {
            geometry->setShadowCaster(true);
            geometry->setShadowReceiver(true);
        }
        return geometry;
    }

    Eigen::Vector3d subject(int index) const { return Eigen::Vector3d(index * kSpacing, 0.0, 0.0); }

    // The scene: the Sun, a planet with a moon, globes, meshes and a mirror.
    void buildScene()
    {
        addCatalogBody("Sun", kSunPosition, [] {
            auto sun = makeCounted<WorldGeometry>();
            sun->setEllipsoidAxes(Eigen::Vector3f::Constant(2.0f * 696000.0f));
            sun->setEmissive(true);
            return sun;
        }());

        auto earthGlobe = globe(kEarthRadius);
        earthGlobe->setBaseMap(dataTexture("textures/earth.png"));
        auto earth = addCatalogBody("Earth", subject(1), earthGlobe);
        // The Moon of the default data with its surface features: the
        // catalog the set-up made, or without one the catalog the set-up's
        // tool makes from a few places of its lists.
        auto moonInfo = makeCounted<BodyInfo>();
        moonInfo->plotColor = Eigen::Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
        auto moon = testsupport::makeBody("Moon",
            makeCounted<testsupport::CircularTrajectory>(kMoonOrbitRadius, 2.4e6),
            globe(datatest::solarSystemRadii(QStringLiteral("Moon")).x()), earth);
        m_catalog->addBody(QStringLiteral("Moon"), moon.get(), moonInfo.get());
        m_view->replaceEntity(moon, moonInfo.get());
        const QString features = datatest::moonFeatureCatalog(m_dataDirectory.path(QString()));
        ASSERT_FALSE(features.isEmpty());
        CatalogLoader loader(m_universe);
        loader.setDataSearchPath(QFileInfo(features).absolutePath());
        loader.loadCatalogFile(features, m_catalog.get());
        EXPECT_EQ(loader.messageLog().toStdString(), "") << features.toStdString();
        ASSERT_TRUE(moon->visualizer("surface features"));

        // Observation labels at the point that faces the camera.
        const Eigen::Vector3f facing = (kGlobeRadius * kViewSide).cast<float>();
        auto observations = makeCounted<ObservationLabelSetGeometry>();
        observations->setBodyEllipsoid(Eigen::Vector3d::Constant(kGlobeRadius));
        observations->addObservation("Obs", -1000.0, facing, float(kGlobeRadius), Spectrum(1.0f, 1.0f, 0.85f));
        addCatalogBody("Phobos", subject(3), globe(kGlobeRadius))
            ->setVisualizer("observations", makeCounted<LocalVisualizer>(observations));

        auto cloudy = globe(kGlobeRadius);
        cloudy->setCloudMap(dataTexture("textures/clouds.png"));
        cloudy->cloudAltitude = 800.0f;
        addCatalogBody("Venus", subject(4), cloudy);

        testsupport::AtmScatFile file;
        file.mieScaleHeight = 150.0f; // a shell of 1200 km
        file.transmittance = 1.0f;
        file.inscatter = 0.3f;
        const std::string bytes = file.bytes();
        const auto chunk = makeCounted<DataChunk>(bytes.data(), bytes.size());
        m_atmosphere = Atmosphere::loadAtmScat(*chunk);
        ASSERT_TRUE(m_atmosphere);
        auto hazy = globe(kGlobeRadius);
        hazy->setAtmosphere(m_atmosphere.get());
        addCatalogBody("Titan", subject(5), hazy);

        // A moon between a planet and the Sun casts its eclipse shadow.
        addCatalogBody("Jupiter", subject(6), globe(8000.0));
        addCatalogBody("Io", subject(6) + Eigen::Vector3d(0.0, 0.0, 30000.0), globe(2500.0));

        // A block over a plate casts its shadow on it.
        addCatalogBody("Plate", subject(7), mesh("plate.obj"));
        addCatalogBody("Blocker", subject(7) + Eigen::Vector3d(0.0, 0.0, 6000.0), mesh("blocker.obj"));

        addCatalogBody("Mirror", subject(8), mesh("mirror.obj"));
        // A green lamp to the camera's left, out of its view, seen only in the mirror.
        const Eigen::Vector3d eye = subject(8) + kMirrorDistance * kViewSide;
        const Eigen::Vector3d left
            = lookAtRotation(eye, subject(8), Eigen::Vector3d::UnitY()) * -Eigen::Vector3d::UnitX();
        m_universe->addEntity(testsupport::makeFixedBody("Lamp", eye + 40000.0 * left,
            makeCounted<testsupport::FacingSquareGeometry>(25000.0f, Spectrum(0.0f, 1.0f, 0.0f))));

        auto starNames = makeCounted<SkyLabelLayer>();
        starNames->setFont(m_view->textFont(0));
        starNames->addLabel("Named", radians(-14.0), radians(12.0), Spectrum(1.0f, 1.0f, 1.0f), 3.141592f);
        m_universe->setLayer("star names", starNames);

        // The centre indicator points at the camera's centre, straight ahead of the sky look.
        m_anchor = testsupport::makeFixedEntity("Anchor", kSkyEye + Eigen::Vector3d(1e6, 0.0, 0.0));
    }

    void placeCamera(const Eigen::Vector3d& eye, const Eigen::Vector3d& target, const Eigen::Vector3d& up)
    {
        Observer* observer = m_view->observer();
        observer->setCenter(m_anchor);
        observer->setPositionFrame(CountedPtr<Frame>(InertialFrame::icrf()));
        observer->setPointingFrame(CountedPtr<Frame>(InertialFrame::icrf()));
        observer->setPosition(eye - m_anchor->position(0.0));
        observer->setOrientation(lookAtRotation(eye, target, up));
    }

    // The camera distance of kViewSide from the subject.
    std::function<void()> lookAt(const Eigen::Vector3d& target, double distance)
    {
        return
            [this, target, distance] { placeCamera(target + distance * kViewSide, target, Eigen::Vector3d::UnitY()); };
    }
    std::function<void()> lookAtSky()
    {
        return [this] { placeCamera(kSkyEye, m_anchor->position(0.0), Eigen::Vector3d::UnitZ()); };
    }

    // Draws frames until one equals the one before (or the limit is reached).
    QImage settledFrame()
    {
        QImage previous = m_view->grabFrame();
        for (int frame = 1; frame < kMaxSettlingFrames; ++frame) {
            QImage next = m_view->grabFrame();
            if (countChanges(previous, next, Region::whole(), 0).inside == 0) {
                return next;
            }
            previous = next;
        }
        return previous;
    }

    // Draws each look with its pictures shown until the loader's thread has
    // read them and a frame has put them on the GPU; false when one never is.
    bool texturesUploaded(const std::vector<std::function<void()>>& looks)
    {
        m_textures.push_back(
            CountedPtr<TextureMap>(dynamic_cast<SkyImageLayer*>(m_universe->layer("milky way"))->texture()));
        m_textures.push_back(CountedPtr<TextureMap>(m_universe->findEntity("Sun")->lightSource()->glareTexture()));
        SimulationSettings* s = m_settings.get();
        for (const bool on : { true, false }) {
            s->setMilkyWayVisibility(on);
            s->setSunGlareVisibility(on);
            s->setCloudsVisibility(on);
        }
        s->setMilkyWayVisibility(true);
        s->setSunGlareVisibility(true);
        s->setCloudsVisibility(true);
        for (const auto& look : looks) {
            look();
            m_view->grabFrame();
        }
        // The loader's thread takes as long as the machine lets it: the limit
        // only ends a load that hangs.
        const bool uploaded = QTest::qWaitFor(
            [&] {
                for (const auto& look : looks) {
                    look();
                    m_view->grabFrame();
                }
                return std::all_of(
                    m_textures.begin(), m_textures.end(), [](const auto& t) { return t && t->handle() != 0; });
            },
            60000);
        s->setMilkyWayVisibility(false);
        s->setSunGlareVisibility(false);
        s->setCloudsVisibility(false);
        return uploaded;
    }

    static constexpr double kMirrorDistance = 25000.0;
    inline static const Eigen::Vector3d kSkyEye { 0.0, 0.0, -1e8 };

    bool m_gridLabels = PlanetGridLayer::labelsVisible();
    float m_featureOpacity = FeatureLabelSetGeometry::globalOpacity();
    float m_observationOpacity = ObservationLabelSetGeometry::globalOpacity();
    CountedPtr<Entity> m_anchor;
    CountedPtr<Atmosphere> m_atmosphere;
    std::vector<CountedPtr<TextureMap>> m_textures;
};

TEST_F(DisplaySwitchesTest, EverySwitchChangesItsSubjectOnScreenAndBack)
{
    const testsupport::GlobeSwitches restoreGlobes;
    UniverseView& view = makeView();
    view.resize(kFrameWidth, kFrameHeight);
    SimulationSettings* s = m_settings.get();
    const struct {
        void (SimulationSettings::*set)(bool);
    } switches[] = { { &SimulationSettings::setMilkyWayVisibility }, { &SimulationSettings::setCloudsVisibility },
        { &SimulationSettings::setAtmosphereVisibility }, { &SimulationSettings::setEclipseShadowsVisibility },
        { &SimulationSettings::setShadowsVisibility }, { &SimulationSettings::setReflectionsVisibility },
        { &SimulationSettings::setSunGlareVisibility }, { &SimulationSettings::setPlanetOrbitsVisibility },
        { &SimulationSettings::setEquatorialGridVisibility }, { &SimulationSettings::setEclipticVisibility },
        { &SimulationSettings::setCenterIndicatorVisibility }, { &SimulationSettings::setInfoTextVisibility },
        { &SimulationSettings::setLabelsVisibility }, { &SimulationSettings::setLatLongLabelsVisibility },
        { &SimulationSettings::setSurfaceLabelsVisibility }, { &SimulationSettings::setObservationLabelsVisibility },
        { &SimulationSettings::setConstellationFiguresVisibility },
        { &SimulationSettings::setConstellationNamesVisibility }, { &SimulationSettings::setStarNamesVisibility },
        { &SimulationSettings::setStatusMessagesVisibility }, { &SimulationSettings::setSpiceMessagesVisibility } };
    QSignalSpy ready(&view, &UniverseView::readyToDisplay);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, 60000));
    if (ready.isEmpty()) {
        ASSERT_TRUE(ready.wait(60000));
    }
    testsupport::passStartUpFade(view);
    view.setSimulationTime(0.0);
    buildScene();
    // Everything starts off: each case turns on one switch alone.
    for (const auto& entry : switches) {
        (s->*entry.set)(false);
    }
    s->setLimitingMagnitude(3.0);
    view.setStatusMessage(QStringLiteral("Status line"));
    view.setSpiceMessage(QStringLiteral("Spice line"));
    ASSERT_TRUE(view.reflectionMap()) << "no reflection cube map";

    const Eigen::Vector3d earth = subject(1);
    const Eigen::Vector3d moon = m_universe->findEntity("Moon")->position(0.0);
    const auto grid = [&view](bool on) { view.onPlanetographicGridVisibilityChanged(on); };
    const auto setting = [s](void (SimulationSettings::*set)(bool)) { return [s, set](bool on) { (s->*set)(on); }; };
    const auto closeToEarth = lookAt(earth, 2.3 * kEarthRadius);
    const auto atTheSun
        = [this] { placeCamera(Eigen::Vector3d(0.0, -1e6, 0.0), kSunPosition, Eigen::Vector3d::UnitY()); };
    ASSERT_TRUE(texturesUploaded({ closeToEarth, lookAt(subject(4), 40000.0), atTheSun, lookAtSky() }));
    const struct Case {
        const char* name;
        std::function<void(bool)> set;
        std::function<void()> look;
        Region region;
        // Runs before the look and undoes itself after the case (may be empty).
        std::function<void(bool)> context;
        // The subject fades in over frames: frames are drawn until they settle.
        bool fades = false;
    } cases[] = {
        { "Planet Orbits", setting(&SimulationSettings::setPlanetOrbitsVisibility), lookAt(earth, 96500.0),
            Region::around(100), {} },
        { "Labels", setting(&SimulationSettings::setLabelsVisibility), lookAt(earth, 96500.0), Region::whole(), {} },
        { "planet grid", grid, closeToEarth, Region::whole(), {} },
        { "Lat/Long Labels", setting(&SimulationSettings::setLatLongLabelsVisibility), closeToEarth, Region::whole(),
            grid },
        // From 3,000 km over the Moon's surface the labels of its larger
        // features show; longer names run past the Moon's disc.
        { "Surface Feature Labels", setting(&SimulationSettings::setSurfaceLabelsVisibility),
            lookAt(moon, datatest::solarSystemRadii(QStringLiteral("Moon")).x() + 3000.0), Region::whole(), {} },
        { "Observation Labels", setting(&SimulationSettings::setObservationLabelsVisibility),
            lookAt(subject(3), 20000.0), Region::around(80), {} },
        { "Clouds", setting(&SimulationSettings::setCloudsVisibility), lookAt(subject(4), 40000.0), Region::around(50),
            {} },
        { "Atmospheres", setting(&SimulationSettings::setAtmosphereVisibility), lookAt(subject(5), 40000.0),
            Region::around(55), {} },
        { "Eclipse Shadows", setting(&SimulationSettings::setEclipseShadowsVisibility), lookAt(subject(6), 60000.0),
            Region::around(45), {} },
        { "Other Shadows", setting(&SimulationSettings::setShadowsVisibility), lookAt(subject(7), 30000.0),
            Region::around(60), {} },
        { "Reflections", setting(&SimulationSettings::setReflectionsVisibility), lookAt(subject(8), kMirrorDistance),
            Region::around(50), {} },
        { "Sun Glare", setting(&SimulationSettings::setSunGlareVisibility), atTheSun, Region::around(40), {}, true },
        { "Milky Way", setting(&SimulationSettings::setMilkyWayVisibility), lookAtSky(), Region::whole(), {} },
        { "stars", [s](bool on) { s->setLimitingMagnitude(on ? 8.0 : 3.0); }, lookAtSky(), Region::whole(), {} },
        { "Equatorial Grid", setting(&SimulationSettings::setEquatorialGridVisibility), lookAtSky(), Region::whole(),
            {} },
        { "Ecliptic", setting(&SimulationSettings::setEclipticVisibility), lookAtSky(), Region::whole(), {} },
        { "Constellation Figures", setting(&SimulationSettings::setConstellationFiguresVisibility), lookAtSky(),
            Region::whole(), {} },
        { "Constellation Names", setting(&SimulationSettings::setConstellationNamesVisibility), lookAtSky(),
            Region::whole(), {} },
        { "Star Names", setting(&SimulationSettings::setStarNamesVisibility), lookAtSky(), Region::whole(), {} },
        { "Center Indicator", setting(&SimulationSettings::setCenterIndicatorVisibility), lookAtSky(),
            Region::around(30), {} },
        { "Info text", setting(&SimulationSettings::setInfoTextVisibility), lookAtSky(), Region::whole(), {} },
        { "Status Messages", setting(&SimulationSettings::setStatusMessagesVisibility), lookAtSky(), Region::whole(),
            {} },
        { "Spice Messages", setting(&SimulationSettings::setSpiceMessagesVisibility), lookAtSky(), Region::whole(),
            {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.context) {
            c.context(true);
        }
        c.look();
        const auto frame = [&] { return c.fades ? settledFrame() : view.grabFrame(); };
        const QImage off = frame();
        c.set(true);
        const QImage on = frame();
        c.set(false);
        const QImage offAgain = frame();
        if (c.context) {
            c.context(false);
        }
        on.save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/display_switch_%1.png")
                    .arg(QString::fromLatin1(c.name).toLower().replace(
                        QRegExp(QStringLiteral("[^a-z]+")), QStringLiteral("_"))));

        const Changes shown = countChanges(off, on, c.region, kChangeThreshold);
        EXPECT_GE(shown.inside, kSeenPixels) << "\"" << c.name << "\" changes nothing on screen";
        EXPECT_EQ(countChanges(off, on, c.region, kSameThreshold).outside, 0)
            << "\"" << c.name << "\" changes the frame outside its subject";
        EXPECT_EQ(countChanges(off, offAgain, Region::whole(), kSameThreshold).inside, 0)
            << "\"" << c.name << "\" turned off again does not restore the frame";

        if (std::string(c.name) == "Reflections") {
            // The grey mirror shows the green lamp on its side toward it, and
            // only while reflections are drawn.
            const auto greenPixels = [](const QImage& image, int x0, int x1) {
                int count = 0;
                for (int y = kFrameHeight / 2 - 50; y < kFrameHeight / 2 + 50; ++y) {
                    for (int x = x0; x < x1; ++x) {
                        const QRgb pixel = image.pixel(x, y);
                        count += qGreen(pixel) > qRed(pixel) + 40 && qGreen(pixel) > qBlue(pixel) + 40;
                    }
                }
                return count;
            };
            EXPECT_GE(greenPixels(on, kFrameWidth / 2 - 50, kFrameWidth / 2), 50) << "the lamp is not in the mirror";
            EXPECT_EQ(greenPixels(on, kFrameWidth / 2 + 5, kFrameWidth / 2 + 50), 0)
                << "the lamp shows on the far side";
            EXPECT_EQ(greenPixels(off, 0, kFrameWidth), 0) << "a reflection without the switch";
        }
    }
}

} // namespace
