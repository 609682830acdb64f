#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/two_vector_frame_direction.h"

namespace tavril {

class Entity;

// The direction from an observer entity to a target entity.
class RelativePositionVector : public TwoVectorFrameDirection {
public:
    RelativePositionVector(const CountedPtr<Entity>& observer, const CountedPtr<Entity>& target);
    ~RelativePositionVector() override;

    // Target position minus observer position; zero when either is missing.
    Eigen::Vector3d direction(double t) const override;
    // The observer, then the target.
    void visitBodies(const EntityVisitor& visit) const override;
    CountedPtr<TwoVectorFrameDirection> withBodiesReplaced(const EntityReplacement& replace) override;

    Entity* observer() const { return m_observer.get(); }
    Entity* target() const { return m_target.get(); }

private:
    CountedPtr<Entity> m_observer;
    CountedPtr<Entity> m_target;
};

} // namespace tavril
