/*
 * Checks frames that are tied to a body's rotation, the plain one and a variant turned by half a
 * turn about the body's z axis. The frames take orientation and angular velocity from the body at
 * the requested time, so outside the body's chronology they yield NaN. A station fixed in such a
 * frame shows the whole chain from rotation model through frame to the state of a child entity.
 */
#include "tavril/scene/body_fixed_frame.h"

#include "tavril/scene/arc.h"
#include "tavril/scene/dun_body_fixed_frame.h"
#include "tavril/scene/rotation_model.h"

#include "tests/support/eigen_expect.h"
#include "tests/support/linear_trajectory.h"
#include "tests/support/scene_builders.h"
#include "tests/support/spinning_frame.h"

#include <gtest/gtest.h>

using namespace tavril;
using testsupport::rotationsNear;
using testsupport::vectorsNear;

namespace {

// Turns uniformly about the body's z axis.
class UniformSpin : public RotationModel {
public:
    explicit UniformSpin(double rate)
        : m_rate(rate)
    {
    }
    Eigen::Quaterniond orientation(double t) const override
    {
        // The angle is rate · t, so the body axes coincide with the body frame at t = 0 and
        // negative times turn backwards.
        return Eigen::Quaterniond(Eigen::AngleAxisd(m_rate * t, Eigen::Vector3d::UnitZ()));
    }
    // Constant, and the same in body and parent axes because the spin axis is z in both.
    Eigen::Vector3d angularVelocity(double) const override { return Eigen::Vector3d(0.0, 0.0, m_rate); }

private:
    double m_rate;
};

// A spinning body whose body frame itself turns slowly about a tilted axis.
CountedPtr<Entity> makeSpinningBody(double rate)
{
    auto body = testsupport::makeFixedEntity("Spinner", Eigen::Vector3d(1e5, -2e4, 3e3));
    // The body frame's tilt and its own turning axis differ from the spin axis, so a wrong order
    // of rotations or a dropped angular velocity term would change the result.
    testsupport::arcOf(*body)->setBodyFrame(makeCounted<testsupport::SpinningFrame>(
        Eigen::Quaterniond(Eigen::AngleAxisd(0.4, Eigen::Vector3d::UnitX())), Eigen::Vector3d(1.0, 1.0, 0.0), 1e-6));
    testsupport::arcOf(*body)->setRotationModel(makeCounted<UniformSpin>(rate));
    return body;
}

} // namespace

TEST(BodyFixedFrame, FollowsTheBodyAndItsHalfTurnedVariant)
{
    auto body = makeSpinningBody(7.29e-5);
    auto frame = makeCounted<BodyFixedFrame>(body);
    auto halfTurned = makeCounted<DunBodyFixedFrame>(body);
    EXPECT_EQ(frame->className(), "BodyFixedFrame");
    // The half-turned variant reports the general name and has none of its own.
    EXPECT_EQ(halfTurned->className(), "Frame");

    for (double t : { -3e8, 0.0, 12345.6, 4e8 }) {
        SCOPED_TRACE(t);
        const Eigen::Quaterniond q = body->orientation(t);
        EXPECT_TRUE(rotationsNear(frame->orientation(t), q, 1e-15));
        EXPECT_EQ(frame->angularVelocity(t), body->angularVelocity(t));

        // Half a turn about the body's z: x and y reversed, z kept.
        const Eigen::Quaterniond turned = halfTurned->orientation(t);
        EXPECT_TRUE(vectorsNear(turned * Eigen::Vector3d::UnitX(), -(q * Eigen::Vector3d::UnitX()), 1e-15));
        EXPECT_TRUE(vectorsNear(turned * Eigen::Vector3d::UnitY(), -(q * Eigen::Vector3d::UnitY()), 1e-15));
        EXPECT_TRUE(vectorsNear(turned * Eigen::Vector3d::UnitZ(), q * Eigen::Vector3d::UnitZ(), 1e-15));
        // A constant extra turn adds no rate, so both frames must agree exactly with the body.
        EXPECT_EQ(halfTurned->angularVelocity(t), body->angularVelocity(t));
    }

    // Outside the body's chronology the body does not exist: no axes.
    for (const Frame* axes : { static_cast<const Frame*>(frame.get()), static_cast<const Frame*>(halfTurned.get()) }) {
        for (double t : { testsupport::kArcBeginning - 1.0, 2e9 }) {
            SCOPED_TRACE(t);
            // NaN never compares equal, even to itself, so the components are tested with isNaN()
            // and all of them must be set.
            EXPECT_TRUE(axes->orientation(t).coeffs().array().isNaN().all());
            EXPECT_TRUE(axes->angularVelocity(t).array().isNaN().all());
        }
    }
}

TEST(BodyFixedFrame, SurfacePointMovesWithTheSpinningBody)
{
    const double rate = 7.29e-5;
    const Eigen::Vector3d orbitalVelocity(0.0, 29.8, 0.0);
    auto earth = testsupport::makeEntity(
        "Earth", makeCounted<testsupport::LinearTrajectory>(Eigen::Vector3d(1.496e8, 0.0, 0.0), orbitalVelocity));
    testsupport::arcOf(*earth)->setRotationModel(makeCounted<UniformSpin>(rate));

    const Eigen::Vector3d surfacePoint(6378.0, 0.0, 0.0);
    auto station = testsupport::makeFixedEntity("Station", surfacePoint, earth);
    // The station's position is constant in this frame, so any motion relative to the earth comes
    // from the frame's rotation.
    testsupport::arcOf(*station)->setTrajectoryFrame(makeCounted<BodyFixedFrame>(earth));

    for (double t : { 0.0, 3600.0, 43200.0 }) {
        SCOPED_TRACE(t);
        // The expected offset is built without the frame under test. At t = 43200 the angle is
        // about 3.149 rad, slightly past half a turn.
        const Eigen::Vector3d offset = Eigen::AngleAxisd(rate * t, Eigen::Vector3d::UnitZ()) * surfacePoint;
        const StateVector state = station->state(t);
        // At 1.5e8 adjacent doubles are about 3e-8 apart, so 1e-7 allows only a few rounding
        // steps.
        EXPECT_TRUE(vectorsNear(state.position, earth->position(t) + offset, 1e-7));
        // Velocity is the body's own plus ω × offset. At t = 0 that adds 7.29e-5 · 6378 ≈ 0.465
        // along y, giving about 30.265.
        EXPECT_TRUE(
            vectorsNear(state.velocity, orbitalVelocity + Eigen::Vector3d(0.0, 0.0, rate).cross(offset), 1e-12));
    }
}

TEST(BodyFixedFrame, WithoutABodyIsTheInertialFrame)
{
    auto frame = makeCounted<BodyFixedFrame>(nullptr);
    auto halfTurned = makeCounted<DunBodyFixedFrame>(nullptr);
    EXPECT_TRUE(rotationsNear(frame->orientation(0.0), Eigen::Quaterniond::Identity(), 0.0));
    EXPECT_EQ(frame->angularVelocity(0.0), Eigen::Vector3d::Zero());
    // Eigen's constructor takes w first, so this is the half turn about z: the variant keeps its
    // turn even without a body.
    EXPECT_TRUE(rotationsNear(halfTurned->orientation(0.0), Eigen::Quaterniond(0.0, 0.0, 0.0, 1.0), 0.0));
    EXPECT_EQ(halfTurned->angularVelocity(0.0), Eigen::Vector3d::Zero());
}
