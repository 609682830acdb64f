#pragma once

#include <Eigen/Dense>

// Least-squares fit of a Chebyshev series to positions sampled at equally
// spaced times that include both ends of the interval.
class ChebyshevFit {
public:
    ChebyshevFit(int coefficientCount, int sampleCount);

    int coefficientCount() const { return m_coefficientCount; }
    int sampleCount() const { return m_sampleCount; }

    // samples: sampleCount × 3 positions in time order. Returns coefficientCount × 3
    // coefficients (column c holds those of coordinate c, T0 first).
    Eigen::MatrixX3d fit(const Eigen::MatrixX3d& samples) const;

    // The series evaluated at every sample time (sampleCount × 3).
    Eigen::MatrixX3d evaluateAtSamples(const Eigen::MatrixX3d& coefficients) const;

    // Largest distance between the series and the samples.
    double largestError(const Eigen::MatrixX3d& samples, const Eigen::MatrixX3d& coefficients) const;

    // The Chebyshev polynomials T0 … T(count−1) at tau in [−1, 1].
    static Eigen::RowVectorXd polynomials(double tau, int count);

private:
    int m_coefficientCount;
    int m_sampleCount;
    Eigen::MatrixXd m_design;
    Eigen::MatrixXd m_solver;
};
