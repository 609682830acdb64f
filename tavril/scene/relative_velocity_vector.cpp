#include "tavril/scene/relative_velocity_vector.h"

#include "tavril/scene/entity.h"

namespace tavril {

RelativeVelocityVector::RelativeVelocityVector(const CountedPtr<Entity>& observer, const CountedPtr<Entity>& target)
    : m_observer(observer)
    , m_target(target)
{
}

RelativeVelocityVector::~RelativeVelocityVector() = default;

bool RelativeVelocityVector::refersTo(const EntityPredicate& test) const
{
    return passes(m_observer.get(), test) || passes(m_target.get(), test);
}

Eigen::Vector3d RelativeVelocityVector::direction(double t) const
{
    if (!m_observer || !m_target) {
        return Eigen::Vector3d::Zero();
    }
    return m_target->state(t).velocity - m_observer->state(t).velocity;
}

} // namespace tavril
