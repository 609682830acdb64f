/*
 * Fits Chebyshev series to equally spaced 3-D samples. The constructor tabulates the polynomials
 * at the sample times and solves the least-squares problem once, so each later fit is a single
 * matrix product.
 */
#include "tools/chebyshev_fit.h"

ChebyshevFit::ChebyshevFit(int coefficientCount, int sampleCount)
    : m_coefficientCount(coefficientCount)
    , m_sampleCount(sampleCount)
    , m_design(sampleCount, coefficientCount)
{
    for (int i = 0; i < sampleCount; ++i) {
        // Five samples fall at -1, -0.5, 0, 0.5 and 1; a lone sample sits at 0, avoiding a
        // division by zero.
        const double tau = sampleCount > 1 ? -1.0 + 2.0 * i / (sampleCount - 1) : 0.0;
        m_design.row(i) = polynomials(tau, coefficientCount);
    }
    // Solved once for all intervals: the sample times are the same in each.
    m_solver = m_design.colPivHouseholderQr().solve(Eigen::MatrixXd::Identity(sampleCount, sampleCount));
}

Eigen::MatrixX3d ChebyshevFit::fit(const Eigen::MatrixX3d& samples) const
{
    return m_solver * samples;
}

Eigen::MatrixX3d ChebyshevFit::evaluateAtSamples(const Eigen::MatrixX3d& coefficients) const
{
    return m_design * coefficients;
}

double ChebyshevFit::largestError(const Eigen::MatrixX3d& samples, const Eigen::MatrixX3d& coefficients) const
{
    return (evaluateAtSamples(coefficients) - samples).rowwise().norm().maxCoeff();
}

Eigen::RowVectorXd ChebyshevFit::polynomials(double tau, int count)
{
    Eigen::RowVectorXd t(count);
    // Each polynomial needs the two before it, hence the ascending order.
    for (int k = 0; k < count; ++k)
        t(k) = k == 0 ? 1.0 : k == 1 ? tau : 2.0 * tau * t(k - 1) - t(k - 2);
    return t;
}
