#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/frame.h"

namespace tavril {

class Entity;

// The axes of a body: its orientation and spin at each instant. While the
// body does not exist (outside its chronology) there are none: both are NaN,
// and whatever is placed in the frame has no position. Without a body, the
// inertial axes.
class BodyFixedFrame : public Frame {
public:
    explicit BodyFixedFrame(const CountedPtr<Entity>& body);
    ~BodyFixedFrame() override;

    std::string className() const override;
    Eigen::Quaterniond orientation(double t) const override;
    Eigen::Vector3d angularVelocity(double t) const override;
    // The body.
    void visitBodies(const EntityVisitor& visit) const override;
    CountedPtr<Frame> withBodiesReplaced(const EntityReplacement& replace) override;

    Entity* body() const { return m_body.get(); }

private:
    CountedPtr<Entity> m_body;
};

} // namespace tavril
