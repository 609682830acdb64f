#include "app/ephemeris/spice_trajectory.h"

#include "app/ephemeris/spice_error.h"
#include "tavril/scene/counted_ptr.h"

#include "SpiceUsr.h"

#include "tests/support/daf_writer.h"
#include "tests/support/scene_builders.h"
#include "tests/support/spice_error_fixture.h"

#include <gtest/gtest.h>

namespace {

class SpiceTrajectoryTest : public testsupport::SpiceErrorFixture {
protected:
    // The Earth relative to the Earth-Moon barycentre over [-1000, 1000] s: a type 2
    // segment of one degree-1 record, so the position is (100 + t, 200 - 2 t, 300).
    std::string earthKernel()
    {
        testsupport::DafWriter writer("DAF/SPK", 2, 6);
        writer.addArray({ -1000.0, 1000.0 }, { 399, 3, 1, 2 }, "EARTH",
            { 0.0, 1000.0, 100.0, 1000.0, 200.0, -2000.0, 300.0, 0.0, -1000.0, 2000.0, 8.0, 1.0 });
        return writeFile("earth.bsp", writer.bytes());
    }
};

} // namespace

TEST_F(SpiceTrajectoryTest, StatesComeFromTheToolkitWithinTheValidRange)
{
    ASSERT_TRUE(load(earthKernel()));
    const auto trajectory = tavril::makeCounted<SpiceTrajectory>(399, 3, "J2000");
    const tavril::StateVector state = trajectory->state(250.0);
    EXPECT_EQ(state.position, Eigen::Vector3d(350.0, -300.0, 300.0));
    EXPECT_EQ(state.velocity, Eigen::Vector3d(1.0, -2.0, 0.0));
    // The reverse direction and another inertial frame.
    EXPECT_EQ(tavril::makeCounted<SpiceTrajectory>(3, 399, "J2000")->state(250.0).position,
        Eigen::Vector3d(-350.0, 300.0, -300.0));
    EXPECT_NE(tavril::makeCounted<SpiceTrajectory>(399, 3, "ECLIPJ2000")->state(250.0).position.y(), -300.0);

    // Clamped to the valid range: first to its end, then to its start.
    trajectory->setValidRange(-100.0, 100.0);
    EXPECT_EQ(trajectory->state(5000.0).position, trajectory->state(100.0).position);
    EXPECT_EQ(trajectory->state(-5000.0).position, trajectory->state(-100.0).position);
    EXPECT_EQ(trajectory->state(-5000.0).position, Eigen::Vector3d(0.0, 400.0, 300.0));
    EXPECT_FALSE(error()->hasFailed());
    EXPECT_EQ(error()->reportCount(), 0);
}

TEST_F(SpiceTrajectoryTest, FailuresAreLoggedNamedAndReset)
{
    ASSERT_TRUE(load(earthKernel()));
    const auto mars = tavril::makeCounted<SpiceTrajectory>(499, 3, "J2000");
    qint64 firstReport = 0;
    for (int call = 1; call <= 101; ++call) {
        // No position, rather than a made-up one at the centre.
        const tavril::StateVector state = mars->state(0.0);
        EXPECT_TRUE(state.position.array().isNaN().all()) << state.position.transpose();
        EXPECT_TRUE(state.velocity.array().isNaN().all()) << state.velocity.transpose();
        EXPECT_FALSE(failed_c());
        if (call == 1) {
            firstReport = logSize();
            EXPECT_GT(firstReport, 0);
        }
    }
    EXPECT_TRUE(error()->hasFailed());
    EXPECT_EQ(error()->reportCount(), 101);
    EXPECT_EQ(logSize(), 100 * firstReport);
    EXPECT_EQ(error()->failedBodies(), QStringList(QVector<QString>(101, "MARS").toList()));

    // Outside the data's coverage, in a frame that is not known, and with capture off.
    error()->clearFailures();
    tavril::makeCounted<SpiceTrajectory>(399, 3, "J2000")->state(5000.0);
    tavril::makeCounted<SpiceTrajectory>(399, 3, "NO_SUCH_FRAME")->state(0.0);
    // A time that is not a number passes the clamping and finds no data.
    EXPECT_FALSE(tavril::makeCounted<SpiceTrajectory>(399, 3, "J2000")->state(std::nan("")).position.allFinite());
    EXPECT_EQ(error()->failedBodies(), (QStringList { "EARTH", "EARTH", "EARTH" }));
    error()->setEnabled(false);
    tavril::makeCounted<SpiceTrajectory>(399, 3, "NO_SUCH_FRAME")->state(0.0);
    EXPECT_FALSE(failed_c());
    EXPECT_EQ(error()->failedBodies().size(), 3);
    EXPECT_EQ(error()->reportCount(), 104);
}

// Past the end of its kernel a body has no position, and neither has a body
// about it; clamped to the kernel's span it keeps the state at the end.
TEST_F(SpiceTrajectoryTest, PastItsDataABodyAndThoseAboutItHaveNoPosition)
{
    ASSERT_TRUE(load(earthKernel()));
    const auto trajectory = tavril::makeCounted<SpiceTrajectory>(399, 3, "J2000");
    const auto earth = testsupport::makeEntity("Earth", trajectory);
    const auto moon = testsupport::makeFixedEntity("Moon", Eigen::Vector3d(384400.0, 0.0, 0.0), earth);
    for (const tavril::Entity* body : { earth.get(), moon.get() }) {
        SCOPED_TRACE(body->name());
        EXPECT_TRUE(body->position(250.0).allFinite());
        EXPECT_FALSE(body->position(5000.0).allFinite());
        EXPECT_FALSE(body->state(5000.0).position.allFinite());
        EXPECT_FALSE(body->state(5000.0).velocity.allFinite());
    }
    EXPECT_EQ(moon->position(250.0), Eigen::Vector3d(384750.0, -300.0, 300.0));
    EXPECT_EQ(error()->failedBodies().first(), "EARTH");

    trajectory->setValidRange(-1000.0, 1000.0);
    const tavril::StateVector end = moon->state(5000.0);
    EXPECT_EQ(end.position, Eigen::Vector3d(385500.0, -1800.0, 300.0));
    EXPECT_EQ(end.velocity, Eigen::Vector3d(1.0, -2.0, 0.0));
}

TEST_F(SpiceTrajectoryTest, LongBodyNamesAreRecordedWhole)
{
    const std::string name = "ORRELIS TEST PROBE WITH A LONG NAME1";
    ASSERT_EQ(name.size(), 36u);
    ASSERT_TRUE(load(
        writeFile("names.tk", "KPL/PCK\n\\begindata\nNAIF_BODY_NAME = '" + name + "'\nNAIF_BODY_CODE = -424242\n")));
    tavril::makeCounted<SpiceTrajectory>(-424242, 399, "J2000")->state(0.0);
    EXPECT_EQ(error()->failedBodies(), QStringList { QString::fromStdString(name) });
}

// A failure names the body as the user knows it: the catalog body the
// trajectory moves, where one was given; else the toolkit's name, or the code
// where the toolkit has none.
TEST_F(SpiceTrajectoryTest, FailuresNameTheCatalogBodyThatStandsForTheCode)
{
    struct Case {
        int target;
        const char* bodyName;
        const char* recorded;
    } cases[] = {
        { -992, "Jumper", "Jumper" },
        { -992, "", "-992" },
        { 499, "", "MARS" },
        { 499, "Red Planet", "Red Planet" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recorded);
        error()->clearFailures();
        const auto trajectory = tavril::makeCounted<SpiceTrajectory>(c.target, 10, "J2000");
        trajectory->setBodyName(QString::fromUtf8(c.bodyName));
        EXPECT_FALSE(trajectory->state(0.0).position.allFinite());
        EXPECT_FALSE(failed_c());
        EXPECT_EQ(error()->failedBodies(), QStringList { QString::fromUtf8(c.recorded) });
    }
}

TEST_F(SpiceTrajectoryTest, DescribesItself)
{
    const auto trajectory = tavril::makeCounted<SpiceTrajectory>(-82, 6, "J2000");
    EXPECT_EQ(trajectory->className(), "Trajectory");
    EXPECT_EQ(trajectory->boundingSphereRadius(), 1e12);
    EXPECT_FALSE(trajectory->isPeriodic());
    trajectory->setPeriod(86400.0);
    EXPECT_TRUE(trajectory->isPeriodic());
    EXPECT_EQ(trajectory->period(), 86400.0);
}

TEST_F(SpiceTrajectoryTest, RangeEndsWithinRoundingOfTheDataMoveOntoIt)
{
    // The Earth about the barycentre over [0, 100] and [200, 300] s, and the Moon over [0, 1000] s.
    testsupport::DafWriter writer("DAF/SPK", 2, 6);
    const std::vector<double> resting { 0.0, 1.0e6, 100.0, 0.0, 200.0, 0.0, 300.0, 0.0, -1.0e6, 2.0e6, 8.0, 1.0 };
    writer.addArray({ 0.0, 100.0 }, { 399, 3, 1, 2 }, "EARTH", resting);
    writer.addArray({ 200.0, 300.0 }, { 399, 3, 1, 2 }, "EARTH", resting);
    writer.addArray({ 0.0, 1000.0 }, { 301, 3, 1, 2 }, "MOON", resting);
    ASSERT_TRUE(load(writeFile("gaps.bsp", writer.bytes())));

    const double rounding = 1.0e-3;
    struct Case {
        double start;
        double end;
        double fittedStart;
        double fittedEnd;
    };
    const Case cases[] = {
        { 50.0, 100.0004, 50.0, 100.0 },
        { 199.9996, 250.0, 200.0, 250.0 },
        { 199.9996, 300.0009, 200.0, 300.0 },
        // Inside the data, or further out than rounding: kept, so that what lies beyond is still told.
        { 0.0, 100.0, 0.0, 100.0 },
        { 50.0, 250.0, 50.0, 250.0 },
        { 50.0, 100.002, 50.0, 100.002 },
        { 150.0, 160.0, 150.0, 160.0 },
        { -1.0, 400.0, -1.0, 400.0 },
        // The Moon's data do not cover the Earth's gap.
        { 100.0005, 120.0, 100.0005, 120.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " to " << c.end);
        const auto trajectory = tavril::makeCounted<SpiceTrajectory>(399, 3, "J2000");
        trajectory->setValidRange(c.start, c.end);
        trajectory->fitValidRangeToData(rounding);
        EXPECT_EQ(trajectory->startTime(), c.fittedStart);
        EXPECT_EQ(trajectory->endTime(), c.fittedEnd);
    }

    // Evaluated at its own ends, a fitted range asks for no time past the data.
    const auto fitted = tavril::makeCounted<SpiceTrajectory>(399, 3, "J2000");
    fitted->setValidRange(199.9996, 300.0009);
    fitted->fitValidRangeToData(rounding);
    EXPECT_EQ(fitted->state(199.9996).position, Eigen::Vector3d(100.0, 200.0, 300.0));
    EXPECT_EQ(fitted->state(300.0009).position, Eigen::Vector3d(100.0, 200.0, 300.0));
    EXPECT_EQ(error()->reportCount(), 0);
}
