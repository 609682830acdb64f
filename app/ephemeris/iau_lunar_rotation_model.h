#pragma once

#include "tavril/scene/rotation_model.h"

// Orientation of the Moon by the IAU Working Group on Cartographic Coordinates
// and Rotational Elements (report of 2000): pole and prime meridian as series
// in thirteen arguments, referred to the ICRF axes.
class IAULunarRotationModel : public tavril::RotationModel {
public:
    IAULunarRotationModel() = default;

    Eigen::Quaterniond orientation(double t) const override;

    // From the secular rates of the pole and the prime meridian only.
    Eigen::Vector3d angularVelocity(double t) const override;
};
