#include "app/catalog/viewpoint.h"

#include "tavril/scene/frame_axes.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/observer.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/scene_builders.h"

#include <gtest/gtest.h>

#include <cmath>

using tavril::CountedPtr;
using tavril::Entity;
using tavril::InertialFrame;
using tavril::Observer;
using testsupport::rotationsNear;
using testsupport::vectorsNear;

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;
// Mean obliquity of the ecliptic at J2000.0 (IAU 1976), the ecliptic frame's tilt.
constexpr double kObliquity = 23.4392911 * kDegree;
// The frame is tilted from the ICRF axes, not from the J2000 equator: the
// frame bias moves its pole by up to 23 mas.
constexpr double kFrameBias = 1.2e-7; // rad

const Eigen::Vector3d kEclipticNorth(0.0, -std::sin(kObliquity), std::cos(kObliquity));

TEST(LookAtRotation, LooksAlongMinusZWithUpInTheYzPlane)
{
    struct Case {
        Eigen::Vector3d eye;
        Eigen::Vector3d target;
        Eigen::Vector3d up;
        bool upParallel;
    } cases[] = {
        { { 10.0, 0.0, 0.0 }, { 0.0, 0.0, 0.0 }, { 0.0, 0.0, 1.0 }, false },
        { { 3.0, -4.0, 2.0 }, { -1.0, 5.0, 7.0 }, { 0.2, 0.1, 0.9 }, false },
        { { 0.0, 0.0, 1e8 }, { 0.0, 0.0, 0.0 }, { 0.0, 0.0, 1.0 }, true }, // view along the z axis
        { { 0.0, 0.0, -5.0 }, { 0.0, 0.0, 5.0 }, { 0.0, 0.0, -2.0 }, true },
        { { 1.0, 2.0, 3.0 }, { 2.0, 3.0, 3.0 }, { -1.0, -1.0, 0.0 }, true }, // view in the xy plane
    };
    for (const Case& c : cases) {
        const Eigen::Quaterniond q = lookAtRotation(c.eye, c.target, c.up);
        ASSERT_TRUE(tavril::hasAxes(q));
        EXPECT_NEAR(q.norm(), 1.0, 1e-12);
        const Eigen::Matrix3d m = q.toRotationMatrix();
        EXPECT_NEAR(m.determinant(), 1.0, 1e-12);
        EXPECT_TRUE(vectorsNear(m * -Eigen::Vector3d::UnitZ(), (c.target - c.eye).normalized(), 1e-12))
            << c.eye.transpose();
        if (!c.upParallel) {
            // Camera x is orthogonal to up; camera y leans toward it.
            EXPECT_NEAR(m.col(0).dot(c.up), 0.0, 1e-12);
            EXPECT_GT(m.col(1).dot(c.up), 0.0);
        }
    }
    EXPECT_TRUE(rotationsNear(lookAtRotation(Eigen::Vector3d(1.0, 2.0, 3.0), Eigen::Vector3d(1.0, 2.0, 3.0),
                                  Eigen::Vector3d::UnitZ()),
        Eigen::Quaterniond::Identity(), 0.0));
}

class ViewpointApply : public ::testing::Test {
protected:
    const double t = 0.0;
    // The Sun at the origin, the Earth 1 au along the ICRF x axis.
    CountedPtr<Entity> sun = testsupport::makeFixedEntity("Sun", Eigen::Vector3d::Zero());
    CountedPtr<Entity> earth = testsupport::makeFixedEntity("Earth", Eigen::Vector3d(1.495978707e8, 0.0, 0.0));
    CountedPtr<Entity> elsewhere = testsupport::makeFixedEntity("Elsewhere", Eigen::Vector3d(5.0, 6.0, 7.0));
    CountedPtr<Observer> observer = tavril::makeCounted<Observer>(elsewhere);
};

TEST_F(ViewpointApply, ZeroAnglesPutTheCameraOnTheReferenceSideLookingAtTheCentre)
{
    const auto viewpoint = tavril::makeCounted<Viewpoint>(earth, 20000.0);
    viewpoint->setReferenceBody(sun);
    viewpoint->setUpVectorMode(Viewpoint::EclipticNorth);
    viewpoint->apply(observer.get(), t);

    EXPECT_EQ(observer->center(), earth.get());
    EXPECT_EQ(observer->positionFrame(), InertialFrame::icrf());
    EXPECT_EQ(observer->pointingFrame(), InertialFrame::icrf());
    EXPECT_TRUE(vectorsNear(observer->position(), Eigen::Vector3d(-20000.0, 0.0, 0.0), 1e-6));
    const Eigen::Matrix3d camera = observer->orientation().toRotationMatrix();
    EXPECT_TRUE(vectorsNear(camera * -Eigen::Vector3d::UnitZ(), Eigen::Vector3d::UnitX(), 1e-12));
    // Up is the ecliptic pole, which is orthogonal to this line of sight.
    EXPECT_TRUE(vectorsNear(camera.col(1), kEclipticNorth, kFrameBias));
    EXPECT_TRUE(vectorsNear(observer->absolutePosition(t), Eigen::Vector3d(1.495978707e8 - 20000.0, 0.0, 0.0), 1e-3));

    // The reverse: centre Sun, reference Earth, seen from the Earth's side.
    const auto fromEarthSide = tavril::makeCounted<Viewpoint>(sun, 3e7);
    fromEarthSide->setReferenceBody(earth);
    fromEarthSide->setUpVectorMode(Viewpoint::EclipticNorth);
    fromEarthSide->apply(observer.get(), t);
    EXPECT_EQ(observer->center(), sun.get());
    EXPECT_TRUE(vectorsNear(observer->position(), Eigen::Vector3d(3e7, 0.0, 0.0), 1e-6));
    EXPECT_TRUE(vectorsNear(
        observer->orientation() * -Eigen::Vector3d::UnitZ(), -Eigen::Vector3d::UnitX(), 1e-12));
}

TEST_F(ViewpointApply, ElevationAndAzimuthTurnAboutTheViewAxes)
{
    struct Case {
        double azimuth;
        double elevation;
        int mode;
        Eigen::Vector3d direction; // unit vector from the Sun toward the camera
        Eigen::Vector3d up; // zero where the up direction is along the view
    } cases[] = {
        // Straight above the Sun on the ecliptic pole, looking down.
        { 0.0, 90.0, Viewpoint::EclipticNorth, kEclipticNorth, Eigen::Vector3d::Zero() },
        { 0.0, -90.0, Viewpoint::EclipticNorth, -kEclipticNorth, Eigen::Vector3d::Zero() },
        { 0.0, 90.0, Viewpoint::EclipticSouth, -kEclipticNorth, Eigen::Vector3d::Zero() },
        { 0.0, 30.0, Viewpoint::EclipticNorth,
            std::cos(30.0 * kDegree) * Eigen::Vector3d::UnitX() + std::sin(30.0 * kDegree) * kEclipticNorth,
            kEclipticNorth },
        // A quarter turn about the pole carries the x axis to the ecliptic's y axis.
        { 90.0, 0.0, Viewpoint::EclipticNorth, kEclipticNorth.cross(Eigen::Vector3d::UnitX()), kEclipticNorth },
    };
    for (const Case& c : cases) {
        const auto viewpoint = tavril::makeCounted<Viewpoint>(sun, 1000.0);
        viewpoint->setReferenceBody(earth);
        viewpoint->setAzimuth(c.azimuth);
        viewpoint->setElevation(c.elevation);
        viewpoint->setUpVectorMode(c.mode);
        viewpoint->apply(observer.get(), t);
        SCOPED_TRACE(testing::Message() << "azimuth " << c.azimuth << ", elevation " << c.elevation);
        EXPECT_TRUE(vectorsNear(observer->position(), 1000.0 * c.direction, 1000.0 * kFrameBias));
        const Eigen::Matrix3d camera = observer->orientation().toRotationMatrix();
        EXPECT_TRUE(vectorsNear(camera * -Eigen::Vector3d::UnitZ(), -c.direction, kFrameBias));
        ASSERT_TRUE(camera.allFinite());
        if (!c.up.isZero()) {
            EXPECT_NEAR(camera.col(0).dot(c.up), 0.0, kFrameBias);
            EXPECT_GT(camera.col(1).dot(c.up), 0.0);
        }
    }
}

TEST_F(ViewpointApply, PoleTowardTheReferenceStillGivesTheFullDistance)
{
    // The centre's +z (or −z) points straight at the reference body, so the
    // up direction lies along the line of sight.
    const CountedPtr<Entity> above = testsupport::makeFixedEntity("Above", Eigen::Vector3d(0.0, 0.0, 4e5));
    const CountedPtr<Entity> below = testsupport::makeFixedEntity("Below", Eigen::Vector3d(0.0, 0.0, -4e5));
    struct Case {
        CountedPtr<Entity> reference;
        int mode;
        double azimuth;
        double elevation;
    } cases[] = {
        { above, Viewpoint::CenterNorth, 0.0, 0.0 },
        { above, Viewpoint::CenterNorth, 0.0, 90.0 },
        { above, Viewpoint::CenterNorth, 30.0, 45.0 },
        { below, Viewpoint::CenterSouth, -60.0, 20.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reference->name() << " " << c.azimuth << " " << c.elevation);
        const auto viewpoint = tavril::makeCounted<Viewpoint>(sun, 1000.0);
        viewpoint->setReferenceBody(c.reference);
        viewpoint->setUpVectorMode(c.mode);
        viewpoint->setAzimuth(c.azimuth);
        viewpoint->setElevation(c.elevation);
        viewpoint->apply(observer.get(), t);
        const Eigen::Vector3d position = observer->position();
        ASSERT_TRUE(position.allFinite());
        ASSERT_TRUE(tavril::hasAxes(observer->orientation()));
        EXPECT_NEAR(position.norm(), 1000.0, 1e-9);
        const Eigen::Vector3d toReference = c.reference->position(t).normalized();
        EXPECT_NEAR(position.normalized().dot(toReference),
            std::cos(c.elevation * kDegree) * std::cos(c.azimuth * kDegree), 1e-12);
        EXPECT_TRUE(vectorsNear(observer->orientation() * -Eigen::Vector3d::UnitZ(), -position.normalized(), 1e-12));
    }
}

TEST_F(ViewpointApply, WithoutReferenceBodyNothingMoves)
{
    observer->setPosition(Eigen::Vector3d(1.0, 2.0, 3.0));
    const auto viewpoint = tavril::makeCounted<Viewpoint>(sun, 1000.0);
    viewpoint->apply(observer.get(), t);
    EXPECT_EQ(observer->center(), elsewhere.get());
    EXPECT_TRUE(vectorsNear(observer->position(), Eigen::Vector3d(1.0, 2.0, 3.0), 0.0));

    // A reference at the centre gives no direction to stand in.
    viewpoint->setReferenceBody(sun);
    viewpoint->apply(observer.get(), t);
    EXPECT_EQ(observer->center(), elsewhere.get());
}

} // namespace
