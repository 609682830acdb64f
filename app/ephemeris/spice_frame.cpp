#include "app/ephemeris/spice_frame.h"

#include "app/ephemeris/spice_rotation_model.h"

namespace {

const char* const kInertialFrame = "J2000";

} // namespace

SpiceFrame::SpiceFrame(const std::string& frameName)
    : m_frameName(frameName)
{
}

Eigen::Quaterniond SpiceFrame::orientation(double t) const
{
    return SpiceRotationModel::orientationBetween(m_frameName, kInertialFrame, t);
}

Eigen::Vector3d SpiceFrame::angularVelocity(double t) const
{
    return SpiceRotationModel::angularVelocityBetween(m_frameName, kInertialFrame, t);
}
