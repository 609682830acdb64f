#include "tavril/scene/visualizer.h"

#include "tavril/scene/pick_context.h"

#include "tests/support/marker_visualizer.h"
#include "tests/support/sphere_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavril;
using testsupport::MarkerVisualizer;
using testsupport::SphereGeometry;

namespace {

class PlainVisualizer : public Visualizer {
public:
    explicit PlainVisualizer(const CountedPtr<Geometry>& geometry)
        : Visualizer(geometry)
    {
    }
};

// The ray from `position` (relative to the entity), turned by `angle` about y
// away from the line of sight to the entity.
Eigen::Vector3d rayOffBy(const Eigen::Vector3d& position, double angle)
{
    return Eigen::AngleAxisd(angle, Eigen::Vector3d::UnitY()) * (-position).normalized();
}

} // namespace

TEST(Visualizer, DefaultsAndCountedGeometry)
{
    auto geometry = makeCounted<SphereGeometry>(1.0);
    auto visualizer = makeCounted<PlainVisualizer>(geometry);
    EXPECT_EQ(visualizer->className(), "Visualizer");
    EXPECT_TRUE(visualizer->isVisible());
    EXPECT_EQ(visualizer->depthAdjustment(), 0);
    EXPECT_TRUE(visualizer->orientation(nullptr, 0.0).isApprox(Eigen::Quaterniond::Identity()));
    EXPECT_EQ(visualizer->geometry(), geometry.get());
    EXPECT_EQ(geometry->refCount(), 2);
    visualizer.reset();
    EXPECT_EQ(geometry->refCount(), 1);
}

TEST(Visualizer, FixedSizeGeometryIsHitWithinHalfItsApparentSize)
{
    // 20 pixels of 0.001 rad: hit within 0.01 rad of the entity's centre.
    auto label = makeCounted<MarkerVisualizer>(20.0f);
    const Eigen::Vector3d position(0, 0, 500); // the ray starts 500 km from the entity
    struct Case {
        double angle;
        bool hit;
    };
    for (const Case& c : { Case { 0.0, true }, Case { 0.0099, true }, Case { -0.0099, true }, Case { 0.011, false },
             Case { 1.0, false }, Case { 3.0, false } }) {
        EXPECT_EQ(label->hitTest(position, rayOffBy(position, c.angle), 0.001), c.hit) << "angle " << c.angle;
    }
    // Pointing away from the entity, and starting at its centre.
    EXPECT_FALSE(label->hitTest(position, Eigen::Vector3d(0, 0, 1), 0.001));
    EXPECT_FALSE(label->hitTest(Eigen::Vector3d::Zero(), Eigen::Vector3d(0, 0, 1), 0.001));

    // Without the fixed-size bit, or without geometry, the default test never hits.
    const Eigen::Vector3d straight = rayOffBy(position, 0.0);
    EXPECT_FALSE(makeCounted<PlainVisualizer>(makeCounted<SphereGeometry>(1e6))->hitTest(position, straight, 1.0));
    EXPECT_FALSE(makeCounted<PlainVisualizer>(nullptr)->hitTest(position, straight, 1.0));

    // rayPick uses the context's direction and pixel angle.
    PickContext context;
    context.pickDirection = rayOffBy(position, 0.015);
    EXPECT_FALSE(label->rayPick(context, position, 0.0));
    context.pixelAngle = 0.002f;
    EXPECT_TRUE(label->rayPick(context, position, 0.0));
}
