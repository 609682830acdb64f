/*
 * Gives an arrow the direction of a named axis, turned by an optional frame at each query; the
 * entity passed in plays no part.
 */
#include "tavril/visualizers/frame_visualizer.h"

namespace tavril {

FrameVisualizer::FrameVisualizer(const std::string& axisName, double size)
    : VectorVisualizer(size)
    , m_axisName(axisName)
{
    setLabel(axisName);
    setColor(axisColor(axisName));
}

FrameVisualizer::~FrameVisualizer() = default;

bool FrameVisualizer::refersTo(const EntityPredicate& test) const
{
    // A missing frame refers to nothing, so the base class's answer then decides alone.
    return (m_frame && m_frame->refersTo(test)) || VectorVisualizer::refersTo(test);
}

Eigen::Vector3d FrameVisualizer::direction(const Entity* /*parent*/, double t) const
{
    const Eigen::Vector3d axis = axisVector(m_axisName);
    return oriented(m_frame ? Eigen::Vector3d(m_frame->orientation(t) * axis) : axis);
}

} // namespace tavril
