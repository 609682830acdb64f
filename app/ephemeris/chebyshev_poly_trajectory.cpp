/*
 * Evaluates a body's path from Chebyshev coefficients kept in one flat array, ordered by segment,
 * then axis, then term. The constructor copies the array, sets the valid range and works out the
 * bounding radius once. state() clamps the time, picks a segment, maps the time to τ in [−1, 1]
 * and sums the polynomials with their derivatives. heldTime() repeats the same clamping, so the
 * two must change together.
 */
#include "app/ephemeris/chebyshev_poly_trajectory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

ChebyshevPolyTrajectory::ChebyshevPolyTrajectory(
    const double* coefficients, unsigned degree, int segmentCount, double segmentStart, double segmentLength)
    : m_coefficients(coefficients, coefficients + std::size_t(std::max(segmentCount, 0)) * 3 * (degree + 1))
    , m_degree(degree)
    , m_segmentCount(segmentCount)
    , m_segmentStart(segmentStart)
    , m_segmentLength(segmentLength)
{
    // segmentEnd() reads the start, count and length members, which the initialiser list has
    // already filled here.
    setValidRange(segmentStart, segmentEnd());

    // Each |T_k| ≤ 1 on a segment, so the sums of absolute coefficients bound it.
    const std::size_t termCount = degree + 1;
    for (std::size_t offset = 0; offset < m_coefficients.size(); offset += 3 * termCount) {
        double squaredBound = 0.0;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            double sum = 0.0;
            for (std::size_t k = 0; k < termCount; ++k) {
                sum += std::abs(m_coefficients[offset + axis * termCount + k]);
            }
            squaredBound += sum * sum;
        }
        // The radius covers the worst segment: axis sums of 3, 4 and 0 km give √(9 + 16) = 5 km.
        // It may exceed the true maximum but never falls below it, rounding aside.
        m_boundingRadius = std::max(m_boundingRadius, std::sqrt(squaredBound));
    }
}

double ChebyshevPolyTrajectory::heldTime(double t) const
{
    if (m_segmentCount < 1 || std::isnan(t)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // The two clamps of state(): to the valid range, then to the segments.
    const double inRange = std::max(startTime(), std::min(t, endTime()));
    const double evaluated = std::max(m_segmentStart, std::min(inRange, segmentEnd()));
    // NaN means that t itself is evaluated, not a substitute. With segments and a valid range of 0
    // to 30, t = 40 gives 30 and t = 12 gives NaN.
    return evaluated == t ? std::numeric_limits<double>::quiet_NaN() : evaluated;
}

tavril::StateVector ChebyshevPolyTrajectory::state(double t) const
{
    if (m_segmentCount < 1) {
        return tavril::StateVector();
    }

    // A NaN time takes the start; the segment index is then decided on the
    // double quotient, so nothing out of range reaches the integer conversion.
    const double clamped = std::isnan(t) ? startTime() : std::max(startTime(), std::min(t, endTime()));
    const double segmentPosition = (clamped - m_segmentStart) / m_segmentLength;
    int segment = 0;
    double tau = -1.0;
    if (segmentPosition >= double(m_segmentCount)) {
        segment = m_segmentCount - 1;
        tau = 1.0;
    } else if (segmentPosition >= 0.0) {
        segment = int(segmentPosition);
        // With start 0 and length 10, t = 25 gives position 2.5, so segment 2 and τ = 2·(25 −
        // 20)/10 − 1 = 0. A time on an inner boundary opens the later segment at τ = −1.
        tau = 2.0 * (clamped - (segment * m_segmentLength + m_segmentStart)) / m_segmentLength - 1.0;
    }

    const unsigned degree = std::min(m_degree, kMaxDegree);
    std::array<double, kMaxDegree + 1> values;
    std::array<double, kMaxDegree + 1> derivatives;
    values[0] = 1.0;
    derivatives[0] = 0.0;
    if (degree >= 1) {
        values[1] = tau;
        derivatives[1] = 1.0;
    }
    // T_k = 2τ·T_(k−1) − T_(k−2), and the second line is its derivative by τ. For τ = 0.5, T_2 =
    // −0.5 and its derivative is 2.
    for (unsigned k = 2; k <= degree; ++k) {
        values[k] = 2.0 * tau * values[k - 1] - values[k - 2];
        derivatives[k] = 2.0 * tau * derivatives[k - 1] - derivatives[k - 2] + 2.0 * values[k - 1];
    }

    // The stride uses the stored degree, not the capped one, or later axes and segments would be
    // read from the wrong offsets.
    const std::size_t termCount = m_degree + 1;
    const double* segmentCoefficients = m_coefficients.data() + std::size_t(segment) * 3 * termCount;
    tavril::StateVector result;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const double* a = segmentCoefficients + axis * termCount;
        double position = 0.0;
        double rate = 0.0;
        for (unsigned k = 0; k <= degree; ++k) {
            position += a[k] * values[k];
            rate += a[k] * derivatives[k];
        }
        result.position[axis] = position;
        // The sums are derivatives by τ; dτ/dt = 2 / length turns them into km/s. At a clamped end
        // this is the polynomial's slope there, not zero.
        result.velocity[axis] = rate * 2.0 / m_segmentLength;
    }
    return result;
}

double ChebyshevPolyTrajectory::boundingSphereRadius() const
{
    return m_boundingRadius;
}

bool ChebyshevPolyTrajectory::isPeriodic() const
{
    return m_periodLength != 0.0;
}

double ChebyshevPolyTrajectory::period() const
{
    return m_periodLength;
}
