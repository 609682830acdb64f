#pragma once

#include "tavril/scene/state_vector.h"
#include "tavril/scene/trajectory.h"

#include <gtest/gtest.h>

#include <cmath>

namespace testsupport {

// Expects position and velocity each within tolerance (Euclidean distance).
inline void expectStateNear(const tavril::StateVector& state, const Eigen::Vector3d& position,
    const Eigen::Vector3d& velocity, double tolerance = 1e-12)
{
    EXPECT_LE((state.position - position).norm(), tolerance)
        << "position " << state.position.transpose() << "\nexpected " << position.transpose();
    EXPECT_LE((state.velocity - velocity).norm(), tolerance)
        << "velocity " << state.velocity.transpose() << "\nexpected " << velocity.transpose();
}

// Expects the trajectory to hold at t the state of `held` (NaN: to follow t),
// and, where it holds, its state at t to be exactly the one at `held`.
inline void expectHeldAt(const tavril::Trajectory& trajectory, double t, double held)
{
    const double actual = trajectory.heldTime(t);
    if (std::isnan(held)) {
        EXPECT_TRUE(std::isnan(actual)) << "held at " << actual << " for t = " << t;
        return;
    }
    EXPECT_EQ(actual, held) << "t = " << t;
    const tavril::StateVector atT = trajectory.state(t);
    const tavril::StateVector atHeld = trajectory.state(held);
    EXPECT_EQ(atT.position, atHeld.position) << "t = " << t;
    EXPECT_EQ(atT.velocity, atHeld.velocity) << "t = " << t;
}

} // namespace testsupport
