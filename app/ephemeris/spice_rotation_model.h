#pragma once

#include "tavril/scene/rotation_model.h"

#include <string>

// An orientation read from the loaded SPICE kernels at each time: the
// rotation from the SPICE frame of the body axes into the SPICE frame the
// orientation is relative to (the arc's body frame). A failing query is
// logged through SpiceError, the frame's name is recorded, the toolkit is
// reset and the result is NaN: no axes, no angular velocity, so that nothing
// is placed or turned as though the frame were not turned at all.
class SpiceRotationModel : public tavril::RotationModel {
public:
    SpiceRotationModel(const std::string& fromFrame, const std::string& toFrame);

    Eigen::Quaterniond orientation(double t) const override;
    // The angular velocity of fromFrame relative to toFrame, in toFrame's axes.
    Eigen::Vector3d angularVelocity(double t) const override;

    const std::string& fromFrame() const { return m_fromFrame; }
    const std::string& toFrame() const { return m_toFrame; }

    // The two queries on any pair of frames, shared with SpiceFrame.
    static Eigen::Quaterniond orientationBetween(const std::string& fromFrame, const std::string& toFrame, double t);
    static Eigen::Vector3d angularVelocityBetween(const std::string& fromFrame, const std::string& toFrame, double t);

private:
    std::string m_fromFrame;
    std::string m_toFrame;
};
