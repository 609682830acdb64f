/*
 * Turns a time into an orientation and a spin vector; the pole is fixed at construction, so only
 * the meridian angle varies.
 */
#include "app/ephemeris/simple_rotation_model.h"

SimpleRotationModel::SimpleRotationModel(
    double inclination, double ascendingNode, double rotationRate, double meridianAngle, double epoch)
    : m_rotationRate(rotationRate)
    , m_meridianAngle(meridianAngle)
    , m_epoch(epoch)
    , m_poleOrientation(Eigen::AngleAxisd(ascendingNode, Eigen::Vector3d::UnitZ())
          * Eigen::AngleAxisd(inclination, Eigen::Vector3d::UnitX()))
{
}

Eigen::Quaterniond SimpleRotationModel::orientation(double t) const
{
    // Not reduced modulo 2π: the quaternion takes any angle.
    const double meridian = m_meridianAngle + m_rotationRate * (t - m_epoch);
    // The spin about the body's z axis applies first, then the pole's tilt; swapped, the pole
    // itself would circle the frame's z axis.
    return m_poleOrientation * Eigen::Quaterniond(Eigen::AngleAxisd(meridian, Eigen::Vector3d::UnitZ()));
}

Eigen::Vector3d SimpleRotationModel::angularVelocity(double /*t*/) const
{
    return m_poleOrientation * Eigen::Vector3d(0.0, 0.0, m_rotationRate);
}
