/*
 * Checks frames built from two directions, where the primary direction fixes one axis exactly and
 * the secondary one fixes the half plane of another. The tests make directions from constant
 * vectors or moving bodies, assign them to signed axis codes and compare the columns of the
 * resulting rotation matrix with vectors computed separately. Bad definitions are told apart from
 * good ones whose directions fail at some instant, though both give the identity. The last test
 * asks several kinds of frame which bodies they depend on.
 */
#include "tavril/scene/two_vector_frame.h"

#include "tavril/scene/body_fixed_frame.h"
#include "tavril/scene/constant_frame_direction.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame_axes.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/intermediate_frame.h"
#include "tavril/scene/relative_position_vector.h"
#include "tavril/scene/relative_velocity_frame.h"
#include "tavril/scene/relative_velocity_vector.h"
#include "tavril/scene/two_body_rotating_frame.h"

#include "tests/support/debug_log_capture.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/linear_trajectory.h"
#include "tests/support/scene_builders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace tavril;
using testsupport::DebugLogCapture;
using testsupport::rotationsNear;
using testsupport::vectorsNear;

namespace {

// A direction fixed in inertial axes, so that a test sets it through v alone. The vector is handed
// over at its given length, which the tests with very long and very short vectors rely on.
CountedPtr<TwoVectorFrameDirection> inertialDirection(const Eigen::Vector3d& v)
{
    return makeCounted<ConstantFrameDirection>(InertialFrame::icrf(), v);
}

// The frame axis that an axis code names, with its sign.
Eigen::Vector3d signedAxis(const Eigen::Matrix3d& axes, int code)
{
    // Codes 0 to 2 are +x, +y and +z, and 3 to 5 their negatives: code 4 gives minus column 1. The
    // code must be in 0 to 5, since a negative one would index outside the matrix.
    return code < 3 ? Eigen::Vector3d(axes.col(code)) : Eigen::Vector3d(-axes.col(code % 3));
}

} // namespace

TEST(TwoVectorFrame, EveryValidAxisPairGivesARightHandedFrameOnItsDirections)
{
    const Eigen::Vector3d p = Eigen::Vector3d(0.3, -1.2, 0.8);
    const Eigen::Vector3d q = Eigen::Vector3d(2.0, 0.5, -0.4);
    const Eigen::Vector3d pUnit = p.normalized();
    // Removes from q its part along p and normalizes the rest. Here p · q = -0.32, so the two
    // aren't perpendicular and a frame that put its secondary axis on q itself would fail.
    const Eigen::Vector3d qAcross = (q - q.dot(pUnit) * pUnit).normalized();

    int validPairs = 0;
    for (int primaryAxis = 0; primaryAxis < 6; ++primaryAxis) {
        for (int secondaryAxis = 0; secondaryAxis < 6; ++secondaryAxis) {
            // Codes that are equal modulo 3 name the same line, such as 1 (+y) and 4 (-y), and
            // can't span a plane. Each of the 6 primary codes leaves 4 usable secondary ones,
            // hence the 24 counted at the end.
            if (primaryAxis % 3 == secondaryAxis % 3) {
                continue;
            }
            ++validPairs;
            SCOPED_TRACE(testing::Message() << "primary " << primaryAxis << ", secondary " << secondaryAxis);
            // The capture starts before the frame is made, so a message from the constructor would
            // be caught too.
            DebugLogCapture log;
            auto frame
                = makeCounted<TwoVectorFrame>(inertialDirection(p), primaryAxis, inertialDirection(q), secondaryAxis);
            EXPECT_TRUE(frame->isValid());
            EXPECT_TRUE(log.messages().empty());

            const Eigen::Matrix3d axes = frame->orientation(0.0).toRotationMatrix();
            EXPECT_TRUE(axes.isUnitary(1e-14));
            // A determinant of +1 rules out a mirrored set of axes, which would still be unitary.
            // The third axis therefore has to take its sign from the two chosen codes.
            EXPECT_NEAR(axes.determinant(), 1.0, 1e-14);
            // The primary axis lies on p; the secondary axis is q's part across p.
            EXPECT_TRUE(vectorsNear(signedAxis(axes, primaryAxis), pUnit, 1e-15));
            EXPECT_TRUE(vectorsNear(signedAxis(axes, secondaryAxis), qAcross, 1e-15));
            EXPECT_GT(signedAxis(axes, secondaryAxis).dot(q), 0.0);
        }
    }
    EXPECT_EQ(validPairs, 24);
}

TEST(TwoVectorFrame, InvalidDefinitionsAreReportedOnceAndGiveTheIdentity)
{
    const std::string sameAxis = "Invalid two vector frame: primary and secondary axes aren't orthogonal";
    const std::string nullDirection = "Invalid two vector frame: null direction";
    struct Case {
        bool primaryPresent;
        int primaryAxis;
        bool secondaryPresent;
        int secondaryAxis;
        std::string message;
    };
    // The range check must come before the one for orthogonality: 0 and 6 are also equal modulo 3,
    // yet the range message is expected. The opposite slip is covered by 9 and 1, which differ
    // modulo 3 and would pass as orthogonal if the range weren't checked.
    const Case cases[] = {
        { true, 2, true, 5, sameAxis },
        { true, 0, true, 0, sameAxis },
        { true, 4, true, 1, sameAxis },
        { true, 3, true, 3, sameAxis },
        { false, 0, true, 1, nullDirection },
        { true, 0, false, 1, nullDirection },
        { true, -1, true, 1, "Invalid two vector frame: axis codes must be 0 to 5 (primary -1, secondary 1)" },
        { true, 0, true, 6, "Invalid two vector frame: axis codes must be 0 to 5 (primary 0, secondary 6)" },
        { true, 9, true, 1, "Invalid two vector frame: axis codes must be 0 to 5 (primary 9, secondary 1)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        DebugLogCapture log;
        // These two directions are usable and wouldn't give the identity on axes 0 and 1, as the y
        // axis would lie on (0, 1, 1). An identity below therefore comes from the definition being
        // rejected.
        auto primary = c.primaryPresent ? inertialDirection(Eigen::Vector3d(1.0, 0.0, 0.0)) : nullptr;
        auto secondary = c.secondaryPresent ? inertialDirection(Eigen::Vector3d(0.0, 1.0, 1.0)) : nullptr;
        auto frame = makeCounted<TwoVectorFrame>(primary, c.primaryAxis, secondary, c.secondaryAxis);
        EXPECT_FALSE(frame->isValid());
        for (double t : { -1e6, 0.0, 1e6 }) {
            EXPECT_TRUE(rotationsNear(frame->orientation(t), Eigen::Quaterniond::Identity(), 0.0));
            EXPECT_EQ(frame->angularVelocity(t), Eigen::Vector3d::Zero());
        }
        // Comparing the whole list proves that the message appears just once, although the
        // orientation and the angular velocity have each been asked for three times.
        EXPECT_EQ(log.messages(), std::vector<std::string> { c.message });
    }
}

TEST(TwoVectorFrame, SunPointingFrameFollowsTheCraft)
{
    auto sun = testsupport::makeFixedEntity("Sun", Eigen::Vector3d::Zero());
    const Eigen::Vector3d velocity(-3.0, 25.0, 4.0);
    auto craft = testsupport::makeEntity(
        "Craft", makeCounted<testsupport::LinearTrajectory>(Eigen::Vector3d(1.2e8, 4e7, -1e6), velocity));
    // Both vectors are target minus observer, so the order of the bodies differs: craft to sun
    // gives the direction toward the sun, while sun to craft gives the craft's own velocity.
    auto toSun = makeCounted<RelativePositionVector>(craft, sun);
    auto motion = makeCounted<RelativeVelocityVector>(sun, craft);

    auto towardSun = makeCounted<TwoVectorFrame>(toSun, TwoVectorFrame::PositiveX, motion, TwoVectorFrame::PositiveY);
    auto awayFromSun = makeCounted<TwoVectorFrame>(toSun, TwoVectorFrame::NegativeX, motion, TwoVectorFrame::PositiveY);
    EXPECT_EQ(towardSun->className(), "Frame");

    for (double t : { 0.0, 1e6 }) {
        SCOPED_TRACE(t);
        const Eigen::Vector3d sunDirection = (sun->position(t) - craft->position(t)).normalized();
        const Eigen::Matrix3d axes = towardSun->orientation(t).toRotationMatrix();
        EXPECT_TRUE(vectorsNear(axes.col(0), sunDirection, 1e-15));
        // The velocity isn't perpendicular to the sun's direction, so y can't lie on it. Instead y
        // must lie in the plane of the two, at right angles to their cross product, and on the
        // velocity's side.
        EXPECT_NEAR(axes.col(1).dot(sunDirection.cross(velocity)), 0.0, 1e-12);
        EXPECT_GT(axes.col(1).dot(velocity), 0.0);
        EXPECT_TRUE(vectorsNear(axes.col(2), axes.col(0).cross(axes.col(1)), 1e-15));

        const Eigen::Matrix3d away = awayFromSun->orientation(t).toRotationMatrix();
        // Putting -x on the sun's direction points +x away from it. The secondary axis keeps its
        // side, so z is what reverses to keep the frame right-handed.
        EXPECT_TRUE(vectorsNear(away.col(0), -sunDirection, 1e-15));
        EXPECT_GT(away.col(1).dot(velocity), 0.0);
    }

    // The axes turn as the craft moves, yet no spin is reported.
    EXPECT_GT(towardSun->orientation(0.0).angularDistance(towardSun->orientation(1e6)), 1e-3);
    // The sun's direction swings by about 0.19 rad between the two times, so a caller that needs
    // the turning rate can't take it from this method.
    EXPECT_EQ(towardSun->angularVelocity(0.0), Eigen::Vector3d::Zero());
}

TEST(TwoVectorFrame, VanishingDirectionGivesTheIdentityAtThatInstantOnly)
{
    // The craft passes through the target's place at t = 100 s.
    auto target = testsupport::makeFixedEntity("Target", Eigen::Vector3d::Zero());
    auto craft = testsupport::makeEntity("Craft",
        makeCounted<testsupport::LinearTrajectory>(
            Eigen::Vector3d(-1000.0, 0.0, 0.0), Eigen::Vector3d(10.0, 0.0, 0.0)));
    auto frame = makeCounted<TwoVectorFrame>(makeCounted<RelativePositionVector>(craft, target),
        TwoVectorFrame::PositiveX, inertialDirection(Eigen::Vector3d::UnitZ()), TwoVectorFrame::PositiveY);

    // The craft is at -1000 + 10 * 100 = 0 exactly, so the primary direction is the zero vector.
    // The frame's definition is still good, and its axes come back at other times.
    EXPECT_TRUE(rotationsNear(frame->orientation(100.0), Eigen::Quaterniond::Identity(), 0.0));
    for (double t : { 0.0, 200.0 }) {
        SCOPED_TRACE(t);
        const Eigen::Matrix3d axes = frame->orientation(t).toRotationMatrix();
        // Target minus craft is +1000 along x at t = 0 and -1000 at t = 200, so x flips as the
        // craft passes.
        EXPECT_TRUE(vectorsNear(axes.col(0), Eigen::Vector3d(t < 100.0 ? 1.0 : -1.0, 0.0, 0.0), 1e-15));
        EXPECT_TRUE(vectorsNear(axes.col(1), Eigen::Vector3d::UnitZ(), 1e-15));
    }

    // Parallel directions have no plane to fix the second axis.
    auto parallel = makeCounted<TwoVectorFrame>(inertialDirection(Eigen::Vector3d(0.0, 2.0, 0.0)),
        TwoVectorFrame::PositiveZ, inertialDirection(Eigen::Vector3d(0.0, -5.0, 0.0)), TwoVectorFrame::PositiveX);
    EXPECT_TRUE(rotationsNear(parallel->orientation(0.0), Eigen::Quaterniond::Identity(), 0.0));
}

// Directions of any finite length give their axes, those near the largest
// double too (their squares overflow); directions within 1e-12 of one line,
// the rule that the view's dialogs and URLs share, give the identity.
TEST(TwoVectorFrame, DirectionsOfAnyFiniteLengthGiveAxesUnlessTheyLieAlongOneLine)
{
    const double largest = std::numeric_limits<double>::max();
    // Each component of the unit vector along (1, 1, 0), about 0.707.
    const double half = std::sqrt(0.5);
    struct Case {
        const char* what;
        Eigen::Vector3d p;
        Eigen::Vector3d q;
        bool alongOneLine;
        Eigen::Vector3d x; // the primary axis, +x
        Eigen::Vector3d y; // the secondary axis, +y
    };
    // The limit concerns the angle and not the lengths. A q of 3e-12 square to p is accepted
    // although it is tiny, while 5e287 across 1e300 is only 5e-13 of q's length and counts as one
    // line, even with q pointing backward. A ratio of 1e-12 itself still counts as one line; 2e-12
    // doesn't.
    const Case cases[] = {
        { "largest", { largest, largest, 0.0 }, { 0.0, 0.0, -largest }, false, { half, half, 0.0 },
            { 0.0, 0.0, -1.0 } },
        { "largest and small", { 0.0, -largest, 0.0 }, { 3e-12, 0.0, 0.0 }, false, { 0.0, -1.0, 0.0 },
            { 1.0, 0.0, 0.0 } },
        { "2e-12 across", { 1.0, 0.0, 0.0 }, { 1.0, 2e-12, 0.0 }, false, { 1.0, 0.0, 0.0 }, { 0.0, 1.0, 0.0 } },
        { "1e-12 across", { 1.0, 0.0, 0.0 }, { 1.0, 1e-12, 0.0 }, true, {}, {} },
        { "within 1e-12, far out", { 1e20, 0.0, 0.0 }, { -1e300, 5e287, 0.0 }, true, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The shared function and the frame are tested on the same rows, so that they can't come
        // to disagree about the limit.
        EXPECT_EQ(areNearlyParallel(c.p, c.q), c.alongOneLine);
        auto frame = makeCounted<TwoVectorFrame>(
            inertialDirection(c.p), TwoVectorFrame::PositiveX, inertialDirection(c.q), TwoVectorFrame::PositiveY);
        const Eigen::Matrix3d axes = frame->orientation(0.0).toRotationMatrix();
        if (c.alongOneLine) {
            EXPECT_TRUE(rotationsNear(frame->orientation(0.0), Eigen::Quaterniond::Identity(), 0.0));
            // Rows along one line give no expected axes, so the comparisons below must not be
            // reached for them.
            continue;
        }
        EXPECT_TRUE(vectorsNear(axes.col(0), c.x, 1e-15));
        EXPECT_TRUE(vectorsNear(axes.col(1), c.y, 1e-15));
        EXPECT_NEAR(axes.determinant(), 1.0, 1e-14);
    }
}

// Each frame kind names the bodies its axes follow, through its directions
// and the frames they are fixed in; inertial axes follow none.
TEST(TwoVectorFrame, FramesReferToTheBodiesTheyFollow)
{
    const CountedPtr<Entity> a = testsupport::makeFixedEntity("A", Eigen::Vector3d::Zero());
    const CountedPtr<Entity> b = testsupport::makeFixedEntity("B", Eigen::Vector3d::UnitX());
    const CountedPtr<Entity> c = testsupport::makeFixedEntity("C", Eigen::Vector3d::UnitY());
    // Returns the base pointer type that the frame's constructor takes, with the observer first.
    const auto toward = [](const CountedPtr<Entity>& from, const CountedPtr<Entity>& to) {
        return CountedPtr<TwoVectorFrameDirection>(makeCounted<RelativePositionVector>(from, to));
    };
    struct Case {
        const char* name;
        CountedPtr<Frame> frame;
        std::string followed; // the names of A, B and C it follows
    };
    // A direction brings in both of its bodies, and a constant direction brings in whatever its
    // frame follows. In the "ABC" row A is reached through both directions but must be listed
    // once.
    const Case cases[] = {
        { "inertial", CountedPtr<Frame>(InertialFrame::icrf()), "" },
        { "body-fixed", makeCounted<BodyFixedFrame>(b), "B" },
        { "intermediate", makeCounted<IntermediateFrame>(b), "B" },
        { "relative velocity", makeCounted<RelativeVelocityFrame>(c), "C" },
        { "two-body rotating", makeCounted<TwoBodyRotatingFrame>(a, c), "AC" },
        { "toward and along a velocity",
            makeCounted<TwoVectorFrame>(toward(a, b), TwoVectorFrame::PositiveX,
                makeCounted<RelativeVelocityVector>(c, a), TwoVectorFrame::PositiveY),
            "ABC" },
        { "fixed in a body's axes",
            makeCounted<TwoVectorFrame>(
                makeCounted<ConstantFrameDirection>(makeCounted<BodyFixedFrame>(c), Eigen::Vector3d::UnitZ()),
                TwoVectorFrame::PositiveZ, inertialDirection(Eigen::Vector3d::UnitX()), TwoVectorFrame::PositiveX),
            "C" },
    };
    for (const Case& k : cases) {
        std::string followed;
        for (const CountedPtr<Entity>& body : { a, b, c }) {
            // Bodies are matched by address, not by name. Asking about one body at a time yields
            // the names in the order A, B, C, whatever order the frame visits them in.
            if (k.frame->refersTo([&body](const Entity& entity) { return &entity == body.get(); })) {
                followed += body->name();
            }
        }
        EXPECT_EQ(followed, k.followed) << k.name;
    }
}
