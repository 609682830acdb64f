// The asteroid list that scripts/prepare-data.sh writes from the JPL
// Small-Body Database's objects in Debian's kstars-data; skipped without it.

#include "app/observations/orbit_list_files.h"

#include "common/constants.h"
#include "tavril/scene/orbital_elements.h"
#include "tests/support/scratch_directory.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The record's position at t as the swarm's vertex program finds it: four
// fixed-point steps of Kepler's equation (here in double precision).
Eigen::Vector3d fourStepPosition(const KeplerianSwarm::OrbitRecord& r, double sinceEpoch)
{
    const double e = r[1];
    const double m = double(r[2]) + sinceEpoch * double(r[3]);
    double E = m;
    for (int i = 0; i < 4; ++i) {
        E = m + e * std::sin(E);
    }
    const Eigen::Vector3d inPlane(r[0] * (std::cos(E) - e), r[0] * std::sin(E) * std::sqrt(1.0 - e * e), 0.0);
    return Eigen::Quaterniond(r[4], r[5], r[6], r[7]).normalized() * inPlane;
}

Eigen::Vector3d fourStepPosition(const tavril::OrbitalElements& elements, double t)
{
    const double e = elements.eccentricity;
    const double m = elements.meanAnomaly + (t - elements.epoch) * elements.meanMotion;
    double E = m;
    for (int i = 0; i < 4; ++i) {
        E = m + e * std::sin(E);
    }
    const double a = elements.periapsisDistance / (1.0 - e);
    return tavril::orbitOrientation(elements.inclination, elements.ascendingNode, elements.argumentOfPeriapsis)
        * Eigen::Vector3d(a * (std::cos(E) - e), a * std::sin(E) * std::sqrt(1.0 - e * e), 0.0);
}

} // namespace

TEST(AsteroidListData, EveryObjectLoadsAndCeresFollowsItsOrbit)
{
    const QString path = QString::fromUtf8(ORRELIS_DATA_DIR "/asteroids/asteroids.bin");
    if (!QFile::exists(path)) {
        GTEST_SKIP() << path.toStdString() << " is missing: scripts/prepare-data.sh makes it";
    }
    const auto swarm = loadBinaryAstorbFile(path);
    ASSERT_TRUE(swarm);
    // 7,099 objects, of which one (2002 PD153) has no mean anomaly.
    EXPECT_EQ(swarm->orbits().size(), 7098u);
    const double epoch = (59800.0 + 2400000.5 - kJ2000JulianDate) * kSecondsPerDay;
    EXPECT_DOUBLE_EQ(swarm->epoch(), epoch);

    // 1 Ceres as the Small-Body Database gives it (epoch MJD 59800).
    tavril::OrbitalElements ceres;
    const double a = 2.766619044655007;
    ceres.eccentricity = 0.07863575691875528;
    ceres.periapsisDistance = (1.0 - ceres.eccentricity) * a * kKilometersPerAu;
    ceres.inclination = 10.58679512153367 * kRadiansPerDegree;
    ceres.ascendingNode = 80.2664361119415 * kRadiansPerDegree;
    ceres.argumentOfPeriapsis = 73.53162522557164 * kRadiansPerDegree;
    ceres.meanAnomaly = 334.3271698971151 * kRadiansPerDegree;
    ceres.meanMotion = kTwoPi / (std::pow(a, 1.5) * 365.25 * kSecondsPerDay);
    ceres.epoch = epoch;
    const KeplerianSwarm::OrbitRecord& record = swarm->orbits().front();
    for (double days : { 0.0, 100.0, 1000.0 }) {
        SCOPED_TRACE(days);
        const double t = epoch + days * kSecondsPerDay;
        const Eigen::Vector3d exact = tavril::stateFromOrbitalElements(ceres, t).position;
        const double stepError = (fourStepPosition(ceres, t) - exact).norm();
        // Single-precision storage: a few tens of km at 2.8 au.
        EXPECT_LE((fourStepPosition(record, t - swarm->epoch()) - exact).norm(), stepError + 300.0)
            << "four-step error " << stepError << " km";
    }
}

// The tool on a sample in the database's layout: objects without one of the
// elements are left out, the others become records in file order.
TEST(AsteroidListData, ToolWritesTheBinaryList)
{
    testsupport::ScratchDirectory files;
    const QString source = files.write("asteroids.dat", R"json({"signature": {"version": "1.0"},
        "fields": ["full_name", "epoch_mjd", "e", "a", "q", "i", "om", "w", "ma"],
        "data": [["     1 Ceres (A801 AA)", "59800", ".07863575691875528", "2.766619044655007", "2.549",
                  "10.58679512153367", "80.2664361119415", "73.53162522557164", "334.3271698971151"],
                 ["       (2002 PD153)", "52500", "0.", "46.58", "46.58", "0.357", "140.06", "169.83", null],
                 ["     2 Pallas (A802 FA)", "59800", ".229986445975499", "2.769463340774141", "2.13",
                  "34.92714126736759", "172.9179047880803", "310.8426241527283", "315.0911121671828"]]})json");
    const QString output = files.path("asteroids.bin");
    QProcess tool;
    tool.start("/usr/bin/python3", { QString::fromUtf8(ORRELIS_SOURCE_DIR "/tools/make_asteroid_list.py"), source, output });
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const auto swarm = loadBinaryAstorbFile(output);
    ASSERT_TRUE(swarm);
    ASSERT_EQ(swarm->orbits().size(), 2u);
    EXPECT_FLOAT_EQ(swarm->orbits()[1][0], float(double(2.769463340774141f) * kKilometersPerAu));
    EXPECT_FLOAT_EQ(swarm->orbits()[1][1], 0.229986445975499f);
    EXPECT_DOUBLE_EQ(swarm->epoch(), (59800.0 + 2400000.5 - kJ2000JulianDate) * kSecondsPerDay);
}
