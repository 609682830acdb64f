/*
 * Points an arrow from its holder to a target entity by normalizing the difference of their
 * positions at t, with the x axis standing in when there is no usable difference.
 */
#include "tavril/visualizers/direction_vector_visualizer.h"

namespace tavril {

DirectionVectorVisualizer::DirectionVectorVisualizer(double size, const CountedPtr<Entity>& target)
    : VectorVisualizer(size)
    , m_target(target)
{
    setLabel(target ? target->name() : std::string());
}

DirectionVectorVisualizer::~DirectionVectorVisualizer() = default;

bool DirectionVectorVisualizer::refersTo(const EntityPredicate& test) const
{
    return passes(m_target.get(), test) || VectorVisualizer::refersTo(test);
}

Eigen::Vector3d DirectionVectorVisualizer::direction(const Entity* parent, double t) const
{
    if (!parent || !m_target) {
        return oriented(Eigen::Vector3d::UnitX());
    }
    const Eigen::Vector3d separation = m_target->position(t) - parent->position(t);
    // The largest component decides, so (1e-13, 0, 0) counts as coincident and is not normalized
    // into an arbitrary direction.
    if (separation.cwiseAbs().maxCoeff() <= CoincidenceTolerance) {
        return oriented(Eigen::Vector3d::UnitX());
    }
    return oriented(separation.normalized());
}

} // namespace tavril
