#pragma once

#include "tavril/scene/rotation_model.h"

namespace tavril {

// A constant orientation; the quaternion is kept exactly as given.
class FixedRotationModel : public RotationModel {
public:
    explicit FixedRotationModel(const Eigen::Quaterniond& orientation);

    std::string className() const override;
    Eigen::Quaterniond orientation(double t) const override;

private:
    Eigen::Quaterniond m_orientation;
};

} // namespace tavril
