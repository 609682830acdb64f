#include "tavril/scene/orbital_elements.h"

#include "common/constants.h"

#include <gtest/gtest.h>

#include <cmath>

using tavril::OrbitalElements;
using tavril::StateVector;

namespace {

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
    const double tolerance = 0.002 * kRadiansPerDegree;
    const double twoDecimals = 0.005 * kRadiansPerDegree;
    EXPECT_NEAR(angleDifference(elements.inclination, 87.87 * kRadiansPerDegree), 0.0, tolerance);
    EXPECT_NEAR(angleDifference(elements.ascendingNode, 227.90 * kRadiansPerDegree), 0.0, tolerance);
    EXPECT_NEAR(angleDifference(elements.argumentOfPeriapsis, 53.38 * kRadiansPerDegree), 0.0, twoDecimals);
    EXPECT_NEAR(angleDifference(trueAnomaly, 92.34 * kRadiansPerDegree), 0.0, twoDecimals);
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

TEST(KeplerEquation, SolvesToRoundingNearTheParabola)
{
    // Roots by bisection of E − e·sin E = M below e = 1 and e·sinh H − H = M
    // above it: both sides rise monotonically, and the root lies below the
    // cube root of 6|M| and, above 1, below asinh(|M| / (e − 1)).
    auto byBisection = [](double e, double M) {
        const double m = std::abs(M);
        const double bound
            = 1.0 + (e < 1.0 ? std::cbrt(6.0 * m) + m : std::min(std::cbrt(6.0 * m), std::asinh(m / (e - 1.0))));
        double low = -bound;
        double high = bound;
        for (int i = 0; i < 300; ++i) {
            const double middle = 0.5 * (low + high);
            const double value = e < 1.0 ? middle - e * std::sin(middle) : e * std::sinh(middle) - middle;
            (value - M < 0.0 ? low : high) = middle;
        }
        return 0.5 * (low + high);
    };
    const double eccentricities[] = { 1.0 - 1e-16, 1.0 - 1e-12, 1.0 - 1e-9, 1.0 - 1e-6, 1.0 - 1e-4, 1.0 + 1e-12,
        1.0 + 1e-8, 1.0001, 1.1, 1.5, 3.0, 30.0 };
    const double meanAnomalies[] = { 0.0, 1e-20, 1e-12, -3e-7, 1e-3, -0.5, 2.0, -17.0, 300.0, 1e5, -1e9 };
    for (double e : eccentricities) {
        for (double M : meanAnomalies) {
            const bool hyperbolic = e > 1.0;
            if (!hyperbolic && std::abs(M) > 20.0) {
                continue;
            }
            const double found
                = hyperbolic ? tavril::solveHyperbolicKeplerEquation(e, M) : tavril::solveKeplerEquation(e, M);
            const double expected = byBisection(e, M);
            // Rounding of the equation's terms, through its slope, which is
            // small near 0 when e is close to 1; a root at 0 itself, where the
            // slope nearly vanishes, is approached to within 1e-20.
            const double x = std::max(std::abs(found), std::abs(expected));
            const double terms
                = hyperbolic ? e * std::sinh(x) + x + std::abs(M) : x + e * std::abs(std::sin(x)) + std::abs(M);
            const double slope = hyperbolic ? e * std::cosh(expected) - 1.0 : 1.0 - e * std::cos(expected);
            const double rounding = 4e-16 * terms / slope + 1e-15 * x;
            EXPECT_LE(std::abs(found - expected), rounding + 1e-20) << "e − 1 " << e - 1.0 << " M " << M;
        }
    }
}

TEST(OrbitalElementsFromState, RoundTripsRadialNearlyParabolicAndHyperbolicStates)
{
    const double escape = std::sqrt(2.0 * kEarthGm / 7000.0);
    struct Case {
        const char* name;
        StateVector state;
        // Relative to the distance and the speed: 1e-9 where the elements can
        // hold the state that closely.
        double tolerance;
    };
    const Case cases[] = {
        // Once read back 3441.7 km away, its anomaly taken through the true
        // anomaly. Its 1 − e of 5.0e-16 is held as 4.4e-16, four steps of e,
        // which shrinks the semi-minor axis by 6% and leaves 1.3e-9.
        { "nearly radial, falling", StateVector(Eigen::Vector3d(0.0, 30000.0, 0.0), Eigen::Vector3d(0.0, -3.0, 1e-7)),
            2e-9 },
        { "nearly radial, rising",
            StateVector(Eigen::Vector3d(3000.0, -4000.0, 12000.0), Eigen::Vector3d(1.2, -1.6, 4.8 + 1e-6)), 1e-9 },
        // No angular momentum at all: e is then the double next to 1 on the
        // orbit's side (1.1e-16 below, 2.2e-16 above), which gives the line a
        // semi-minor axis of 1.5e-8 to 2.1e-8 of |a| and moves the point off it
        // by that times sin E or sinh H.
        { "radial, bound", StateVector(Eigen::Vector3d(0.0, 30000.0, 0.0), Eigen::Vector3d(0.0, -3.0, 0.0)), 5e-8 },
        { "radial, unbound", StateVector(Eigen::Vector3d(0.0, 0.0, -8000.0), Eigen::Vector3d(0.0, 0.0, -15.0)), 5e-8 },
        // Within about 1e-8 of e = 1, E − e·sin E cancels near periapsis and
        // the round trip loses some 1e-16 of a/r: 3e-8 at e − 1 = ±4e-10.
        { "nearly parabolic, at periapsis",
            StateVector(Eigen::Vector3d(7000.0, 0.0, 0.0), Eigen::Vector3d(0.0, escape * (1.0 - 1e-7), 0.0)), 1e-9 },
        { "nearly parabolic, inclined and outbound",
            StateVector(Eigen::Vector3d(7000.0, 2000.0, -500.0),
                Eigen::Vector3d(2.0, 6.0, 7.0).normalized()
                    * std::sqrt(2.0 * kEarthGm / Eigen::Vector3d(7000.0, 2000.0, -500.0).norm()) * (1.0 - 1e-7)),
            1e-9 },
        { "barely hyperbolic, inbound",
            StateVector(Eigen::Vector3d(-20000.0, 9000.0, 1000.0),
                Eigen::Vector3d(2.0, -3.0, 0.5).normalized()
                    * std::sqrt(2.0 * kEarthGm / Eigen::Vector3d(-20000.0, 9000.0, 1000.0).norm()) * (1.0 + 1e-7)),
            1e-9 },
        { "hyperbolic flyby", StateVector(Eigen::Vector3d(7000.0, 0.0, 0.0), Eigen::Vector3d(0.0, 12.0, 3.0)), 1e-9 },
        { "hyperbolic, far inbound", StateVector(Eigen::Vector3d(-9e5, 2e5, 4e4), Eigen::Vector3d(5.0, -0.3, 0.1)),
            1e-9 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double epoch = 1234.5;
        const OrbitalElements elements = tavril::orbitalElementsFromState(c.state, kEarthGm, epoch);
        const StateVector again = tavril::stateFromOrbitalElements(elements, epoch);
        const double distance = c.state.position.norm();
        EXPECT_LT((again.position - c.state.position).norm(), c.tolerance * distance)
            << "e − 1 = " << elements.eccentricity - 1.0 << ", at " << again.position.transpose();
        EXPECT_LT((again.velocity - c.state.velocity).norm(), c.tolerance * c.state.velocity.norm());

        // A period later (or a day on for open orbits) the motion is still the orbit's own.
        const bool bound = elements.eccentricity < 1.0;
        const double later = epoch + (bound ? 2.0 * kPi / elements.meanMotion : 86400.0);
        const StateVector laterState = tavril::stateFromOrbitalElements(elements, later);
        const double energy = c.state.velocity.squaredNorm() / 2.0 - kEarthGm / distance;
        const double laterEnergy = laterState.velocity.squaredNorm() / 2.0 - kEarthGm / laterState.position.norm();
        EXPECT_NEAR(laterEnergy, energy, 1e-9 * kEarthGm / distance);
    }
}

// Hyperbolic elements take their own branch; the position alone still equals
// the state's to the bit there and on a closed orbit.
TEST(OrbitalElements, PositionAloneEqualsTheStatePosition)
{
    for (double e : { 0.1, 0.8, 1.0000001, 1.5, 6.0 }) {
        OrbitalElements elements;
        elements.periapsisDistance = 7000.0;
        elements.eccentricity = e;
        elements.inclination = 1.2;
        elements.ascendingNode = 0.4;
        elements.argumentOfPeriapsis = 5.0;
        elements.meanAnomaly = -0.7;
        elements.meanMotion = 1e-3;
        const Eigen::Quaterniond orientation = tavril::orbitOrientation(0.6, 0.4, 5.0);
        for (double t : { -86400.0, 0.0, 1234.5, 864000.0 }) {
            EXPECT_EQ(tavril::positionFromOrbitalElements(elements, orientation, t),
                tavril::stateFromOrbitalElements(elements, orientation, t).position)
                << "e " << e << " t " << t;
        }
    }
}
