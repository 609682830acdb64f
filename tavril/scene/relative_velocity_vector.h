#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/two_vector_frame_direction.h"

namespace tavril {

class Entity;

// The velocity of a target entity relative to an observer entity.
class RelativeVelocityVector : public TwoVectorFrameDirection {
public:
    RelativeVelocityVector(const CountedPtr<Entity>& observer, const CountedPtr<Entity>& target);
    ~RelativeVelocityVector() override;

    // Target velocity minus observer velocity; zero when either is missing.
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
