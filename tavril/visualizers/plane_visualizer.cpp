/*
 * Gives the base visualizer a plane geometry scaled to the wanted size and turns it by a frame, if
 * one is set, or else by the parent entity.
 */
#include "tavril/visualizers/plane_visualizer.h"

#include "tavril/scene/entity.h"
#include "tavril/scene/frame.h"

namespace tavril {

namespace {

CountedPtr<PlaneGeometry> makePlane(double size)
{
    auto plane = makeCounted<PlaneGeometry>();
    plane->setScale(size);
    return plane;
}

} // namespace

PlaneVisualizer::PlaneVisualizer(double size)
    : Visualizer(makePlane(size))
{
}

PlaneVisualizer::~PlaneVisualizer() = default;

// The base class is asked too, so that whatever it refers to still counts.
bool PlaneVisualizer::refersTo(const EntityPredicate& test) const
{
    return (m_frame && m_frame->refersTo(test)) || Visualizer::refersTo(test);
}

std::string PlaneVisualizer::className() const
{
    return "PlaneVisualizer";
}

void PlaneVisualizer::setFrame(const CountedPtr<Frame>& frame)
{
    m_frame = frame;
}

// The frame wins over the parent; with neither, the plane keeps the identity rotation.
Eigen::Quaterniond PlaneVisualizer::orientation(const Entity* parent, double t) const
{
    if (m_frame) {
        return m_frame->orientation(t);
    }
    return parent ? parent->orientation(t) : Eigen::Quaterniond::Identity();
}

} // namespace tavril
