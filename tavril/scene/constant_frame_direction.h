#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/two_vector_frame_direction.h"

namespace tavril {

class Frame;

// A vector fixed in a frame, turned into inertial axes at each instant.
class ConstantFrameDirection : public TwoVectorFrameDirection {
public:
    ConstantFrameDirection(const CountedPtr<Frame>& frame, const Eigen::Vector3d& vector);
    ~ConstantFrameDirection() override;

    // Zero when there is no frame.
    Eigen::Vector3d direction(double t) const override;
    // The bodies of the frame.
    void visitBodies(const EntityVisitor& visit) const override;
    // The vector in the frame about the replaced bodies.
    CountedPtr<TwoVectorFrameDirection> withBodiesReplaced(const EntityReplacement& replace) override;

    Frame* frame() const { return m_frame.get(); }
    const Eigen::Vector3d& vector() const { return m_vector; }

private:
    CountedPtr<Frame> m_frame;
    Eigen::Vector3d m_vector;
};

} // namespace tavril
