/*
 * Gives a two-vector frame the difference of two entities' velocities, taken from their full
 * states at the same time.
 */
#include "tavril/scene/relative_velocity_vector.h"

#include "tavril/scene/entity.h"

namespace tavril {

RelativeVelocityVector::RelativeVelocityVector(const CountedPtr<Entity>& observer, const CountedPtr<Entity>& target)
    : m_observer(observer)
    , m_target(target)
{
}

RelativeVelocityVector::~RelativeVelocityVector() = default;

void RelativeVelocityVector::visitBodies(const EntityVisitor& visit) const
{
    visitEntity(m_observer.get(), visit);
    visitEntity(m_target.get(), visit);
}

CountedPtr<TwoVectorFrameDirection> RelativeVelocityVector::withBodiesReplaced(const EntityReplacement& replace)
{
    const CountedPtr<Entity> observer = replacementOf(m_observer.get(), replace);
    const CountedPtr<Entity> target = replacementOf(m_target.get(), replace);
    // Both bodies need a replacement; with only one, the result is null and the caller gets no
    // half-built vector.
    return observer && target ? makeCounted<RelativeVelocityVector>(observer, target) : nullptr;
}

Eigen::Vector3d RelativeVelocityVector::direction(double t) const
{
    if (!m_observer || !m_target) {
        return Eigen::Vector3d::Zero();
    }
    // The length is the relative speed, not one, and bodies moving alike give zero, which leaves a
    // frame no direction to use.
    return m_target->state(t).velocity - m_observer->state(t).velocity;
}

} // namespace tavril
