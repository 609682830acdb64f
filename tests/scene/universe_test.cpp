#include "tavril/scene/universe.h"

#include "common/constants.h"
#include "tavril/geometry/star_catalog.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/fixed_point_trajectory.h"
#include "tavril/scene/pick_context.h"
#include "tavril/scene/pick_result.h"

#include "tests/support/circular_trajectory.h"
#include "tests/support/constant_frame.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/linear_trajectory.h"
#include "tests/support/marker_visualizer.h"
#include "tests/support/nan_distance_geometry.h"
#include "tests/support/sphere_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace tavril;
using testsupport::CircularTrajectory;
using testsupport::ConstantFrame;
using testsupport::DebugLogCapture;
using testsupport::LinearTrajectory;
using testsupport::MarkerVisualizer;
using testsupport::NanDistanceGeometry;
using testsupport::SphereGeometry;

namespace {

CountedPtr<Body> makeBody(const std::string& name, const CountedPtr<Trajectory>& trajectory,
    const CountedPtr<Geometry>& geometry, double beginning = -1e9, double duration = 2e9)
{
    auto body = makeCounted<Body>();
    body->setName(name);
    body->setGeometry(geometry);
    auto arc = makeCounted<Arc>();
    arc->setTrajectory(trajectory);
    arc->setDuration(duration);
    body->chronology()->setBeginning(beginning);
    body->chronology()->addArc(arc);
    return body;
}

CountedPtr<Body> makeSphere(const std::string& name, const Eigen::Vector3d& position, double radius)
{
    return makeBody(name, makeCounted<FixedPointTrajectory>(position), makeCounted<SphereGeometry>(radius));
}

PickContext rayFrom(const Eigen::Vector3d& origin, const Eigen::Vector3d& direction)
{
    PickContext context;
    context.pickOrigin = origin;
    context.pickDirection = direction.normalized();
    return context;
}

std::string hitName(const Universe& universe, const PickContext& context, double t = 0.0)
{
    PickResult result;
    return universe.pickObject(&context, t, &result) ? result.hitEntity->name() : "";
}

// A decoration that reports a hit whatever the ray.
class EverywhereVisualizer : public Visualizer {
public:
    EverywhereVisualizer()
        : Visualizer(nullptr)
    {
    }
    bool hitTest(const Eigen::Vector3d&, const Eigen::Vector3d&, double) const override { return true; }
};

class CountingLayer : public SkyLayer {
public:
    explicit CountingLayer(int& destroyed)
        : m_destroyed(destroyed)
    {
    }
    ~CountingLayer() override { ++m_destroyed; }
    void render(RenderContext&, double) override { }

private:
    int& m_destroyed;
};

} // namespace

TEST(Universe, AddFindAndRemoveEntities)
{
    auto universe = makeCounted<Universe>();
    EXPECT_EQ(universe->className(), "Universe");
    auto earth = makeCounted<Entity>();
    auto moon = makeCounted<Entity>();
    auto unnamed = makeCounted<Entity>();
    auto secondEarth = makeCounted<Entity>();
    earth->setName("Earth");
    moon->setName("Moon");
    secondEarth->setName("Earth");
    for (const auto& entity : { earth, moon, unnamed, secondEarth }) {
        universe->addEntity(entity);
    }

    EXPECT_EQ(universe->findEntity("Earth"), earth.get());
    EXPECT_EQ(universe->findEntity("Moon"), moon.get());
    EXPECT_EQ(universe->findEntity("moon"), nullptr);
    EXPECT_EQ(universe->findEntity(""), nullptr); // even though one entity has an empty name
    EXPECT_EQ(
        universe->entities(), (std::vector<Entity*> { earth.get(), moon.get(), unnamed.get(), secondEarth.get() }));

    universe->removeEntity(earth);
    EXPECT_EQ(universe->entities(), (std::vector<Entity*> { moon.get(), unnamed.get(), secondEarth.get() }));
    EXPECT_EQ(universe->findEntity("Earth"), secondEarth.get());
    EXPECT_EQ(earth->refCount(), 1);

    DebugLogCapture log;
    universe->removeEntity(earth);
    universe->removeEntity(nullptr);
    universe->addEntity(nullptr);
    EXPECT_EQ(log.messages(),
        (std::vector<std::string> {
            "Universe::removeEntity: entity 'Earth' not found!", "Universe::addEntity: null entity ignored." }));
    EXPECT_EQ(universe->entities().size(), 3u);
    EXPECT_EQ(universe->findEntity("Nobody"), nullptr);

    // An entity that only the universe holds survives its own removal call.
    Entity* moonPointer = moon.get();
    moon.reset();
    universe->removeEntity(moonPointer);
    EXPECT_EQ(universe->entities(), (std::vector<Entity*> { unnamed.get(), secondEarth.get() }));
}

// The name index against the list itself, after each step of a catalog's
// life: bodies added, one replaced as the view does (the old one removed, the
// new one appended), one removed, then a whole catalog unloaded, with the list
// read between some steps and not others.
TEST(Universe, NameIndexFollowsAddReplaceRemoveAndUnload)
{
    auto universe = makeCounted<Universe>();
    std::map<std::string, CountedPtr<Entity>> made;
    auto entity = [&](const std::string& key) {
        auto& slot = made[key];
        if (!slot) {
            slot = makeCounted<Entity>();
            slot->setName(key.substr(0, key.find('#')));
        }
        return slot;
    };
    const auto replace = [&](const std::string& key) {
        const CountedPtr<Entity> next = entity(key);
        if (Entity* old = universe->findEntity(next->name())) {
            universe->removeEntity(CountedPtr<Entity>(old));
        }
        universe->addEntity(next);
    };
    const auto remove = [&](const std::string& key) { universe->removeEntity(entity(key)); };

    struct Step {
        std::vector<std::string> added, replaced, removed;
        bool readList;
        std::vector<std::string> expected;
        // Room made before the step's additions, with removals still pending.
        std::size_t reserved = 0;
    } steps[] = {
        { { "Sun", "Earth", "Moon", "Earth#2", "Mars" }, {}, {}, false,
            { "Sun", "Earth", "Moon", "Earth#2", "Mars" } },
        { {}, { "Moon#2" }, {}, false, { "Sun", "Earth", "Earth#2", "Mars", "Moon#2" } },
        // The first of two equal names goes: the later one is found.
        { {}, {}, { "Earth" }, true, { "Sun", "Earth#2", "Mars", "Moon#2" } },
        { { "Phobos", "Deimos", "Earth#3" }, {}, { "Sun" }, false,
            { "Earth#2", "Mars", "Moon#2", "Phobos", "Deimos", "Earth#3" } },
        // Unloading a catalog: many removals, in another order than added.
        { {}, {}, { "Deimos", "Earth#2", "Phobos", "Moon#2" }, false, { "Mars", "Earth#3" } },
        { { "Sun#2" }, { "Mars#2" }, {}, true, { "Earth#3", "Sun#2", "Mars#2" }, 100000 },
        { {}, {}, { "Earth#3", "Sun#2", "Mars#2" }, false, {} },
    };
    for (const Step& step : steps) {
        if (step.reserved) {
            universe->reserve(step.reserved);
        }
        for (const auto& key : step.added) {
            universe->addEntity(entity(key));
        }
        for (const auto& key : step.replaced) {
            replace(key);
        }
        for (const auto& key : step.removed) {
            remove(key);
        }
        if (step.readList) {
            EXPECT_FALSE(universe->entityList().empty());
        }
        std::vector<Entity*> expected;
        for (const auto& key : step.expected) {
            expected.push_back(entity(key).get());
        }
        const std::string shown = step.expected.empty() ? "(empty)" : step.expected.front();
        EXPECT_EQ(universe->entities(), expected) << shown;
        // What left the list knows it has left the scene; what came back does not.
        for (const auto& [key, held] : made) {
            const bool listed = std::find(expected.begin(), expected.end(), held.get()) != expected.end();
            EXPECT_EQ(held->isRemoved(), !listed) << key << " after the step ending with " << shown;
        }
        for (const char* name : { "Sun", "Earth", "Moon", "Mars", "Phobos", "Deimos" }) {
            Entity* first = nullptr;
            for (Entity* candidate : expected) {
                if (candidate->name() == name) {
                    first = candidate;
                    break;
                }
            }
            EXPECT_EQ(universe->findEntity(name), first) << name << " after the step ending with " << shown;
        }
    }
    for (const auto& [key, held] : made) {
        EXPECT_EQ(held->refCount(), 1) << key; // the universe keeps none
    }

    // The list as it stands may be handed back for removal.
    universe->addEntity(entity("Vesta"));
    universe->removeEntity(universe->entityList().front());
    EXPECT_EQ(universe->findEntity("Vesta"), nullptr);
    EXPECT_TRUE(universe->entities().empty());

    // An entity renamed after it was added still leaves the list and the index.
    const auto ceres = entity("Ceres");
    universe->addEntity(ceres);
    universe->addEntity(entity("Pallas"));
    ceres->setName("Hygiea");
    DebugLogCapture log;
    universe->removeEntity(ceres);
    EXPECT_TRUE(log.messages().empty());
    EXPECT_TRUE(ceres->isRemoved());
    EXPECT_FALSE(entity("Pallas")->isRemoved());
    EXPECT_EQ(universe->entities(), std::vector<Entity*> { entity("Pallas").get() });
    EXPECT_EQ(universe->findEntity("Ceres"), nullptr);
    EXPECT_EQ(universe->findEntity("Pallas"), entity("Pallas").get());
    // Added again, an entity is in the scene again; one never added was never removed.
    universe->addEntity(ceres);
    EXPECT_FALSE(ceres->isRemoved());
    EXPECT_FALSE(makeCounted<Entity>()->isRemoved());
}

TEST(Universe, StarCatalogAndSkyLayers)
{
    auto universe = makeCounted<Universe>();
    EXPECT_EQ(universe->starCatalog(), nullptr);
    auto catalog = makeCounted<StarCatalog>();
    universe->setStarCatalog(catalog);
    EXPECT_EQ(universe->starCatalog(), catalog.get());
    EXPECT_EQ(catalog->refCount(), 2);
    EXPECT_EQ(catalog->className(), "StarCatalog");

    int destroyed = 0;
    auto grid = makeCounted<CountingLayer>(destroyed);
    EXPECT_FALSE(grid->isVisible());
    EXPECT_EQ(grid->drawOrder(), 0);
    grid->setVisible(true);
    grid->setDrawOrder(-3);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(grid->drawOrder(), -3);

    universe->setLayer("stars", makeCounted<CountingLayer>(destroyed));
    universe->setLayer("grid", grid);
    universe->setLayer("constellations", makeCounted<CountingLayer>(destroyed));
    EXPECT_EQ(universe->layer("grid"), grid.get());
    EXPECT_EQ(universe->layer("galaxy"), nullptr);
    std::vector<std::string> names;
    for (const auto& [name, layer] : universe->layers()) {
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string> { "constellations", "grid", "stars" }));

    universe->setLayer("stars", grid);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(universe->layer("stars"), grid.get());
    universe.reset();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(grid->refCount(), 1);
    EXPECT_EQ(catalog->refCount(), 1);
}

TEST(Universe, NearestHitWinsAndTiesGoToTheEarlierEntity)
{
    Universe universe;
    universe.addEntity(makeSphere("far", Eigen::Vector3d(0, 0, 1000), 10));
    universe.addEntity(makeSphere("near", Eigen::Vector3d(0, 0, 500), 10));
    universe.addEntity(makeSphere("twin of near", Eigen::Vector3d(0, 0, 500), 10));
    universe.addEntity(makeSphere("aside", Eigen::Vector3d(0, 100, 300), 10));

    const PickContext context = rayFrom(Eigen::Vector3d(0, 0, -100), Eigen::Vector3d(0, 0, 1));
    PickResult result;
    ASSERT_TRUE(universe.pickObject(&context, 0.0, &result));
    EXPECT_EQ(result.hitEntity->name(), "near");
    EXPECT_DOUBLE_EQ(result.distance, 590.0);
    EXPECT_EQ(result.intersectionPoint, Eigen::Vector3d(0, 0, 490));

    // A visualizer hit at an entity's centre, 500 km along the ray, ties with
    // another entity's surface at 500 km: the entity added first wins.
    auto marked = makeBody("marked", makeCounted<FixedPointTrajectory>(Eigen::Vector3d(0, 0, 400)), nullptr);
    marked->setVisualizer("label", makeCounted<EverywhereVisualizer>());
    auto surface = makeSphere("surface", Eigen::Vector3d(0, 0, 410), 10);
    Universe markedFirst;
    markedFirst.addEntity(marked);
    markedFirst.addEntity(surface);
    EXPECT_EQ(hitName(markedFirst, context), "marked");
    Universe surfaceFirst;
    surfaceFirst.addEntity(surface);
    surfaceFirst.addEntity(marked);
    EXPECT_EQ(hitName(surfaceFirst, context), "surface");
}

TEST(Universe, GeometryIsTestedBeforeVisualizers)
{
    // A labelled sphere: its surface, not its centre, is the hit.
    Universe universe;
    auto body = makeSphere("labelled", Eigen::Vector3d(0, 0, 1000), 50);
    body->setVisualizer("label", makeCounted<MarkerVisualizer>(20.0f));
    universe.addEntity(body);
    const PickContext context = rayFrom(Eigen::Vector3d::Zero(), Eigen::Vector3d(0, 0, 1));
    PickResult result;
    ASSERT_TRUE(universe.pickObject(&context, 0.0, &result));
    EXPECT_DOUBLE_EQ(result.distance, 950.0);

    // Without geometry the label is hit at the distance of the entity's centre.
    body->setGeometry(nullptr);
    ASSERT_TRUE(universe.pickObject(&context, 0.0, &result));
    EXPECT_EQ(result.hitEntity.get(), body.get());
    EXPECT_DOUBLE_EQ(result.distance, 1000.0);
    EXPECT_EQ(result.intersectionPoint, Eigen::Vector3d(0, 0, 1000));

    // Hidden visualizers are passed over for the next tag.
    body->setVisualizer("a hidden one", makeCounted<EverywhereVisualizer>());
    body->visualizer("a hidden one")->setVisible(false);
    body->visualizer("label")->setVisible(false);
    EXPECT_FALSE(universe.pickObject(&context, 0.0, &result));
    body->setVisualizer("zz", makeCounted<EverywhereVisualizer>());
    EXPECT_TRUE(universe.pickObject(&context, 0.0, &result));

    // A visualizer whose entity lies behind the pick origin is ignored even when it claims a hit.
    const PickContext away = rayFrom(Eigen::Vector3d::Zero(), Eigen::Vector3d(0, 0, -1));
    EXPECT_FALSE(universe.pickObject(&away, 0.0, &result));
}

TEST(Universe, HiddenEntitiesAndTimesOutsideTheChronologyAreSkipped)
{
    // Moving along +x at 1 km/s from x = −500 between t = 0 and t = 1000.
    Universe universe;
    auto mover
        = makeBody("mover", makeCounted<LinearTrajectory>(Eigen::Vector3d(-500, 0, 1000), Eigen::Vector3d(1, 0, 0)),
            makeCounted<SphereGeometry>(10.0), 0.0, 1000.0);
    mover->setVisualizer("label", makeCounted<MarkerVisualizer>(20.0f));
    universe.addEntity(mover);

    struct Case {
        double t;
        Eigen::Vector3d direction;
        bool hit;
    };
    const Case cases[] = {
        { 500.0, { 0, 0, 1 }, true }, { 0.0, { -500, 0, 1000 }, true }, // the beginning is inside
        { 1000.0, { 500, 0, 1000 }, true }, // so is the end
        { -0.001, { -500, 0, 1000 }, false }, { 1000.001, { 500, 0, 1000 }, false },
        { 250.0, { 0, 0, 1 }, false }, // elsewhere at that time
    };
    for (const Case& c : cases) {
        const PickContext context = rayFrom(Eigen::Vector3d::Zero(), c.direction);
        EXPECT_EQ(hitName(universe, context, c.t) == "mover", c.hit) << "t = " << c.t;
    }

    // Hidden: neither its geometry nor its label.
    const PickContext context = rayFrom(Eigen::Vector3d::Zero(), Eigen::Vector3d(0, 0, 1));
    mover->setVisible(false);
    EXPECT_EQ(hitName(universe, context, 500.0), "");
    mover->setGeometry(nullptr);
    EXPECT_EQ(hitName(universe, context, 500.0), "");
    mover->setVisible(true);
    EXPECT_EQ(hitName(universe, context, 500.0), "mover");
}

TEST(Universe, PicksInBodyAxesAtTheTimeOfThePick)
{
    // An orbiter a quarter of the way round at t = 100; in its own axes, turned
    // 90° about z, its sphere sits 50 km out along x, so in inertial axes it is
    // 50 km along y from the orbiter's centre.
    Universe universe;
    auto orbiter = makeBody("orbiter", makeCounted<CircularTrajectory>(1000.0, 400.0),
        makeCounted<SphereGeometry>(5.0, Eigen::Vector3d(50, 0, 0)));
    orbiter->chronology()->firstArc()->setBodyFrame(
        makeCounted<ConstantFrame>(Eigen::Quaterniond(Eigen::AngleAxisd(kPi / 2, Eigen::Vector3d::UnitZ()))));
    universe.addEntity(orbiter);

    PickResult result;
    const PickContext alongY = rayFrom(Eigen::Vector3d::Zero(), Eigen::Vector3d(0, 1, 0));
    ASSERT_TRUE(universe.pickObject(&alongY, 100.0, &result));
    EXPECT_NEAR(result.distance, 1045.0, 1e-9);
    EXPECT_LE((result.intersectionPoint - Eigen::Vector3d(0, 1045, 0)).norm(), 1e-9);
    EXPECT_FALSE(universe.pickObject(&alongY, 0.0, &result));
    // Where the sphere would be without the turn.
    const PickContext unturned = rayFrom(Eigen::Vector3d(50, 0, 0), Eigen::Vector3d(0, 1, 0));
    EXPECT_FALSE(universe.pickObject(&unturned, 100.0, &result));

    const PickContext alongX = rayFrom(Eigen::Vector3d(0, 50, 0), Eigen::Vector3d(1, 0, 0));
    ASSERT_TRUE(universe.pickObject(&alongX, 0.0, &result));
    EXPECT_NEAR(result.distance, 995.0, 1e-9);
    const PickContext centreLine = rayFrom(Eigen::Vector3d::Zero(), Eigen::Vector3d(1, 0, 0));
    EXPECT_FALSE(universe.pickObject(&centreLine, 0.0, &result)); // only the bounding sphere is on that line
}

TEST(Universe, ExactDistanceWinsInsideABoundingSphere)
{
    Universe universe;
    auto geometry = makeCounted<SphereGeometry>(10.0);
    geometry->setBoundingRadius(1000.0f);
    universe.addEntity(makeBody("big halo", makeCounted<FixedPointTrajectory>(Eigen::Vector3d(0, 0, 500)), geometry));
    const PickContext context = rayFrom(Eigen::Vector3d::Zero(), Eigen::Vector3d(0, 0, 1));
    PickResult result;
    ASSERT_TRUE(universe.pickObject(&context, 0.0, &result));
    EXPECT_DOUBLE_EQ(result.distance, 490.0);

    // From the entity's very centre: the far side of its own sphere, and no label.
    auto body = makeSphere("home", Eigen::Vector3d(0, 0, 0), 10);
    body->setVisualizer("label", makeCounted<MarkerVisualizer>(20.0f));
    Universe home;
    home.addEntity(body);
    ASSERT_TRUE(home.pickObject(&context, 0.0, &result));
    EXPECT_DOUBLE_EQ(result.distance, 10.0);
    body->setGeometry(nullptr);
    EXPECT_FALSE(home.pickObject(&context, 0.0, &result));
}

TEST(Universe, MissesLeaveTheResultAlone)
{
    Universe universe;
    const PickContext context = rayFrom(Eigen::Vector3d::Zero(), Eigen::Vector3d(0, 0, 1));
    auto marker = makeCounted<Entity>();
    PickResult result;
    result.setHit(marker, 123.0, Eigen::Vector3d(1, 2, 3));
    EXPECT_FALSE(universe.pickObject(&context, 0.0, &result));
    EXPECT_FALSE(universe.pickObject(nullptr, 0.0, &result));

    // A NaN distance is a miss; the body behind it is hit instead.
    universe.addEntity(makeBody("broken", makeCounted<FixedPointTrajectory>(Eigen::Vector3d(0, 0, 100)),
        makeCounted<NanDistanceGeometry>(10.0)));
    EXPECT_FALSE(universe.pickObject(&context, 0.0, &result));
    universe.addEntity(makeSphere("behind", Eigen::Vector3d(0, 0, 300), 10));
    universe.addEntity(makeCounted<Entity>()); // neither geometry nor visualizers
    EXPECT_EQ(hitName(universe, context), "behind");

    EXPECT_EQ(result.hitEntity.get(), marker.get());
    EXPECT_EQ(result.distance, 123.0);
    EXPECT_TRUE(universe.pickObject(&context, 0.0, nullptr));
}

TEST(Universe, PickThroughAPixel)
{
    // The camera at (0, 0, 10) turned to look along +x.
    Universe universe;
    universe.addEntity(makeSphere("ahead", Eigen::Vector3d(1000, 0, 10), 10));
    const Eigen::Vector3d camera(0, 0, 10);
    const Eigen::Quaterniond lookAlongX(Eigen::AngleAxisd(-kPi / 2, Eigen::Vector3d::UnitY()));
    const ViewProjection projection = ViewProjection::createPerspective(0.5f, 4.0f / 3.0f, 1.0f, 1e9f);
    const Eigen::Vector4i viewport(100, 50, 800, 600);

    PickResult result;
    ASSERT_TRUE(universe.pickObjectAtPixel(0.0, { 500, 350 }, camera, lookAlongX, projection, viewport, &result));
    EXPECT_EQ(result.hitEntity->name(), "ahead");
    EXPECT_NEAR(result.distance, 990.0, 1e-9);
    EXPECT_LE((result.intersectionPoint - Eigen::Vector3d(990, 0, 10)).norm(), 1e-9);

    EXPECT_FALSE(universe.pickObjectAtPixel(0.0, { 100, 50 }, camera, lookAlongX, projection, viewport, &result));
    EXPECT_FALSE(universe.pickObjectAtPixel(
        0.0, { 500, 350 }, camera, lookAlongX, projection, Eigen::Vector4i(100, 50, 800, 0), &result));
    EXPECT_FALSE(universe.pickObjectAtPixel(
        0.0, { 500, 350 }, camera, lookAlongX, projection, Eigen::Vector4i(100, 50, 0, 600), &result));
}
