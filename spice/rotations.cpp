/*
 * Builds rotation matrices with their time derivatives and chains, inverts and applies them. A
 * FrameRotation carries both matrices; the functions that take withRates leave their inputs' rates
 * or angle rates unread when it is false and set the result's rate to zero. That zero then stands
 * for "not computed", so a state should be turned only with a rotation made with rates or known to
 * be fixed.
 */
#include "spice/rotations.h"

#include <cmath>

namespace spice {

Eigen::Matrix3d axisRotation(int axis, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    Eigen::Matrix3d m = Eigen::Matrix3d::Identity();
    // The two axes after the given one in cyclic order, which keeps the sign pattern the same for
    // each axis. For axis 2 and a quarter turn, m(0, 1) = 1 and m(1, 0) = -1, so (1, 0, 0) becomes
    // (0, -1, 0).
    const int i = (axis + 1) % 3;
    const int j = (axis + 2) % 3;
    m(i, i) = c;
    m(j, j) = c;
    m(i, j) = s;
    m(j, i) = -s;
    return m;
}

Eigen::Matrix3d axisRotationDerivative(int axis, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Starts from zero, not identity: the 1 on the turning axis is constant, so its derivative
    // vanishes.
    Eigen::Matrix3d m = Eigen::Matrix3d::Zero();
    const int i = (axis + 1) % 3;
    const int j = (axis + 2) % 3;
    m(i, i) = -s;
    m(j, j) = -s;
    m(i, j) = c;
    m(j, i) = -c;
    return m;
}

Eigen::Matrix3d crossProductMatrix(const Eigen::Vector3d& v)
{
    Eigen::Matrix3d m;
    // Filled row by row; v = (0, 0, 1) takes the x axis to the y axis.
    m << 0.0, -v.z(), v.y(), v.z(), 0.0, -v.x(), -v.y(), v.x(), 0.0;
    return m;
}

FrameRotation FrameRotation::identity()
{
    return fixed(Eigen::Matrix3d::Identity());
}

FrameRotation FrameRotation::fixed(const Eigen::Matrix3d& rotation)
{
    FrameRotation result;
    result.rotation = rotation;
    result.rate.setZero();
    return result;
}

FrameRotation compose(const FrameRotation& outer, const FrameRotation& inner, bool withRates)
{
    FrameRotation result;
    // noalias() skips Eigen's temporary, which is allowed because result is a fresh object that
    // shares no storage with the operands.
    result.rotation.noalias() = outer.rotation * inner.rotation;
    if (withRates) {
        result.rate.noalias() = outer.rate * inner.rotation;
        result.rate.noalias() += outer.rotation * inner.rate;
    } else {
        result.rate.setZero();
    }
    return result;
}

FrameRotation invert(const FrameRotation& rotation, bool withRates)
{
    FrameRotation result;
    // The transpose is the inverse only for an orthonormal matrix, and the rate of a transpose is
    // the transpose of the rate.
    result.rotation = rotation.rotation.transpose();
    if (withRates) {
        result.rate = rotation.rate.transpose();
    } else {
        result.rate.setZero();
    }
    return result;
}

StateTransform makeStateTransform(const FrameRotation& rotation)
{
    StateTransform transform;
    transform.topLeftCorner<3, 3>() = rotation.rotation;
    transform.topRightCorner<3, 3>().setZero();
    // The turned velocity is d(R x)/dt = (dR/dt) x + R v, hence the rate in the lower left block.
    transform.bottomLeftCorner<3, 3>() = rotation.rate;
    transform.bottomRightCorner<3, 3>() = rotation.rotation;
    return transform;
}

void transformState(const FrameRotation& rotation, double state[6])
{
    // Copies, because the maps below write into state itself: without them the velocity line would
    // use the already turned position.
    const Eigen::Vector3d position(state[0], state[1], state[2]);
    const Eigen::Vector3d velocity(state[3], state[4], state[5]);
    Eigen::Map<Eigen::Vector3d> turnedPosition(state);
    Eigen::Map<Eigen::Vector3d> turnedVelocity(state + 3);
    turnedPosition = rotation.rotation * position;
    turnedVelocity = rotation.rate * position + rotation.rotation * velocity;
}

FrameRotation eulerRotation313(double a1, double a2, double a3, double r1, double r2, double r3, bool withRates)
{
    const double c1 = std::cos(a1);
    const double s1 = std::sin(a1);
    const double c2 = std::cos(a2);
    const double s2 = std::sin(a2);
    const double c3 = std::cos(a3);
    const double s3 = std::sin(a3);
    FrameRotation result;
    // The product written out.
    result.rotation << c3 * c1 - s3 * c2 * s1, c3 * s1 + s3 * c2 * c1, s3 * s2, -s3 * c1 - c3 * c2 * s1,
        -s3 * s1 + c3 * c2 * c1, c3 * s2, s2 * s1, -s2 * c1, c2;
    if (withRates) {
        const Eigen::Matrix3d first = axisRotation(2, a1);
        const Eigen::Matrix3d second = axisRotation(0, a2);
        const Eigen::Matrix3d third = axisRotation(2, a3);
        // One term per angle, with that factor replaced by its derivative times the angle's rate.
        // The factor order must stay third, second, first, as matrix products do not commute.
        result.rate = axisRotationDerivative(2, a3) * r3 * second * first
            + third * axisRotationDerivative(0, a2) * r2 * first + third * second * axisRotationDerivative(2, a1) * r1;
    } else {
        result.rate.setZero();
    }
    return result;
}

} // namespace spice
