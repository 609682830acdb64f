#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/frame.h"
#include "tavril/scene/state_vector.h"

namespace tavril {

class Entity;

// Axes that turn with a pair of bodies: x from the primary to the secondary,
// z along their relative orbital angular momentum.
class TwoBodyRotatingFrame : public Frame {
public:
    TwoBodyRotatingFrame(const CountedPtr<Entity>& primary, const CountedPtr<Entity>& secondary);
    ~TwoBodyRotatingFrame() override;

    std::string className() const override;
    Eigen::Quaterniond orientation(double t) const override;
    Eigen::Vector3d angularVelocity(double t) const override;
    // The primary, then the secondary.
    void visitBodies(const EntityVisitor& visit) const override;
    CountedPtr<Frame> withBodiesReplaced(const EntityReplacement& replace) override;

    Entity* primary() const { return m_primary.get(); }
    Entity* secondary() const { return m_secondary.get(); }

private:
    // The secondary's state relative to the primary; zero without both bodies.
    StateVector relativeState(double t) const;

    CountedPtr<Entity> m_primary;
    CountedPtr<Entity> m_secondary;
};

} // namespace tavril
