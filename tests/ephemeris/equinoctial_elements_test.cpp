/*
 * Checks the conversion of equinoctial elements to position and velocity. Special orbits are
 * compared with states written in closed form; general ones are tested through what a Kepler orbit
 * conserves, so no reference states are needed. Both take the semi-major axis and mean motion as
 * separate arguments, and the gravitational parameter follows from them as n²a³. A last test
 * covers longitudes that are not finite.
 */
#include "app/ephemeris/equinoctial_elements.h"
#include "common/constants.h"
#include "tests/support/eigen_expect.h"

#include <Eigen/Geometry>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using testsupport::vectorsNear;

namespace {

// The five arguments are all doubles, so a swapped pair would compile unnoticed: k comes before h
// and q before p.
EquinoctialElements elementsOf(double lambda, double k, double h, double q, double p)
{
    EquinoctialElements elements;
    elements.lambda = lambda;
    elements.k = k;
    elements.h = h;
    elements.q = q;
    elements.p = p;
    return elements;
}

} // namespace

TEST(EquinoctialElements, SpecialOrbitsGiveTheirKnownStates)
{
    const double a = 2.5;
    const double n = 0.8;
    const double e = 0.3;
    const double i = 0.4;
    // Speed at pericentre from the vis-viva equation.
    const double periapsisSpeed = n * a * std::sqrt((1.0 + e) / (1.0 - e));
    struct Case {
        const char* name;
        EquinoctialElements elements;
        double dt;
        Eigen::Vector3d position;
        Eigen::Vector3d velocity;
    };
    // The pericentre lies in the direction whose cosine and sine, times e, are k and h, and the
    // body is there when λ equals that angle. Hence h = e needs λ = π/2 for +y, while k = e with λ
    // = π gives the apocentre at 2.5 · 1.3 = 3.25. In the second case n · dt = π/2 supplies the
    // whole longitude.
    const Case cases[] = {
        { "circular, equatorial, λ = π/2", elementsOf(kPi / 2, 0, 0, 0, 0), 0.0, { 0, a, 0 }, { -a * n, 0, 0 } },
        { "the same reached through dt", elementsOf(0, 0, 0, 0, 0), kPi / 2 / n, { 0, a, 0 }, { -a * n, 0, 0 } },
        { "inclined by i about x", elementsOf(kPi / 2, 0, 0, std::sin(i / 2), 0), 0.0,
            { 0, a * std::cos(i), a * std::sin(i) }, { -a * n, 0, 0 } },
        { "pericentre on +x", elementsOf(0, e, 0, 0, 0), 0.0, { a * (1 - e), 0, 0 }, { 0, periapsisSpeed, 0 } },
        { "pericentre on +y", elementsOf(kPi / 2, 0, e, 0, 0), 0.0, { 0, a * (1 - e), 0 }, { -periapsisSpeed, 0, 0 } },
        { "apocentre on −x", elementsOf(kPi, e, 0, 0, 0), 0.0, { -a * (1 + e), 0, 0 },
            { 0, -n * a * std::sqrt((1 - e) / (1 + e)), 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tavril::StateVector state = equinoctialElementsToState(a, n, c.elements, c.dt);
        EXPECT_TRUE(vectorsNear(state.position, c.position, 1e-12));
        EXPECT_TRUE(vectorsNear(state.velocity, c.velocity, 1e-12));
    }
}

TEST(EquinoctialElements, StatesKeepTheOrbitsEnergyMomentumAndPlane)
{
    const double a = 1.7;
    const double n = 1.3;
    const double mu = n * n * a * a * a;
    struct Case {
        double e, perihelionLongitude, inclination, node;
    };
    const Case cases[] = {
        { 0.01, 0.3, 0.02, 4.0 }, { 0.2, 2.5, 1.0, -1.2 }, { 0.6, -2.0, 2.8, 0.7 }, // retrograde
    };
    for (const Case& c : cases) {
        const double s = std::sin(c.inclination / 2);
        const EquinoctialElements elements = elementsOf(0.0, c.e * std::cos(c.perihelionLongitude),
            c.e * std::sin(c.perihelionLongitude), s * std::cos(c.node), s * std::sin(c.node));
        // The unit normal of a plane with this inclination and node; for a retrograde orbit its z
        // component is negative.
        const Eigen::Vector3d normal(std::sin(c.inclination) * std::sin(c.node),
            -std::sin(c.inclination) * std::cos(c.node), std::cos(c.inclination));
        // The range of 9.8 rad covers more than a full turn and includes negative longitudes and
        // some above 2π.
        for (double lambda = -3.0; lambda < 7.0; lambda += 0.7) {
            SCOPED_TRACE(testing::Message() << "e " << c.e << " λ " << lambda);
            EquinoctialElements at = elements;
            at.lambda = lambda;
            const tavril::StateVector state = equinoctialElementsToState(a, n, at, 0.0);
            const double r = state.position.norm();
            // The tolerances scale with μ/a and √(μa), so they stay relative to the size of the
            // quantity compared.
            EXPECT_NEAR(state.velocity.squaredNorm(), mu * (2.0 / r - 1.0 / a), 1e-12 * mu / a);
            const Eigen::Vector3d momentum = state.position.cross(state.velocity);
            EXPECT_NEAR(momentum.norm(), std::sqrt(mu * a * (1 - c.e * c.e)), 1e-12 * std::sqrt(mu * a));
            EXPECT_TRUE(vectorsNear(momentum.normalized(), normal, 1e-12));
            EXPECT_GE(r, a * (1 - c.e) - 1e-12);
            EXPECT_LE(r, a * (1 + c.e) + 1e-12);
        }
    }
}

TEST(EquinoctialElements, NonFiniteLongitudeReturnsInsteadOfIterating)
{
    for (double lambda : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() }) {
        // The eccentricity must not be zero here, so that Kepler's equation does not reduce to the
        // longitude itself. A stop test that compares NaN with a tolerance is never met.
        const tavril::StateVector state = equinoctialElementsToState(1.0, 1.0, elementsOf(lambda, 0.1, 0.1, 0, 0), 0);
        EXPECT_FALSE(state.position.allFinite());
    }
}
