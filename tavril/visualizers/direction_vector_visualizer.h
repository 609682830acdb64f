#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/entity.h"
#include "tavril/visualizers/vector_visualizer.h"

namespace tavril {

// An arrow from the entity toward another entity, labelled with the target's name.
class DirectionVectorVisualizer : public VectorVisualizer {
public:
    // Components of the separation within this of zero leave no direction.
    static constexpr double CoincidenceTolerance = 1e-12;

    DirectionVectorVisualizer(double size, const CountedPtr<Entity>& target);
    ~DirectionVectorVisualizer() override;

    // The unit vector from the entity to the target at t; +x (−x for an
    // anti-vector) when either is missing or the two coincide.
    Eigen::Vector3d direction(const Entity* parent, double t) const override;
    // The target.
    bool refersTo(const EntityPredicate& test) const override;

    Entity* target() const { return m_target.get(); }

private:
    CountedPtr<Entity> m_target;
};

} // namespace tavril
