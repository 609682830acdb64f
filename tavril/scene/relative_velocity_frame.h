#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/frame.h"
#include "tavril/scene/state_vector.h"

namespace tavril {

class Entity;

// Axes along a body's motion about its centre: x along the velocity, z along
// the orbit normal. Built from the state as the active arc's trajectory gives
// it, relative to the centre and in the trajectory frame's axes. Where no arc
// is (the body does not exist then) there are none: NaN. Without a body, the
// inertial axes.
class RelativeVelocityFrame : public Frame {
public:
    explicit RelativeVelocityFrame(const CountedPtr<Entity>& body);
    ~RelativeVelocityFrame() override;

    Eigen::Quaterniond orientation(double t) const override;
    Eigen::Vector3d angularVelocity(double t) const override;
    // The body.
    void visitBodies(const EntityVisitor& visit) const override;
    CountedPtr<Frame> withBodiesReplaced(const EntityReplacement& replace) override;

    Entity* body() const { return m_body.get(); }

private:
    // NaN when no arc is active; zero without a body.
    StateVector trajectoryState(double t) const;

    CountedPtr<Entity> m_body;
};

} // namespace tavril
