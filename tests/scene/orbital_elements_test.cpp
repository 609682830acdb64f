#include "tavril/scene/orbital_elements.h"

#include <gtest/gtest.h>

#include <cmath>

using tavril::OrbitalElements;
using tavril::StateVector;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;
constexpr double kEarthGm = 398600.4418;

// Root of E − e·sin E = M by bisection: the left side rises monotonically and
// the root lies within e of M.
double keplerByBisection(double e, double M)
{
    double low = M - 1.0;
    double high = M + 1.0;
    for (int i = 0; i < 200; ++i) {
        const double middle = 0.5 * (low + high);
        (middle - e * std::sin(middle) - M < 0.0 ? low : high) = middle;
    }
    return 0.5 * (low + high);
}

double wrapAngle(double angle)
{
    angle = std::fmod(angle, 2.0 * kPi);
    return angle < 0.0 ? angle + 2.0 * kPi : angle;
}

double angleDifference(double a, double b)
{
    const double d = wrapAngle(a - b);
    return std::min(d, 2.0 * kPi - d);
}

} // namespace

TEST(KeplerEquation, SolvesToRoundingOnBothSidesOfTheMethodSwitch)
{
    // Fixed-point iteration below e = 0.3 runs until it settles (five fixed
    // steps would leave up to e⁶, 6e-4 rad at e = 0.29); Laguerre–Conway's eight
    // steps reach rounding, which the equation's slope 1 − e cos E magnifies
    // near periapsis.
    const double eccentricities[] = { 0.0, 0.01, 0.1, 0.2, 0.29, 0.2999, 0.3, 0.6, 0.9, 0.99, 0.9999 };
    for (double e : eccentricities) {
        for (double M = -20.0; M <= 20.0; M += 0.0137) {
            const double rounding = 1e-14 * (1.0 + std::abs(M)) / (1.0 - e);
            const double E = tavril::solveKeplerEquation(e, M);
            ASSERT_LE(std::abs(E - keplerByBisection(e, M)), rounding) << "e " << e << " M " << M;
        }
    }
}

TEST(KeplerEquation, LaguerreConwayFromPositiveStartAtZeroMeanAnomaly)
{
    EXPECT_NEAR(tavril::solveKeplerEquation(0.9, 0.0), 0.0, 1e-15);
    // M is used as given, not reduced: a turn later the anomaly is a turn larger.
    EXPECT_NEAR(
        tavril::solveKeplerEquation(0.5, 1.0 + 2.0 * kPi), tavril::solveKeplerEquation(0.5, 1.0) + 2.0 * kPi, 1e-13);
}

TEST(OrbitOrientation, InclinedPolarOrbitHasNormalAlongMinusY)
{
    const Eigen::Quaterniond q = tavril::orbitOrientation(kPi / 2.0, 0.0, 0.0);
    EXPECT_LT((q * Eigen::Vector3d::UnitZ() - Eigen::Vector3d(0.0, -1.0, 0.0)).norm(), 1e-15);
}

TEST(OrbitalElementsFromState, MatchesTextbookStateVectorExample)
{
    // A standard astrodynamics text's worked example; its figures are rounded.
    const StateVector state(
        Eigen::Vector3d(6524.834, 6862.875, 6448.296), Eigen::Vector3d(4.901327, 5.533756, -1.976341));
    const OrbitalElements elements = tavril::orbitalElementsFromState(state, kEarthGm, 42.0);

    const double e = elements.eccentricity;
    const double E = tavril::solveKeplerEquation(e, elements.meanAnomaly);
    const double trueAnomaly
        = 2.0 * std::atan2(std::sqrt(1.0 + e) * std::sin(E / 2.0), std::sqrt(1.0 - e) * std::cos(E / 2.0));

    EXPECT_NEAR(elements.periapsisDistance / (1.0 - e), 36127.34, 0.01);
    EXPECT_NEAR(e, 0.832853, 1e-6);
    // The text gives ω and ν to two decimals: half a unit of the last digit.
    const double tolerance = 0.002 * kDegree;
    const double twoDecimals = 0.005 * kDegree;
    EXPECT_NEAR(angleDifference(elements.inclination, 87.87 * kDegree), 0.0, tolerance);
    EXPECT_NEAR(angleDifference(elements.ascendingNode, 227.90 * kDegree), 0.0, tolerance);
    EXPECT_NEAR(angleDifference(elements.argumentOfPeriapsis, 53.38 * kDegree), 0.0, twoDecimals);
    EXPECT_NEAR(angleDifference(trueAnomaly, 92.34 * kDegree), 0.0, twoDecimals);
    EXPECT_EQ(elements.epoch, 42.0);
}

TEST(OrbitalElementsFromState, RoundTripsElementsAndStates)
{
    struct Case {
        const char* name;
        OrbitalElements elements;
    };
    auto make = [](double q, double e, double i, double node, double w, double M) {
        OrbitalElements elements;
        elements.periapsisDistance = q;
        elements.eccentricity = e;
        elements.inclination = i;
        elements.ascendingNode = node;
        elements.argumentOfPeriapsis = w;
        elements.meanAnomaly = M;
        const double a = q / (1.0 - e);
        elements.meanMotion = std::sqrt(kEarthGm / (a * a * a));
        elements.epoch = 1000.0;
        return elements;
    };
    const Case cases[] = {
        { "inclined", make(7000.0, 0.01, 0.9, 1.2, 2.5, 0.7) },
        { "main belt", make(3.0e8, 0.29, 0.2, 1.2, 2.5, 2.1) },
        { "eccentric retrograde", make(6600.0, 0.7, 2.6, 4.0, 5.5, 3.0) },
        { "descending half", make(42000.0, 0.45, 0.4, 0.3, 4.2, 5.9) },
        { "circular inclined", make(7000.0, 0.0, 0.9, 1.2, 0.0, 0.7) },
        { "equatorial eccentric", make(7000.0, 0.5, 0.0, 0.0, 1.0, 0.5) },
        { "circular equatorial", make(7000.0, 0.0, 0.0, 0.0, 0.0, 2.0) },
        { "retrograde equatorial", make(9000.0, 0.4, kPi, 0.0, 1.0, 0.5) },
    };
    const double t = 5000.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StateVector state = tavril::stateFromOrbitalElements(c.elements, t);
        const OrbitalElements found = tavril::orbitalElementsFromState(state, kEarthGm, t);
        const StateVector again = tavril::stateFromOrbitalElements(found, t);
        EXPECT_LT((again.position - state.position).norm(), 1e-9 * state.position.norm());
        EXPECT_LT((again.velocity - state.velocity).norm(), 1e-9 * state.velocity.norm());

        const double values[] = { found.periapsisDistance, found.eccentricity, found.inclination, found.ascendingNode,
            found.argumentOfPeriapsis, found.meanAnomaly, found.meanMotion };
        for (double value : values) {
            EXPECT_TRUE(std::isfinite(value));
        }
        EXPECT_NEAR(found.periapsisDistance, c.elements.periapsisDistance, 1e-9 * c.elements.periapsisDistance);
        EXPECT_NEAR(found.eccentricity, c.elements.eccentricity, 1e-9);
        EXPECT_NEAR(found.meanMotion, c.elements.meanMotion, 1e-9 * c.elements.meanMotion);
        EXPECT_NEAR(angleDifference(found.inclination, c.elements.inclination), 0.0, 1e-9);

        // Node, periapsis and anomaly are fixed only where the orbit defines them.
        const bool inclined = std::sin(c.elements.inclination) > 1e-6;
        const bool eccentric = c.elements.eccentricity > 1e-6;
        const double meanAtT = c.elements.meanAnomaly + c.elements.meanMotion * (t - c.elements.epoch);
        if (inclined) {
            EXPECT_NEAR(angleDifference(found.ascendingNode, c.elements.ascendingNode), 0.0, 1e-9);
        }
        if (inclined && eccentric) {
            EXPECT_NEAR(angleDifference(found.argumentOfPeriapsis, c.elements.argumentOfPeriapsis), 0.0, 1e-9);
            EXPECT_NEAR(angleDifference(found.meanAnomaly, meanAtT), 0.0, 1e-9);
        }
    }
}
