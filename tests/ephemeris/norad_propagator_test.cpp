#include "norad/norad_propagator.h"

#include "common/constants.h"
#include "tests/support/shared_data.h"

#include <Eigen/Geometry>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kRevPerDay = 2.0 * kPi / 1440.0; // in rad/min
// Unit roundoff of single precision.
constexpr double kSingleRoundoff = 5.9604644775390625e-8; // 2^-24

// Where Debian's python3-sgp4 keeps its verification element sets and the
// states its (revised) model gives for them.
const std::string kPythonSgp4Dir = "/usr/lib/python3/dist-packages/sgp4";

TleElements parsedElements(const std::string& line1, const std::string& line2)
{
    TleElements elements;
    EXPECT_GE(parseTwoLineElements(line1, line2, elements), 0) << line1 << '\n' << line2;
    return elements;
}

// A state and its time in minutes after the epoch.
struct ReferenceState {
    double minutes;
    Eigen::Vector3d position;
    Eigen::Vector3d velocity;
};

struct ReferenceSet {
    std::string line1;
    std::string line2;
    std::vector<ReferenceState> states;
};

// The two element sets of the classic report and its printed states, from the
// Markdown file in the shared data.
std::vector<ReferenceSet> readReportCases(const std::string& path)
{
    std::ifstream in(path);
    std::vector<ReferenceSet> sets;
    const std::regex row(R"(^\| *([0-9][0-9.]*) *\|(( *-?[0-9][0-9.]* *\|){6}) *$)");
    std::string line;
    while (std::getline(in, line)) {
        std::smatch match;
        if (line.rfind("1 ", 0) == 0) {
            sets.push_back({ line, "", {} });
        } else if (line.rfind("2 ", 0) == 0 && !sets.empty()) {
            sets.back().line2 = line;
        } else if (std::regex_match(line, match, row) && !sets.empty()) {
            std::string values = match[2];
            std::replace(values.begin(), values.end(), '|', ' ');
            std::istringstream fields(values);
            ReferenceState state;
            state.minutes = std::stod(match[1]);
            fields >> state.position.x() >> state.position.y() >> state.position.z() >> state.velocity.x()
                >> state.velocity.y() >> state.velocity.z();
            sets.back().states.push_back(state);
        }
    }
    return sets;
}

TEST(NoradPropagator, ReproducesTheClassicReportCases)
{
    const std::string path = testsupport::sharedDataPath("sgp4/report3_test_cases.md");
    if (path.empty()) {
        GTEST_SKIP() << "../shared/data/sgp4/report3_test_cases.md is not there";
    }
    const std::vector<ReferenceSet> sets = readReportCases(path);
    ASSERT_EQ(sets.size(), 2u);
    const TleModel expectedModels[] = { TleModel::Sgp4, TleModel::Sdp4 };
    for (std::size_t s = 0; s < sets.size(); ++s) {
        const TleElements elements = parsedElements(sets[s].line1, sets[s].line2);
        NoradPropagator propagator(elements);
        EXPECT_EQ(propagator.model(), expectedModels[s]);
        ASSERT_EQ(sets[s].states.size(), 5u);
        for (const ReferenceState& expected : sets[s].states) {
            // The report's program held the mean longitude (about M0 + ω0 + Ω0
            // + n·t, over 100 rad after a day in low orbit) in single
            // precision: half a unit in its last place turns the satellite by
            // up to 2^-24 of it along its orbit. A metre, and a centimetre per
            // second, cover its rounded positions and velocities besides.
            const double longitude = elements.meanAnomaly + elements.argumentOfPerigee + elements.ascendingNode
                + elements.meanMotion * expected.minutes;
            const double angle = kSingleRoundoff * longitude;
            const tavril::StateVector state = propagator.propagate(expected.minutes);
            EXPECT_LE((state.position - expected.position).norm(), 1e-3 + expected.position.norm() * angle)
                << sets[s].line1 << " at " << expected.minutes << " min: " << state.position.transpose();
            EXPECT_LE((state.velocity - expected.velocity).norm(), 1e-5 + expected.velocity.norm() * angle)
                << sets[s].line1 << " at " << expected.minutes << " min: " << state.velocity.transpose();
        }
    }
}

std::map<int, ReferenceSet> readVerificationSets()
{
    std::map<int, ReferenceSet> sets;
    std::ifstream elementFile(kPythonSgp4Dir + "/SGP4-VER.TLE");
    std::string line;
    std::string line1;
    while (std::getline(elementFile, line)) {
        if (line.rfind("1 ", 0) == 0) {
            line1 = line;
        } else if (line.rfind("2 ", 0) == 0) {
            // The verification lines carry start, stop and step times after
            // column 69; the first listing of a set is the one compared.
            const int number = std::stoi(line.substr(2, 5));
            sets.emplace(number, ReferenceSet { line1.substr(0, 69), line.substr(0, 69), {} });
        }
    }

    std::ifstream stateFile(kPythonSgp4Dir + "/tcppver.out");
    ReferenceSet* current = nullptr;
    while (std::getline(stateFile, line)) {
        if (line.find("xx") != std::string::npos) {
            const auto found = sets.find(std::stoi(line));
            // A second listing of a set is its far-future run: not compared.
            current = found != sets.end() && found->second.states.empty() ? &found->second : nullptr;
            continue;
        }
        std::istringstream fields(line);
        ReferenceState state;
        fields >> state.minutes >> state.position.x() >> state.position.y() >> state.position.z() >> state.velocity.x()
            >> state.velocity.y() >> state.velocity.z();
        if (fields && current) {
            current->states.push_back(state);
        }
    }
    return sets;
}

TEST(NoradPropagator, AgreesWithTheRevisedModelOnItsVerificationSets)
{
    ASSERT_TRUE(std::filesystem::exists(kPythonSgp4Dir + "/tcppver.out"))
        << "Debian's python3-sgp4 is not installed: scripts/setup.sh installs it";
    const std::map<int, ReferenceSet> sets = readVerificationSets();

    // Where the revised model of the package parts from the report's:
    // - below 0.2 rad of inclination it perturbs sin i·sin Ω, sin i·cos Ω and
    //   the longitude with the inclination after the lunar-solar periodic δi
    //   where the report takes it before; the longitude then differs by about
    //   δi·sin i·Ω: with δi ≤ 3e-4 rad, sin i < 0.2 and Ω < 2π, up to 3.8e-4
    //   rad, 16 km along the orbit at 42,000 km. It also picks that form by
    //   the perturbed inclination, the report by the epoch one (04632 at
    //   11.46°, just above 0.2 rad).
    // - near the equator (i < 3°) the periodic δi drives the inclination
    //   through zero; the revised model then turns node and perigee by π,
    //   which tilts its orbit by up to 2·δi against the report's: 25 km across
    //   the orbit at 42,000 km.
    struct Tolerance {
        double radial; // km
        double along;
        double across;
    };
    const Tolerance oneKilometre { 1.0, 1.0, 1.0 };
    const Tolerance lowInclination { 1.0, 16.0, 1.0 };
    const Tolerance nearEquator { 1.0, 1.0, 30.0 };
    const Tolerance highlyEccentric { 50.0, 200.0, 200.0 };
    struct Case {
        int number;
        TleModel model;
        Tolerance tolerance;
        double lastMinute;
    };
    constexpr double kAll = 1e9;
    const Case cases[] = {
        // Near-Earth, within 1 km.
        { 5, TleModel::Sgp4, oneKilometre, kAll }, { 6251, TleModel::Sgp4, oneKilometre, kAll },
        { 22312, TleModel::Sgp4, oneKilometre, kAll }, { 28057, TleModel::Sgp4, oneKilometre, kAll },
        // Drag takes the eccentricity below zero after about 1050 min; the
        // revised model holds it at 1e-6 from there, the report lets it go on.
        { 28350, TleModel::Sgp4, oneKilometre, 960.0 }, { 28872, TleModel::Sgp4, oneKilometre, kAll },
        { 29141, TleModel::Sgp4, oneKilometre, kAll }, { 29238, TleModel::Sgp4, oneKilometre, kAll },
        { 88888, TleModel::Sgp4, oneKilometre, kAll },
        // Deep-space above 0.2 rad of inclination, resonant or not: the two
        // models share the lunar-solar and resonance theory, and 1 km holds
        // their integrators' different steps and the revised short-period
        // terms' perturbed inclination.
        { 8195, TleModel::Sdp4, oneKilometre, kAll }, { 9880, TleModel::Sdp4, oneKilometre, kAll },
        { 11801, TleModel::Sdp4, oneKilometre, kAll }, { 16925, TleModel::Sdp4, oneKilometre, kAll },
        { 21897, TleModel::Sdp4, oneKilometre, kAll }, { 22674, TleModel::Sdp4, oneKilometre, kAll },
        { 26975, TleModel::Sdp4, oneKilometre, kAll }, { 28129, TleModel::Sdp4, oneKilometre, kAll },
        { 28623, TleModel::Sdp4, oneKilometre, kAll },
        // Deep-space below 0.2 rad (23599 also needs the node kept on its
        // branch: 1,100 km off without).
        { 4632, TleModel::Sdp4, lowInclination, kAll }, { 9998, TleModel::Sdp4, lowInclination, kAll },
        { 14128, TleModel::Sdp4, lowInclination, kAll }, { 23177, TleModel::Sdp4, lowInclination, kAll },
        { 23599, TleModel::Sdp4, lowInclination, kAll }, { 24208, TleModel::Sdp4, lowInclination, kAll },
        // Geostationary, inclination near zero.
        { 25954, TleModel::Sdp4, nearEquator, kAll }, { 26900, TleModel::Sdp4, nearEquator, kAll },
        { 28626, TleModel::Sdp4, nearEquator, kAll }, { 33335, TleModel::Sdp4, nearEquator, kAll },
        // e = 0.97, out to 600,000 km: the two models part by 40 km already at
        // epoch (their periodic terms at this eccentricity) and the gap grows
        // steadily to 160 km. What the set checks is that the Kepler solution
        // converges at all: with unlimited Newton steps it leaps past the root
        // and lands 164,000 km off at 240 min.
        { 23333, TleModel::Sdp4, highlyEccentric, kAll },
        // Not compared: 20413, whose node term the revised model divides by
        // the perturbed sin i (40 km apart) and which it moves to Lyddane's
        // form at 1860 min (1,700 km); 33333 and 33334, the revised model's
        // error cases.
    };

    for (const Case& c : cases) {
        SCOPED_TRACE("set " + std::to_string(c.number));
        const auto found = sets.find(c.number);
        ASSERT_NE(found, sets.end());
        ASSERT_FALSE(found->second.states.empty());
        NoradPropagator propagator(parsedElements(found->second.line1, found->second.line2));
        EXPECT_EQ(propagator.model(), c.model);
        for (const ReferenceState& expected : found->second.states) {
            if (expected.minutes > c.lastMinute) {
                continue;
            }
            const tavril::StateVector state = propagator.propagate(expected.minutes);
            const Eigen::Vector3d difference = state.position - expected.position;
            const Eigen::Vector3d radial = expected.position.normalized();
            const Eigen::Vector3d normal = expected.position.cross(expected.velocity).normalized();
            const Eigen::Vector3d along = normal.cross(radial);
            EXPECT_LE(std::abs(difference.dot(radial)), c.tolerance.radial) << expected.minutes << " min";
            EXPECT_LE(std::abs(difference.dot(along)), c.tolerance.along) << expected.minutes << " min";
            EXPECT_LE(std::abs(difference.dot(normal)), c.tolerance.across) << expected.minutes << " min";
            // A turn of the orbit by an angle moves the satellite by r times
            // it and its velocity by |v| times it; 1 m/s goes with 1 km.
            const double turn = (c.tolerance.along + c.tolerance.across - 2.0) / expected.position.norm();
            EXPECT_LE((state.velocity - expected.velocity).norm(), 1e-3 + turn * expected.velocity.norm())
                << expected.minutes << " min";
        }
    }
}

TleElements circularOrbit(double revolutionsPerDay, double inclinationDegrees)
{
    TleElements elements;
    elements.epoch = 2453912.5;
    elements.inclination = inclinationDegrees * kPi / 180.0;
    elements.ascendingNode = 1.0;
    elements.argumentOfPerigee = 2.0;
    elements.meanAnomaly = 3.0;
    elements.meanMotion = revolutionsPerDay * kRevPerDay;
    elements.bstar = 1e-4;
    return elements;
}

TEST(NoradPropagator, DeepSpaceFromABrouwerPeriodOf225Minutes)
{
    const double criticalInclination = std::acos(1.0 / std::sqrt(3.0)) * 180.0 / kPi;
    struct Case {
        double revolutionsPerDay;
        double inclinationDegrees;
        TleModel expected;
    };
    const Case cases[] = {
        { 15.5, 51.6, TleModel::Sgp4 },
        { 1.0027, 0.05, TleModel::Sdp4 }, // geostationary
        // At the critical inclination the Brouwer and element-set mean motions
        // agree: the switch lies at 6.4 rev/day.
        { 6.4 * (1.0 + 1e-9), criticalInclination, TleModel::Sgp4 },
        { 6.4 * (1.0 - 1e-9), criticalInclination, TleModel::Sdp4 },
        // On the equator the Brouwer period is 0.1 min longer than 225.
        { 1440.0 / 224.95, 0.0, TleModel::Sdp4 },
        { 1440.0 / 224.95, criticalInclination, TleModel::Sgp4 },
    };
    for (const Case& c : cases) {
        const TleElements elements = circularOrbit(c.revolutionsPerDay, c.inclinationDegrees);
        EXPECT_EQ(tleModelFor(elements), c.expected) << c.revolutionsPerDay << " rev/day";
        EXPECT_EQ(NoradPropagator(elements).model(), c.expected) << c.revolutionsPerDay << " rev/day";
    }
}

TEST(NoradPropagator, CircularAndEquatorialOrbitsStayFinite)
{
    // Circular orbits (no 1/e terms), equatorial ones in either sense (no
    // 1/sin i node rates, no 1/(1 + cos i) longitude term), near and deep.
    struct Case {
        double revolutionsPerDay;
        double inclinationDegrees;
    };
    const Case cases[] = {
        { 15.0, 0.0 }, { 15.0, 180.0 }, { 15.0, 51.6 }, { 1.0027, 0.0 }, { 1.0027, 180.0 }, { 1.0027, 1.0 },
        { 2.006, 63.4 }, // half-day, not resonant at e = 0
    };
    for (const Case& c : cases) {
        // Kepler's third law, within the 1% that J2 and drag change.
        const double meanMotion = c.revolutionsPerDay * 2.0 * kPi / 86400.0;
        const double radius = std::cbrt(398600.8 / (meanMotion * meanMotion));
        NoradPropagator propagator(circularOrbit(c.revolutionsPerDay, c.inclinationDegrees));
        for (double minutes = -1440.0; minutes <= 1440.0; minutes += 360.0) {
            const tavril::StateVector state = propagator.propagate(minutes);
            EXPECT_NEAR(state.position.norm(), radius, 0.01 * radius)
                << c.revolutionsPerDay << " rev/day, " << c.inclinationDegrees << "°, " << minutes << " min";
            EXPECT_TRUE(state.velocity.allFinite());
        }
    }
}

TEST(NoradPropagator, DecayedOrbitPrintsOneLineAndGivesZeroState)
{
    // A set from the verification file in its last stage of decay: the drag
    // polynomial passes its root within the day.
    NoradPropagator propagator(parsedElements("1 29141U 85108AA  06170.26783845  .99999999  00000-0  13519-0 0   718",
        "2 29141  82.4288 273.4882 0015848 277.2124  83.9133 15.93343074  6828"));
    ::testing::internal::CaptureStdout();
    const tavril::StateVector alive = propagator.propagate(400.0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_GT(alive.position.norm(), 6000.0);

    ::testing::internal::CaptureStdout();
    const tavril::StateVector decayed = propagator.propagate(1440.0);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_match(printed, std::regex(R"(ERROR: a = -?[0-9]+\.[0-9]{6}; e = -?[0-9]+\.[0-9]{6}\n)")))
        << printed;
    EXPECT_EQ(decayed.position, Eigen::Vector3d::Zero());
    EXPECT_EQ(decayed.velocity, Eigen::Vector3d::Zero());
}

TEST(NoradPropagator, UnboundOrbitGivesZeroState)
{
    // The eccentricity grows past 1 under a negative drag term.
    TleElements elements = circularOrbit(3.0, 0.5 * 180.0 / kPi);
    elements.eccentricity = 0.7;
    elements.bstar = -0.5;
    NoradPropagator propagator(elements);
    ::testing::internal::CaptureStdout();
    const tavril::StateVector state = propagator.propagate(50000.0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout().rfind("ERROR: a = ", 0), 0u);
    EXPECT_EQ(state.position, Eigen::Vector3d::Zero());
}

// A 12-hour Molniya orbit from the verification file: resonant.
NoradPropagator molniya()
{
    return NoradPropagator(parsedElements("1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813",
        "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656"));
}

TEST(NoradPropagator, ResonanceIntegratesFromTheNearerOfEpochAndLastPoint)
{
    NoradPropagator fresh = molniya();
    const tavril::StateVector fromEpoch = fresh.propagate(1000.0);

    // From +2000 min, +1000 min lies as near as the epoch: two steps of −500
    // min from there, against two of +500 from the epoch.
    NoradPropagator used = molniya();
    used.propagate(2000.0);
    const tavril::StateVector fromLastPoint = used.propagate(1000.0);
    const double difference = (fromLastPoint.position - fromEpoch.position).norm();
    EXPECT_GT(difference, 0.0);
    EXPECT_LT(difference, 0.1);

    // +900 min is nearer the epoch: the integration starts again there.
    NoradPropagator restarted = molniya();
    restarted.propagate(2000.0);
    NoradPropagator fresh900 = molniya();
    EXPECT_EQ(restarted.propagate(900.0).position, fresh900.propagate(900.0).position);

    // A copy goes on from the original's last point.
    NoradPropagator original = molniya();
    original.propagate(2000.0);
    NoradPropagator copy = original;
    EXPECT_EQ(copy.propagate(1000.0).position, fromLastPoint.position);
}

TEST(NoradPropagator, NonFiniteTimeLeavesTheIntegratorAlone)
{
    NoradPropagator propagator = molniya();
    propagator.propagate(2000.0);
    ::testing::internal::CaptureStdout();
    const tavril::StateVector state = propagator.propagate(std::nan(""));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(state.position, Eigen::Vector3d::Zero());

    NoradPropagator reference = molniya();
    reference.propagate(2000.0);
    EXPECT_EQ(propagator.propagate(1000.0).position, reference.propagate(1000.0).position);
}

} // namespace

TEST(NoradPropagator, ElementSetsWithoutAnOrbitHaveTheirReason)
{
    TleElements sound;
    sound.epoch = 2453912.5;
    sound.inclination = 0.2;
    sound.eccentricity = 0.01;
    sound.meanMotion = 15.0 * kRevPerDay;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double TleElements::*element;
        double value;
        const char* reason;
    };
    const Case cases[] = {
        { "sound", &TleElements::bstar, 1e-4, "" },
        { "NaN inclination", &TleElements::inclination, nan, "an element is not a finite number" },
        { "infinite drag term", &TleElements::bstar, inf, "an element is not a finite number" },
        { "NaN epoch", &TleElements::epoch, nan, "an element is not a finite number" },
        { "no mean motion", &TleElements::meanMotion, 0.0, "the mean motion is not above zero" },
        { "negative mean motion", &TleElements::meanMotion, -0.06, "the mean motion is not above zero" },
        { "parabolic", &TleElements::eccentricity, 1.0, "the eccentricity is outside [0, 1)" },
        { "negative eccentricity", &TleElements::eccentricity, -0.1, "the eccentricity is outside [0, 1)" },
        { "18.3 revolutions a day", &TleElements::meanMotion, 18.3 * kRevPerDay, "" },
        { "18.5 revolutions a day", &TleElements::meanMotion, 18.5 * kRevPerDay,
            "the mean motion gives an orbit inside the Earth" },
        { "10⁸ revolutions a day", &TleElements::meanMotion, 1e8 * kRevPerDay,
            "the mean motion gives an orbit inside the Earth" },
        { "largest double", &TleElements::meanMotion, std::numeric_limits<double>::max(),
            "the mean motion gives an orbit inside the Earth" },
        // Its perigee deep inside the Earth: the recovery, which divides by
        // (1 - e²)^1.5, gives a negative semi-major axis.
        { "eccentricity 0.99", &TleElements::eccentricity, 0.99,
            "the recovered semi-major axis or mean motion is not above zero" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TleElements elements = sound;
        elements.*c.element = c.value;
        EXPECT_EQ(unsupportedTleElementsReason(elements), c.reason);
    }
}
