#include "tavril/scene/body_fixed_frame.h"

#include "tavril/scene/entity.h"

namespace tavril {

BodyFixedFrame::BodyFixedFrame(const CountedPtr<Entity>& body)
    : m_body(body)
{
}

BodyFixedFrame::~BodyFixedFrame() = default;

bool BodyFixedFrame::refersTo(const EntityPredicate& test) const
{
    return passes(m_body.get(), test);
}

std::string BodyFixedFrame::className() const
{
    return "BodyFixedFrame";
}

Eigen::Quaterniond BodyFixedFrame::orientation(double t) const
{
    return m_body ? m_body->orientation(t) : Eigen::Quaterniond::Identity();
}

Eigen::Vector3d BodyFixedFrame::angularVelocity(double t) const
{
    return m_body ? m_body->angularVelocity(t) : Eigen::Vector3d::Zero();
}

} // namespace tavril
