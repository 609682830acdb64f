/*
 * Builds orientations and spins from direction vectors and settles the degenerate cases in one
 * place. Missing axes or directions travel as NaN, while vectors too short to give a direction are
 * caught by one threshold and get a fixed fallback, the identity or zero.
 */
#include "tavril/scene/frame_axes.h"

#include <limits>

namespace tavril {

namespace {

constexpr double kNegligibleComponent = 1e-12;

} // namespace

Eigen::Quaterniond noAxes()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return Eigen::Quaterniond(nan, nan, nan, nan);
}

bool hasAxes(const Eigen::Quaterniond& orientation)
{
    return orientation.coeffs().allFinite();
}

Eigen::Vector3d noVector()
{
    return Eigen::Vector3d::Constant(std::numeric_limits<double>::quiet_NaN());
}

bool isNegligible(const Eigen::Vector3d& v)
{
    return v.cwiseAbs().maxCoeff() <= kNegligibleComponent;
}

Eigen::Vector3d unitDirection(const Eigen::Vector3d& v)
{
    if (!v.allFinite()) {
        return noVector();
    }
    // Dividing by this first keeps the squares in range: (1e200, 0, 0) becomes (1, 0, 0), where
    // squaring 1e200 would overflow.
    const double largest = v.cwiseAbs().maxCoeff();
    if (largest == 0.0) {
        return Eigen::Vector3d::Zero();
    }
    // Each component within [-1, 1], one of them ±1: the norm lies in [1, √3].
    const Eigen::Vector3d scaled = v / largest;
    return scaled / scaled.norm();
}

bool areNearlyParallel(const Eigen::Vector3d& u, const Eigen::Vector3d& v)
{
    const Eigen::Vector3d normal = unitDirection(u).cross(unitDirection(v));
    // Finiteness is tested first because maxCoeff gives no dependable answer with NaN among the
    // components.
    return normal.allFinite() && isNegligible(normal);
}

Eigen::Quaterniond orientationFromAxes(const Eigen::Vector3d& x, const Eigen::Vector3d& y, const Eigen::Vector3d& z)
{
    Eigen::Matrix3d axes;
    axes.col(0) = x;
    axes.col(1) = y;
    axes.col(2) = z;
    return Eigen::Quaterniond(axes);
}

Eigen::Quaterniond orientationFromXAndNormal(const Eigen::Vector3d& x, const Eigen::Vector3d& normal)
{
    if (isNegligible(normal)) {
        return Eigen::Quaterniond::Identity();
    }
    const Eigen::Vector3d z = normal.normalized();
    // z cross x completes a right-handed set; x is used as given, so a length other than one would
    // skew the matrix.
    return orientationFromAxes(x, z.cross(x), z);
}

Eigen::Vector3d orbitalAngularVelocity(const Eigen::Vector3d& position, const Eigen::Vector3d& velocity)
{
    if (isNegligible(position)) {
        return Eigen::Vector3d::Zero();
    }
    // For p = (2, 0, 0) and v = (0, 4, 0) the cross product is (0, 0, 8), and over 4 that is 2
    // radians per second about z.
    return position.cross(velocity) / position.squaredNorm();
}

} // namespace tavril
