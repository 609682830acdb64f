/*
 * Adds two trajectories after scaling each by its weight. Null parts are dealt with in the two
 * helpers, so state and boundingSphereRadius can simply add their results. The period is not
 * derived from the parts: it is the value given to setPeriod, and 0 means not periodic.
 */
#include "app/ephemeris/linear_combination_trajectory.h"

#include <cmath>
#include <limits>

namespace {

tavril::StateVector weighted(const tavril::Trajectory* trajectory, double weight, double t)
{
    if (!trajectory) {
        return tavril::StateVector();
    }
    const tavril::StateVector state = trajectory->state(t);
    return tavril::StateVector(weight * state.position, weight * state.velocity);
}

double weightedRadius(const tavril::Trajectory* trajectory, double weight)
{
    // A negative weight still extends the reach, hence the absolute value. Weights 1 and −0.5 with
    // radii 100 and 10 give 105 in all, which the sum cannot exceed while each part keeps within
    // its own radius.
    return trajectory ? std::abs(weight) * trajectory->boundingSphereRadius() : 0.0;
}

} // namespace

LinearCombinationTrajectory::LinearCombinationTrajectory(const tavril::CountedPtr<tavril::Trajectory>& trajectory1,
    double weight1, const tavril::CountedPtr<tavril::Trajectory>& trajectory2, double weight2)
    : m_trajectory1(trajectory1)
    , m_trajectory2(trajectory2)
    , m_weight1(weight1)
    , m_weight2(weight2)
{
}

tavril::StateVector LinearCombinationTrajectory::state(double t) const
{
    const tavril::StateVector first = weighted(m_trajectory1.get(), m_weight1, t);
    const tavril::StateVector second = weighted(m_trajectory2.get(), m_weight2, t);
    return tavril::StateVector(first.position + second.position, first.velocity + second.velocity);
}

double LinearCombinationTrajectory::heldTime(double t) const
{
    // NaN means that the part is not held, and a null part is treated the same way.
    const double first = m_trajectory1 ? m_trajectory1->heldTime(t) : std::numeric_limits<double>::quiet_NaN();
    if (!std::isnan(first) || !m_trajectory2) {
        return first;
    }
    return m_trajectory2->heldTime(t);
}

double LinearCombinationTrajectory::boundingSphereRadius() const
{
    return weightedRadius(m_trajectory1.get(), m_weight1) + weightedRadius(m_trajectory2.get(), m_weight2);
}

bool LinearCombinationTrajectory::isPeriodic() const
{
    return m_periodLength != 0.0;
}

double LinearCombinationTrajectory::period() const
{
    return m_periodLength;
}
