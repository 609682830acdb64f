/*
 * Turns a stored vector by its frame's orientation each time a direction is asked for. Where the
 * frame has NaN axes, the direction is NaN too.
 */
#include "tavril/scene/constant_frame_direction.h"

#include "tavril/scene/frame.h"

namespace tavril {

ConstantFrameDirection::ConstantFrameDirection(const CountedPtr<Frame>& frame, const Eigen::Vector3d& vector)
    : m_frame(frame)
    , m_vector(vector)
{
}

ConstantFrameDirection::~ConstantFrameDirection() = default;

void ConstantFrameDirection::visitBodies(const EntityVisitor& visit) const
{
    if (m_frame) {
        m_frame->visitBodies(visit);
    }
}

CountedPtr<TwoVectorFrameDirection> ConstantFrameDirection::withBodiesReplaced(const EntityReplacement& replace)
{
    // No frame, or a frame that cannot be rebuilt, gives null; otherwise the vector is carried
    // over unchanged.
    const CountedPtr<Frame> frame = m_frame ? m_frame->withBodiesReplaced(replace) : nullptr;
    return frame ? makeCounted<ConstantFrameDirection>(frame, m_vector) : nullptr;
}

Eigen::Vector3d ConstantFrameDirection::direction(double t) const
{
    return m_frame ? Eigen::Vector3d(m_frame->orientation(t) * m_vector) : Eigen::Vector3d::Zero();
}

} // namespace tavril
