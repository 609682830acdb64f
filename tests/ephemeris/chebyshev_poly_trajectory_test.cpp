/*
 * Checks positions and velocities computed from piecewise Chebyshev coefficients, and the rules at
 * segment boundaries and beyond the data. Coefficients lie in one flat array: segment after
 * segment, within a segment x, then y, then z, and for each axis degree + 1 values from T0 upward.
 * The constructor takes that array with the degree, segment count, start time and segment length.
 * One test compares against an independent evaluator; the others use constant or linear
 * polynomials whose results can be worked out by hand.
 */
#include "app/ephemeris/chebyshev_poly_trajectory.h"

#include "tavril/scene/counted_ptr.h"

#include "tests/support/state_expectations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using tavril::makeCounted;
using tavril::StateVector;

TEST(ChebyshevPolyTrajectory, AgreesWithIndependentEvaluatorOfTheSameCoefficients)
{
    // The coefficient formula of tests/ephemeris/chebyshev_spk_reference.py.
    const unsigned degree = 12;
    const int segmentCount = 3;
    std::vector<double> coefficients;
    for (int segment = 0; segment < segmentCount; ++segment) {
        for (int axis = 0; axis < 3; ++axis) {
            for (unsigned k = 0; k <= degree; ++k) {
                // T_k is (-1)^k at a segment's start, so the alternating signs make all terms add
                // up there and largely cancel at its end. The two sides of a boundary therefore
                // differ widely, and picking the wrong segment cannot go unnoticed.
                const double sign = k % 2 ? -1.0 : 1.0;
                // For segment 0, axis 0 this gives 100000 for k = 0 and -99250 / 4 = -24812.5 for
                // k = 1. The slope of T_k at the ends grows as k squared, which offsets the
                // divisor, so high orders still count in the velocity.
                coefficients.push_back(
                    sign * (1.0e5 * (axis + 1) + 3217.0 * segment - 750.0 * k) / double((k + 1) * (k + 1)));
            }
        }
    }
    // The data starts at 8661600 s and has segments of 691200 s, so it ends at 10735200 s. The
    // reference rows include both ends and the inner boundaries 9352800 and 10044000, where the
    // later segment's values are expected.
    auto trajectory = makeCounted<ChebyshevPolyTrajectory>(
        coefficients.data(), degree, segmentCount, 86400.0 * 100.25, 86400.0 * 8.0);

    // Made by chebyshev_spk_reference.py: the coefficients written as an SPK
    // type-2 segment by python3-jplephem and evaluated by it (t, position km,
    // velocity km/s).
    const double reference[][7] = {
        { 8661600.0, 155882.44985070944, 312971.8296691311, 470061.2094875527, -2.2456177609700725, -4.621377682242268,
            -6.997137603514466 },
        { 8704800.0, 121068.13293090255, 242150.86706476627, 363233.60119863, -0.233150574076579, -0.46128798967414053,
            -0.6894254052717025 },
        { 8931600.0, 94863.30397123173, 189595.0720769903, 284326.8401827489, -0.059570057489136984,
            -0.11979434534715698, -0.18001863320517703 },
        { 9352800.0, 160936.01519946806, 318025.3950178897, 475114.7748363113, -2.3220459576374015, -4.6978058789095964,
            -7.0735658001817905 },
        { 9676800.0, 95553.4192290179, 188033.30436804416, 280513.1895070704, -0.031569555121576616,
            -0.06087027848162035, -0.09017100184166406 },
        { 10044000.0, 165989.58054822672, 323078.9603666483, 480168.34018506994, -2.398474154304727, -4.774234075576921,
            -7.14999399684912 },
        { 10384200.0, 98008.33764652557, 190018.26977336974, 282028.2019002139, -0.032483083264990435,
            -0.06199808962664334, -0.09151309598829623 },
        { 10735200.0, 87900.56721489337, 170420.50258887053, 252940.4379628477, 0.1007443703541104, 0.20633807506251928,
            0.3119317797709287 },
    };
    for (const auto& row : reference) {
        const StateVector state = trajectory->state(row[0]);
        const Eigen::Vector3d position(row[1], row[2], row[3]);
        const Eigen::Vector3d velocity(row[4], row[5], row[6]);
        // The tolerance is relative because the magnitudes differ so much: for the first row it
        // allows about 6e-7 km in position, while some speeds are well below 1 km/s.
        EXPECT_LE((state.position - position).norm(), 1e-12 * position.norm()) << row[0];
        EXPECT_LE((state.velocity - velocity).norm(), 1e-12 * velocity.norm()) << row[0];
    }
}

TEST(ChebyshevPolyTrajectory, LaterSegmentOwnsBoundaryAndEndsHoldOutsideTheRange)
{
    const double constants[] = { 1.0, 2.0, 3.0, 4.0, 5.0, 6.0 };
    // Degree 0 leaves one coefficient per axis, so each segment is a constant point with zero
    // velocity and the jump at t = 10 shows which segment was used.
    auto steps = makeCounted<ChebyshevPolyTrajectory>(constants, 0u, 2, 0.0, 10.0);
    EXPECT_EQ(steps->startTime(), 0.0);
    EXPECT_EQ(steps->endTime(), 20.0);
    const Eigen::Vector3d first(1.0, 2.0, 3.0);
    const Eigen::Vector3d second(4.0, 5.0, 6.0);
    struct Case {
        double t;
        Eigen::Vector3d position;
    };
    // At 20 there is no later segment to take over, so the last one also covers its own end.
    const Case cases[] = { { -5.0, first }, { 5.0, first }, { 10.0, second }, { 20.0, second }, { 1e9, second } };
    for (const Case& c : cases) {
        testsupport::expectStateNear(steps->state(c.t), c.position, Eigen::Vector3d::Zero());
    }

    // x = 10·T1 over [0, 20]: clamped outside, keeping the end's velocity.
    const double linear[] = { 0.0, 10.0, 0.0, 0.0, 0.0, 0.0 };
    // The segment maps to [-1, 1] by t / 10 - 1, so x runs from -10 to 10 and the velocity is 10 *
    // 2 / 20 = 1.
    auto ramp = makeCounted<ChebyshevPolyTrajectory>(linear, 1u, 1, 0.0, 20.0);
    testsupport::expectStateNear(ramp->state(0.0), Eigen::Vector3d(-10.0, 0.0, 0.0), Eigen::Vector3d(1.0, 0.0, 0.0));
    testsupport::expectStateNear(ramp->state(20.0), Eigen::Vector3d(10.0, 0.0, 0.0), Eigen::Vector3d(1.0, 0.0, 0.0));
    testsupport::expectStateNear(ramp->state(30.0), Eigen::Vector3d(10.0, 0.0, 0.0), Eigen::Vector3d(1.0, 0.0, 0.0));
    // Compared without tolerance: both calls must give the identical value, here x = -5.
    EXPECT_EQ(ramp->position(5.0), ramp->state(5.0).position);

    // A NaN time never reaches the segment index: it gets the start state.
    testsupport::expectStateNear(ramp->state(std::numeric_limits<double>::quiet_NaN()),
        Eigen::Vector3d(-10.0, 0.0, 0.0), Eigen::Vector3d(1.0, 0.0, 0.0));
}

TEST(ChebyshevPolyTrajectory, BoundingRadiusAndPeriod)
{
    const double coefficients[] = { -10.0, 1.0, 0.0, 0.0, 0.0, 0.0 };
    auto trajectory = makeCounted<ChebyshevPolyTrajectory>(coefficients, 1u, 1, 0.0, 1.0);
    // The radius is 11, the sum of the absolute coefficients |-10| + |1|. Here x runs from -11 to
    // -9, so the bound is actually reached, at the start.
    EXPECT_DOUBLE_EQ(trajectory->boundingSphereRadius(), 11.0);
    EXPECT_EQ(trajectory->className(), "Trajectory");
    // A trajectory is not periodic until a period is set.
    EXPECT_FALSE(trajectory->isPeriodic());
    trajectory->setPeriod(3600.0);
    EXPECT_TRUE(trajectory->isPeriodic());
    EXPECT_EQ(trajectory->period(), 3600.0);
}

// Beyond the data the state is the nearer end's, both for the range the
// trajectory was built with and for the wider or narrower ranges an arc gives
// it: held at the time whose state it gives.
TEST(ChebyshevPolyTrajectory, HeldAtTheEndWhoseStateItGives)
{
    // x = 10·T1 over the data [0, 20]: a new position at every time.
    const double linear[] = { 0.0, 10.0, 0.0, 0.0, 0.0, 0.0 };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* range;
        double start;
        double end;
        double t;
        // The time whose state stands in for that of t. It is NaN where nothing is held: t inside
        // both the range and the data, ends included, or t itself NaN.
        double held;
    };
    // The expected times follow from limiting t to the range first and to the data second. For the
    // range [30, 40], t = 25 becomes 30 and then 20; the reverse order would end at 30, where
    // there is no data. For [5, 15], t = 16 stops at 15, although the data goes on to 20.
    const Case cases[] = {
        { "its own", 0.0, 20.0, 5.0, nan },
        { "its own", 0.0, 20.0, 0.0, nan },
        { "its own", 0.0, 20.0, 20.0, nan },
        { "its own", 0.0, 20.0, -5.0, 0.0 },
        { "its own", 0.0, 20.0, 30.0, 20.0 },
        { "its own", 0.0, 20.0, 1e300, 20.0 },
        { "its own", 0.0, 20.0, nan, nan },
        { "an arc's, wider", -100.0, 100.0, 50.0, 20.0 },
        { "an arc's, wider", -100.0, 100.0, -50.0, 0.0 },
        { "an arc's, wider", -100.0, 100.0, 150.0, 20.0 },
        { "an arc's, narrower", 5.0, 15.0, 10.0, nan },
        { "an arc's, narrower", 5.0, 15.0, 16.0, 15.0 },
        { "an arc's, narrower", 5.0, 15.0, 3.0, 5.0 },
        { "an arc's, after the data", 30.0, 40.0, 35.0, 20.0 },
        { "an arc's, after the data", 30.0, 40.0, 25.0, 20.0 },
        { "an arc's, before the data", -40.0, -30.0, -20.0, 0.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        // Built anew for each row, because setValidRange changes the trajectory and would carry
        // over into the next case.
        auto ramp = makeCounted<ChebyshevPolyTrajectory>(linear, 1u, 1, 0.0, 20.0);
        ramp->setValidRange(c.start, c.end);
        testsupport::expectHeldAt(*ramp, c.t, c.held);
    }
}
