#include "tavril/scene/oriented_ellipse.h"

#include <Eigen/Eigenvalues>

namespace tavril {

OrientedEllipse::OrientedEllipse()
    : m_center(Eigen::Vector3d::Zero())
    , m_semiAxis1(Eigen::Vector3d::Zero())
    , m_semiAxis2(Eigen::Vector3d::Zero())
{
}

OrientedEllipse::OrientedEllipse(
    const Eigen::Vector3d& center, const Eigen::Vector3d& semiAxis1, const Eigen::Vector3d& semiAxis2)
    : m_center(center)
    , m_semiAxis1(semiAxis1)
    , m_semiAxis2(semiAxis2)
{
}

std::pair<Eigen::Vector3d, Eigen::Vector3d> OrientedEllipse::principalSemiAxes() const
{
    // The ellipse is S·(cos θ, sin θ) with S = [s1 s2]; the eigenvectors of the
    // Gram matrix SᵀS map through S to its principal axes, of squared lengths
    // equal to the eigenvalues (in increasing order).
    const Eigen::Vector3d& s1 = m_semiAxis1;
    const Eigen::Vector3d& s2 = m_semiAxis2;
    Eigen::Matrix2d gram;
    gram << s1.dot(s1), s1.dot(s2), s1.dot(s2), s2.dot(s2);
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix2d> solver(gram);
    const Eigen::Matrix2d& e = solver.eigenvectors();
    return { e(0, 0) * s1 + e(1, 0) * s2, e(0, 1) * s1 + e(1, 1) * s2 };
}

} // namespace tavril
