/*
 * Gives an arrow the direction of a named axis in the body frame of the arc active at t, which it
 * looks up afresh through the parent's chronology on each query.
 */
#include "tavril/visualizers/intermediate_frame_visualizer.h"

#include "tavril/scene/arc.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame.h"

namespace tavril {

IntermediateFrameVisualizer::IntermediateFrameVisualizer(const std::string& axisName, double size)
    : VectorVisualizer(size)
    , m_axisName(axisName)
{
    setLabel(axisName);
    setColor(axisColor(axisName));
}

IntermediateFrameVisualizer::~IntermediateFrameVisualizer() = default;

Eigen::Vector3d IntermediateFrameVisualizer::direction(const Entity* parent, double t) const
{
    const Eigen::Vector3d axis = axisVector(m_axisName);
    // No parent and no active arc both end as a null arc, which selects the unturned axis below.
    const Arc* arc = parent ? parent->chronology()->activeArc(t) : nullptr;
    return oriented(arc ? Eigen::Vector3d(arc->bodyFrame()->orientation(t) * axis) : axis);
}

} // namespace tavril
