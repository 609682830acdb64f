/*
 * Answers state queries from a table of samples, using whichever of its two tables the constructor
 * filled; when the state table is empty the position table is asked. Both paths look up the
 * neighbours of t, return the end sample outside the table and otherwise join the two neighbours
 * with the same cubic. For samples without velocities, these are worked out from neighbouring
 * positions at each query. The samples are copied at construction and stay unchanged, so queries
 * share no other state.
 */
#include "app/ephemeris/interpolated_state_trajectory.h"

#include "app/ephemeris/sample_search.h"

#include <algorithm>
#include <limits>

namespace {

// Cubic Hermite segment from (pa, va) at ta to (pb, vb) at tb, evaluated at t.
tavril::StateVector hermite(double ta, const Eigen::Vector3d& pa, const Eigen::Vector3d& va, double tb,
    const Eigen::Vector3d& pb, const Eigen::Vector3d& vb, double t)
{
    // Needs tb > ta, because h divides both s and the velocity.
    const double h = tb - ta;
    const double s = (t - ta) / h;
    const double s2 = s * s;
    const double s3 = s2 * s;
    // The polynomials work in s, which runs from 0 to 1, so velocities are scaled to displacement
    // per whole segment.
    const Eigen::Vector3d ma = h * va;
    const Eigen::Vector3d mb = h * vb;
    // The weights of pa, ma, pb and mb are 1, 0, 0, 0 at s = 0 and 0, 0, 1, 0 at s = 1, so the
    // curve meets both samples. Halfway they are 0.5, 0.125, 0.5 and −0.125.
    const Eigen::Vector3d position
        = (2.0 * s3 - 3.0 * s2 + 1.0) * pa + (s3 - 2.0 * s2 + s) * ma + (3.0 * s2 - 2.0 * s3) * pb + (s3 - s2) * mb;
    // The derivative of the position by s, divided by h to make it a derivative by time. It equals
    // va and vb at the ends, so velocity is continuous across samples.
    const Eigen::Vector3d velocity = ((6.0 * s2 - 6.0 * s) * pa + (3.0 * s2 - 4.0 * s + 1.0) * ma
                                         + (6.0 * s - 6.0 * s2) * pb + (3.0 * s2 - 2.0 * s) * mb)
        / h;
    return tavril::StateVector(position, velocity);
}

} // namespace

InterpolatedStateTrajectory::InterpolatedStateTrajectory(const std::vector<PositionSample>& samples)
    : m_positionSamples(samples)
{
    // front() and back() are undefined on an empty vector; without samples the valid range is left
    // as the base class has it.
    if (!samples.empty()) {
        setValidRange(samples.front().time, samples.back().time);
    }
    for (const PositionSample& sample : samples) {
        m_boundingRadius = std::max(m_boundingRadius, sample.position.norm());
    }
}

InterpolatedStateTrajectory::InterpolatedStateTrajectory(const std::vector<StateSample>& samples)
    : m_stateSamples(samples)
{
    if (!samples.empty()) {
        setValidRange(samples.front().time, samples.back().time);
    }
    for (const StateSample& sample : samples) {
        m_boundingRadius = std::max(m_boundingRadius, sample.state.position.norm());
    }
}

tavril::StateVector InterpolatedStateTrajectory::state(double t) const
{
    return m_stateSamples.empty() ? stateFromPositions(t) : stateFromStates(t);
}

double InterpolatedStateTrajectory::heldTime(double t) const
{
    // NaN stands for "not held". Without samples both limits stay NaN, every comparison below is
    // false and NaN is returned.
    double first = std::numeric_limits<double>::quiet_NaN();
    double last = first;
    if (!m_stateSamples.empty()) {
        first = m_stateSamples.front().time;
        last = m_stateSamples.back().time;
    } else if (!m_positionSamples.empty()) {
        first = m_positionSamples.front().time;
        last = m_positionSamples.back().time;
    }
    if (t < first) {
        return first;
    }
    return t > last ? last : std::numeric_limits<double>::quiet_NaN();
}

tavril::StateVector InterpolatedStateTrajectory::stateFromStates(double t) const
{
    // Reached only with a filled state table, since state() sends the empty case to
    // stateFromPositions; front() and back() rely on that.
    const std::size_t p = firstSampleNotBefore(m_stateSamples, t);
    if (p == 0) {
        return m_stateSamples.front().state;
    }
    if (p == m_stateSamples.size()) {
        return m_stateSamples.back().state;
    }
    const StateSample& a = m_stateSamples[p - 1];
    const StateSample& b = m_stateSamples[p];
    return hermite(a.time, a.state.position, a.state.velocity, b.time, b.state.position, b.state.velocity, t);
}

tavril::StateVector InterpolatedStateTrajectory::stateFromPositions(double t) const
{
    if (m_positionSamples.empty()) {
        return tavril::StateVector();
    }
    const std::size_t p = firstSampleNotBefore(m_positionSamples, t);
    if (p == 0) {
        return tavril::StateVector(m_positionSamples.front().position, estimatedVelocity(0));
    }
    // The subtraction is unsigned, so the empty check above has to come first or it would wrap.
    const std::size_t last = m_positionSamples.size() - 1;
    if (p > last) {
        return tavril::StateVector(m_positionSamples.back().position, estimatedVelocity(last));
    }
    const PositionSample& a = m_positionSamples[p - 1];
    const PositionSample& b = m_positionSamples[p];
    return hermite(a.time, a.position, estimatedVelocity(p - 1), b.time, b.position, estimatedVelocity(p), t);
}

// Takes the one-sided slope at either end and the mean of the two adjoining slopes elsewhere.
// Positions 0, 10 and 40 km at 0, 10 and 20 s have slopes 1 and 3, so the middle sample gets 2
// km/s.
Eigen::Vector3d InterpolatedStateTrajectory::estimatedVelocity(std::size_t i) const
{
    const std::vector<PositionSample>& s = m_positionSamples;
    // One sample gives no direction of motion.
    if (s.size() < 2) {
        return Eigen::Vector3d::Zero();
    }
    auto difference = [&s](std::size_t from, std::size_t to) {
        // Built as a Vector3d so that the lambda returns a computed value and not an Eigen
        // expression.
        return Eigen::Vector3d((s[to].position - s[from].position) / (s[to].time - s[from].time));
    };
    if (i == 0) {
        return difference(0, 1);
    }
    if (i == s.size() - 1) {
        return difference(i - 1, i);
    }
    // Both slopes count equally, whatever the lengths of their intervals.
    return 0.5 * (difference(i - 1, i) + difference(i, i + 1));
}

double InterpolatedStateTrajectory::boundingSphereRadius() const
{
    return m_boundingRadius;
}

unsigned int InterpolatedStateTrajectory::sampleCount() const
{
    return unsigned(m_stateSamples.empty() ? m_positionSamples.size() : m_stateSamples.size());
}

double InterpolatedStateTrajectory::sampleTime(unsigned int index) const
{
    // Covers the empty trajectory as well: its count is 0, so no index passes.
    if (index >= sampleCount()) {
        return 0.0;
    }
    return m_stateSamples.empty() ? m_positionSamples[index].time : m_stateSamples[index].time;
}
