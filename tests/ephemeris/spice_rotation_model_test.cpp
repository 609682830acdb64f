#include "app/ephemeris/spice_rotation_model.h"

#include "app/ephemeris/iau_lunar_rotation_model.h"
#include "app/ephemeris/spice_frame.h"
#include "common/constants.h"
#include "tavril/scene/counted_ptr.h"

#include "SpiceUsr.h"

#include "tests/support/frame_kernel_text.h"
#include "tests/support/spice_error_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using tavril::makeCounted;

namespace {

// The Earth's turn in the test kernel, radians per second.
const double kSpin = 360.0 * kRadiansPerDegree / 86400.0;

class SpiceRotationModelTest : public testsupport::SpiceErrorFixture {
protected:
    void SetUp() override
    {
        SpiceErrorFixture::SetUp();
        // A frame tilted from J2000 by [20]_3 [30]_1 [40]_3, and the Earth turning once a day about the J2000 pole.
        ASSERT_TRUE(load(writeFile("tilted.tf",
            "KPL/FK\n\\begindata\nFRAME_TILTED = 1400001\nFRAME_1400001_NAME = 'TILTED'\nFRAME_1400001_CLASS = 4\n"
            "FRAME_1400001_CLASS_ID = 1400001\nTKFRAME_1400001_RELATIVE = 'J2000'\nTKFRAME_1400001_SPEC = 'ANGLES'\n"
            "TKFRAME_1400001_ANGLES = ( 20 30 40 )\nTKFRAME_1400001_AXES = ( 3 1 3 )\n"
            "TKFRAME_1400001_UNITS = 'DEGREES'\n"
            "BODY399_POLE_RA = 0\nBODY399_POLE_DEC = 90\nBODY399_PM = ( 0 360 )\n\\begintext\n")));
    }

    // M, which turns TILTED coordinates into J2000 ones.
    static Eigen::Matrix3d tilt()
    {
        return (Eigen::AngleAxisd(-20 * kRadiansPerDegree, Eigen::Vector3d::UnitZ())
            * Eigen::AngleAxisd(-30 * kRadiansPerDegree, Eigen::Vector3d::UnitX())
            * Eigen::AngleAxisd(-40 * kRadiansPerDegree, Eigen::Vector3d::UnitZ()))
            .toRotationMatrix();
    }
};

} // namespace

TEST_F(SpiceRotationModelTest, OrientationIsTheToolkitsRotationReadRowByRow)
{
    const auto model = makeCounted<SpiceRotationModel>("TILTED", "J2000");
    const Eigen::Quaterniond q = model->orientation(1e8);
    EXPECT_NEAR(q.norm(), 1.0, 1e-15);
    EXPECT_TRUE(q.toRotationMatrix().isApprox(tilt(), 1e-15)) << q.toRotationMatrix();
    EXPECT_TRUE(model->angularVelocity(1e8).isZero(1e-20));
    EXPECT_EQ(model->className(), "RotationModel");

    const auto frame = makeCounted<SpiceFrame>("TILTED");
    EXPECT_TRUE(frame->orientation(-3e8).toRotationMatrix().isApprox(tilt(), 1e-15));
    EXPECT_EQ(frame->className(), "Frame");
    EXPECT_FALSE(error()->hasFailed());
}

TEST_F(SpiceRotationModelTest, AngularVelocityComesFromTheStateTransform)
{
    const double t = 12345.0;
    // The Earth turns about the J2000 pole: in J2000 axes, and in the tilted frame's.
    const auto earth = makeCounted<SpiceFrame>("IAU_EARTH");
    EXPECT_TRUE(earth->angularVelocity(t).isApprox(Eigen::Vector3d(0.0, 0.0, kSpin), 1e-14));
    const auto model = makeCounted<SpiceRotationModel>("IAU_EARTH", "TILTED");
    EXPECT_TRUE(model->angularVelocity(t).isApprox(tilt().transpose() * Eigen::Vector3d(0.0, 0.0, kSpin), 1e-14));
    // The prime meridian at W = 360 d degrees lies 90 degrees past the node, so x turns from +y.
    const double angle = kSpin * t + 0.5 * kPi;
    EXPECT_TRUE(earth->orientation(t).toRotationMatrix().col(0).isApprox(
        Eigen::Vector3d(std::cos(angle), std::sin(angle), 0.0), 1e-14));

    // A point fixed on the Earth is at rest in its frame's state transform.
    const Eigen::Vector3d fixed(4000.0, -2500.0, 3000.0);
    const Eigen::Vector3d position = earth->orientation(t) * fixed;
    Eigen::Matrix<double, 6, 1> inertial;
    inertial << position, earth->angularVelocity(t).cross(position);
    const Eigen::Matrix<double, 6, 1> inFrame = earth->stateTransform(t) * inertial;
    EXPECT_TRUE(inFrame.head<3>().isApprox(fixed, 1e-14));
    EXPECT_LT(inFrame.tail<3>().norm(), 1e-15);
}

TEST_F(SpiceRotationModelTest, FailuresAreLoggedNamedAndReset)
{
    // No axes: NaN, never the identity, which would place a body as if its frame were not turned.
    const auto model = makeCounted<SpiceRotationModel>("IAU_MARS", "J2000");
    EXPECT_TRUE(model->orientation(0.0).coeffs().array().isNaN().all());
    EXPECT_FALSE(failed_c());
    const qint64 oneReport = logSize();
    EXPECT_GT(oneReport, 0);
    EXPECT_TRUE(model->angularVelocity(0.0).array().isNaN().all());
    EXPECT_FALSE(failed_c());
    const auto frame = makeCounted<SpiceFrame>("NO_SUCH_FRAME");
    EXPECT_TRUE(frame->orientation(0.0).coeffs().array().isNaN().all());
    EXPECT_TRUE(frame->angularVelocity(0.0).array().isNaN().all());
    EXPECT_TRUE(error()->hasFailed());
    EXPECT_EQ(error()->reportCount(), 4);
    EXPECT_EQ(error()->failedFrames(), (QStringList { "IAU_MARS", "IAU_MARS", "NO_SUCH_FRAME", "NO_SUCH_FRAME" }));
    EXPECT_TRUE(error()->failedBodies().isEmpty());

    // The failing name is the body's frame even when the other frame is the unknown one.
    makeCounted<SpiceRotationModel>("TILTED", "NO_SUCH_FRAME")->orientation(0.0);
    EXPECT_EQ(error()->failedFrames().last(), "TILTED");

    error()->setEnabled(false);
    frame->orientation(0.0);
    EXPECT_FALSE(failed_c());
    EXPECT_EQ(error()->reportCount(), 5);
    EXPECT_EQ(error()->failedFrames().size(), 5);
}

TEST_F(SpiceRotationModelTest, FramesThatCannotBeTurnedGiveNoAxesAndSayWhy)
{
    // Fixed-offset frames relative to each other in a loop, one relative to a
    // frame no kernel defines, one whose angles have no unit, a loop of 100
    // frames, and chains of 100 and 101 frames down to J2000.
    ASSERT_TRUE(load(writeFile("broken.tf",
        std::string("KPL/FK\n\\begindata\n")
            + testsupport::fixedOffsetFrame("LOOP_A", 1400101, "LOOP_B")
            + testsupport::fixedOffsetFrame("LOOP_B", 1400102, "LOOP_A")
            + testsupport::fixedOffsetFrame("ORPHAN", 1400103, "NOWHERE")
            + testsupport::fixedOffsetFrame("NO_UNITS", 1400104, "J2000",
                "TKFRAME_1400104_SPEC = 'ANGLES'\nTKFRAME_1400104_ANGLES = ( 10 20 30 )\n"
                "TKFRAME_1400104_AXES = ( 3 1 3 )\n")
            + testsupport::fixedOffsetChain("LOOP100", 1410000, 100, "LOOP100_1")
            + testsupport::fixedOffsetChain("CHAIN100", 1420000, 100, "J2000")
            + testsupport::fixedOffsetChain("CHAIN101", 1430000, 101, "J2000") + "\\begintext\n")));
    struct Case {
        const char* frame;
        const char* reasonPart;
    };
    const Case cases[] = {
        { "LOOP_A", "comes back to itself after 2 links: the loaded frame definitions refer back to themselves" },
        { "ORPHAN", "'NOWHERE'" },
        { "NO_UNITS", "TKFRAME_1400104_UNITS" },
        { "LOOP100_1", "comes back to itself after 100 links: the loaded frame definitions refer back to themselves" },
        { "CHAIN101_1", "has more than 100 links, the most the frame subsystem follows." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const SpiceError::FailureWatch watch;
        const auto frame = makeCounted<SpiceFrame>(c.frame);
        EXPECT_TRUE(frame->orientation(1e8).coeffs().array().isNaN().all());
        EXPECT_TRUE(frame->angularVelocity(1e8).array().isNaN().all());
        const auto model = makeCounted<SpiceRotationModel>(c.frame, "IAU_EARTH");
        EXPECT_TRUE(model->orientation(1e8).coeffs().array().isNaN().all());
        EXPECT_TRUE(model->angularVelocity(1e8).array().isNaN().all());
        EXPECT_FALSE(failed_c());
        EXPECT_EQ(error()->failedFrames().last(), c.frame);
        EXPECT_EQ(watch.failedFrame(), c.frame);
        EXPECT_TRUE(watch.failureReason().contains(QLatin1String(c.reasonPart))) << watch.failureReason().toStdString();
        // The log holds the same reason.
        QIODevice* log = error()->log();
        ASSERT_TRUE(log->open(QIODevice::ReadOnly));
        const QByteArray text = log->readAll();
        log->close();
        EXPECT_TRUE(text.contains(c.reasonPart));
        error()->clearLog();
    }

    // A chain of as many links as the toolkit follows turns.
    const auto chain = makeCounted<SpiceFrame>("CHAIN100_1");
    EXPECT_TRUE(chain->orientation(1e8).toRotationMatrix().isIdentity(1e-15));
    EXPECT_TRUE(chain->angularVelocity(1e8).isZero(0.0));
    EXPECT_EQ(error()->reportCount(), 0);
}

TEST_F(SpiceRotationModelTest, TheMoonsFrameAgreesWithTheLunarRotationSeries)
{
    if (testsupport::spiceDataDirectory().empty()) {
        GTEST_SKIP() << "The shared SPICE kernels (../shared/data/spice beside the repository) are absent.";
    }
    ASSERT_TRUE(load(testsupport::spiceDataFile("cspyce/pck00010.tpc")));
    const auto frame = makeCounted<SpiceFrame>("IAU_MOON");
    const auto series = makeCounted<IAULunarRotationModel>();
    double largest = 0.0;
    for (double t = -3.2e9; t < 3.2e9; t += 86400.0 * 365.25 * 1.7) {
        largest = std::max(largest, frame->orientation(t).angularDistance(series->orientation(t)));
    }
    // The same IAU series with the same constants, 1899 to 2101: they agree to the rounding of prime
    // meridian angles of up to 1e4 radians (1.8e-12 rad found).
    EXPECT_LT(largest, 1e-11);
}
