#include "tavril/render/universe_renderer.h"

#include "tavril/geometry/particle_budget.h"
#include "tavril/geometry/particle_emitter.h"
#include "tavril/geometry/particle_system_geometry.h"
#include "tavril/geometry/point_generator.h"
#include "tavril/render/render_context.h"
#include "tavril/scene/body.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/fixed_point_trajectory.h"
#include "tavril/scene/fixed_rotation_model.h"
#include "tavril/scene/light_source.h"
#include "tavril/scene/observer.h"
#include "tavril/scene/universe.h"
#include "tavril/visualizers/label_visualizer.h"

#include "tests/support/facing_square_geometry.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/linear_trajectory.h"
#include "tests/support/recording_geometry.h"
#include "tests/support/scene_builders.h"
#include "tests/support/solid_glyph_font.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using tavril::Body;
using tavril::CountedPtr;
using tavril::Entity;
using tavril::Geometry;
using tavril::LightSource;
using tavril::makeCounted;
using tavril::Observer;
using tavril::Spectrum;
using tavril::TextureMap;
using tavril::Universe;
using tavril::UniverseRenderer;
using tavril::ViewProjection;
using testsupport::DrawRecord;
using testsupport::FacingSquareGeometry;
using testsupport::GeometryVisualizer;
using testsupport::makeFixedBody;
using testsupport::makeFixedEntity;
using testsupport::readPixel;
using testsupport::RecordingGeometry;
using testsupport::RecordingSkyLayer;
using testsupport::Rgba;

namespace {

constexpr int kSize = 256;
const Eigen::Vector4i kViewport(0, 0, kSize, kSize);
// 90° on a square viewport: a pixel is 1/128 radian at the centre, and the
// least depth of a distance inside the view volume is half of it.
constexpr float kFov = float(EIGEN_PI / 2);
constexpr float kPixelSize = 1.0f / 128.0f;

ViewProjection perspective90()
{
    return ViewProjection::createPerspective(kFov, 1.0f, 1e-5f, 1e12f);
}

class UniverseRendererTest : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        ASSERT_TRUE(m_renderer.initializeGraphics(0));
    }

    CountedPtr<Body> addBody(const std::string& name, const Eigen::Vector3d& position,
        const CountedPtr<Geometry>& geometry)
    {
        CountedPtr<Body> body = makeFixedBody(name, position, geometry);
        m_universe->addEntity(body);
        return body;
    }

    CountedPtr<RecordingGeometry> recording(const std::string& name, float radius, bool opaque = true,
        Geometry::DepthSpanPolicy policy = Geometry::NearFromRadius)
    {
        return makeCounted<RecordingGeometry>(name, radius, &m_log, opaque, policy);
    }

    // One view from the origin looking down −z, in its own view set.
    int renderFromOrigin(const ViewProjection& projection = perspective90(), const Eigen::Vector4i& viewport = kViewport,
        const tavril::EnvironmentMapList* environmentMaps = nullptr)
    {
        EXPECT_EQ(m_renderer.beginViewSet(m_universe.get(), 0.0), 0);
        const int status = m_renderer.renderView(
            environmentMaps, Eigen::Vector3d::Zero(), Eigen::Quaterniond::Identity(), projection, viewport, nullptr);
        EXPECT_EQ(m_renderer.endViewSet(), 0);
        return status;
    }

    std::vector<std::string> drawnNames() const
    {
        std::vector<std::string> names;
        for (const DrawRecord& record : m_log) {
            names.push_back(record.name);
        }
        return names;
    }

    UniverseRenderer m_renderer;
    CountedPtr<Universe> m_universe = makeCounted<Universe>();
    std::vector<DrawRecord> m_log;
};

} // namespace

TEST_F(UniverseRendererTest, ViewSetCallsAnswerWithTheirStatus)
{
    UniverseRenderer uninitialized;
    EXPECT_EQ(uninitialized.beginViewSet(m_universe.get(), 0.0), UniverseRenderer::NotInitialized);
    EXPECT_EQ(uninitialized.beginViewSet(nullptr, 0.0), UniverseRenderer::NotInitialized);

    auto observer = makeCounted<Observer>(nullptr);
    const auto renderView = [&] {
        return m_renderer.renderView(
            nullptr, Eigen::Vector3d::Zero(), Eigen::Quaterniond::Identity(), perspective90(), kViewport, nullptr);
    };
    const auto renderObserverView = [&] { return m_renderer.renderObserverView(nullptr, *observer, kFov, kViewport, nullptr); };
    struct Step {
        const char* call;
        std::function<int()> run;
        int status;
    };
    const Step steps[] = {
        { "begin without universe", [&] { return m_renderer.beginViewSet(nullptr, 0.0); }, 4 },
        { "view outside a set", renderView, 1 },
        { "observer view outside a set", renderObserverView, 1 },
        { "end outside a set", [&] { return m_renderer.endViewSet(); }, 1 },
        { "begin", [&] { return m_renderer.beginViewSet(m_universe.get(), 0.0); }, 0 },
        { "begin again", [&] { return m_renderer.beginViewSet(m_universe.get(), 0.0); }, 2 },
        { "view", renderView, 0 },
        { "observer view", renderObserverView, 0 },
        { "end", [&] { return m_renderer.endViewSet(); }, 0 },
        { "end again", [&] { return m_renderer.endViewSet(); }, 1 },
    };
    for (const Step& step : steps) {
        EXPECT_EQ(step.run(), step.status) << step.call;
    }
}

TEST_F(UniverseRendererTest, SpansDrawFarToNearInTheirShareOfTheDepthRange)
{
    // Items (500, 2000) and (0.5, 2) after the corner factor 0.5: too far apart
    // for one span, so far span, gap and near span take a third each.
    addBody("far", Eigen::Vector3d(0, 0, -1500), recording("far", 500, false));
    addBody("near", Eigen::Vector3d(0, 0, -1.5), recording("near", 0.5));
    // Reaches the far body (100 km from it, radius 500) but not the near one.
    CountedPtr<Entity> lamp = makeFixedEntity("lamp", Eigen::Vector3d(0, 0, -1600));
    auto light = makeCounted<LightSource>();
    light->setRange(200.0f);
    lamp->setLightSource(light);
    m_universe->addEntity(lamp);

    // Every item reflects the first environment map.
    const tavril::EnvironmentMapList environmentMaps = {
        { { 0, 0, 0, 1 }, TextureMap::createCubeMap(8, TextureMap::R8G8B8A8) },
        { { 0, 0, 0, 1 }, TextureMap::createCubeMap(8, TextureMap::R8G8B8A8) },
    };
    ASSERT_EQ(renderFromOrigin(perspective90(), kViewport, &environmentMaps), 0);
    ASSERT_EQ(m_renderer.spans().size(), 3u);
    ASSERT_EQ(m_renderer.items().size(), 2u);
    EXPECT_FLOAT_EQ(m_renderer.items()[0].nearDistance, 0.5f);
    EXPECT_FLOAT_EQ(m_renderer.items()[1].nearDistance, 500.0f);
    EXPECT_EQ(m_renderer.lights().size(), 2u);

    // The translucent far body is drawn in both passes, the opaque near one in the first only.
    ASSERT_EQ(drawnNames(), (std::vector<std::string> { "far", "far", "near" }));
    struct Expected {
        int pass;
        float depthNear;
        float depthFar;
        float projectionNear;
        float projectionFar;
        std::uint32_t lights;
    };
    const Expected expected[] = {
        { 0, 2.0f / 3.0f, 1.0f, 500.0f, 2100.0f, 2 },
        { 1, 2.0f / 3.0f, 1.0f, 500.0f, 2100.0f, 2 },
        { 0, 0.0f, 1.0f / 3.0f, 0.5f, 2.1f, 1 },
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const DrawRecord& record = m_log[i];
        EXPECT_EQ(record.renderPass, expected[i].pass) << i;
        EXPECT_NEAR(record.depthRangeNear, expected[i].depthNear, 1e-6) << i;
        EXPECT_NEAR(record.depthRangeFar, expected[i].depthFar, 1e-6) << i;
        EXPECT_NEAR(record.projectionNear, expected[i].projectionNear, 1e-5 * expected[i].projectionNear) << i;
        EXPECT_NEAR(record.projectionFar, expected[i].projectionFar, 1e-5 * expected[i].projectionFar) << i;
        EXPECT_FLOAT_EQ(record.pixelSize, kPixelSize) << i;
        EXPECT_TRUE(record.depthTest) << i;
        EXPECT_EQ(record.lightCount, expected[i].lights) << i;
        EXPECT_EQ(record.environmentMap, environmentMaps[0].texture.get()) << i;
    }
    EXPECT_EQ(m_log[0].modelTranslation, Eigen::Vector3d(0, 0, -1500));
    EXPECT_EQ(m_log[2].eyePosition, Eigen::Vector3f(0, 0, -1.5f));

    // The view leaves the whole depth range behind.
    GLfloat depthRange[2] = { -1.0f, -1.0f };
    glGetFloatv(GL_DEPTH_RANGE, depthRange);
    EXPECT_EQ(depthRange[0], 0.0f);
    EXPECT_EQ(depthRange[1], 1.0f);
}

TEST_F(UniverseRendererTest, SplittableItemsDrawInEverySpanTheyOverlap)
{
    addBody("far", Eigen::Vector3d(0, 0, -1500), recording("far", 500));
    addBody("near", Eigen::Vector3d(0, 0, -1.5), recording("near", 0.5));
    // Around the camera out to 1e4 km, like an orbit plot.
    addBody("orbit", Eigen::Vector3d::Zero(), recording("orbit", 1e4f, true, Geometry::SplitAcrossSpans));

    ASSERT_EQ(renderFromOrigin(), 0);
    // Coverage beyond (1e4, 1e8), out to the orbit (2100, 1e4), the far, gap and
    // near spans, then down to the projection near: (5e-5, 0.5), (1e-5, 5e-5).
    ASSERT_EQ(m_renderer.spans().size(), 7u);
    const std::size_t spanCount = m_renderer.spans().size();
    std::vector<std::string> drawn;
    for (const DrawRecord& record : m_log) {
        const auto span = spanCount - std::size_t(std::lround(record.depthRangeFar * float(spanCount)));
        drawn.push_back(record.name + " " + std::to_string(span));
    }
    EXPECT_EQ(drawn,
        (std::vector<std::string> { "orbit 1", "far 2", "orbit 2", "orbit 3", "near 4", "orbit 4", "orbit 5",
            "orbit 6" }));
}

TEST_F(UniverseRendererTest, ItemsOutsideTheFrustumShapeSpansButAreNotDrawn)
{
    addBody("visible", Eigen::Vector3d(0, 0, -1500), recording("visible", 500));
    // Just right of the 45° side plane: near (√725 − 10) / 2, far 20.
    addBody("aside", Eigen::Vector3d(25, 0, -10), recording("aside", 10));
    // Behind the camera: dropped.
    addBody("behind", Eigen::Vector3d(0, 0, 50), recording("behind", 10));

    ASSERT_EQ(renderFromOrigin(), 0);
    EXPECT_EQ(drawnNames(), (std::vector<std::string> { "visible" }));
    ASSERT_EQ(m_renderer.items().size(), 2u);
    EXPECT_TRUE(m_renderer.items()[0].outsideFrustum);
    ASSERT_EQ(m_renderer.spans().size(), 1u);
    EXPECT_NEAR(m_renderer.spans()[0].near, (std::sqrt(725.0) - 10.0) / 2.0, 1e-4);
    EXPECT_EQ(m_renderer.spans()[0].itemCount, 2u);
}

TEST_F(UniverseRendererTest, OnlyVisibleEntitiesWithinTheirArcsTakePart)
{
    addBody("shown", Eigen::Vector3d(0, 0, -10), recording("shown", 1));
    addBody("hidden", Eigen::Vector3d(0, 0, -20), recording("hidden", 1))->setVisible(false);
    // Its arc starts after the view set's time.
    auto later = addBody("later", Eigen::Vector3d(0, 0, -30), recording("later", 1));
    later->chronology()->setBeginning(1e10);
    auto laterLight = makeCounted<LightSource>();
    later->setLightSource(laterLight);
    m_renderer.setDefaultSunEnabled(false);

    ASSERT_EQ(renderFromOrigin(), 0);
    EXPECT_EQ(drawnNames(), (std::vector<std::string> { "shown" }));
    EXPECT_TRUE(m_renderer.lights().empty());
    // Without any light in the view set the render context keeps its count.
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].lightCount, 1u);
}

// Particle systems asking together for more than the scene's budget each
// draw the same share of their particles, learned when the scene changes:
// hiding one gives the others their whole draw back. Each system's
// particles lie on one spot 128 km ahead, where a pixel is 1 km, in squares
// of 1, 4 or 16 pixels, so the fragments drawn weigh the systems apart.
TEST_F(UniverseRendererTest, ParticleSystemsShareTheScenesBudgetAlike)
{
    struct Spot {
        Eigen::Vector3f offset; // a pixel centre for odd widths, a pixel corner for even ones
        float halfWidth;
        int pixels;
    };
    const Spot spots[] = {
        { Eigen::Vector3f(-19.5f, 0.5f, 0), 0.5f, 1 },
        { Eigen::Vector3f(0, 20, 0), 1.0f, 4 },
        { Eigen::Vector3f(20, 0, 0), 2.0f, 16 },
    };
    std::vector<CountedPtr<Body>> bodies;
    for (const Spot& spot : spots) {
        auto emitter = makeCounted<tavril::ParticleEmitter>();
        emitter->setGenerator(makeCounted<tavril::PointGenerator>(spot.offset, Eigen::Vector3f::Zero()));
        // Each system asks for half the scene's budget at the view's time.
        emitter->setSpawnRate(tavril::MaxSceneParticles / 2 / 10.0);
        emitter->setLifetime(10.0);
        emitter->setStartTime(-100.00001);
        emitter->setEndTime(100.0);
        emitter->setStartSize(spot.halfWidth);
        emitter->setEndSize(spot.halfWidth);
        auto system = makeCounted<tavril::ParticleSystemGeometry>();
        system->addEmitter(emitter.get(), nullptr);
        bodies.push_back(addBody("plume " + std::to_string(spot.pixels), Eigen::Vector3d(0, 0, -128), system));
    }
    struct Step {
        const char* name;
        std::array<bool, 3> visible;
        double share;
    };
    const Step steps[] = {
        { "one and a half budgets asked", { true, true, true }, 2.0 / 3.0 },
        { "the first hidden: the budget asked", { false, true, true }, 1.0 },
        { "the last hidden", { true, true, false }, 1.0 },
        { "all shown again", { true, true, true }, 2.0 / 3.0 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        double expected = 0.0;
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            bodies[i]->setVisible(step.visible[i]);
            expected
                += step.visible[i] ? std::round(tavril::MaxSceneParticles / 2 * step.share) * spots[i].pixels : 0.0;
        }
        const std::uint64_t fragments = testsupport::countFragments([&] { renderFromOrigin(); });
        // A particle either way of the rounding on each spot.
        EXPECT_NEAR(double(fragments), expected, 21.0);
        EXPECT_EQ(testsupport::countFragments([&] { renderFromOrigin(); }), fragments) << "the next frame";
    }
}

// An orbit or rotation that overflowed leaves no trace: an entity whose
// position is not finite is neither drawn nor a light, and one whose
// orientation is not finite keeps only what needs no orientation, its marks.
TEST_F(UniverseRendererTest, EntitiesWithoutAFiniteStateAreAbsent)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto sound = addBody("sound", Eigen::Vector3d(0, 0, -10), recording("sound", 1));
    sound->setVisualizer("mark", makeCounted<GeometryVisualizer>(recording("sound mark", 1)));
    auto lost = addBody("lost", Eigen::Vector3d(nan, 0, -10), recording("lost", 1));
    lost->setVisualizer("mark", makeCounted<GeometryVisualizer>(recording("lost mark", 1)));
    lost->setLightSource(makeCounted<LightSource>());
    auto tumbling = addBody("tumbling", Eigen::Vector3d(3, 0, -10), recording("tumbling", 1));
    testsupport::arcOf(*tumbling)->setRotationModel(
        makeCounted<tavril::FixedRotationModel>(Eigen::Quaterniond(nan, 0.0, 0.0, 1.0)));
    tumbling->setVisualizer("mark", makeCounted<GeometryVisualizer>(recording("tumbling mark", 1)));
    m_renderer.setDefaultSunEnabled(false);

    ASSERT_EQ(renderFromOrigin(), 0);
    std::vector<std::string> names = drawnNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "sound", "sound mark", "tumbling mark" }));
    EXPECT_TRUE(m_renderer.lights().empty());
    for (const DrawRecord& record : m_log) {
        EXPECT_TRUE(record.modelTranslation.allFinite()) << record.name;
    }
}

TEST_F(UniverseRendererTest, VisualizersDrawWhereTheirBodiesAreTooSmall)
{
    // Radius R = 100 at 1000 km: the depth-adjusted label comes forward to 900 km.
    auto planet = addBody("planet", Eigen::Vector3d(0, 0, -1000), recording("planet", 100));
    auto label = makeCounted<GeometryVisualizer>(recording("label", 1, false, Geometry::PaddedNearFar));
    label->setDepthAdjustment(1);
    planet->setVisualizer("label", label);
    // 0.4 pixels (3.125 km at 1000 km) is too small to draw; 0.6 pixels is not.
    auto speck = addBody("speck", Eigen::Vector3d(100, 0, -1000), recording("speck", 3.125f));
    speck->setVisualizer("mark", makeCounted<GeometryVisualizer>(recording("speck mark", 1)));
    addBody("grain", Eigen::Vector3d(-100, 0, -1000), recording("grain", 4.6875f));

    ASSERT_EQ(renderFromOrigin(), 0);
    std::vector<std::string> names = drawnNames();
    std::sort(names.begin(), names.end());
    // The translucent label is drawn in both passes.
    EXPECT_EQ(names, (std::vector<std::string> { "grain", "label", "label", "planet", "speck mark" }));
    for (const DrawRecord& record : m_log) {
        if (record.name == "label") {
            EXPECT_NEAR(record.modelTranslation.z(), -900.0, 1e-3);
            EXPECT_NEAR(record.eyePosition.z(), -900.0f, 1e-3f);
        }
    }

    m_log.clear();
    m_renderer.setVisualizersVisible(false);
    ASSERT_EQ(renderFromOrigin(), 0);
    names = drawnNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "grain", "planet" }));
}

namespace {

// At rest at one point, counting its evaluations and the readings of its
// path bound, which is the sphere through the point, or none.
class CountedFixedTrajectory : public tavril::FixedPointTrajectory {
public:
    CountedFixedTrajectory(const Eigen::Vector3d& position, bool bounded)
        : FixedPointTrajectory(position)
        , m_bounded(bounded)
    {
    }
    tavril::StateVector state(double t) const override
    {
        ++evaluations;
        return FixedPointTrajectory::state(t);
    }
    tavril::PathBound pathBound() const override
    {
        ++boundReadings;
        return m_bounded ? FixedPointTrajectory::pathBound() : tavril::PathBound();
    }
    mutable int evaluations = 0;
    mutable int boundReadings = 0;

private:
    bool m_bounded;
};

} // namespace

// Seen from the origin each label's fade size looks the given number of
// pixels wide; the fade range starts at 40 pixels.
TEST_F(UniverseRendererTest, LabelsFadedWhereverTheirBodyCanBeAreLeftUnplaced)
{
    const auto font = testsupport::makeSolidGlyphFont("a", 5, 3);
    ASSERT_TRUE(font);
    const auto addLabelled
        = [&](const std::string& name, const Eigen::Vector3d& position, bool bounded, double apparentPixels) {
              auto trajectory = makeCounted<CountedFixedTrajectory>(position, bounded);
              auto entity = testsupport::makeEntity(name, trajectory);
              auto label = makeCounted<tavril::LabelVisualizer>("a", font.get(), Spectrum::White(), 0.0f);
              label->labelGeometry()->setFadeRange(makeCounted<tavril::FadeRange>(40.0f, 1e6f, 40.0f, 1e6f).get());
              label->labelGeometry()->setFadeSize(float(apparentPixels * kPixelSize * position.norm()));
              entity->setVisualizer("label", label);
              m_universe->addEntity(entity);
              return std::make_pair(entity, trajectory);
          };
    const auto faded = addLabelled("faded", Eigen::Vector3d(0, 60, -1000), true, 39.9);
    // Opacity 0.1 × 0.99: the glyph on window pixels x 65..69, y 128..130.
    const auto edge = addLabelled("edge", Eigen::Vector3d(-500, 0, -1000), true, 44.0);
    const auto unbounded = addLabelled("unbounded", Eigen::Vector3d(300, 0, -1000), false, 20.0);
    const auto itemsOf = [&](const Entity* entity) {
        return std::count_if(m_renderer.items().begin(), m_renderer.items().end(),
            [&](const tavril::VisibleItem& item) { return item.entity == entity; });
    };

    ASSERT_EQ(renderFromOrigin(), 0);
    EXPECT_EQ(faded.second->evaluations, 0);
    EXPECT_EQ(itemsOf(faded.first.get()), 0);
    EXPECT_EQ(edge.second->evaluations, 1);
    EXPECT_EQ(itemsOf(edge.first.get()), 1);
    // Without a bound the body is placed, and its faded label draws nothing.
    EXPECT_EQ(unbounded.second->evaluations, 1);
    EXPECT_EQ(itemsOf(unbounded.first.get()), 1);

    const std::vector<std::uint8_t> pixels = testsupport::readPixels(0, 0, kSize, kSize);
    int lit = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        lit += pixels[i] > 0 || pixels[i + 1] > 0 || pixels[i + 2] > 0;
    }
    EXPECT_EQ(lit, 15) << "the edge label's glyph alone";
    for (int x = 65; x <= 69; ++x) {
        for (int y = 128; y <= 130; ++y) {
            const Rgba pixel = readPixel(x, y);
            ASSERT_NEAR(pixel[0], 25, 2) << x << ", " << y;
            ASSERT_EQ(pixel[0], pixel[2]);
        }
    }

    // From 100 km in front of it the faded label is 399 pixels: placed and drawn.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ASSERT_EQ(m_renderer.beginViewSet(m_universe.get(), 0.0), 0);
    ASSERT_EQ(m_renderer.renderView(nullptr, Eigen::Vector3d(0, 60, -900), Eigen::Quaterniond::Identity(),
                  perspective90(), kViewport, nullptr),
        0);
    ASSERT_EQ(m_renderer.endViewSet(), 0);
    EXPECT_EQ(faded.second->evaluations, 1);
    EXPECT_EQ(itemsOf(faded.first.get()), 1);
    EXPECT_NEAR(readPixel(131, 129)[0], 252, 2) << "the glyph at full opacity";
}

// The body's label is faded well below the fade range's 40 pixels, so a
// frame learns that it may pass the body by unread for a while.
TEST_F(UniverseRendererTest, BodiesLeftUnplacedArePassedByUnreadOnlyWhileWhatDecidedItStands)
{
    const auto font = testsupport::makeSolidGlyphFont("a", 5, 3);
    ASSERT_TRUE(font);
    // Seen from the origin in the 90° view, the fade size looks `pixels` wide.
    const auto makeLabel = [&](const Eigen::Vector3d& position, double pixels) {
        auto label = makeCounted<tavril::LabelVisualizer>("a", font.get(), Spectrum::White(), 0.0f);
        label->labelGeometry()->setFadeRange(makeCounted<tavril::FadeRange>(40.0f, 1e6f, 40.0f, 1e6f).get());
        label->labelGeometry()->setFadeSize(float(pixels * kPixelSize * position.norm()));
        return label;
    };
    const Eigen::Vector3d bodyOffset(0, 60, -1000);
    struct Scene {
        CountedPtr<Universe> universe = makeCounted<Universe>();
        // At the origin at time 0, moving toward the camera's back at 900 km/s.
        CountedPtr<Entity> hub;
        // About the hub, its label 10 pixels and another of 100 pixels hidden.
        CountedPtr<Body> body;
        CountedPtr<tavril::LabelVisualizer> label;
        CountedPtr<tavril::LabelVisualizer> hidden;
        CountedPtr<CountedFixedTrajectory> path;
        // After the body in the list, its label shown at 100 pixels.
        CountedPtr<Entity> shown;
    };
    struct Case {
        const char* change;
        // Before the first frame.
        std::function<void(Scene&)> prepare;
        // Between the second frame and the third; returns the entity the third places.
        std::function<const Entity*(Scene&)> apply;
        double t = 0.01;
        float fov = kFov;
    };
    const auto none = [](Scene&) {};
    const std::vector<Case> cases = {
        { "the label's fade size grows", none,
            [](Scene& s) {
                s.label->labelGeometry()->setFadeSize(8.0f * s.label->labelGeometry()->fadeSize());
                return s.body.get();
            } },
        { "the label's fade range starts lower", none,
            [](Scene& s) {
                s.label->labelGeometry()->setFadeRange(makeCounted<tavril::FadeRange>(5.0f, 1e6f, 5.0f, 1e6f).get());
                return s.body.get();
            } },
        { "a hidden label is shown", none,
            [](Scene& s) {
                s.hidden->setVisible(true);
                return s.body.get();
            } },
        { "a transparent label turns opaque",
            [](Scene& s) {
                s.hidden->setVisible(true);
                s.hidden->labelGeometry()->setOpacity(0.0f);
            },
            [](Scene& s) {
                s.hidden->labelGeometry()->setOpacity(1.0f);
                return s.body.get();
            } },
        { "a visualizer is added", none,
            [&](Scene& s) {
                s.body->setVisualizer("more", makeCounted<GeometryVisualizer>(recording("more", 1)));
                return s.body.get();
            } },
        { "the body gets a geometry", none,
            [&](Scene& s) {
                s.body->setGeometry(recording("body", 1));
                return s.body.get();
            } },
        { "the arc's trajectory comes near", none,
            [](Scene& s) {
                testsupport::arcOf(*s.body)->setTrajectory(makeCounted<tavril::FixedPointTrajectory>(
                    Eigen::Vector3d(0, 6, -100)));
                return s.body.get();
            } },
        { "an entity before another leaves the universe", none,
            [](Scene& s) {
                s.universe->removeEntity(s.body);
                return s.shown.get();
            } },
        { "the visualizer switch turns on", [&](Scene&) { m_renderer.setVisualizersVisible(false); },
            [&](Scene& s) {
                m_renderer.setVisualizersVisible(true);
                return s.shown.get();
            } },
        // The hub carries the body to 100 km from the camera.
        { "time moves the centre", none, [](Scene& s) { return s.body.get(); }, 1.0 },
        // A pixel becomes a fifth as wide: the label looks 50 pixels wide.
        { "the view narrows", none, [](Scene& s) { return s.body.get(); }, 0.01, float(2.0 * std::atan(0.2)) },
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        Scene s;
        s.hub = testsupport::makeEntity(
            "hub", makeCounted<testsupport::LinearTrajectory>(Eigen::Vector3d::Zero(), Eigen::Vector3d(0, 0, 900)));
        s.body = testsupport::makeFixedBody("body", Eigen::Vector3d::Zero(), nullptr, s.hub);
        s.path = makeCounted<CountedFixedTrajectory>(bodyOffset, true);
        testsupport::arcOf(*s.body)->setTrajectory(s.path);
        s.label = makeLabel(bodyOffset, 10.0);
        s.body->setVisualizer("label", s.label);
        s.hidden = makeLabel(bodyOffset, 100.0);
        s.hidden->setVisible(false);
        s.body->setVisualizer("hidden", s.hidden);
        s.shown = testsupport::makeFixedEntity("shown", Eigen::Vector3d(300, 0, -1000));
        s.shown->setVisualizer("label", makeLabel(Eigen::Vector3d(300, 0, -1000), 100.0));
        s.universe->addEntity(s.hub);
        s.universe->addEntity(s.body);
        s.universe->addEntity(s.shown);
        c.prepare(s);

        const auto frame = [&](double t, const Eigen::Vector3d& camera, float fov) {
            ASSERT_EQ(m_renderer.beginViewSet(s.universe.get(), t), 0);
            ASSERT_EQ(m_renderer.renderView(nullptr, camera, Eigen::Quaterniond::Identity(),
                          ViewProjection::createPerspective(fov, 1.0f, 1e-5f, 1e12f), kViewport, nullptr),
                0);
            ASSERT_EQ(m_renderer.endViewSet(), 0);
        };
        const auto placed = [&](const Entity* entity) {
            return std::any_of(m_renderer.items().begin(), m_renderer.items().end(),
                [&](const tavril::VisibleItem& item) { return item.entity == entity; });
        };

        frame(0.0, Eigen::Vector3d::Zero(), kFov);
        EXPECT_FALSE(placed(s.body.get()));
        const int readings = s.path->boundReadings;
        // A little later, from a little aside, nothing that decided it has changed.
        frame(0.01, Eigen::Vector3d(10, 0, 0), kFov);
        EXPECT_FALSE(placed(s.body.get()));
        EXPECT_EQ(s.path->boundReadings, readings) << "passed by unread";
        EXPECT_EQ(s.path->evaluations, 0);

        const Entity* expected = c.apply(s);
        frame(c.t, Eigen::Vector3d::Zero(), c.fov);
        EXPECT_TRUE(placed(expected));
    }

    // A light source given after a frame lights the next one.
    CountedPtr<Universe> universe = makeCounted<Universe>();
    CountedPtr<Entity> lamp = testsupport::makeFixedEntity("lamp", Eigen::Vector3d(0, 0, -10));
    universe->addEntity(lamp);
    m_renderer.setDefaultSunEnabled(false);
    ASSERT_EQ(m_renderer.beginViewSet(universe.get(), 0.0), 0);
    ASSERT_EQ(m_renderer.endViewSet(), 0);
    lamp->setLightSource(makeCounted<LightSource>());
    ASSERT_EQ(m_renderer.beginViewSet(universe.get(), 0.0), 0);
    EXPECT_EQ(m_renderer.lights().size(), 1u);
    ASSERT_EQ(m_renderer.endViewSet(), 0);
}

TEST_F(UniverseRendererTest, SkyLayersDrawByDrawOrderThenNameWithoutDepthTest)
{
    struct Layer {
        const char* name;
        int drawOrder;
        bool visible;
    };
    for (const Layer& layer : { Layer { "b", 0, true }, Layer { "a", 1, true }, Layer { "c", 0, true },
             Layer { "d", -1, false }, Layer { "e", -1, true } }) {
        auto skyLayer = makeCounted<RecordingSkyLayer>(layer.name, &m_log);
        skyLayer->setDrawOrder(layer.drawOrder);
        skyLayer->setVisible(layer.visible);
        m_universe->setLayer(layer.name, skyLayer);
    }
    ASSERT_EQ(renderFromOrigin(), 0);
    EXPECT_EQ(drawnNames(), (std::vector<std::string> { "e", "b", "c", "a" }));
    for (const DrawRecord& record : m_log) {
        EXPECT_FALSE(record.depthTest) << record.name;
        EXPECT_NEAR(record.projectionNear, 0.1f, 1e-7f) << record.name;
        EXPECT_NEAR(record.projectionFar, 2.0f, 1e-6f) << record.name;
    }

    m_log.clear();
    m_renderer.setSkyLayersVisible(false);
    ASSERT_EQ(renderFromOrigin(), 0);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(UniverseRendererTest, MirroredViewsTurnTheFrontFace)
{
    addBody("body", Eigen::Vector3d(0, 0, -10), recording("body", 1));
    ASSERT_EQ(renderFromOrigin(ViewProjection::createMirroredPerspective(kFov, 1.0f, 1e-5f, 1e12f)), 0);
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].frontFace, GL_CW);
    GLint frontFace = 0;
    glGetIntegerv(GL_FRONT_FACE, &frontFace);
    EXPECT_EQ(frontFace, GL_CCW);

    m_log.clear();
    ASSERT_EQ(renderFromOrigin(), 0);
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].frontFace, GL_CCW);
}

TEST_F(UniverseRendererTest, DegenerateViewsAndItemsDrawNothingOfThem)
{
    addBody("body", Eigen::Vector3d(0, 0, -10), recording("body", 1));
    for (const Eigen::Vector4i& viewport : { Eigen::Vector4i(0, 0, 0, 256), Eigen::Vector4i(0, 0, 256, -1) }) {
        EXPECT_EQ(renderFromOrigin(perspective90(), viewport), 0);
        EXPECT_TRUE(m_log.empty());
    }

    // A camera at the centre of a body with a depth-adjusted visualizer would
    // move the visualizer by R / 0.
    auto planet = addBody("planet", Eigen::Vector3d::Zero(), recording("planet", 100));
    auto label = makeCounted<GeometryVisualizer>(recording("label", 1, false, Geometry::PaddedNearFar));
    label->setDepthAdjustment(1);
    planet->setVisualizer("label", label);
    ASSERT_EQ(renderFromOrigin(), 0);
    std::vector<std::string> names = drawnNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "body", "planet" }));
    for (const auto& span : m_renderer.spans()) {
        EXPECT_TRUE(std::isfinite(span.near) && std::isfinite(span.far));
    }
}

TEST_F(UniverseRendererTest, ObserverViewsShowNearAndFarItemsInDepthOrder)
{
    // In pixels of the 256 × 256 view (128 per unit of tangent): the small item
    // spans x 77..102 in front of the large nearer square (x 77..179); the
    // farther square (x 141..192) is drawn after it, having the nearer far
    // distance, and must lose to it where they meet.
    const Spectrum red(1, 0, 0);
    const Spectrum green(0, 1, 0);
    const Spectrum blue(0, 0, 1);
    addBody("small", Eigen::Vector3d(-3, 0, -10), makeCounted<FacingSquareGeometry>(1.0f, red));
    addBody("nearer square", Eigen::Vector3d(0, 0, -1e8), makeCounted<FacingSquareGeometry>(4e7f, green));
    addBody("farther square", Eigen::Vector3d(3.03e7, 0, -1.01e8), makeCounted<FacingSquareGeometry>(2.02e7f, blue));

    auto observer = makeCounted<Observer>(nullptr);
    ASSERT_EQ(m_renderer.beginViewSet(m_universe.get(), 0.0), 0);
    ASSERT_EQ(m_renderer.renderObserverView(nullptr, *observer, kFov, kViewport, nullptr), 0);
    ASSERT_EQ(m_renderer.endViewSet(), 0);

    struct Probe {
        int x;
        int y;
        Rgba color;
    };
    const Probe probes[] = {
        { 90, 128, { 255, 0, 0, 255 } },
        { 84, 110, { 0, 255, 0, 255 } },
        { 120, 128, { 0, 255, 0, 255 } },
        { 160, 128, { 0, 255, 0, 255 } },
        { 186, 128, { 0, 0, 255, 255 } },
        { 160, 170, { 0, 255, 0, 255 } },
        { 40, 40, { 0, 0, 0, 0 } },
    };
    for (const Probe& probe : probes) {
        const Rgba pixel = readPixel(probe.x, probe.y);
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_NEAR(pixel[channel], probe.color[channel], 2) << probe.x << ", " << probe.y << " channel " << channel;
        }
    }
}
