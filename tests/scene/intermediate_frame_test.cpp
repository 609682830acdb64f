/*
 * Checks that a frame built on a body takes its axes and angular velocity from the body frame of
 * whichever arc is active at the time asked for. One body gets two arcs in sequence, and the frame
 * is then queried inside them, at their boundaries and outside them. A time without an active arc
 * gives NaN, while a frame without a body gives identity axes at rest.
 */
#include "tavril/scene/intermediate_frame.h"

#include "tavril/scene/arc.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/fixed_rotation_model.h"
#include "tavril/scene/inertial_frame.h"

#include "tests/support/eigen_expect.h"
#include "tests/support/scene_builders.h"
#include "tests/support/spinning_frame.h"

#include <gtest/gtest.h>

using namespace tavril;
using testsupport::rotationsNear;

TEST(IntermediateFrame, IsTheBodyFrameOfTheActiveArc)
{
    // Two arcs of 1000 s from t = 0, each with its own body frame; the
    // rotation model is left out of the frame.
    auto body = makeCounted<Entity>();
    auto spinning = makeCounted<testsupport::SpinningFrame>(
        Eigen::Quaterniond(Eigen::AngleAxisd(0.3, Eigen::Vector3d::UnitY())), Eigen::Vector3d(0.0, 0.0, 1.0), 1e-3);
    // The first frame turns and the second does not, so taking the wrong arc shows in the angular
    // velocity as well as in the axes.
    const CountedPtr<Frame> bodyFrames[] = { spinning, InertialFrame::eclipticJ2000() };
    for (const CountedPtr<Frame>& bodyFrame : bodyFrames) {
        auto arc = makeCounted<Arc>();
        arc->setBodyFrame(bodyFrame);
        // This turn of 1 rad about x would show in the orientations below if the frame took it in.
        arc->setRotationModel(
            makeCounted<FixedRotationModel>(Eigen::Quaterniond(Eigen::AngleAxisd(1.0, Eigen::Vector3d::UnitX()))));
        arc->setDuration(1000.0);
        body->chronology()->addArc(arc);
    }
    auto frame = makeCounted<IntermediateFrame>(body);
    EXPECT_EQ(frame->className(), "Frame");

    struct Case {
        double t;
        const Frame* expected; // null: no arc is active
    };
    // At 1000 s, where the arcs meet, the later one is active. The last arc still holds at its
    // very end, 2000 s, but not at 2000.5 s.
    const Case cases[] = {
        { 0.0, spinning.get() },
        { 999.0, spinning.get() },
        { 1000.0, InertialFrame::eclipticJ2000() },
        { 2000.0, InertialFrame::eclipticJ2000() },
        { -1.0, nullptr },
        { 2000.5, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        if (!c.expected) {
            // The body does not exist then: no axes.
            EXPECT_TRUE(frame->orientation(c.t).coeffs().array().isNaN().all());
            EXPECT_TRUE(frame->angularVelocity(c.t).array().isNaN().all());
            continue;
        }
        // The tolerance is zero because the body frame's values must come through unchanged.
        EXPECT_TRUE(rotationsNear(frame->orientation(c.t), c.expected->orientation(c.t), 0.0));
        EXPECT_EQ(frame->angularVelocity(c.t), c.expected->angularVelocity(c.t));
    }

    auto withoutBody = makeCounted<IntermediateFrame>(nullptr);
    EXPECT_TRUE(rotationsNear(withoutBody->orientation(0.0), Eigen::Quaterniond::Identity(), 0.0));
    EXPECT_EQ(withoutBody->angularVelocity(0.0), Eigen::Vector3d::Zero());
}
