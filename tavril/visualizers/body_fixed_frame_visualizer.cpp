/*
 * Turns a named axis into a body-fixed arrow: the name alone gives label, colour and vector, and
 * the parent's orientation at t, when there is a parent, rotates that vector.
 */
#include "tavril/visualizers/body_fixed_frame_visualizer.h"

#include "tavril/scene/entity.h"

namespace tavril {

BodyFixedFrameVisualizer::BodyFixedFrameVisualizer(const std::string& axisName, double size)
    : VectorVisualizer(size)
    , m_axisName(axisName)
{
    setLabel(axisName);
    setColor(axisColor(axisName));
}

BodyFixedFrameVisualizer::~BodyFixedFrameVisualizer() = default;

Eigen::Vector3d BodyFixedFrameVisualizer::direction(const Entity* parent, double t) const
{
    const Eigen::Vector3d axis = axisVector(m_axisName);
    return oriented(parent ? Eigen::Vector3d(parent->orientation(t) * axis) : axis);
}

} // namespace tavril
