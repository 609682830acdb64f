/*
 * Tests motion along a closed orbit given by orbital elements: position and velocity at a time,
 * the period and size it reports, and the distance bound and plane of its path. Expected values
 * come from closed formulas, from stateFromOrbitalElements, or from differences of nearby
 * positions. Elements that give no closed, finite orbit are refused on construction with one log
 * message, after which the trajectory answers zero for its state, radius and period. Lengths and
 * times only need to agree in unit with the mean motion, which is in radians per unit of time.
 */
#include "tavril/scene/keplerian_trajectory.h"

#include "common/constants.h"
#include "tavril/scene/counted_ptr.h"
#include "tests/support/debug_log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using tavril::KeplerianTrajectory;
using tavril::makeCounted;
using tavril::OrbitalElements;

TEST(KeplerianTrajectory, CircularOrbitMovesAQuarterTurnInAQuarterPeriod)
{
    OrbitalElements elements;
    elements.periapsisDistance = 7000.0;
    elements.meanMotion = 2.0 * kPi / 5828.5;
    auto orbit = makeCounted<KeplerianTrajectory>(elements);
    const double n = elements.meanMotion;

    const tavril::StateVector start = orbit->state(0.0);
    EXPECT_LT((start.position - Eigen::Vector3d(7000.0, 0.0, 0.0)).norm(), 1e-9);
    EXPECT_LT((start.velocity - Eigen::Vector3d(0.0, 7000.0 * n, 0.0)).norm(), 1e-12);
    EXPECT_LT((orbit->position(5828.5 / 4.0) - Eigen::Vector3d(0.0, 7000.0, 0.0)).norm(), 1e-8);
    // Exact equality: asking for the velocity alone must give the same bits as asking for the
    // whole state.
    EXPECT_EQ(orbit->velocity(100.0), orbit->state(100.0).velocity);
    EXPECT_EQ(orbit->className(), "KeplerianTrajectory");
}

TEST(KeplerianTrajectory, AgreesWithElementStateAndDerivesItsVelocity)
{
    OrbitalElements elements;
    elements.periapsisDistance = 8000.0;
    elements.eccentricity = 0.6;
    elements.inclination = 0.5;
    elements.ascendingNode = 2.0;
    elements.argumentOfPeriapsis = 1.0;
    elements.meanAnomaly = 0.3;
    elements.meanMotion = 2.0 * kPi / 40000.0;
    elements.epoch = -500.0;
    KeplerianTrajectory orbit(elements);

    // The first time is the epoch itself, where the mean anomaly is the given 0.3; the last lies
    // about 75 periods of 40000 s later.
    for (double t : { -500.0, 1234.5, 3.0e6 }) {
        const tavril::StateVector state = orbit.state(t);
        const tavril::StateVector direct = tavril::stateFromOrbitalElements(elements, t);
        EXPECT_LT((state.position - direct.position).norm(), 1e-9);
        const double h = 0.5;
        // A central difference over one second checks the velocity against the positions alone, so
        // a velocity that is wrong in the same way in both state functions is still caught. Its
        // error falls with h², hence the relative tolerance.
        const Eigen::Vector3d slope = (orbit.position(t + h) - orbit.position(t - h)) / (2.0 * h);
        EXPECT_LT((slope - state.velocity).norm(), 1e-6 * state.velocity.norm()) << t;
    }
}

TEST(KeplerianTrajectory, DescriptiveAnswers)
{
    struct Case {
        double eccentricity;
        bool periodic;
        double period;
    };
    // The period is 2π divided by the mean motion, here 86400. An eccentricity of 1 never returns,
    // so it reports no period even though its mean motion is the same.
    const Case cases[] = {
        { 0.0, true, 86400.0 },
        { 0.5, true, 86400.0 },
        { 1.0, false, 0.0 },
    };
    for (const Case& c : cases) {
        OrbitalElements elements;
        elements.periapsisDistance = 1000.0;
        elements.eccentricity = c.eccentricity;
        elements.meanMotion = 2.0 * kPi / 86400.0;
        KeplerianTrajectory orbit(elements);
        EXPECT_EQ(orbit.isPeriodic(), c.periodic);
        EXPECT_NEAR(orbit.period(), c.period, 1e-9);
        // For eccentricity 0.5 this is 1000 / 0.5 = 2000, while the apoapsis would be 3000. The
        // formula divides by 1 − e, so the open case is left out.
        if (c.periodic) {
            // The semi-major axis, not the apoapsis distance.
            EXPECT_DOUBLE_EQ(orbit.boundingSphereRadius(), 1000.0 / (1.0 - c.eccentricity));
        }
    }
}

TEST(KeplerianTrajectory, RefusesOpenOrNonFiniteOrbitsWithAFiniteState)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double eccentricity;
        double meanMotion;
        const char* reason;
    };
    // A NaN eccentricity is reported as not finite, not as outside the range, so the reason names
    // the real trouble. Zero is allowed and one is not.
    const Case cases[] = {
        { "parabolic", 1.0, 1e-3, "eccentricity 1 is outside [0, 1)" },
        { "hyperbolic", 1.5, 1e-3, "eccentricity 1.5 is outside [0, 1)" },
        { "negative eccentricity", -0.1, 1e-3, "eccentricity -0.1 is outside [0, 1)" },
        { "NaN eccentricity", nan, 1e-3, "eccentricity is not finite" },
        { "infinite mean motion", 0.1, infinity, "mean motion is not finite" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrbitalElements elements;
        elements.periapsisDistance = 7000.0;
        elements.eccentricity = c.eccentricity;
        elements.inclination = 0.3;
        elements.meanMotion = c.meanMotion;
        // The capture has to exist before the trajectory, because the message is logged during
        // construction. Comparing the whole list also proves that nothing else was logged.
        testsupport::DebugLogCapture log;
        KeplerianTrajectory orbit(elements);
        EXPECT_EQ(log.messages(),
            std::vector<std::string> { std::string("KeplerianTrajectory: ") + c.reason
                + "; the orbit is not followed and the body stays at its centre." });
        EXPECT_FALSE(orbit.followsOrbit());
        for (double t : { -1e6, 0.0, 3600.0 }) {
            const tavril::StateVector state = orbit.state(t);
            EXPECT_EQ(state.position, Eigen::Vector3d::Zero());
            EXPECT_EQ(state.velocity, Eigen::Vector3d::Zero());
            EXPECT_EQ(orbit.position(t), Eigen::Vector3d::Zero());
        }
        EXPECT_EQ(orbit.boundingSphereRadius(), 0.0);
        EXPECT_EQ(orbit.pathBound().maximumDistance, 0.0) << "the body stays at its centre";
        EXPECT_FALSE(orbit.isPeriodic());
        EXPECT_EQ(orbit.period(), 0.0);
    }

    // Elements of an unbound state are refused the same way.
    const tavril::StateVector escaping(Eigen::Vector3d(7000.0, 0.0, 0.0), Eigen::Vector3d(0.0, 12.0, 1.0));
    // The speed is sqrt(12² + 1²) ≈ 12.04, above the escape speed sqrt(2 · 398600.4418 / 7000) ≈
    // 10.67, so the eccentricity comes out above 1.
    const OrbitalElements unbound = tavril::orbitalElementsFromState(escaping, 398600.4418, 0.0);
    EXPECT_GT(unbound.eccentricity, 1.0);
    testsupport::DebugLogCapture log;
    EXPECT_FALSE(KeplerianTrajectory(unbound).followsOrbit());
    EXPECT_EQ(log.messages().size(), 1u);
}

// Sampled over a period, the path reaches both ends of its distance bound
// and never leaves the bound's plane, for orbits on both sides of the
// solver's method switch.
TEST(KeplerianTrajectory, PathBoundHoldsEveryPositionAndIsReached)
{
    for (const double e : { 0.0, 0.2, 0.6, 0.97 }) {
        OrbitalElements elements;
        elements.periapsisDistance = 3.1e8;
        elements.eccentricity = e;
        elements.inclination = 0.35;
        elements.ascendingNode = 1.2;
        elements.argumentOfPeriapsis = 4.0;
        elements.meanAnomaly = 0.7;
        elements.meanMotion = 2.0 * kPi / 1.5e8;
        const KeplerianTrajectory orbit(elements);
        const tavril::PathBound bound = orbit.pathBound();
        // Periapsis times (1 + e) / (1 − e): for e = 0.6 the farthest distance is 4 times the
        // nearest, 1.24e9.
        const double apoapsis = elements.periapsisDistance * (1.0 + e) / (1.0 - e);
        EXPECT_DOUBLE_EQ(bound.minimumDistance, elements.periapsisDistance) << e;
        EXPECT_DOUBLE_EQ(bound.maximumDistance, apoapsis) << e;
        EXPECT_NEAR(bound.planeNormal.norm(), 1.0, 1e-15);
        // The pole is tilted from z by the inclination.
        EXPECT_NEAR(bound.planeNormal.z(), std::cos(elements.inclination), 1e-15);

        double nearest = std::numeric_limits<double>::infinity();
        double farthest = 0.0;
        // One period in steps of 7500 s. The samples need not fall on the extremes: at e = 0.97
        // half a step near periapsis is about 0.005 rad of eccentric anomaly, which raises the
        // distance by some 4e-4 of itself.
        for (int i = 0; i < 20000; ++i) {
            const Eigen::Vector3d p = orbit.position(1.5e8 * i / 20000.0);
            nearest = std::min(nearest, p.norm());
            farthest = std::max(farthest, p.norm());
            // An assertion, so that a wrong plane stops at the first bad sample instead of
            // reporting thousands.
            ASSERT_LE(std::abs(p.dot(bound.planeNormal)), 1e-12 * p.norm()) << e << " at sample " << i;
        }
        // The first two checks allow for rounding alone, as no position may leave the bound; the
        // next two allow 1e-3 for extremes that fall between samples.
        EXPECT_GE(nearest, bound.minimumDistance * (1.0 - 1e-14)) << e;
        EXPECT_LE(farthest, bound.maximumDistance * (1.0 + 1e-14)) << e;
        EXPECT_LT(nearest, bound.minimumDistance * (1.0 + 1e-3)) << e;
        EXPECT_GT(farthest, bound.maximumDistance * (1.0 - 1e-3)) << e;
    }
}

// The position is computed without the velocity; it must still be the
// state's position to the bit on both sides of the solver's method switch.
TEST(KeplerianTrajectory, PositionAloneEqualsTheStatePosition)
{
    for (double e : { 0.0, 0.05, 0.2999, 0.3, 0.6, 0.97, 0.999999 }) {
        OrbitalElements elements;
        // Scaling periapsis by 1 − e keeps the semi-major axis at 3.2e8 throughout, so the cases
        // differ in shape and not in size.
        elements.periapsisDistance = 3.2e8 * (1.0 - e);
        elements.eccentricity = e;
        elements.inclination = 0.35;
        elements.ascendingNode = 4.1;
        elements.argumentOfPeriapsis = 2.7;
        elements.meanAnomaly = 1.1;
        elements.meanMotion = 2.0 * kPi / 1.3e8;
        elements.epoch = 2.0e8;
        KeplerianTrajectory orbit(elements);
        // Times before, at and after the epoch of 2.0e8, up to about 56 periods away, so that
        // large mean anomalies of both signs are covered.
        for (double t : { -3.0e9, 0.0, 2.0e8, 2.0e8 + 1.7e7, 7.5e9 }) {
            EXPECT_EQ(orbit.position(t), orbit.state(t).position) << "e " << e << " t " << t;
        }
    }
}
