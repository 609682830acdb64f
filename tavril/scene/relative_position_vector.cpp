#include "tavril/scene/relative_position_vector.h"

#include "tavril/scene/entity.h"

namespace tavril {

RelativePositionVector::RelativePositionVector(const CountedPtr<Entity>& observer, const CountedPtr<Entity>& target)
    : m_observer(observer)
    , m_target(target)
{
}

RelativePositionVector::~RelativePositionVector() = default;

bool RelativePositionVector::refersTo(const EntityPredicate& test) const
{
    return passes(m_observer.get(), test) || passes(m_target.get(), test);
}

Eigen::Vector3d RelativePositionVector::direction(double t) const
{
    if (!m_observer || !m_target) {
        return Eigen::Vector3d::Zero();
    }
    return m_target->position(t) - m_observer->position(t);
}

} // namespace tavril
