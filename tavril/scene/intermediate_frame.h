#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/frame.h"

namespace tavril {

class Entity;

// The frame in which a body's rotation model is given: the body frame of its
// arc in effect at each instant; the inertial axes when no arc is.
class IntermediateFrame : public Frame {
public:
    explicit IntermediateFrame(const CountedPtr<Entity>& body);
    ~IntermediateFrame() override;

    Eigen::Quaterniond orientation(double t) const override;
    Eigen::Vector3d angularVelocity(double t) const override;
    // The body.
    bool refersTo(const EntityPredicate& test) const override;

    Entity* body() const { return m_body.get(); }

private:
    const Frame* activeBodyFrame(double t) const;

    CountedPtr<Entity> m_body;
};

} // namespace tavril
