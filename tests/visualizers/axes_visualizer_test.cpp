/*
 * Checks which way the axes, local and plane visualizers turn for one entity whose arc carries two
 * known rotations. Each test builds a TurnedEntity, asks a visualizer for its orientation at a
 * given time and compares the answer with the turns set on the arc, or with a frame set on the
 * visualizer itself. The two turns are about different axes and do not commute, so a product taken
 * in the wrong order fails.
 */
#include "tavril/visualizers/axes_visualizer.h"

#include "tavril/scene/arc.h"
#include "tavril/scene/fixed_rotation_model.h"
#include "tavril/visualizers/local_visualizer.h"
#include "tavril/visualizers/plane_visualizer.h"
#include "tests/support/constant_frame.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/scene_builders.h"
#include "tests/support/sphere_geometry.h"

#include <gtest/gtest.h>

using tavril::AxesVisualizer;
using tavril::makeCounted;
using testsupport::rotationsNear;

namespace {

// An entity whose arc has a body frame turned by frameTurn and a rotation
// model turning the body by bodyTurn within it.
struct TurnedEntity {
    Eigen::Quaterniond frameTurn { Eigen::AngleAxisd(0.5, Eigen::Vector3d::UnitZ()) };
    Eigen::Quaterniond bodyTurn { Eigen::AngleAxisd(0.25, Eigen::Vector3d::UnitX()) };
    tavril::CountedPtr<tavril::Entity> entity = testsupport::makeFixedEntity("turned", Eigen::Vector3d::Zero());

    TurnedEntity()
    {
        tavril::Arc* arc = testsupport::arcOf(*entity);
        arc->setBodyFrame(makeCounted<testsupport::ConstantFrame>(frameTurn));
        arc->setRotationModel(makeCounted<tavril::FixedRotationModel>(bodyTurn));
    }
};

} // namespace

TEST(SimpleVisualizers, AxesFollowTheirKindOfOrientation)
{
    const TurnedEntity turned;
    const double inside = 0.0;
    // One unit before the arc begins. The frame axes must then give exactly the identity, hence
    // the tolerance of 0 below.
    const double outside = testsupport::kArcBeginning - 1.0;

    AxesVisualizer frameAxes(AxesVisualizer::FrameAxes, 7000.0);
    EXPECT_EQ(frameAxes.className(), "AxesVisualizer");
    ASSERT_NE(frameAxes.arrows(), nullptr);
    EXPECT_EQ(frameAxes.arrows()->visibleArrows(), 7u);
    EXPECT_EQ(frameAxes.arrows()->scale(), 7000.0);
    EXPECT_FLOAT_EQ(frameAxes.geometry()->boundingSphereRadius(), 7000.0f);
    EXPECT_TRUE(rotationsNear(frameAxes.orientation(turned.entity.get(), inside), turned.frameTurn, 1e-12));
    EXPECT_TRUE(rotationsNear(
        frameAxes.orientation(turned.entity.get(), outside), Eigen::Quaterniond::Identity(), 0.0));

    // The product applies the body's 0.25 rad about x first and the frame's 0.5 rad about z after
    // it.
    AxesVisualizer bodyAxes(AxesVisualizer::BodyAxes, 1.0);
    EXPECT_TRUE(rotationsNear(
        bodyAxes.orientation(turned.entity.get(), inside), turned.frameTurn * turned.bodyTurn, 1e-12));
    // A kind of 3 gets neither turn, even at a time when the arc supplies both.
    AxesVisualizer otherAxes(3, 1.0);
    EXPECT_TRUE(rotationsNear(otherAxes.orientation(turned.entity.get(), inside), Eigen::Quaterniond::Identity(), 0.0));

    tavril::LocalVisualizer local(makeCounted<testsupport::SphereGeometry>(1.0));
    EXPECT_EQ(local.className(), "LocalVisualizer");
    EXPECT_TRUE(rotationsNear(local.orientation(turned.entity.get(), inside), turned.frameTurn * turned.bodyTurn, 1e-12));
}

TEST(SimpleVisualizers, PlaneTurnsWithTheBodyOrItsFrame)
{
    const TurnedEntity turned;
    tavril::PlaneVisualizer plane(6378.0);
    EXPECT_EQ(plane.className(), "PlaneVisualizer");
    ASSERT_NE(plane.planeGeometry(), nullptr);
    EXPECT_EQ(plane.planeGeometry()->scale(), 6378.0);
    EXPECT_EQ(static_cast<tavril::Geometry*>(plane.planeGeometry()), plane.geometry());
    EXPECT_TRUE(rotationsNear(plane.orientation(turned.entity.get(), 0.0), turned.frameTurn * turned.bodyTurn, 1e-12));

    // With a frame of its own the plane takes that frame's turn alone: neither of the entity's
    // turns is multiplied in.
    const Eigen::Quaterniond tilt(Eigen::AngleAxisd(0.4091, Eigen::Vector3d::UnitX()));
    plane.setFrame(makeCounted<testsupport::ConstantFrame>(tilt));
    EXPECT_TRUE(rotationsNear(plane.orientation(turned.entity.get(), 0.0), tilt, 1e-12));
    // Null is a valid argument and brings back the turn taken from the entity.
    plane.setFrame(nullptr);
    EXPECT_TRUE(rotationsNear(plane.orientation(turned.entity.get(), 0.0), turned.frameTurn * turned.bodyTurn, 1e-12));
}
