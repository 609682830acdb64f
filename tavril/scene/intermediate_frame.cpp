/*
 * Answers each query by finding the body's arc at the requested time and forwarding to that arc's
 * body frame, so the axes change as the body passes from arc to arc.
 */
#include "tavril/scene/intermediate_frame.h"

#include "tavril/scene/arc.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame_axes.h"

namespace tavril {

IntermediateFrame::IntermediateFrame(const CountedPtr<Entity>& body)
    : m_body(body)
{
}

IntermediateFrame::~IntermediateFrame() = default;

void IntermediateFrame::visitBodies(const EntityVisitor& visit) const
{
    visitEntity(m_body.get(), visit);
}

CountedPtr<Frame> IntermediateFrame::withBodiesReplaced(const EntityReplacement& replace)
{
    // A null replacement gives a null frame, not a frame without a body, which would answer with
    // the inertial axes.
    const CountedPtr<Entity> body = replacementOf(m_body.get(), replace);
    return body ? makeCounted<IntermediateFrame>(body) : nullptr;
}

const Frame* IntermediateFrame::activeBodyFrame(double t) const
{
    // Null both without a body and without an arc at t, so callers test m_body first to tell the
    // two apart.
    const Arc* arc = m_body ? m_body->chronology()->activeArc(t) : nullptr;
    return arc ? arc->bodyFrame() : nullptr;
}

Eigen::Quaterniond IntermediateFrame::orientation(double t) const
{
    if (!m_body) {
        return Eigen::Quaterniond::Identity();
    }
    const Frame* frame = activeBodyFrame(t);
    return frame ? frame->orientation(t) : noAxes();
}

Eigen::Vector3d IntermediateFrame::angularVelocity(double t) const
{
    if (!m_body) {
        return Eigen::Vector3d::Zero();
    }
    const Frame* frame = activeBodyFrame(t);
    return frame ? frame->angularVelocity(t) : noVector();
}

} // namespace tavril
