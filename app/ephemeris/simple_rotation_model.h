#pragma once

#include "tavril/scene/rotation_model.h"

// Uniform rotation about a pole fixed in the arc's body frame. The pole is
// set by the inclination and the longitude of the ascending node of the
// body's equator on the frame's xy plane; the prime meridian lies at the
// meridian angle from that node at the epoch.
class SimpleRotationModel : public tavril::RotationModel {
public:
    // Angles in radians, rate in radians per second, epoch in TDB seconds.
    SimpleRotationModel(
        double inclination, double ascendingNode, double rotationRate, double meridianAngle, double epoch);

    Eigen::Quaterniond orientation(double t) const override;
    Eigen::Vector3d angularVelocity(double t) const override;

    double rotationRate() const { return m_rotationRate; }
    double meridianAngle() const { return m_meridianAngle; }
    double epoch() const { return m_epoch; }

private:
    double m_rotationRate;
    double m_meridianAngle;
    double m_epoch;
    Eigen::Quaterniond m_poleOrientation;
};
