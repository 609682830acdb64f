/*
 * Gives a two-vector frame the line between two entities, evaluated afresh from their positions at
 * each requested time.
 */
#include "tavril/scene/relative_position_vector.h"

#include "tavril/scene/entity.h"

namespace tavril {

RelativePositionVector::RelativePositionVector(const CountedPtr<Entity>& observer, const CountedPtr<Entity>& target)
    : m_observer(observer)
    , m_target(target)
{
}

RelativePositionVector::~RelativePositionVector() = default;

void RelativePositionVector::visitBodies(const EntityVisitor& visit) const
{
    visitEntity(m_observer.get(), visit);
    visitEntity(m_target.get(), visit);
}

CountedPtr<TwoVectorFrameDirection> RelativePositionVector::withBodiesReplaced(const EntityReplacement& replace)
{
    const CountedPtr<Entity> observer = replacementOf(m_observer.get(), replace);
    const CountedPtr<Entity> target = replacementOf(m_target.get(), replace);
    // One body without a replacement makes the whole result null, so no vector is built that would
    // answer zero for want of a body.
    return observer && target ? makeCounted<RelativePositionVector>(observer, target) : nullptr;
}

Eigen::Vector3d RelativePositionVector::direction(double t) const
{
    if (!m_observer || !m_target) {
        return Eigen::Vector3d::Zero();
    }
    // Not normalized: the length is the distance between the bodies, and bodies at the same place
    // give zero.
    return m_target->position(t) - m_observer->position(t);
}

} // namespace tavril
