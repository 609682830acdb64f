#include "tavril/scene/dun_body_fixed_frame.h"

#include "tavril/scene/entity.h"

namespace tavril {

DunBodyFixedFrame::DunBodyFixedFrame(const CountedPtr<Entity>& body)
    : m_body(body)
{
}

DunBodyFixedFrame::~DunBodyFixedFrame() = default;

Eigen::Quaterniond DunBodyFixedFrame::orientation(double t) const
{
    const Eigen::Quaterniond halfTurnAboutZ(0.0, 0.0, 0.0, 1.0);
    const Eigen::Quaterniond bodyOrientation = m_body ? m_body->orientation(t) : Eigen::Quaterniond::Identity();
    return bodyOrientation * halfTurnAboutZ;
}

Eigen::Vector3d DunBodyFixedFrame::angularVelocity(double t) const
{
    return m_body ? m_body->angularVelocity(t) : Eigen::Vector3d::Zero();
}

} // namespace tavril
