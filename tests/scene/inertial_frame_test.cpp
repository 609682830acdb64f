#include "tavril/scene/inertial_frame.h"

#include "common/constants.h"
#include "tavril/scene/counted_ptr.h"

#include "tests/support/eigen_expect.h"
#include "tests/support/spinning_frame.h"

#include <gtest/gtest.h>

#include <cmath>

using tavril::Frame;
using tavril::InertialFrame;
using tavril::makeCounted;

namespace {

struct RaDec {
    double rightAscension; // degrees, 0..360
    double declination; // degrees
};

RaDec raDecOf(const Eigen::Vector3d& v)
{
    double ra = std::atan2(v.y(), v.x()) / kRadiansPerDegree;
    if (ra < 0.0) {
        ra += 360.0;
    }
    return { ra, std::asin(v.z() / v.norm()) / kRadiansPerDegree };
}

Eigen::Matrix<double, 6, 1> stacked(const Eigen::Vector3d& position, const Eigen::Vector3d& velocity)
{
    Eigen::Matrix<double, 6, 1> state;
    state << position, velocity;
    return state;
}

} // namespace

TEST(InertialFrame, StandardFramesArePermanentSingletons)
{
    InertialFrame* frames[] = { InertialFrame::icrf(), InertialFrame::equatorJ2000(), InertialFrame::eclipticJ2000(),
        InertialFrame::equatorB1950(), InertialFrame::galactic() };
    for (InertialFrame* frame : frames) {
        EXPECT_GE(frame->refCount(), 1);
        EXPECT_EQ(frame->className(), "InertialFrame");
        EXPECT_EQ(frame->angularVelocity(1e9), Eigen::Vector3d::Zero());
        EXPECT_NEAR(frame->orientation().norm(), 1.0, 1e-14);
    }
    EXPECT_EQ(InertialFrame::icrf(), InertialFrame::icrf());
    {
        // Holding and dropping a standard frame must never delete it.
        tavril::CountedPtr<Frame> held(InertialFrame::eclipticJ2000());
    }
    EXPECT_GE(InertialFrame::eclipticJ2000()->refCount(), 1);
    EXPECT_TRUE(InertialFrame::icrf()->orientation(0.0).isApprox(Eigen::Quaterniond::Identity()));
}

TEST(InertialFrame, EclipticPoleLiesAtTheJ2000Obliquity)
{
    const Eigen::Vector3d pole = InertialFrame::eclipticJ2000()->orientation(0.0) * Eigen::Vector3d::UnitZ();
    const RaDec p = raDecOf(pole);
    // 23.4392911° (IAU 1976); the frame bias moves it by up to 23 milliarcseconds.
    EXPECT_NEAR(p.declination, 90.0 - 23.4392911, 23e-3 / 3600.0);
    EXPECT_NEAR(p.rightAscension, 270.0, 1e-4);

    const Eigen::Vector3d equinox = InertialFrame::eclipticJ2000()->orientation(0.0) * Eigen::Vector3d::UnitX();
    EXPECT_NEAR(equinox.x(), 1.0, 1e-12);
}

TEST(InertialFrame, GalacticPoleInB1950AndJ2000)
{
    const Eigen::Quaterniond galactic = InertialFrame::galactic()->orientation(0.0);
    const Eigen::Quaterniond b1950 = InertialFrame::equatorB1950()->orientation(0.0);

    // The defining position of the galactic pole: B1950 α 192.25°, δ 27.4°.
    const RaDec inB1950 = raDecOf(b1950.conjugate() * galactic * Eigen::Vector3d::UnitZ());
    EXPECT_NEAR(inB1950.rightAscension, 192.25, 1e-9);
    EXPECT_NEAR(inB1950.declination, 27.4, 1e-9);

    // The published J2000 position of the same pole: α 192.85948°, δ 27.12825°
    // (Hipparcos catalogue, vol. 1, section 1.5.3).
    const RaDec inJ2000
        = raDecOf(InertialFrame::equatorJ2000()->orientation(0.0).conjugate() * galactic * Eigen::Vector3d::UnitZ());
    EXPECT_NEAR(inJ2000.rightAscension, 192.85948, 2e-5);
    EXPECT_NEAR(inJ2000.declination, 27.12825, 2e-5);

    // The galactic centre direction lies at longitude 0 and in the plane.
    const RaDec centre = raDecOf(b1950.conjugate() * galactic * Eigen::Vector3d::UnitX());
    EXPECT_NEAR(centre.rightAscension, 265.6108, 1e-3);
    EXPECT_NEAR(centre.declination, -28.9167, 1e-3);
}

TEST(InertialFrame, EquatorJ2000DiffersFromIcrfByTheFrameBias)
{
    const Eigen::Quaterniond bias = InertialFrame::equatorJ2000()->orientation(0.0);
    // About 23 milliarcseconds in all.
    const double angle = 2.0 * std::acos(std::min(1.0, std::abs(bias.w())));
    EXPECT_GT(angle, 15e-3 / 3600.0 * kRadiansPerDegree);
    EXPECT_LT(angle, 30e-3 / 3600.0 * kRadiansPerDegree);
}

TEST(Frame, StateTransformOfPointFixedInSpinningFrameHasZeroVelocity)
{
    const Eigen::Quaterniond initial(Eigen::AngleAxisd(0.7, Eigen::Vector3d(1.0, -2.0, 0.5).normalized()));
    auto frame = makeCounted<testsupport::SpinningFrame>(initial, Eigen::Vector3d(0.3, 0.4, 1.0), 2.5e-4);
    const Eigen::Vector3d fixedInFrame(7000.0, -1200.0, 300.0);

    for (double t : { 0.0, 500.0, 86400.0 }) {
        const Eigen::Quaterniond q = frame->orientation(t);
        const Eigen::Vector3d inertialPosition = q * fixedInFrame;
        const Eigen::Vector3d inertialVelocity = frame->angularVelocity(t).cross(inertialPosition);
        const Eigen::Matrix<double, 6, 1> inFrame
            = frame->stateTransform(t) * stacked(inertialPosition, inertialVelocity);
        EXPECT_LE((inFrame.head<3>() - fixedInFrame).norm(), 1e-9);
        EXPECT_LE(inFrame.tail<3>().norm(), 1e-12);
    }
}

TEST(Frame, StateTransformOfInertialFrameIsBlockRotation)
{
    const Frame::StateTransform transform = InertialFrame::eclipticJ2000()->stateTransform(0.0);
    const Eigen::Matrix3d toFrame = InertialFrame::eclipticJ2000()->orientation().conjugate().toRotationMatrix();
    EXPECT_TRUE((transform.topLeftCorner<3, 3>().isApprox(toFrame)));
    EXPECT_TRUE((transform.bottomRightCorner<3, 3>().isApprox(toFrame)));
    EXPECT_TRUE((transform.topRightCorner<3, 3>().isZero()));
    EXPECT_TRUE((transform.bottomLeftCorner<3, 3>().isZero()));
}

namespace {

// eraBp00's rb, the IAU 2000 frame bias (ICRF to mean J2000 coordinates),
// printed by tests/scene/inertial_frame_reference.py.
Eigen::Matrix3d erfaFrameBias()
{
    Eigen::Matrix3d rb;
    rb << 0.99999999999999423, -7.078279744199198e-08, 8.0562171469761338e-08, //
        7.0782794778573375e-08, 0.99999999999999689, 3.3060414542221364e-08, //
        -8.0562173809869717e-08, -3.3060408839805517e-08, 0.99999999999999623;
    return rb;
}

} // namespace

TEST(InertialFrame, J2000FramesReachIcrfThroughTheTransposedFrameBias)
{
    const Eigen::Matrix3d toIcrf = erfaFrameBias().transpose();
    // FK4 B1950 to J2000 coordinates, as the B1950 frame builds on it.
    Eigen::Matrix3d b1950ToJ2000;
    b1950ToJ2000 << 0.9999256794956877, -0.0111814832204662, -0.0048590038153592, //
        0.0111814832391717, 0.9999374848933135, -0.0000271625947142, //
        0.0048590037723143, -0.0000271702937440, 0.9999881946023742;

    const Eigen::Vector3d vectors[] = { Eigen::Vector3d::UnitX(), Eigen::Vector3d::UnitY(), Eigen::Vector3d::UnitZ(),
        Eigen::Vector3d(0.3, -0.8, 0.52).normalized() };
    for (const Eigen::Vector3d& v : vectors) {
        EXPECT_TRUE(testsupport::vectorsNear(InertialFrame::equatorJ2000()->orientation() * v, toIcrf * v, 1e-15));
        EXPECT_TRUE(testsupport::vectorsNear(
            InertialFrame::equatorB1950()->orientation() * v, toIcrf * (b1950ToJ2000 * v), 1e-15));
    }

    // rbᵀ·Rx(−ε)·z with ERFA's rx, which turns the axes; the program's ε.
    const Eigen::Vector3d erfaEclipticPole(-1.0207012814140894e-07, -0.3977771860863214, 0.9174820489956399);
    EXPECT_TRUE(testsupport::vectorsNear(
        InertialFrame::eclipticJ2000()->orientation() * Eigen::Vector3d::UnitZ(), erfaEclipticPole, 1e-15));

    // The galactic pole is defined in ICRS coordinates as α 192.85948°,
    // δ 27.12825° (Hipparcos catalogue, vol. 1, section 1.5.3); reached from
    // B1950 it agrees to half the last digit.
    const RaDec pole = raDecOf(InertialFrame::galactic()->orientation() * Eigen::Vector3d::UnitZ());
    EXPECT_NEAR(pole.rightAscension, 192.85948, 0.5e-5);
    EXPECT_NEAR(pole.declination, 27.12825, 0.5e-5);
}

TEST(InertialFrame, PointOneAuAlongJ2000XIsOffsetByTheBias)
{
    // ICRF minus J2000 coordinates from ERFA: about 10.6 km in y and 12.1 km
    // in z, with these signs; the opposite turn gives the opposite signs.
    constexpr double kAu = 149597870.7;
    const Eigen::Vector3d inJ2000(kAu, 0.0, 0.0);
    const Eigen::Vector3d offset = InertialFrame::equatorJ2000()->orientation() * inJ2000 - inJ2000;
    EXPECT_TRUE(testsupport::vectorsNear(offset, Eigen::Vector3d(-0.000001, -10.588956, 12.051929), 2e-6));
}
