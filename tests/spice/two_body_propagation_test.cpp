/*
 * Checks the two-body propagator against physics: a circular orbit against its closed form, other
 * conics by conserved energy and angular momentum and by a trip there and back, and impossible
 * input by the false return. States are six doubles, position then velocity, in km and km/s.
 */
#include "spice/two_body_propagation.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>

namespace {

constexpr double kGm = 398600.4418;

Eigen::Vector3d position(const double* state)
{
    return { state[0], state[1], state[2] };
}

Eigen::Vector3d velocity(const double* state)
{
    return { state[3], state[4], state[5] };
}

// Energy per unit mass, v²/2 - GM/r: negative on an ellipse, positive on a hyperbola.
double energy(const double* state)
{
    return 0.5 * velocity(state).squaredNorm() - kGm / position(state).norm();
}

} // namespace

TEST(TwoBodyPropagation, ACircularOrbitTurnsAtItsMeanMotion)
{
    const double radius = 7000.0;
    const double speed = std::sqrt(kGm / radius);
    const double n = speed / radius;
    // Tilted 0.3 rad out of the xy plane, so the circle is spanned by x and (0, cos 0.3, sin 0.3).
    const double initial[6] = { radius, 0.0, 0.0, 0.0, speed * std::cos(0.3), speed * std::sin(0.3) };
    for (double dt : { 0.0, 1.0, 1234.5, -5000.0, 1e6 }) {
        SCOPED_TRACE(dt);
        double state[6];
        ASSERT_TRUE(spice::propagateTwoBody(kGm, initial, dt, state));
        const Eigen::Vector3d expected = radius
            * (std::cos(n * dt) * Eigen::Vector3d::UnitX()
                + std::sin(n * dt) * Eigen::Vector3d(0.0, std::cos(0.3), std::sin(0.3)));
        // The bound grows with the angle turned, as the rounding of n * dt does: 1e6 s is about
        // 1078 rad, which allows some 7.6 m.
        EXPECT_LT((position(state) - expected).norm(), 1e-9 * radius * (1.0 + std::fabs(n * dt)));
        EXPECT_NEAR(velocity(state).norm(), speed, 1e-12 * speed * (1.0 + std::fabs(n * dt)));
    }
}

TEST(TwoBodyPropagation, EveryConicKeepsItsEnergyAndMomentumAndComesBack)
{
    struct Case {
        const char* conic;
        double speedFactor; // of the circular speed at 7000 km
        double dt;
    };
    const Case cases[] = {
        { "ellipse, many revolutions", 1.2, 3e6 },
        { "ellipse, backwards", 0.7, -40000.0 },
        { "nearly parabolic", std::sqrt(2.0) * (1.0 - 1e-12), 86400.0 },
        { "parabolic", std::sqrt(2.0), 86400.0 },
        { "hyperbola", 3.0, 1e6 },
        { "hyperbola, backwards", 1.8, -2e5 },
        { "fall towards the centre", 0.1, 500.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conic);
        const double speed = c.speedFactor * std::sqrt(kGm / 7000.0);
        // The radial tenth makes position and velocity oblique, so no case starts at an apsis.
        const double initial[6] = { 7000.0, 0.0, 0.0, 0.1 * speed, speed, 0.0 };
        double state[6];
        double back[6];
        ASSERT_TRUE(spice::propagateTwoBody(kGm, initial, c.dt, state));
        // Starts from the propagated state, so back carries the errors of both legs.
        ASSERT_TRUE(spice::propagateTwoBody(kGm, state, -c.dt, back));
        // Scaled by GM/r and not by the energy itself, which is small near escape speed.
        EXPECT_NEAR(energy(state), energy(initial), 1e-11 * kGm / 7000.0);
        const Eigen::Vector3d momentum = position(initial).cross(velocity(initial));
        EXPECT_LT((position(state).cross(velocity(state)) - momentum).norm(), 1e-10 * momentum.norm());
        // There and back, over hundreds of revolutions or tens of millions of kilometres: to a centimetre.
        EXPECT_LT((position(back) - position(initial)).norm(), 1e-5);
        EXPECT_LT((velocity(back) - velocity(initial)).norm(), 1e-8);
    }
}

TEST(TwoBodyPropagation, RefusesWhatHasNoOrbit)
{
    const double initial[6] = { 7000.0, 0.0, 0.0, 0.0, 7.5, 0.0 };
    // With r = 0 the attraction has no finite value, whatever the velocity.
    const double atCentre[6] = { 0.0, 0.0, 0.0, 0.0, 7.5, 0.0 };
    double state[6];
    EXPECT_FALSE(spice::propagateTwoBody(0.0, initial, 10.0, state));
    EXPECT_FALSE(spice::propagateTwoBody(-kGm, initial, 10.0, state));
    EXPECT_FALSE(spice::propagateTwoBody(kGm, atCentre, 10.0, state));
    EXPECT_FALSE(spice::propagateTwoBody(kGm, initial, std::nan(""), state));
}
