#include "app/ephemeris/gust86_orbit.h"
#include "app/ephemeris/l1_orbit.h"
#include "app/ephemeris/mars_sat_orbit.h"
#include "app/ephemeris/satellite_theory_tables.h"
#include "app/ephemeris/tass17_orbit.h"

#include "common/constants.h"
#include "tests/support/shared_data.h"
#include "tests/support/spice_toolkit_fixture.h"

#include "spice/SpiceUsr.h"

#include <Eigen/Geometry>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using tavril::CountedPtr;
using tavril::Trajectory;

namespace {

// The ends of the program's time range: 0001-01-01 01:00 TDB (Julian calendar)
// and 9999-01-01 00:00 TDB.
constexpr double kEarliestTime = -63082494000.0;
constexpr double kLatestTime = 252424036800.0;

double secondsFromJulianDate(double julianDate)
{
    return (julianDate - 2451545.0) * kSecondsPerDay;
}

// First-order bound on the relative velocity error of the element-to-state
// step, which takes the velocity of the Kepler orbit through the momentary
// elements and so drops the rates of the periodic terms: a·|λ̇| for the mean
// longitude, up to 2a·|ż| and 2a·|ζ̇| for the other elements, and ȧ for the
// size (ȧ/a = −⅔·ṅ/n where the theory gives n). Each rate is at most Σ|A·ν|
// over its series, relative to a·n.
double sumOfRates(const PeriodicSeries& series)
{
    double sum = 0.0;
    for (int i = 0; i < series.count; ++i) {
        sum += std::abs(series.terms[i].amplitude * series.terms[i].frequency);
    }
    return sum;
}

double sumOfRates(const Gust86Series& series)
{
    double sum = 0.0;
    for (int i = 0; i < series.count; ++i) {
        double frequency = 0.0;
        for (int j = 0; j < 15; ++j) {
            frequency += series.terms[i].multipliers[j] * kGust86Arguments[j].rate;
        }
        sum += std::abs(series.terms[i].amplitude * frequency);
    }
    return sum;
}

// The long-period shifts of the TASS arguments move at most a few 1e-4 rad/day
// and are left out.
double sumOfRates(const TASS17Groups& groups)
{
    double sum = 0.0;
    for (int g = 0; g < groups.count; ++g) {
        sum += sumOfRates(groups.groups[g].series);
    }
    return sum;
}

double neglectedRateBound(double n, double lambdaRates, double zRates, double zetaRates, double sizeRate)
{
    return (lambdaRates + 2.0 * zRates + 2.0 * zetaRates) / n + sizeRate;
}

struct Moon {
    std::string name; // as in the Horizons file
    std::string theory;
    CountedPtr<Trajectory> orbit;
    double period; // s, from the theory's published mean motion or the moon's sidereal period
    double periodTolerance; // relative
    double inclination; // published, to the planet's equator, degrees
    std::function<Eigen::Vector3d(double)> pole; // the planet's pole in ICRF axes at t
    double velocityTolerance; // relative
};

std::vector<Moon> allMoons()
{
    std::vector<Moon> moons;
    const auto fixedPole = [](const Eigen::Matrix3d& rotation) {
        const Eigen::Vector3d pole = rotation.col(2);
        return [pole](double) { return pole; };
    };

    const char* l1Names[] = { "io", "europa", "ganymede", "callisto" };
    const double l1MeanMotions[] = { 3.5515522861824, 1.76932271112347, 0.878207923589328, 0.376486233433828 };
    const double l1Inclinations[] = { 0.05, 0.47, 0.20, 0.19 };
    for (int i = 0; i < 4; ++i) {
        const L1Satellite& m = kL1Satellites[i];
        const double a = m.a.terms[0].amplitude;
        moons.push_back({ l1Names[i], "l12", L1Orbit::create(i), 2 * kPi / l1MeanMotions[i] * kSecondsPerDay, 1e-11,
            l1Inclinations[i], fixedPole(L1Orbit::jovianEquatorToJ2000()),
            neglectedRateBound(m.meanMotion, sumOfRates(m.lambda), sumOfRates(m.z), sumOfRates(m.zeta),
                sumOfRates(m.a) / (a * m.meanMotion)) });
    }

    const char* gust86Names[] = { "miranda", "ariel", "umbriel", "titania", "oberon" };
    const double gust86Rates[] = { 4.44519055, 2.492952519, 1.516148111, 0.721718509, 0.46669212 };
    const double gust86Inclinations[] = { 4.23, 0.26, 0.13, 0.34, 0.06 };
    for (int i = 0; i < 5; ++i) {
        const Gust86Satellite& m = kGust86Satellites[i];
        const double n = m.lambdaRate;
        moons.push_back({ gust86Names[i], "gust86", Gust86Orbit::create(i), 2 * kPi / gust86Rates[i] * kSecondsPerDay,
            1e-11, gust86Inclinations[i], fixedPole(Gust86Orbit::uranianEquatorToJ2000()),
            neglectedRateBound(n, sumOfRates(m.lambda), sumOfRates(m.z), sumOfRates(m.zeta),
                2.0 / 3.0 * sumOfRates(m.meanMotion) / (n * n)) });
    }

    const char* marsNames[] = { "phobos", "deimos" };
    // Published sidereal periods, days; the theory's period of the mean
    // longitude differs from them by under 1e-3.
    const double marsPeriodDays[] = { 0.31891023, 1.2624407 };
    // Deimos turns about a Laplace plane 0.9° off the equator of Mars, at 1.79° to it.
    const double marsInclinations[] = { 1.09, 1.79 };
    for (int i = 0; i < 2; ++i) {
        const MarsSatSatellite& m = kMarsSatSatellites[i];
        moons.push_back({ marsNames[i], "marssat", MarsSatOrbit::create(i), marsPeriodDays[i] * kSecondsPerDay, 1e-3,
            marsInclinations[i], [](double t) { return Eigen::Vector3d(MarsSatOrbit::marsEquatorToJ2000(t).col(2)); },
            neglectedRateBound(m.meanMotion, sumOfRates(m.lambda), sumOfRates(m.z), sumOfRates(m.zeta),
                sumOfRates(m.a) / (m.initial[0] * m.meanMotion)) });
    }

    const char* tassNames[] = { "mimas", "enceladus", "tethys", "dione", "rhea", "titan", "iapetus", "hyperion" };
    // The theory's reference mean motions, rad/day.
    const double tassMeanMotions[] = { 6.667061728782, 4.585536751534, 3.328306445055, 2.295717646433, 1.390853715957,
        0.3940425676910, 0.07920197763193, 0.2953088138695 };
    const double tassInclinations[] = { 1.57, 0.01, 1.12, 0.02, 0.35, 0.35, 15.47, 0.43 };
    for (int i = 0; i < 8; ++i) {
        const TASS17Satellite& m = kTASS17Satellites[i];
        moons.push_back({ tassNames[i], "tass17", TASS17Orbit::create(i), 2 * kPi / tassMeanMotions[i] * kSecondsPerDay,
            1e-11, tassInclinations[i], fixedPole(TASS17Orbit::saturnEquatorToIcrf()),
            neglectedRateBound(m.meanMotion, sumOfRates(m.lambdaGroups), sumOfRates(m.zGroups),
                sumOfRates(m.zetaGroups), 2.0 / 3.0 * sumOfRates(m.meanMotionGroups) / m.meanMotion) });
    }
    return moons;
}

} // namespace

TEST(SatelliteOrbits, ReportTheirPeriods)
{
    for (const Moon& moon : allMoons()) {
        SCOPED_TRACE(moon.name);
        ASSERT_TRUE(moon.orbit);
        EXPECT_EQ(moon.orbit->className(), "Trajectory");
        EXPECT_TRUE(moon.orbit->isPeriodic());
        EXPECT_NEAR(moon.orbit->period(), moon.period, moon.periodTolerance * moon.period);
        EXPECT_EQ(moon.orbit->startTime(), -std::numeric_limits<double>::infinity());
        EXPECT_EQ(moon.orbit->endTime(), std::numeric_limits<double>::infinity());
    }
}

TEST(SatelliteOrbits, UnknownSatelliteGivesNull)
{
    for (int satellite : { -1, 5 }) {
        EXPECT_FALSE(Gust86Orbit::create(satellite)) << satellite;
    }
    for (int satellite : { -1, 4 }) {
        EXPECT_FALSE(L1Orbit::create(satellite)) << satellite;
    }
    for (int satellite : { -1, 2 }) {
        EXPECT_FALSE(MarsSatOrbit::create(satellite)) << satellite;
    }
    for (int satellite : { -1, 8 }) {
        EXPECT_FALSE(TASS17Orbit::create(satellite)) << satellite;
    }
}

// JPL Horizons states at JD 2460947.0 with per-component tolerances of
// 0.5·10^−d AU: coarse gates for frame, unit and sign errors, not accuracy.
TEST(SatelliteOrbits, AgreeWithHorizonsWithinCoarseTolerances)
{
    const std::string path = testsupport::sharedDataPath("sattheories/tests/horizons_2025-09-28T12TT.csv");
    if (path.empty()) {
        GTEST_SKIP() << "../shared/data/sattheories/tests/horizons_2025-09-28T12TT.csv is not there";
    }
    const std::vector<Moon> moons = allMoons();
    std::ifstream file(path);
    std::string line;
    int checked = 0;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("theory,", 0) == 0) {
            continue;
        }
        std::vector<std::string> fields;
        std::istringstream columns(line);
        for (std::string field; std::getline(columns, field, ',');) {
            fields.push_back(field);
        }
        ASSERT_EQ(fields.size(), 15u) << line;
        const auto moon = std::find_if(
            moons.begin(), moons.end(), [&](const Moon& m) { return m.theory == fields[0] && m.name == fields[1]; });
        ASSERT_NE(moon, moons.end()) << line;
        SCOPED_TRACE(moon->name);

        const tavril::StateVector state = moon->orbit->state(secondsFromJulianDate(std::stod(fields[2])));
        for (int k = 0; k < 6; ++k) {
            int digits = std::stoi(fields[9 + k]);
            // With the Chebyshev terms L1 puts Ganymede's z about 87 km from
            // Horizons, past the 75 km gate: it gets the next looser one.
            if (moon->name == "ganymede" && k == 2) {
                --digits;
            }
            const double toleranceAu = 0.5 * std::pow(10.0, -digits);
            const double reference = std::stod(fields[3 + k]);
            const double actual = k < 3 ? state.position[k] / kKilometersPerAu
                                        : state.velocity[k - 3] / kKilometersPerAu * kSecondsPerDay;
            EXPECT_NEAR(actual, reference, toleranceAu) << "component " << k;
        }
        ++checked;
    }
    EXPECT_EQ(checked, 19);
}

TEST(SatelliteOrbits, VelocityMatchesPositionDerivativeWithinNeglectedRates)
{
    // The central difference over ±period/2000 errs by (2π/2000)²/6 ≈ 2e-6.
    const double differenceError = 1e-5;
    for (const Moon& moon : allMoons()) {
        SCOPED_TRACE(moon.name);
        const double step = moon.orbit->period() / 2000.0;
        double largest = 0.0;
        for (double t = -3.2e9; t < 3.2e9; t += 6.3e7) {
            const tavril::StateVector state = moon.orbit->state(t);
            const Eigen::Vector3d derivative
                = (moon.orbit->position(t + step) - moon.orbit->position(t - step)) / (2.0 * step);
            largest = std::max(largest, (derivative - state.velocity).norm() / state.velocity.norm());
        }
        EXPECT_LE(largest, moon.velocityTolerance + differenceError) << "bound " << moon.velocityTolerance;
        RecordProperty(moon.name + "RelativeVelocityError", std::to_string(largest));
        RecordProperty(moon.name + "RelativeVelocityBound", std::to_string(moon.velocityTolerance));
    }
}

// Every moon orbits its planet prograde, close to the planet's equator; the
// margin covers the spread of published values and the osculating wobble.
TEST(SatelliteOrbits, OrbitNormalsLieNearTheirPlanetsPole)
{
    const double margin = 1.0;
    for (const Moon& moon : allMoons()) {
        SCOPED_TRACE(moon.name);
        double largest = 0.0;
        for (double t = -7.9e8; t < 8.0e8; t += 3.3e7) {
            const tavril::StateVector state = moon.orbit->state(t);
            const Eigen::Vector3d normal = state.position.cross(state.velocity).normalized();
            const double angle = std::acos(std::clamp(normal.dot(moon.pole(t)), -1.0, 1.0)) / kRadiansPerDegree;
            EXPECT_LE(angle, moon.inclination + margin) << "t " << t;
            largest = std::max(largest, angle);
        }
        RecordProperty(moon.name + "LargestInclination", std::to_string(largest));
    }
}

TEST(SatelliteOrbits, AnswerAtBothEndsOfTheTimeRange)
{
    for (const Moon& moon : allMoons()) {
        SCOPED_TRACE(moon.name);
        for (double t : { kEarliestTime, kLatestTime }) {
            const tavril::StateVector state = moon.orbit->state(t);
            EXPECT_TRUE(state.position.allFinite() && state.velocity.allFinite()) << t;
            EXPECT_LT(state.position.norm(), moon.orbit->boundingSphereRadius()) << t;
            EXPECT_GT(state.position.norm(), 0.5 * moon.orbit->state(0.0).position.norm()) << t;
        }
    }
}

// The z axes of the theory frames are the planets' poles: the IAU values
// (Mars and Saturn as the frames define them; the Uranian frame's z axis is
// the pole the moons turn about, opposite the IAU north pole).
TEST(SatellitePlanetFrames, PolesPointWhereTheIAUPutsThem)
{
    struct Case {
        const char* planet;
        Eigen::Vector3d pole;
        double rightAscension; // degrees
        double declination;
        double tolerance;
    };
    const Case cases[] = {
        { "Mars at J2000", MarsSatOrbit::marsEquatorToJ2000(0.0).col(2), 317.68143, 52.8865, 1e-9 },
        { "Saturn", TASS17Orbit::saturnEquatorToIcrf().col(2), 40.589, 83.537, 0.002 },
        { "Jupiter", L1Orbit::jovianEquatorToJ2000().col(2), 268.056595, 64.495303, 0.02 },
        { "Uranus", Gust86Orbit::uranianEquatorToJ2000().col(2), 257.311 - 180.0, 15.175, 0.1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.planet);
        const double alpha = c.rightAscension * kRadiansPerDegree;
        const double delta = c.declination * kRadiansPerDegree;
        const Eigen::Vector3d expected(
            std::cos(delta) * std::cos(alpha), std::cos(delta) * std::sin(alpha), std::sin(delta));
        EXPECT_LE(std::acos(std::min(1.0, c.pole.normalized().dot(expected))) / kRadiansPerDegree, c.tolerance);
    }

    // The Mars frame moves with its pole: N − 0.1061° and J + 0.0609° a century later.
    const Eigen::Matrix3d later = MarsSatOrbit::marsEquatorToJ2000(36525.0 * kSecondsPerDay);
    const double node = (47.68143 - 0.1061) * kRadiansPerDegree;
    const double inclination = (37.1135 + 0.0609) * kRadiansPerDegree;
    EXPECT_TRUE(later.col(2).isApprox(Eigen::Vector3d(std::sin(inclination) * std::sin(node),
                                          -std::sin(inclination) * std::cos(node), std::cos(inclination)),
        1e-12));
}

class MartianSatellitesAgainstSpk : public testsupport::SpiceToolkitFixture { };

TEST_F(MartianSatellitesAgainstSpk, FollowTheJplEphemerisOf1971To1972)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    // mar022-1.bsp: JPL's Phobos and Deimos relative to the Mars barycentre,
    // given in the DE-118 frame, which the toolkit turns into J2000.
    ASSERT_TRUE(load(testsupport::spiceDataFile("spiceypytestkernels/mar022-1.bsp")));

    struct Case {
        int satellite;
        int naifCode;
        double tolerance; // km
    };
    // The two theories part by 6.1 km (Phobos) and 7.2 km (Deimos) at most over
    // the file's year; taking DE-118 (B1950-based) for J2000 would turn the
    // orbits by 0.7°, about 115 km at Phobos.
    const Case cases[] = { { 0, 401, 10.0 }, { 1, 402, 10.0 } };
    for (const Case& c : cases) {
        const auto orbit = MarsSatOrbit::create(c.satellite);
        double largest = 0.0;
        for (double jd = 2441226.0; jd < 2441591.0; jd += 3.7) {
            const double et = secondsFromJulianDate(jd);
            double state[6];
            double lightTime = 0.0;
            spkgeo_c(c.naifCode, et, "J2000", 499, state, &lightTime);
            ASSERT_FALSE(failed_c());
            const Eigen::Vector3d expected(state[0], state[1], state[2]);
            largest = std::max(largest, (orbit->state(et).position - expected).norm());
        }
        EXPECT_LT(largest, c.tolerance) << "satellite " << c.satellite;
    }
}
