#include "app/ephemeris/tle_trajectory.h"

#include "common/constants.h"
#include "tests/support/debug_log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kWindow = TleTrajectory::kFallbackWindow;

const QString kLine1 = "1 88888U          80275.98708465  .00073094  13844-3  66816-4 0    87";
const QString kLine2 = "2 88888  72.8435 115.9689 0086731  52.6988 110.5714 16.05824518   103";

struct ElementSet {
    const char* name;
    QString line1;
    QString line2;
};

// Sets from Debian's python3-sgp4 verification file that stay in orbit for a
// year either way: a low sun-synchronous orbit (SGP4), a geostationary one and
// a resonant 12-hour Molniya orbit (SDP4).
const ElementSet kLongLivedSets[] = {
    { "LEO", "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836",
        "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550" },
    { "GEO", "1 24208U 96044A   06177.04061740 -.00000094  00000-0  10000-3 0  1600",
        "2 24208   3.8536  80.0121 0026640 311.0977  48.3000  1.00778054 36119" },
    { "Molniya", "1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813",
        "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656" },
};

// The line with `text` written over it from a column (counted from 1).
QString withColumns(QString line, int column, const QString& text)
{
    return line.replace(column - 1, text.size(), text);
}

// The line with the check digit of column 69 the sum of columns 1–68 gives
// (digits their value, '-' one, modulo 10).
QString withCheckDigit(QString line)
{
    int sum = 0;
    for (int i = 0; i < 68; ++i) {
        const QChar c = line.at(i);
        sum += c.isDigit() ? c.digitValue() : c == '-' ? 1 : 0;
    }
    return withColumns(line, 69, QString::number(sum % 10));
}

bool isFinite(const tavril::OrbitalElements& e)
{
    return std::isfinite(e.periapsisDistance) && std::isfinite(e.eccentricity) && std::isfinite(e.inclination)
        && std::isfinite(e.ascendingNode) && std::isfinite(e.argumentOfPeriapsis) && std::isfinite(e.meanAnomaly)
        && std::isfinite(e.meanMotion);
}

TEST(TleTrajectory, CreateRejectsBadLinesWithTheirMessage)
{
    struct Case {
        QString line1;
        QString line2;
        const char* message;
    };
    const Case cases[] = {
        { withColumns(kLine1, 69, "8"), kLine2, "TLE checksum error." },
        { kLine1, withColumns(kLine2, 69, "X"), "TLE checksum error." },
        { kLine1, "3" + kLine2.mid(1), "TLE parse error." },
        { kLine1.left(60), kLine2, "TLE parse error." },
        { kLine1, kLine2 + "Z", "TLE parse error." },
        { QString(), QString(), "TLE parse error." },
        // Every number written as "nan", with sound check digits: each field reads as zero.
        { "1 88888U          nan            nan        nan      nan      0    89",
            "2 88888 nan      nan      nan     nan      nan      nan           103",
            "TLE elements give no orbit: the mean motion is not above zero." },
        { kLine1, withCheckDigit(withColumns(kLine2, 53, " 0.00000000")),
            "TLE elements give no orbit: the mean motion is not above zero." },
        { kLine1, withCheckDigit(withColumns(kLine2, 53, "99999999.99")),
            "TLE elements give no orbit: the mean motion gives an orbit inside the Earth." },
    };
    for (const Case& c : cases) {
        testsupport::DebugLogCapture log;
        EXPECT_FALSE(TleTrajectory::create(c.line1, c.line2)) << c.line1.toStdString();
        EXPECT_EQ(log.messages(), std::vector<std::string> { c.message }) << c.line1.toStdString();
    }
}

TEST(TleTrajectory, IsAPeriodicTrajectoryOfTheElementSet)
{
    testsupport::DebugLogCapture log;
    const tavril::CountedPtr<TleTrajectory> trajectory = TleTrajectory::create(kLine1 + "\r\n", kLine2 + "\n");
    ASSERT_TRUE(trajectory);
    EXPECT_TRUE(log.messages().empty());
    EXPECT_EQ(trajectory->className(), "Trajectory");
    EXPECT_EQ(trajectory->model(), TleModel::Sgp4);
    EXPECT_TRUE(trajectory->isPeriodic());
    EXPECT_EQ(trajectory->startTime(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(trajectory->endTime(), std::numeric_limits<double>::infinity());

    const double period = 86400.0 / 16.05824518;
    EXPECT_NEAR(trajectory->period(), period, 1e-9);
    // Kepler's third law with the program's GM of the Earth.
    const double semiMajorAxis = std::cbrt(398600.4418 * std::pow(period / (2.0 * kPi), 2.0));
    EXPECT_NEAR(trajectory->boundingSphereRadius(), 1.1 * 1.0086731 * semiMajorAxis, 1e-6);
}

TEST(TleTrajectory, EpochIsTheElementSetsUtcInstant)
{
    const tavril::CountedPtr<TleTrajectory> trajectory = TleTrajectory::create(kLine1, kLine2);
    ASSERT_TRUE(trajectory);
    // 1980 day 275.98708465 UTC; TAI − UTC was 19 s, TT − TAI is 32.184 s and
    // TDB − TT below 2 ms.
    const double utcSeconds = (2444514.48708465 - 2451545.0) * 86400.0;
    EXPECT_NEAR(trajectory->epoch(), utcSeconds + 19.0 + 32.184, 2e-3);

    // Published position of the set 360 min after its epoch (km).
    const Eigen::Vector3d published(2456.10705566, -6071.93853760, 1222.89727783);
    EXPECT_LT((trajectory->position(trajectory->epoch() + 360.0 * 60.0) - published).norm(), 0.01);
}

TEST(TleTrajectory, FallsBackToTwoBodyMotionContinuouslyAYearFromEpoch)
{
    for (const ElementSet& set : kLongLivedSets) {
        SCOPED_TRACE(set.name);
        const tavril::CountedPtr<TleTrajectory> trajectory = TleTrajectory::create(set.line1, set.line2);
        ASSERT_TRUE(trajectory);
        const double epoch = trajectory->epoch();
        NoradPropagator model(trajectory->elements());

        for (const double side : { 1.0, -1.0 }) {
            const double edge = epoch + side * kWindow;
            // The window's end belongs to the model…
            const tavril::StateVector atEdge = trajectory->state(edge);
            EXPECT_LT((atEdge.position - model.propagate(side * kWindow / 60.0).position).norm(), 1e-6);
            // …a second beyond it to two-body motion from the state there.
            const tavril::OrbitalElements& fallback
                = side > 0 ? trajectory->elementsAfterWindow() : trajectory->elementsBeforeWindow();
            EXPECT_EQ(fallback.epoch, edge);
            const tavril::StateVector beyond = trajectory->state(edge + side);
            EXPECT_EQ(beyond.position, tavril::stateFromOrbitalElements(fallback, edge + side).position);
            // The step is the motion of one second: v·1 s, bent by gravity by
            // ½·GM/r²·(1 s)².
            const double r = atEdge.position.norm();
            const double bend = 0.5 * TleTrajectory::kEarthGm / (r * r);
            EXPECT_LE((beyond.position - atEdge.position - side * atEdge.velocity).norm(), bend * 1.01);
            EXPECT_LE((beyond.velocity - atEdge.velocity).norm(), 2.0 * bend * 1.01);
        }
    }
}

TEST(TleTrajectory, FallbackElementsStayFiniteForEquatorialAndDecayedOrbits)
{
    TleElements equatorial;
    equatorial.epoch = 2453912.5;
    equatorial.bstar = 1e-5;
    struct Case {
        const char* name;
        double revolutionsPerDay;
        double inclination;
        double eccentricity;
    };
    const Case cases[] = {
        { "equatorial LEO", 15.0, 0.0, 0.001 },
        { "retrograde equatorial LEO", 15.0, kPi, 0.001 },
        { "circular equatorial LEO", 15.0, 0.0, 0.0 },
        { "equatorial GEO", 1.0027, 0.0, 0.0002 },
        { "retrograde equatorial GEO", 1.0027, kPi, 0.0002 },
        { "circular equatorial GEO", 1.0027, 0.0, 0.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TleElements elements = equatorial;
        elements.meanMotion = c.revolutionsPerDay * 2.0 * kPi / 1440.0;
        elements.inclination = c.inclination;
        elements.eccentricity = c.eccentricity;
        const TleTrajectory trajectory(elements);
        EXPECT_TRUE(isFinite(trajectory.elementsBeforeWindow()));
        EXPECT_TRUE(isFinite(trajectory.elementsAfterWindow()));
        const double radius = trajectory.boundingSphereRadius() / 1.1;
        for (const double t : { -2.0 * kWindow, 2.0 * kWindow }) {
            const tavril::StateVector state = trajectory.state(trajectory.epoch() + t);
            EXPECT_NEAR(state.position.norm(), radius, 0.01 * radius);
            EXPECT_TRUE(state.velocity.allFinite());
        }
    }

    // A set of the verification file in its last stage of decay: the model
    // gives zero states (with one printed line each) a year out, and so do
    // the fallback elements.
    ::testing::internal::CaptureStdout();
    const tavril::CountedPtr<TleTrajectory> decayed
        = TleTrajectory::create("1 29141U 85108AA  06170.26783845  .99999999  00000-0  13519-0 0   718",
            "2 29141  82.4288 273.4882 0015848 277.2124  83.9133 15.93343074  6828");
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(decayed);
    EXPECT_EQ(printed.rfind("ERROR: a = ", 0), 0u);
    EXPECT_TRUE(isFinite(decayed->elementsBeforeWindow()));
    EXPECT_TRUE(isFinite(decayed->elementsAfterWindow()));
    for (const double t : { -2.0 * kWindow, 2.0 * kWindow }) {
        const tavril::StateVector state = decayed->state(decayed->epoch() + t);
        EXPECT_EQ(state.position, Eigen::Vector3d::Zero());
        EXPECT_EQ(state.velocity, Eigen::Vector3d::Zero());
    }
}

TEST(TleTrajectory, CopyStateTakesOverOrbitAndIntegrator)
{
    const ElementSet& molniya = kLongLivedSets[2];
    const tavril::CountedPtr<TleTrajectory> source = TleTrajectory::create(molniya.line1, molniya.line2);
    const tavril::CountedPtr<TleTrajectory> target = TleTrajectory::create(kLine1, kLine2);
    const tavril::CountedPtr<TleTrajectory> fresh = TleTrajectory::create(molniya.line1, molniya.line2);
    ASSERT_TRUE(source && target && fresh);
    const double epoch = source->epoch();

    target->copyState(nullptr);
    EXPECT_EQ(target->model(), TleModel::Sgp4);

    // The source's integrator stands at +2000 min: +1000 min is then reached
    // from there, not from the epoch.
    source->state(epoch + 2000.0 * 60.0);
    target->copyState(source.get());
    EXPECT_EQ(target->model(), TleModel::Sdp4);
    EXPECT_EQ(target->epoch(), epoch);
    EXPECT_EQ(target->elements().meanMotion, source->elements().meanMotion);
    const Eigen::Vector3d copied = target->position(epoch + 1000.0 * 60.0);
    EXPECT_EQ(copied, source->position(epoch + 1000.0 * 60.0));
    EXPECT_NE(copied, fresh->position(epoch + 1000.0 * 60.0));
    for (const double t : { -1.5 * kWindow, 1.5 * kWindow }) {
        EXPECT_EQ(target->position(epoch + t), source->position(epoch + t));
    }
}

} // namespace
