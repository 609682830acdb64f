/*
 * Turns the switches of the simulation settings and looks for the effect in what the view
 * controls: sky layers, the renderer, globes, labels, the Earth map, shadows and planet orbits.
 * The settings object belongs to the fixture and outlives a view, so a test can set a switch
 * before the view exists, while it runs, or between two views. Most expectations read the state of
 * the object that a switch reaches; the last test draws a frame and reads its pixels. Switches are
 * also turned where their target does not exist, which must do nothing.
 */
#include "app/view/universe_view.h"

#include "app/catalog/body_info.h"
#include "app/catalog/universe_catalog.h"
#include "app/textures/multi_wms_tiled_map.h"
#include "app/textures/network_texture_loader.h"
#include "app/textures/wms_tiled_map.h"
#include "app/view/simulation_settings.h"
#include "tavril/geometry/stars_layer.h"
#include "tavril/geometry/world_geometry.h"
#include "tavril/render/spectrum.h"
#include "tavril/render/universe_renderer.h"
#include "tavril/scene/body.h"
#include "tavril/scene/sky_layer.h"
#include "tavril/scene/universe.h"
#include "tavril/scene/visualizer.h"
#include "tavril/visualizers/sky_label_layer.h"
#include "tavril/visualizers/trajectory_geometry.h"
#include "tests/support/circular_trajectory.h"
#include "tests/support/globe_switches.h"
#include "tests/support/scene_builders.h"
#include "tests/view/catalog_view_fixture.h"

#include <QOpenGLContext>
#include <QSettings>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace tavril;

namespace {

constexpr double kObserverDistance = 1e9; // km from the view's camera to its centre

// SetUp() opens the scene but makes no view, since the tests differ there: some need a view that
// is only made, others one that is shown and has drawn, and one needs both in turn.
class UniverseViewSettingsTest : public ::testing::Test, protected CatalogViewFixture {
protected:
    void SetUp() override { openScene(); }
    void TearDown() override { closeScene(); }

    // Gives null when the universe has no such layer, and also when the layer of that name is of
    // another type. Tests that go on to use the result must therefore assert it first.
    StarsLayer* stars() const { return dynamic_cast<StarsLayer*>(m_universe->layer("stars")); }
};

TEST_F(UniverseViewSettingsTest, SwitchesReachLayersRendererGlobesAndStoredSettings)
{
    // The switches for clouds and atmospheres are static members of WorldGeometry, shared by the
    // whole test program. This object lives to the end of the test to put them back, so that later
    // tests do not inherit what is set here.
    const testsupport::GlobeSwitches restoreGlobes;
    UniverseView& view = makeView();
    // The main window adds the star names with the star catalog; until then the switch finds no layer.
    m_settings->setStarNamesVisibility(true);
    // Added by hand, because the row "star names" below reads this layer through its name and
    // would meet a null pointer without it.
    m_universe->setLayer("star names", makeCounted<SkyLabelLayer>());

    SimulationSettings* s = m_settings.get();
    const auto layerVisible = [this](const char* name) { return m_universe->layer(name)->isVisible(); };
    // A row pairs a setter with a reader that asks the target, not the settings. A switch that is
    // stored but does not reach its layer or renderer therefore fails its row.
    const struct Case {
        const char* name;
        std::function<void(bool)> set;
        std::function<bool()> read;
    } cases[] = {
        { "equatorial grid", [s](bool on) { s->setEquatorialGridVisibility(on); },
            [&] { return layerVisible("equatorial grid"); } },
        { "ecliptic", [s](bool on) { s->setEclipticVisibility(on); }, [&] { return layerVisible("ecliptic"); } },
        { "milky way", [s](bool on) { s->setMilkyWayVisibility(on); }, [&] { return layerVisible("milky way"); } },
        { "constellation figures", [s](bool on) { s->setConstellationFiguresVisibility(on); },
            [&] { return layerVisible("constellation figures"); } },
        { "constellation names", [s](bool on) { s->setConstellationNamesVisibility(on); },
            [&] { return layerVisible("constellation names"); } },
        { "star names", [s](bool on) { s->setStarNamesVisibility(on); }, [&] { return layerVisible("star names"); } },
        { "eclipse shadows", [s](bool on) { s->setEclipseShadowsVisibility(on); },
            [&] { return view.renderer()->eclipseShadowsEnabled(); } },
        { "clouds", [s](bool on) { s->setCloudsVisibility(on); }, [] { return WorldGeometry::cloudsVisible(); } },
        { "atmospheres", [s](bool on) { s->setAtmosphereVisibility(on); },
            [] { return WorldGeometry::atmospheresVisible(); } },
    };
    for (const Case& c : cases) {
        // On, off, on takes a switch through both directions from whatever state it starts in. Two
        // values would leave one direction untried if the first happened to match the starting
        // state.
        for (const bool on : { true, false, true }) {
            c.set(on);
            EXPECT_EQ(c.read(), on) << c.name << " " << on;
        }
    }

    // The stored count is held between 1 and 8: 16 becomes 8 and 0 becomes 1, while 3 is kept
    // although it is no power of two.
    const struct {
        int samples;
        int stored;
    } sampleCases[] = { { 3, 3 }, { 16, 8 }, { 0, 1 }, { 8, 8 } };
    for (const auto& c : sampleCases) {
        s->setAntialiasingSamples(c.samples);
        EXPECT_EQ(QSettings().value("AntialiasingSamples").toInt(), c.stored) << c.samples;
    }
    // The key would outlive this test and decide the sample count of views made later, so it is
    // removed.
    QSettings().remove("AntialiasingSamples");

    s->setAmbientLightMagnitude(0.15);
    EXPECT_EQ(view.renderer()->ambientLight(), Spectrum(0.15f, 0.15f, 0.15f));
    // Visibility alone changes nothing.
    s->setAmbientLightVisibility(false);
    EXPECT_EQ(view.renderer()->ambientLight(), Spectrum(0.15f, 0.15f, 0.15f));
    // A reddish light that the setter could not have made marks the renderer's state. It survives
    // the next call, which shows that a magnitude equal to the present one is not applied again.
    view.renderer()->setAmbientLight(Spectrum(0.15f, 0.0f, 0.0f));
    s->setAmbientLightMagnitude(0.15);
    EXPECT_EQ(view.renderer()->ambientLight(), Spectrum(0.15f, 0.0f, 0.0f)) << "the same brightness again";
}

TEST_F(UniverseViewSettingsTest, LimitingMagnitudeShowsStarsAboveFourAndIgnoresTheSameValue)
{
    UniverseView& view = makeView();
    ASSERT_NE(stars(), nullptr);
    // The limit of 4 is itself hidden and 4.1 is shown, so the comparison is strict. Each row
    // differs from the one before it, because a repeated value would be ignored and its row would
    // prove nothing.
    const struct Case {
        double magnitude;
        bool visible;
        const char* status;
    } cases[] = { { 4.0, false, "Limiting magnitude 4.0" }, { 4.1, true, "Limiting magnitude 4.1" },
        { 7.3, true, "Limiting magnitude 7.3" }, { 3.5, false, "Limiting magnitude 3.5" },
        { 4.1, true, "Limiting magnitude 4.1" } };
    for (const Case& c : cases) {
        // The settings slider and scripts change the limit here, as the keys do.
        view.setStatusMessage(QString());
        m_settings->setLimitingMagnitude(c.magnitude);
        // The layer keeps a float, and 4.1 has no exact value in binary. The cast rounds the
        // expected number in the same way, which allows an exact comparison.
        EXPECT_EQ(stars()->limitingMagnitude(), float(c.magnitude)) << c.magnitude;
        EXPECT_EQ(stars()->isVisible(), c.visible) << c.magnitude;
        EXPECT_EQ(view.statusMessage().toStdString(), c.status);

        // The magnitude the layer holds already leaves even a visibility set by hand.
        stars()->setVisible(!c.visible);
        // The visibility was just turned the wrong way round by hand. If the same magnitude were
        // applied a second time, the rule about 4 would set it right again and the next line would
        // fail.
        m_settings->setLimitingMagnitude(c.magnitude);
        EXPECT_EQ(stars()->isVisible(), !c.visible) << c.magnitude << " again";
        // Puts the visibility back to what the magnitude calls for, so that the next row starts
        // from a consistent state.
        stars()->setVisible(c.visible);
    }

    // The two Gaussian styles share layer style 1 and differ in the spikes. Points comes right
    // after the spiked style and reads the same 0.3, so of the three styles it is plain Gaussian
    // that brings the spikes to 0.
    const struct StyleCase {
        SimulationSettings::StarStyle style;
        int layerStyle;
        float spikes;
    } styles[] = { { SimulationSettings::GaussianWithSpikes, 1, 0.3f }, { SimulationSettings::Points, 0, 0.3f },
        { SimulationSettings::Gaussian, 1, 0.0f }, { SimulationSettings::GaussianWithSpikes, 1, 0.3f } };
    for (const StyleCase& c : styles) {
        m_settings->setStarStyle(c.style);
        EXPECT_EQ(stars()->style(), c.layerStyle) << c.style;
        EXPECT_EQ(stars()->spikeBrightness(), c.spikes) << c.style;
    }

    // Without the stars layer the switches find nothing to change.
    m_universe->setLayer("stars", nullptr);
    // There is nothing to compare here. The test passes if the two calls return although the layer
    // they look for is gone.
    m_settings->setLimitingMagnitude(6.0);
    m_settings->setStarStyle(SimulationSettings::Points);
}

TEST_F(UniverseViewSettingsTest, LabelsSwitchTurnsEveryCatalogBodysLabel)
{
    makeView();
    auto first = testsupport::makeFixedEntity("first", Eigen::Vector3d(1, 0, 0));
    auto second = testsupport::makeFixedEntity("second", Eigen::Vector3d(2, 0, 0));
    auto unlabelled = testsupport::makeFixedEntity("unlabelled", Eigen::Vector3d(3, 0, 0));
    // Not in the catalog: keeps its label as it is.
    auto stray = testsupport::makeFixedEntity("stray", Eigen::Vector3d(4, 0, 0));
    // "unlabelled" is left out on purpose and so has no label to turn, while "stray" gets one but
    // is not added to the catalog.
    for (const auto& body : { first, second, stray }) {
        body->setVisualizer("label", makeCounted<Visualizer>(nullptr));
        body->setVisualizer("other", makeCounted<Visualizer>(nullptr));
    }
    addBody(first);
    addBody(second);
    addBody(unlabelled);

    // Starting with off makes the first pass a real change: the label of the stray body, which
    // nothing turns, reads visible throughout.
    for (const bool on : { false, true, false }) {
        m_settings->setLabelsVisibility(on);
        EXPECT_EQ(first->visualizer("label")->isVisible(), on);
        EXPECT_EQ(second->visualizer("label")->isVisible(), on);
        EXPECT_TRUE(first->visualizer("other")->isVisible());
        EXPECT_TRUE(stray->visualizer("label")->isVisible());
        // The switch turns labels that exist and must not create one for a body that came without.
        EXPECT_EQ(unlabelled->visualizer("label"), nullptr);
    }
}

// Builds a globe with one of two kinds of base map. A tiled map wins when it is given; otherwise
// the plain one is used, so callers pass null for the kind they do not want.
CountedPtr<Body> makeGlobe(
    const std::string& name, const CountedPtr<TextureMap>& plainMap, const CountedPtr<HierarchicalTiledMap>& tiledMap)
{
    auto globe = makeCounted<WorldGeometry>();
    // These are Earth's diameters in km, pole to pole in z, and not its radii.
    globe->setEllipsoidAxes(Eigen::Vector3f(12756.0f, 12756.0f, 12714.0f));
    if (tiledMap) {
        globe->setBaseMap(tiledMap.get());
    } else {
        globe->setBaseMap(plainMap.get());
    }
    return testsupport::makeFixedBody(name, Eigen::Vector3d(1e8, 0, 0), globe);
}

TEST_F(UniverseViewSettingsTest, EarthMapMonthStacksTheMonthsLayerOverTheMosaic)
{
    UniverseView& view = makeView();
    NetworkTextureLoader* loader = view.textureLoader();
    auto earth = makeGlobe("Earth", nullptr,
        makeCounted<MultiWMSTiledMap>(loader, QStringLiteral("textures/earth/bmng-01_%1_%2_%3.jpg"),
            QStringLiteral("bmng-01"), 7, QStringLiteral("earth-global"), 13, 480));
    addBody(earth);
    // The cast needs no check, since makeGlobe() has just put a WorldGeometry there.
    auto* globe = static_cast<WorldGeometry*>(earth->geometry());

    // The month counts from 0, so 6 is the seventh and gives "bmng-07". Values outside 0 to 11 are
    // brought to the nearest end: 12 gives the twelfth layer and -3 the first.
    const struct Case {
        int month;
        const char* layer;
    } cases[] = { { 12, "bmng-12" }, { -3, "bmng-01" }, { 6, "bmng-07" } };
    for (const Case& c : cases) {
        m_settings->setEarthMapMonth(c.month);
        // Fetched anew for each month, because the change may put another map object in the place
        // of the old one.
        HierarchicalTiledMap* map = globe->tiledBaseMap();
        ASSERT_NE(dynamic_cast<MultiWMSTiledMap*>(map), nullptr) << c.month;
        EXPECT_EQ(map->tileSize(), 480);
        // Level 0 comes from the image files shipped with the program. The three numbers in the
        // name are the level and the two tile indices, in the order of the arguments.
        EXPECT_EQ(map->tileResourceName(0, 1, 0), "textures/earth/" + std::string(c.layer) + "_0_1_0.jpg");
        for (std::uint32_t level = 1; level <= 6; ++level) {
            EXPECT_EQ(map->tileResourceName(level, 3, 1),
                "wms:" + std::string(c.layer) + "," + std::to_string(level) + ",3,1")
                << c.month << " level " << level;
        }
        // The month's own layer ends at level 6 and the mosaic takes over from 7, the first number
        // given to the map. The second, 13, is one past its last level, so level 13 has an empty
        // name.
        for (std::uint32_t level = 7; level <= 12; ++level) {
            EXPECT_EQ(map->tileResourceName(level, 5, 2), "wms:earth-global," + std::to_string(level) + ",5,2")
                << c.month << " level " << level;
        }
        EXPECT_EQ(map->tileResourceName(13, 0, 0), "");
    }
}

TEST_F(UniverseViewSettingsTest, EarthMapMonthLeavesOtherMapsAndAMissingEarth)
{
    UniverseView& view = makeView();
    // The month is changed before any Earth is in the catalog, which must pass without effect.
    m_settings->setEarthMapMonth(4); // no Earth yet
    NetworkTextureLoader* loader = view.textureLoader();

    // A single image, or one web-map layer the catalog chose, stays; so does
    // a globe of another name.
    const CountedPtr<Body> globes[] = {
        makeGlobe("Earth", CountedPtr<TextureMap>(loader->loadTexture("earth.jpg", TextureProperties())), nullptr),
        makeGlobe("Earth", nullptr, makeCounted<WMSTiledMap>(loader, QStringLiteral("earth-global"), 512, 13)),
        makeGlobe("earth", nullptr,
            makeCounted<MultiWMSTiledMap>(
                loader, QString(), QStringLiteral("bmng-01"), 7, QStringLiteral("earth-global"), 13, 480)),
    };
    // The first two globes have the right name but the wrong kind of map. The third has the kind
    // that a month would change, so its lower-case name alone protects it: the lookup is exact.
    for (const CountedPtr<Body>& earth : globes) {
        auto* globe = static_cast<WorldGeometry*>(earth->geometry());
        TextureMap* base = globe->baseMap();
        HierarchicalTiledMap* tiled = globe->tiledBaseMap();
        addBody(earth);
        m_settings->setEarthMapMonth(7);
        EXPECT_EQ(globe->baseMap(), base) << earth->name();
        EXPECT_EQ(globe->tiledBaseMap(), tiled) << earth->name();
        // Two of the globes share the name "Earth". Taking each out again makes sure that the
        // catalog finds the present one in the next pass.
        m_catalog->removeBody(QString::fromStdString(earth->name()));
    }

    // An Earth without a globe.
    addBody(testsupport::makeFixedEntity("Earth", Eigen::Vector3d(1, 0, 0)));
    // This Earth was made as an entity without geometry, so there is no globe to ask for a map.
    // The call has to return quietly.
    m_settings->setEarthMapMonth(2);
}

TEST_F(UniverseViewSettingsTest, ShadowsNeedTheFirstFrameWhichAppliesTheStoredSwitch)
{
    {
        UniverseView& view = makeView();
        // Whatever context an earlier test left current is let go, so that the switch really is
        // turned without one.
        if (QOpenGLContext* current = QOpenGLContext::currentContext()) {
            current->doneCurrent();
        }
        // The renderer cannot make its shadow maps yet, but the settings keep the wish. The second
        // half of the test depends on that stored value.
        m_settings->setShadowsVisibility(true);
        EXPECT_FALSE(view.renderer()->shadowsEnabled());
        EXPECT_EQ(view.renderer()->renderContext(), nullptr) << "nothing initialised without a context";
    }

    // The switch stored on before the first frame holds once the maps exist.
    m_view.reset();
    UniverseView& view = showView();
    ASSERT_TRUE(view.renderer()->shadowsSupported());
    EXPECT_EQ(view.renderer()->shadowFramebuffers().size(), 1u);
    EXPECT_TRUE(view.renderer()->shadowsEnabled());

    // Turning shadows outside a frame may touch GL objects, so the window's context is made
    // current first.
    ASSERT_TRUE(view.openglContext()->makeCurrent(&view));
    m_settings->setShadowsVisibility(false);
    EXPECT_FALSE(view.renderer()->shadowsEnabled());
    m_settings->setShadowsVisibility(true);
    EXPECT_TRUE(view.renderer()->shadowsEnabled());
}

TEST_F(UniverseViewSettingsTest, PlanetOrbitsPlotTheCatalogsPlanetsAndTheMoon)
{
    UniverseView& view = makeView();
    auto sun = testsupport::makeFixedEntity("Sun", Eigen::Vector3d::Zero());
    addBody(sun);
    std::vector<CountedPtr<Entity>> bodies;
    // The orbits grow by half from one planet to the next, from 5e7 km for Mercury to about 5.7e8
    // km for Neptune.
    double radius = 5e7;
    // No Jupiter: it is skipped and the others are still plotted.
    for (const char* name : { "Mercury", "Venus", "Earth", "Mars", "Saturn", "Uranus", "Neptune" }) {
        bodies.push_back(testsupport::makeEntity(name, makeCounted<testsupport::CircularTrajectory>(radius, 1e7), sun));
        addBody(bodies.back());
        radius *= 1.5;
    }
    // Index 2 is Earth, by its place in the list of names above. A change to that list has to keep
    // it there.
    bodies.push_back(
        testsupport::makeEntity("Moon", makeCounted<testsupport::CircularTrajectory>(384400.0, 2.36e6), bodies[2]));
    addBody(bodies.back());

    m_settings->setPlanetOrbitsVisibility(true);
    // Seven planets and the Moon make eight. The Sun is in the catalog too but gets no plot.
    EXPECT_EQ(view.trajectoryPlots().size(), 8u);
    for (const auto& body : bodies) {
        EXPECT_TRUE(view.hasTrajectoryPlots(body.get())) << body->name();
    }
    // A plot hangs on the body at the centre of the orbit, under the name of the one that moves.
    // The Moon's is therefore found on Earth.
    EXPECT_NE(bodies[2]->visualizer("traj - Moon"), nullptr);
    m_settings->setPlanetOrbitsVisibility(true);
    EXPECT_EQ(view.trajectoryPlots().size(), 8u) << "plotting again replaces";

    m_settings->setPlanetOrbitsVisibility(false);
    EXPECT_TRUE(view.trajectoryPlots().empty());
    for (const auto& body : bodies) {
        EXPECT_FALSE(view.hasTrajectoryPlots(body.get())) << body->name();
    }
    // The planets' plots hung on the Sun. Once the switch is off, nothing of them may be left
    // there.
    EXPECT_FALSE(sun->hasVisualizers());
}

TEST_F(UniverseViewSettingsTest, PlanetOrbitAppearsAtItsPredictedPixelsInHalfItsColour)
{
    UniverseView& view = showView();
    view.setSimulationTime(0.0);
    // Seen face-on from the camera 1e9 km above the Sun: a circle of 100 pixels' radius.
    constexpr double kRadiusPixels = 100.0;
    // Half the window's height covers tan(half the field of view) times the distance. The orbit
    // takes the share of it that 100 pixels have in half the height.
    const double radius
        = kRadiusPixels / (kHeight / 2.0) * std::tan(UniverseView::DefaultFovY / 2.0) * kObserverDistance;
    auto sun = testsupport::makeFixedEntity("Sun", Eigen::Vector3d::Zero());
    addBody(sun);
    auto mars = testsupport::makeEntity("Mars", makeCounted<testsupport::CircularTrajectory>(radius, 1e7), sun);
    auto info = makeCounted<BodyInfo>();
    // The line is drawn at half strength over black: 0.8, 0.6 and 0.4 of 255, halved, give the
    // 102, 77 and 51 expected below. The zero in the fourth place does not make it invisible.
    info->plotColor = Eigen::Vector4f(0.8f, 0.6f, 0.4f, 0.0f);
    // Three pixels of width make sure that the pixel sampled on the circle lies inside the line in
    // spite of rounding.
    info->plotLineWidth = 3.0f;
    addBody(mars, info);

    m_settings->setPlanetOrbitsVisibility(true);
    const QImage image = view.grabFrame();
    image.save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/universe_view_planet_orbit.png"));

    const double cx = kWidth / 2.0;
    const double cy = kHeight / 2.0;
    // The body is at angle 0 at time 0; the trail runs 0.99 of a turn behind it.
    for (const double degrees : { 30.0, 90.0, 180.0, 250.0, 330.0 }) {
        const double a = degrees * M_PI / 180.0;
        const int x = int(std::floor(cx + kRadiusPixels * std::cos(a)));
        // Angles run counter-clockwise with y up, whereas image rows count downwards, hence the
        // minus sign.
        const int y = int(std::floor(cy - kRadiusPixels * std::sin(a)));
        const QRgb pixel = image.pixel(x, y);
        EXPECT_NEAR(qRed(pixel), 102, 3) << degrees;
        EXPECT_NEAR(qGreen(pixel), 77, 3) << degrees;
        EXPECT_NEAR(qBlue(pixel), 51, 3) << degrees;
        // Inside and outside the line: the black sky.
        EXPECT_EQ(
            qRed(image.pixel(int(cx + 0.9 * kRadiusPixels * std::cos(a)), int(cy - 0.9 * kRadiusPixels * std::sin(a)))),
            0);
        EXPECT_EQ(
            qRed(image.pixel(int(cx + 1.1 * kRadiusPixels * std::cos(a)), int(cy - 1.1 * kRadiusPixels * std::sin(a)))),
            0);
    }
    // Just ahead of the body the trail has not begun.
    const double ahead = 1.8 * M_PI / 180.0;
    EXPECT_EQ(
        qRed(image.pixel(int(cx + kRadiusPixels * std::cos(ahead)), int(cy - kRadiusPixels * std::sin(ahead)))), 0);
}

} // namespace
