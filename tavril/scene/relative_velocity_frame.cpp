/*
 * Builds axes from a body's own trajectory state, so the same state, fetched once per call by
 * trajectoryState, feeds both the orientation and the angular velocity.
 */
#include "tavril/scene/relative_velocity_frame.h"

#include "tavril/scene/arc.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame_axes.h"
#include "tavril/scene/trajectory.h"

namespace tavril {

RelativeVelocityFrame::RelativeVelocityFrame(const CountedPtr<Entity>& body)
    : m_body(body)
{
}

RelativeVelocityFrame::~RelativeVelocityFrame() = default;

void RelativeVelocityFrame::visitBodies(const EntityVisitor& visit) const
{
    visitEntity(m_body.get(), visit);
}

CountedPtr<Frame> RelativeVelocityFrame::withBodiesReplaced(const EntityReplacement& replace)
{
    const CountedPtr<Entity> body = replacementOf(m_body.get(), replace);
    // Null rather than a frame without a body, which would quietly stand for the inertial axes.
    return body ? makeCounted<RelativeVelocityFrame>(body) : nullptr;
}

StateVector RelativeVelocityFrame::trajectoryState(double t) const
{
    if (!m_body) {
        return StateVector();
    }
    const Arc* arc = m_body->chronology()->activeArc(t);
    return arc ? arc->trajectory()->state(t) : StateVector(noVector(), noVector());
}

Eigen::Quaterniond RelativeVelocityFrame::orientation(double t) const
{
    const StateVector state = trajectoryState(t);
    if (isNegligible(state.position) || isNegligible(state.velocity)) {
        return Eigen::Quaterniond::Identity();
    }
    const Eigen::Vector3d x = state.velocity.normalized();
    // Position cross velocity is the orbit normal: a body on +x moving towards +y gives +z.
    // Normalizing both first leaves the product's length as the sine of the angle between them,
    // whatever the size of the orbit.
    return orientationFromXAndNormal(x, state.position.normalized().cross(x));
}

Eigen::Vector3d RelativeVelocityFrame::angularVelocity(double t) const
{
    const StateVector state = trajectoryState(t);
    return orbitalAngularVelocity(state.position, state.velocity);
}

} // namespace tavril
