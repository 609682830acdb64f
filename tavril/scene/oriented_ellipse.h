#pragma once

#include <Eigen/Core>

#include <utility>

namespace tavril {

// The ellipse center + semiAxis1 cos θ + semiAxis2 sin θ. The two vectors are
// conjugate semi-diameters; they are the principal semi-axes only when they
// are orthogonal.
class OrientedEllipse {
public:
    OrientedEllipse();
    OrientedEllipse(const Eigen::Vector3d& center, const Eigen::Vector3d& semiAxis1, const Eigen::Vector3d& semiAxis2);

    const Eigen::Vector3d& center() const { return m_center; }
    const Eigen::Vector3d& semiAxis1() const { return m_semiAxis1; }
    const Eigen::Vector3d& semiAxis2() const { return m_semiAxis2; }

    // The orthogonal semi-axes of the same ellipse: the shorter one first.
    std::pair<Eigen::Vector3d, Eigen::Vector3d> principalSemiAxes() const;

private:
    Eigen::Vector3d m_center;
    Eigen::Vector3d m_semiAxis1;
    Eigen::Vector3d m_semiAxis2;
};

} // namespace tavril
