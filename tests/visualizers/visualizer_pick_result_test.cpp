/*
 * Casts pick rays at entities placed at known positions and compares the visualizer, name,
 * distance and point that come back with values worked out by hand. The first test starts from a
 * pixel and goes through pickObjectAtPixel; the others build a PickContext with rayFrom and hand
 * it to pickVisualizers. Where a test must dictate hits or see which rays were tried, a scripted
 * geometry wrapped in a GeometryVisualizer takes the place of a real shape.
 */
#include "tavril/visualizers/visualizer_pick_result.h"

#include "tavril/render/view_projection.h"
#include "tavril/scene/body.h"
#include "tavril/scene/pick_context.h"
#include "tavril/visualizers/body_fixed_frame_visualizer.h"

#include "tests/support/eigen_expect.h"
#include "tests/support/recording_geometry.h"
#include "tests/support/scene_builders.h"
#include "tests/support/sphere_geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tavril::BodyFixedFrameVisualizer;
using tavril::CountedPtr;
using tavril::Entity;
using tavril::makeCounted;
using tavril::PickContext;
using tavril::pickObjectAtPixel;
using tavril::pickVisualizers;
using tavril::ViewProjection;
using tavril::VisualizerPickResult;
using testsupport::GeometryVisualizer;
using testsupport::kArcBeginning;
using testsupport::vectorsNear;

namespace {

// A geometry whose exact pick always answers as told: a hit moves the
// distance it is given by a set amount. It records the rays it is asked about.
class ScriptedPickGeometry : public tavril::Geometry {
public:
    ScriptedPickGeometry(float radius, bool hit, double extraDistance = 0.0)
        : m_radius(radius)
        , m_hit(hit)
        , m_extraDistance(extraDistance)
    {
    }

    void render(tavril::RenderContext& /*rc*/, double /*t*/) override { }
    // This radius alone decides where a ray first meets the geometry; the scripted answer is asked
    // for after that.
    float boundingSphereRadius() const override { return m_radius; }
    bool handleRayPick(
        const Eigen::Vector3d& origin, const Eigen::Vector3d& direction, double /*t*/, double& distance) const override
    {
        // Recorded before the answer is chosen, so a scripted miss counts as a try too.
        rays.push_back({ origin, direction });
        if (m_hit) {
            // The distance comes in already holding a starting value. In the name-order test that
            // is the entry at 5 km, so an extra of 1.0 reports a hit at 6 km.
            distance += m_extraDistance;
        }
        return m_hit;
    }

    struct Ray {
        Eigen::Vector3d origin;
        Eigen::Vector3d direction;
    };
    // Mutable because handleRayPick is const yet has to log its calls.
    mutable std::vector<Ray> rays;

private:
    float m_radius;
    bool m_hit;
    double m_extraDistance;
};

PickContext rayFrom(const Eigen::Vector3d& origin, const Eigen::Vector3d& direction)
{
    PickContext context;
    context.pickOrigin = origin;
    // Unit length makes distances along the ray come out in kilometres, which the expected values
    // below rely on.
    context.pickDirection = direction.normalized();
    return context;
}

} // namespace

TEST(VisualizerPick, PixelRaysMatchAPinholeCamera)
{
    const Eigen::Vector3d position(4e5, -1e5, 2e4);
    CountedPtr<Entity> ship = testsupport::makeFixedEntity("Ship", position);
    // The camera is about 2.3e4 km from the ship, well inside this bounding sphere of 1e7 km, so a
    // ray in any direction reaches the probe.
    const auto probe = makeCounted<ScriptedPickGeometry>(1e7f, true);
    ship->setVisualizer("probe", makeCounted<GeometryVisualizer>(probe));

    const ViewProjection projection = ViewProjection::createPerspective(0.8f, 640.0f / 480.0f, 2.0f, 1e9f);
    // The corner is off zero on purpose: a pick that ignored it would fail. The centre pixel is
    // then (10 + 320, 20 + 240) = (330, 260).
    const Eigen::Vector4i viewport(10, 20, 640, 480);
    const Eigen::Vector3d camera(4.1e5, -0.8e5, 2.5e4);
    const Eigen::Quaterniond orientation(Eigen::AngleAxisd(0.7, Eigen::Vector3d(1, 2, 3).normalized()));

    // The centre, two opposite corners of the viewport, a fractional pixel and one near an edge.
    for (const Eigen::Vector2d& pixel : { Eigen::Vector2d(330, 260), Eigen::Vector2d(10, 20), Eigen::Vector2d(650, 500),
             Eigen::Vector2d(100.5, 400.25), Eigen::Vector2d(600, 30) }) {
        SCOPED_TRACE(testing::Message() << "pixel " << pixel.transpose());
        // The probe is shared by all pixels; without clearing, the count and rays[0] would speak
        // of an earlier one.
        probe->rays.clear();
        VisualizerPickResult result;
        ASSERT_TRUE(pickObjectAtPixel(0.0, pixel, camera, orientation, projection, viewport, &result, ship.get()));
        ASSERT_EQ(probe->rays.size(), 1u);
        // The pixel's point on the near rectangle, in camera axes.
        const double u = (pixel.x() - viewport[0]) / viewport[2];
        // Rows count upwards: y = 20 gives v = 0 at the bottom edge and y = 500 gives v = 1 at the
        // top.
        const double v = (pixel.y() - viewport[1]) / viewport[3];
        const Eigen::Vector3d nearPoint(projection.left() + u * (projection.right() - projection.left()),
            projection.bottom() + v * (projection.top() - projection.bottom()), -projection.near());
        EXPECT_TRUE(vectorsNear(probe->rays[0].direction, orientation * nearPoint.normalized(), 1e-6));
        // The geometry is asked in coordinates centred on the ship, so the origin is the camera's
        // offset, here (1e4, 2e4, 5e3).
        EXPECT_TRUE(vectorsNear(probe->rays[0].origin, camera - position, 1e-9));
        EXPECT_EQ(result.name, "probe");
    }

    // The centre pixel looks along the camera's −z axis.
    probe->rays.clear();
    // The result pointer is optional; a null one still gives the answer.
    ASSERT_TRUE(pickObjectAtPixel(0.0, { 330, 260 }, camera, orientation, projection, viewport, nullptr, ship.get()));
    EXPECT_TRUE(vectorsNear(probe->rays.at(0).direction, orientation * Eigen::Vector3d(0, 0, -1), 1e-15));

    // A viewport without height casts no ray.
    probe->rays.clear();
    VisualizerPickResult untouched;
    EXPECT_FALSE(pickObjectAtPixel(
        0.0, { 330, 0 }, camera, orientation, projection, Eigen::Vector4i(10, 20, 640, 0), &untouched, ship.get()));
    EXPECT_TRUE(probe->rays.empty());
    EXPECT_FALSE(untouched.visualizer);
}

TEST(VisualizerPick, AnArrowIsPickedInFrontOfItsBodyAndNotBehindIt)
{
    // The ship's own geometry: a sphere of radius 1 at (0, 3, 2) in its axes.
    // Its Y arrow, 5 km long, runs through (0, 3, 0); the view ray crosses
    // the shaft 0.05 km before the axis.
    const Eigen::Vector3d position(100, 0, 0);
    CountedPtr<Entity> ship = testsupport::makeFixedBody(
        "Ship", position, makeCounted<testsupport::SphereGeometry>(1.0, Eigen::Vector3d(0, 3, 2)));
    const auto arrow = makeCounted<BodyFixedFrameVisualizer>("Y", 5.0);
    ship->setVisualizer("Body Fixed: Y", arrow);

    // From below, the arrow lies before the sphere.
    const PickContext fromBelow = rayFrom(position + Eigen::Vector3d(0, 3, -10), Eigen::Vector3d(0, 0, 1));
    VisualizerPickResult result;
    // Along this ray the shaft is met after 9.95 km and the sphere's underside, at z = 1, after 11
    // km.
    ASSERT_TRUE(pickVisualizers(&fromBelow, 0.0, &result, ship.get()));
    EXPECT_EQ(result.visualizer.get(), arrow.get());
    EXPECT_EQ(result.name, "Body Fixed: Y");
    // Where the ray enters the arrow's bounding sphere of radius 5: 4 km below the ship's plane.
    EXPECT_NEAR(result.distance, 6.0, 1e-12);
    // At y = 3 the bounding sphere reaches sqrt(25 − 9) = 4 km below the plane, so the distance is
    // 10 − 4 = 6. The entry is what gets reported, not the shaft crossing at 9.95 km.
    EXPECT_TRUE(vectorsNear(result.point, position + Eigen::Vector3d(0, 3, -4), 1e-12));

    // From above, the sphere's surface (7 km away) comes before the shaft (9.95 km).
    const PickContext fromAbove = rayFrom(position + Eigen::Vector3d(0, 3, 10), Eigen::Vector3d(0, 0, -1));
    // The result object still holds the earlier pick, which lets the next line see whether a miss
    // touches it.
    EXPECT_FALSE(pickVisualizers(&fromAbove, 0.0, &result, ship.get()));
    EXPECT_EQ(result.name, "Body Fixed: Y") << "a miss leaves the result as it was";

    // Beside the sphere the arrow shows again.
    const PickContext besideIt = rayFrom(position + Eigen::Vector3d(0, 4.2, 10), Eigen::Vector3d(0, 0, -1));
    // At y = 4.2 the ray passes 1.2 km from the sphere's centre line, outside its radius of 1, but
    // still within the arrow's 5 km.
    EXPECT_TRUE(pickVisualizers(&besideIt, 0.0, nullptr, ship.get()));
}

TEST(VisualizerPick, NothingIsPickedOfHiddenOrAbsentThings)
{
    CountedPtr<Entity> ship = testsupport::makeFixedEntity("Ship", Eigen::Vector3d::Zero());
    CountedPtr<Entity> bare = testsupport::makeFixedEntity("Bare", Eigen::Vector3d::Zero());
    const auto arrow = makeCounted<BodyFixedFrameVisualizer>("X", 5.0);
    ship->setVisualizer("arrow", arrow);
    const PickContext ray = rayFrom({ 2.5, 0, 10 }, { 0, 0, -1 });
    // Proves that this ray does hit the arrow, so each refusal below comes from the one thing
    // changed there.
    ASSERT_TRUE(pickVisualizers(&ray, 0.0, nullptr, ship.get()));

    EXPECT_FALSE(pickVisualizers(nullptr, 0.0, nullptr, ship.get()));
    EXPECT_FALSE(pickVisualizers(&ray, 0.0, nullptr, nullptr));
    EXPECT_FALSE(pickVisualizers(&ray, 0.0, nullptr, bare.get()));
    // Before the entity's arc begins there is nothing to pick; the first instant of the arc
    // already counts.
    EXPECT_FALSE(pickVisualizers(&ray, kArcBeginning - 1.0, nullptr, ship.get()));
    EXPECT_TRUE(pickVisualizers(&ray, kArcBeginning, nullptr, ship.get()));

    arrow->setVisible(false);
    EXPECT_FALSE(pickVisualizers(&ray, 0.0, nullptr, ship.get()));
    // Shown again so that the next refusal can only come from the entity's own flag.
    arrow->setVisible(true);
    ship->setVisible(false);
    EXPECT_FALSE(pickVisualizers(&ray, 0.0, nullptr, ship.get()));
}

TEST(VisualizerPick, VisualizersEnteredTogetherAreTriedInNameOrder)
{
    // Both bounding spheres have radius 5 about the entity: the ray from 10 km
    // enters them together at 5 km. "a" sorts first though added second.
    struct Case {
        // The extras are added to the 5 km entry to give each refined hit; bTries is how many rays
        // b should be asked about.
        std::string name;
        bool aHits;
        double aExtra;
        double bExtra;
        std::size_t bTries;
        std::string winner;
    };
    // In order, the refined hits are a at 5, which b's entry at 5 does not beat; a at 6 against b
    // at 5.5; a at 6 against b at 7; and b alone at 7.
    const std::vector<Case> cases = {
        { "a's refined hit at its entry leaves b untried", true, 0.0, 0.5, 0, "a" },
        { "b entered before a's refined hit and hit nearer", true, 1.0, 0.5, 1, "b" },
        { "b entered before a's refined hit but hit farther", true, 1.0, 2.0, 1, "a" },
        { "a missed", false, 0.0, 2.0, 1, "b" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountedPtr<Entity> ship = testsupport::makeFixedEntity("Ship", Eigen::Vector3d::Zero());
        const auto b = makeCounted<ScriptedPickGeometry>(5.0f, true, c.bExtra);
        const auto a = makeCounted<ScriptedPickGeometry>(5.0f, c.aHits, c.aExtra);
        // Added before "a", so trying them in order of insertion would ask b first and break the
        // first case.
        ship->setVisualizer("b", makeCounted<GeometryVisualizer>(b));
        ship->setVisualizer("a", makeCounted<GeometryVisualizer>(a));

        const PickContext ray = rayFrom({ 0, 0, 10 }, { 0, 0, -1 });
        VisualizerPickResult result;
        ASSERT_TRUE(pickVisualizers(&ray, 0.0, &result, ship.get()));
        EXPECT_EQ(a->rays.size(), 1u);
        EXPECT_EQ(b->rays.size(), c.bTries);
        EXPECT_EQ(result.name, c.winner);
        EXPECT_EQ(result.visualizer.get(), ship->visualizer(c.winner));
        // The entry distance is reported even when the winner's refined hit lies farther, such as
        // b's 5.5 or 7.
        EXPECT_EQ(result.distance, 5.0);
        EXPECT_TRUE(vectorsNear(result.point, Eigen::Vector3d(0, 0, 5), 1e-15));
    }
}
