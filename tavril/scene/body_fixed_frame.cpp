/*
 * Passes a body's orientation and spin through as a frame, but asks the body's chronology first. A
 * replaced frame is built only when there is a body and it has a replacement; otherwise the result
 * is null.
 */
#include "tavril/scene/body_fixed_frame.h"

#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame_axes.h"

namespace tavril {

BodyFixedFrame::BodyFixedFrame(const CountedPtr<Entity>& body)
    : m_body(body)
{
}

BodyFixedFrame::~BodyFixedFrame() = default;

void BodyFixedFrame::visitBodies(const EntityVisitor& visit) const
{
    visitEntity(m_body.get(), visit);
}

CountedPtr<Frame> BodyFixedFrame::withBodiesReplaced(const EntityReplacement& replace)
{
    const CountedPtr<Entity> body = replacementOf(m_body.get(), replace);
    return body ? makeCounted<BodyFixedFrame>(body) : nullptr;
}

std::string BodyFixedFrame::className() const
{
    return "BodyFixedFrame";
}

Eigen::Quaterniond BodyFixedFrame::orientation(double t) const
{
    if (!m_body) {
        return Eigen::Quaterniond::Identity();
    }
    // Outside its chronology the entity itself answers with identity axes, which would pass for
    // real ones.
    return m_body->chronology()->covers(t) ? m_body->orientation(t) : noAxes();
}

Eigen::Vector3d BodyFixedFrame::angularVelocity(double t) const
{
    if (!m_body) {
        return Eigen::Vector3d::Zero();
    }
    return m_body->chronology()->covers(t) ? m_body->angularVelocity(t) : noVector();
}

} // namespace tavril
