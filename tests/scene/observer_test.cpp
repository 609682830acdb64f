/*
 * Exercises how an observer turns a position and an orientation, held relative to a centre entity
 * and two reference frames, into an absolute pose at a given time. Setters write the relative pose
 * directly, while centre and frame switches re-express it so that the absolute pose at the switch
 * time stays put; tests that want particular frame coordinates therefore install the frames first
 * and set the pose afterwards. Orbiting and rotating both work in the camera's own axes, the first
 * carrying the camera around the centre, the second turning it on the spot. Null frames and
 * changes that would give a non-finite pose leave the earlier state in place. Each test builds its
 * own scene, so none depends on another having run.
 */
#include "tavril/scene/observer.h"

#include "common/constants.h"
#include "tavril/scene/inertial_frame.h"

#include "tests/support/circular_trajectory.h"
#include "tests/support/constant_frame.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/linear_trajectory.h"
#include "tests/support/scene_builders.h"
#include "tests/support/spinning_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace tavril;
using testsupport::rotationsNear;
using testsupport::SpinningFrame;
using testsupport::vectorsNear;

namespace {

// The angle is in radians. Eigen's angle-axis form needs a unit axis, so normalising here lets
// callers pass any non-zero direction, such as (1, 2, 3); a zero axis has no direction and would
// not give a rotation.
Eigen::Quaterniond rotation(double angle, const Eigen::Vector3d& axis)
{
    return Eigen::Quaterniond(Eigen::AngleAxisd(angle, axis.normalized()));
}

// The camera looks along its −z axis.
Eigen::Vector3d lookDirection(const Observer& observer, double t)
{
    return observer.absoluteOrientation(t) * -Eigen::Vector3d::UnitZ();
}

} // namespace

TEST(Observer, AbsolutePoseIsTheCentrePlusThePoseInItsFrames)
{
    auto center = testsupport::makeFixedEntity("Center", Eigen::Vector3d(1000.0, 0.0, 0.0));
    auto observer = makeCounted<Observer>(center);
    // A new observer starts at its centre, unrotated, with both frames inertial. The zero
    // tolerance below asks for the identity exactly.
    EXPECT_EQ(observer->className(), "Observer");
    EXPECT_EQ(observer->center(), center.get());
    EXPECT_EQ(observer->positionFrame(), InertialFrame::icrf());
    EXPECT_EQ(observer->pointingFrame(), InertialFrame::icrf());
    EXPECT_EQ(observer->position(), Eigen::Vector3d::Zero());
    EXPECT_TRUE(rotationsNear(observer->orientation(), Eigen::Quaterniond::Identity(), 0.0));

    // Both frames a quarter turn about z: frame x is inertial y.
    auto quarterTurn = makeCounted<testsupport::ConstantFrame>(rotation(kPi / 2, Eigen::Vector3d::UnitZ()));
    // The frames go in before the pose. In the other order the switch would keep the absolute
    // offset and rewrite the coordinates: an inertial (10, 0, 0) would become (0, -10, 0) in the
    // turned frame.
    observer->updatePositionFrame(quarterTurn, 0.0);
    observer->updatePointingFrame(quarterTurn, 0.0);
    observer->setPosition(Eigen::Vector3d(10.0, 0.0, 0.0));
    // Stored normalised: a camera looking along frame x (inertial y).
    observer->setOrientation(Eigen::Quaterniond(3.0, 0.0, 3.0, 0.0));
    EXPECT_NEAR(observer->orientation().norm(), 1.0, 1e-15);

    // Frame (10, 0, 0) is inertial (0, 10, 0), and the centre adds 1000 along x. The orientation
    // (3, 0, 3, 0) normalises to a quarter turn about y, which takes the camera's -z to frame -x,
    // and the frame takes that to inertial -y.
    EXPECT_TRUE(vectorsNear(observer->absolutePosition(5.0), Eigen::Vector3d(1000.0, 10.0, 0.0), 1e-12));
    EXPECT_TRUE(vectorsNear(lookDirection(*observer, 5.0), Eigen::Vector3d(0.0, -1.0, 0.0), 1e-15));

    // The argument is a factor on the distance from the centre, not an amount to add: 10 becomes
    // 25, not 12.5.
    observer->changeDistance(2.5);
    EXPECT_TRUE(vectorsNear(observer->position(), Eigen::Vector3d(25.0, 0.0, 0.0), 1e-15));
}

// The camera rides with a planet on a circular orbit and a moon moving across
// it, in frames that spin about tilted axes; every switch keeps where the
// camera is and where it looks, including a switch to no centre and back.
TEST(Observer, KeepsItsAbsolutePoseAcrossCentreAndFrameSwitches)
{
    auto planet = testsupport::makeEntity("Planet", makeCounted<testsupport::CircularTrajectory>(1.5e8, 3.156e7));
    auto moon = testsupport::makeEntity("Moon",
        makeCounted<testsupport::LinearTrajectory>(Eigen::Vector3d(3.8e5, -2e4, 1e4), Eigen::Vector3d(0.1, 1.0, -0.2)),
        planet);
    // The spins differ in axis, rate and sign, and the steps below are far apart in time: between
    // two of them the first frame turns by 7.3e-5 * 3.7e5, about 27 radians. A switch that
    // evaluated a frame at the wrong time would miss the expected pose by far more than the
    // tolerances.
    auto spinA
        = makeCounted<SpinningFrame>(rotation(0.3, Eigen::Vector3d::UnitX()), Eigen::Vector3d(0.2, -0.4, 1.0), 7.3e-5);
    auto spinB = makeCounted<SpinningFrame>(
        rotation(-1.1, Eigen::Vector3d(1.0, 1.0, 0.0)), Eigen::Vector3d(1.0, 0.5, 0.3), -2.7e-6);
    auto spinC
        = makeCounted<SpinningFrame>(rotation(2.0, Eigen::Vector3d::UnitY()), Eigen::Vector3d(0.0, 1.0, -1.0), 1.2e-3);

    auto observer = makeCounted<Observer>(planet);
    observer->setPosition(Eigen::Vector3d(7000.0, -3000.0, 2500.0));
    observer->setOrientation(rotation(0.8, Eigen::Vector3d(1.0, -2.0, 0.5)));

    struct Step {
        const char* what;
        // A null centre is a real target, meaning no centre at all, so a flag has to say whether
        // the step touches the centre. For the two frames null simply means that the step leaves
        // them alone.
        bool changesCenter;
        CountedPtr<Entity> center;
        CountedPtr<Frame> positionFrame;
        CountedPtr<Frame> pointingFrame;
    };
    const Step steps[] = {
        { "position frame to A", false, nullptr, spinA, nullptr },
        { "pointing frame to B", false, nullptr, nullptr, spinB },
        { "centre to the moon", true, moon, nullptr, nullptr },
        { "both frames to C", false, nullptr, spinC, spinC },
        { "no centre", true, nullptr, nullptr, nullptr },
        { "centre back to the planet", true, planet, nullptr, nullptr },
        { "position frame back to ICRF", false, nullptr, InertialFrame::icrf(), nullptr },
        { "centre and both frames at once", true, moon, spinA, spinB },
    };

    double t = -4.2e6;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Time advances before the pose is read, so the centre and the spinning frames have moved
        // since the last switch. The pose is then read, switched and read again at this one time,
        // because a switch preserves it for that instant and not for later ones.
        t += 3.7e5;
        const Eigen::Vector3d position = observer->absolutePosition(t);
        const Eigen::Quaterniond orientation = observer->absoluteOrientation(t);
        // The last step alone names a centre and both frames, and so goes through the combined
        // call. The two blocks further down still run for it, switching to frames that are already
        // in place, which must not disturb the pose either.
        if (step.changesCenter && step.positionFrame && step.pointingFrame) {
            EXPECT_TRUE(observer->updateReference(step.center, step.positionFrame, step.pointingFrame, t));
        } else if (step.changesCenter) {
            observer->updateCenter(step.center, t);
            EXPECT_EQ(observer->center(), step.center.get());
        }
        if (step.positionFrame) {
            observer->updatePositionFrame(step.positionFrame, t);
            EXPECT_EQ(observer->positionFrame(), step.positionFrame.get());
        }
        if (step.pointingFrame) {
            observer->updatePointingFrame(step.pointingFrame, t);
            EXPECT_EQ(observer->pointingFrame(), step.pointingFrame.get());
        }
        // 1.5e8 km carries about 3e-8 km in double precision.
        EXPECT_TRUE(vectorsNear(observer->absolutePosition(t), position, 1e-6));
        // Orientation does not grow with the distance from the origin, so its tolerance can stay
        // close to the rounding error of unit quaternions.
        EXPECT_TRUE(rotationsNear(observer->absoluteOrientation(t), orientation, 1e-14));
    }
}

TEST(Observer, OrbitAboutTheCameraYAxisCirclesTheCentreStillLookingAtIt)
{
    auto center = testsupport::makeFixedEntity("Center", Eigen::Vector3d(-4e4, 2e4, 9e3));
    auto observer = makeCounted<Observer>(center);
    auto tilted = makeCounted<testsupport::ConstantFrame>(rotation(0.7, Eigen::Vector3d(1.0, 2.0, 3.0)));
    observer->updatePositionFrame(tilted, 0.0);
    observer->updatePointingFrame(tilted, 0.0);

    // Looking at the centre from a general place, rolled about the line of sight.
    const Eigen::Vector3d start(300.0, -1200.0, 800.0);
    // The position frame has its origin at the centre, so the direction back to it is -start. That
    // direction also serves for the orientation because both frames are the same. The roll stands
    // on the right, so it applies first, about the camera's own z axis, and leaves the line of
    // sight unchanged.
    observer->setPosition(start);
    observer->setOrientation(Eigen::Quaterniond::FromTwoVectors(-Eigen::Vector3d::UnitZ(), -start)
        * rotation(0.4, Eigen::Vector3d::UnitZ()));
    const Eigen::Vector3d up = observer->absoluteOrientation(0.0) * Eigen::Vector3d::UnitY();

    const double angle = 0.5;
    observer->orbit(rotation(angle, Eigen::Vector3d::UnitY()));

    const Eigen::Vector3d moved = observer->position();
    // The up axis is perpendicular to the line to the centre, so the camera's arc about the centre
    // equals the full 0.5 radians. A turn about the frame's y axis, which is not perpendicular to
    // the start position, would give a smaller arc.
    EXPECT_NEAR(moved.norm(), start.norm(), 1e-9);
    EXPECT_NEAR(std::acos(moved.normalized().dot(start.normalized())), angle, 1e-12);
    const Eigen::Vector3d toCenter = (center->position(0.0) - observer->absolutePosition(0.0)).normalized();
    EXPECT_TRUE(vectorsNear(lookDirection(*observer, 0.0), toCenter, 1e-12));
    // Turning about the camera's own up axis leaves that axis where it was.
    EXPECT_TRUE(vectorsNear(observer->absoluteOrientation(0.0) * Eigen::Vector3d::UnitY(), up, 1e-12));
}

TEST(Observer, RotateTurnsTheCameraInPlace)
{
    auto observer = makeCounted<Observer>(nullptr);
    observer->setPosition(Eigen::Vector3d(0.0, 0.0, 500.0));
    // This pitch separates the camera's axes from the frame's: the camera looks along +y with its
    // up axis along +z. A turn wrongly made about the frame's y axis would leave the view on +y,
    // whereas one about the camera's up axis swings it to -x.
    observer->setOrientation(rotation(kPi / 2, Eigen::Vector3d::UnitX()));

    // A quarter turn to the left about the camera's up axis: the camera now
    // looks along what was its −x axis.
    const Eigen::Vector3d left = observer->absoluteOrientation(0.0) * -Eigen::Vector3d::UnitX();
    observer->rotate(rotation(kPi / 2, Eigen::Vector3d::UnitY()));

    EXPECT_EQ(observer->position(), Eigen::Vector3d(0.0, 0.0, 500.0));
    EXPECT_TRUE(vectorsNear(lookDirection(*observer, 0.0), left, 1e-15));
    EXPECT_NEAR(observer->orientation().norm(), 1.0, 1e-15);
}

TEST(Observer, NullFramesAreRefusedAndTheFramesKept)
{
    testsupport::DebugLogCapture log;
    auto observer = makeCounted<Observer>(nullptr);
    auto spin = makeCounted<SpinningFrame>(Eigen::Quaterniond::Identity(), Eigen::Vector3d::UnitZ(), 1e-3);
    observer->updatePositionFrame(spin, 0.0);
    observer->updatePointingFrame(spin, 0.0);
    observer->setPosition(Eigen::Vector3d(1.0, 2.0, 3.0));

    observer->updatePositionFrame(nullptr, 10.0);
    observer->updatePointingFrame(nullptr, 10.0);

    // The calls come at a later time than the spinning frames were installed, so re-expressing the
    // pose in another frame would alter the coordinates. Exact equality shows that they were not
    // touched.
    EXPECT_EQ(observer->positionFrame(), spin.get());
    EXPECT_EQ(observer->pointingFrame(), spin.get());
    EXPECT_EQ(observer->position(), Eigen::Vector3d(1.0, 2.0, 3.0));
    EXPECT_EQ(log.messages(),
        (std::vector<std::string> { "Observer: null position frame ignored; keeping the previous one.",
            "Observer: null pointing frame ignored; keeping the previous one." }));
}


// Every change that would leave the camera's pose not finite is refused as a
// whole: the pose stays to the bit, and the refusal is counted.
TEST(Observer, ChangesThatWouldLeaveThePoseNotFiniteAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double later = 100.0 * testsupport::kOrbitOverflowTime;
    const CountedPtr<Entity> center = testsupport::makeFixedEntity("Center", Eigen::Vector3d(1e8, 0.0, 0.0));
    const CountedPtr<Entity> lost = testsupport::makeFixedEntity("Lost", Eigen::Vector3d(nan, 0.0, 0.0));
    const CountedPtr<Entity> overflowing
        = testsupport::makeEntity("Overflowing", testsupport::makeOverflowingOrbit(7000.0));
    const CountedPtr<Frame> nanFrame = makeCounted<testsupport::ConstantFrame>(Eigen::Quaterniond(nan, 0, 0, 0));
    // Turns through an angle that overflows by the later time.
    const CountedPtr<Frame> racing = makeCounted<SpinningFrame>(Eigen::Quaterniond::Identity(), Eigen::Vector3d::UnitZ(), 1e301);
    const Eigen::Quaterniond nanRotation(nan, 0.0, 0.0, 1.0);
    const CountedPtr<Entity> other = testsupport::makeFixedEntity("Other", Eigen::Vector3d(0.0, 2e8, 0.0));
    const CountedPtr<Frame> tilted = makeCounted<testsupport::ConstantFrame>(rotation(0.3, Eigen::Vector3d(1.0, 1.0, 0.0)));

    struct Case {
        const char* what;
        // Returns what the observer's call returns: true when the change was taken, false when it
        // was refused.
        std::function<bool(Observer&)> change;
    };
    // Some arguments are finite and fail only through their result: scaling by 1e306 takes the
    // 12000 coordinate to 1.2e310, beyond the largest double of about 1.8e308. The lambdas capture
    // the locals above by reference, so they must run within this test.
    const Case cases[] = {
        { "a NaN position", [&](Observer& o) { return o.setPosition(Eigen::Vector3d(1.0, nan, 0.0)); } },
        { "an infinite position",
            [&](Observer& o) { return o.setPosition(Eigen::Vector3d(std::numeric_limits<double>::infinity(), 0, 0)); } },
        { "a NaN orientation", [&](Observer& o) { return o.setOrientation(nanRotation); } },
        { "a zero orientation", [&](Observer& o) { return o.setOrientation(Eigen::Quaterniond(0.0, 0.0, 0.0, 0.0)); } },
        { "a distance that overflows", [&](Observer& o) { return o.changeDistance(1e306); } },
        { "an orbit by a NaN rotation", [&](Observer& o) { return o.orbit(nanRotation); } },
        // Neither turns anything: the second overflows to zero once normalised.
        { "an orbit by a rotation of no length", [&](Observer& o) { return o.orbit(Eigen::Quaterniond(0, 0, 0, 0)); } },
        { "an orbit by a rotation too long to normalise",
            [&](Observer& o) { return o.orbit(Eigen::Quaterniond(1e200, 0.0, 1e200, 0.0)); } },
        { "a turn by a NaN rotation", [&](Observer& o) { return o.rotate(nanRotation); } },
        { "a centre at NaN", [&](Observer& o) { return o.updateCenter(lost, 0.0); } },
        { "a centre whose orbit has overflowed", [&](Observer& o) { return o.updateCenter(overflowing, later); } },
        { "a NaN position frame", [&](Observer& o) { return o.updatePositionFrame(nanFrame, 0.0); } },
        { "a NaN pointing frame", [&](Observer& o) { return o.updatePointingFrame(nanFrame, 0.0); } },
        { "a pointing frame that has overflowed", [&](Observer& o) { return o.updatePointingFrame(racing, later); } },
        // Together, a sound centre and position frame are not taken alone.
        { "a new centre and frames, the pointing frame at NaN",
            [&](Observer& o) { return o.updateReference(other, tilted, nanFrame, 0.0); } },
        { "a new centre and frames, the centre overflowed",
            [&](Observer& o) { return o.updateReference(overflowing, tilted, tilted, later); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh observer for each case keeps the refusal count at exactly one and stops one case
        // from affecting the next. The setup uses assertions that end the test, since the
        // comparisons mean nothing without a valid starting pose.
        Observer observer(center);
        ASSERT_TRUE(observer.setPosition(Eigen::Vector3d(3000.0, -4000.0, 12000.0)));
        ASSERT_TRUE(observer.setOrientation(rotation(0.7, Eigen::Vector3d(1.0, 2.0, 3.0))));
        // These are copies, so they keep the earlier values whatever the change does to the
        // observer.
        const Eigen::Vector3d position = observer.position();
        const Eigen::Quaterniond orientation = observer.orientation();

        EXPECT_FALSE(c.change(observer));
        EXPECT_EQ(observer.refusedChanges(), 1);
        EXPECT_EQ(observer.position(), position);
        // Comparing the four coefficients is stricter than comparing rotations: a quaternion and
        // its negative turn things the same way, yet would differ here.
        EXPECT_EQ(observer.orientation().coeffs(), orientation.coeffs());
        EXPECT_EQ(observer.center(), center.get());
        EXPECT_EQ(observer.positionFrame(), InertialFrame::icrf());
        EXPECT_EQ(observer.pointingFrame(), InertialFrame::icrf());
    }

    // The same orbit is sound at its epoch.
    Observer observer(center);
    // Acceptance depends on the time given as well as on the entity: this centre was refused at
    // the later time and is taken at zero. A change that is taken leaves the refusal count alone.
    EXPECT_TRUE(observer.updateCenter(overflowing, 0.0));
    EXPECT_TRUE(observer.absolutePosition(0.0).allFinite());
    EXPECT_EQ(observer.refusedChanges(), 0);
}
