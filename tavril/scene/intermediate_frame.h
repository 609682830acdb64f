#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/frame.h"

namespace tavril {

class Entity;

// The frame in which a body's rotation model is given: the body frame of its
// arc in effect at each instant. Where no arc is (the body does not exist
// then) there are none: NaN, as for a body-fixed frame. Without a body, the
// inertial axes.
class IntermediateFrame : public Frame {
public:
    explicit IntermediateFrame(const CountedPtr<Entity>& body);
    ~IntermediateFrame() override;

    Eigen::Quaterniond orientation(double t) const override;
    Eigen::Vector3d angularVelocity(double t) const override;
    // The body.
    void visitBodies(const EntityVisitor& visit) const override;
    CountedPtr<Frame> withBodiesReplaced(const EntityReplacement& replace) override;

    Entity* body() const { return m_body.get(); }

private:
    const Frame* activeBodyFrame(double t) const;

    CountedPtr<Entity> m_body;
};

} // namespace tavril
