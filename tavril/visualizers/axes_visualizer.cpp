/*
 * Draws three arrows at an entity, turned by either the body frame of its active arc or its own
 * orientation. The arrow geometry is built first and handed to the base class, which holds it;
 * orientation then only chooses the rotation.
 */
#include "tavril/visualizers/axes_visualizer.h"

#include "tavril/scene/arc.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame.h"

namespace tavril {

namespace {

CountedPtr<ArrowGeometry> makeAxesArrows(double size)
{
    auto arrows = makeCounted<ArrowGeometry>(0.9f, 0.01f, 0.1f, 0.02f);
    arrows->setScale(size);
    arrows->setVisibleArrows(ArrowGeometry::AllArrows);
    return arrows;
}

} // namespace

AxesVisualizer::AxesVisualizer(int axesKind, double size)
    : Visualizer(makeAxesArrows(size))
    , m_axesKind(axesKind)
{
}

AxesVisualizer::~AxesVisualizer() = default;

std::string AxesVisualizer::className() const
{
    return "AxesVisualizer";
}

Eigen::Quaterniond AxesVisualizer::orientation(const Entity* parent, double t) const
{
    if (!parent) {
        return Eigen::Quaterniond::Identity();
    }
    if (m_axesKind == FrameAxes) {
        const Chronology* chronology = parent->chronology();
        const Arc* arc = chronology ? chronology->activeArc(t) : nullptr;
        // An instant outside every arc and an arc without a body frame both fall through to the
        // identity.
        if (arc && arc->bodyFrame()) {
            return arc->bodyFrame()->orientation(t);
        }
        return Eigen::Quaterniond::Identity();
    }
    if (m_axesKind == BodyAxes) {
        return parent->orientation(t);
    }
    return Eigen::Quaterniond::Identity();
}

} // namespace tavril
