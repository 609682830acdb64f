#pragma once

#include "tavril/scene/trajectory.h"

#include <vector>

// Piecewise Chebyshev polynomials in equal-length time segments, one
// polynomial per coordinate. Outside its segments the state is the one at the
// nearer end.
class ChebyshevPolyTrajectory : public tavril::Trajectory {
public:
    // The evaluation keeps the polynomial values in fixed arrays.
    static constexpr unsigned kMaxDegree = 33;

    // coefficients holds segmentCount × 3 × (degree + 1) values in km: per
    // segment the x coefficients of T0 … T_degree, then y, then z. Expects
    // degree ≤ kMaxDegree, segmentCount ≥ 1 and a positive segment length.
    ChebyshevPolyTrajectory(
        const double* coefficients, unsigned degree, int segmentCount, double segmentStart, double segmentLength);

    tavril::StateVector state(double t) const override;
    double boundingSphereRadius() const override;
    bool isPeriodic() const override;
    double period() const override;
    // Outside the valid range, and outside the segments (a range set wider
    // than the data, as an arc sets it), the nearer end's time.
    double heldTime(double t) const override;

    void setPeriod(double seconds) { m_periodLength = seconds; }

    unsigned degree() const { return m_degree; }
    int segmentCount() const { return m_segmentCount; }
    double segmentStart() const { return m_segmentStart; }
    double segmentLength() const { return m_segmentLength; }
    // The end of the last segment, TDB seconds.
    double segmentEnd() const { return m_segmentStart + m_segmentCount * m_segmentLength; }

private:
    std::vector<double> m_coefficients;
    unsigned m_degree;
    int m_segmentCount;
    double m_segmentStart;
    double m_segmentLength;
    double m_periodLength = 0.0;
    double m_boundingRadius = 0.0;
};
