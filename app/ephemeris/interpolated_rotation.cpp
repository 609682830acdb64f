#include "app/ephemeris/interpolated_rotation.h"

#include "app/ephemeris/sample_search.h"

#include <algorithm>
#include <cmath>

namespace {

// Eigen's threshold for quaternions too close to interpolate between.
constexpr double kNearlyParallel = 0.9999999999999998;

} // namespace

InterpolatedRotation::InterpolatedRotation(const std::vector<Sample>& samples)
    : m_samples(samples)
{
}

Eigen::Quaterniond InterpolatedRotation::orientation(double t) const
{
    if (m_samples.empty()) {
        return Eigen::Quaterniond::Identity();
    }
    const std::size_t p = firstSampleNotBefore(m_samples, t);
    if (p == 0) {
        return m_samples.front().orientation;
    }
    if (p == m_samples.size()) {
        return m_samples.back().orientation;
    }
    const Sample& a = m_samples[p - 1];
    const Sample& b = m_samples[p];
    return a.orientation.slerp((t - a.time) / (b.time - a.time), b.orientation);
}

Eigen::Vector3d InterpolatedRotation::angularVelocity(double t) const
{
    if (m_samples.size() < 2) {
        return Eigen::Vector3d::Zero();
    }
    const std::size_t p = std::clamp<std::size_t>(firstSampleNotBefore(m_samples, t), 1, m_samples.size() - 1);
    const Sample& a = m_samples[p - 1];
    const Sample& b = m_samples[p];

    // The rotation from a to b, taken along the shorter arc as the
    // interpolation between them is: q and −q are the same orientation.
    Eigen::Quaterniond step = b.orientation * a.orientation.conjugate();
    if (step.w() < 0.0) {
        step.coeffs() = -step.coeffs();
    }
    if (std::abs(step.w()) > kNearlyParallel) {
        return Eigen::Vector3d::Zero();
    }
    return (2.0 * std::acos(step.w()) / (b.time - a.time)) * step.vec().normalized();
}
