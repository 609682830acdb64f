/*
 * Draws whatever geometry it is given turned by the parent entity's orientation at t, or unturned
 * when there is no parent.
 */
#include "tavril/visualizers/local_visualizer.h"

#include "tavril/scene/entity.h"

namespace tavril {

LocalVisualizer::LocalVisualizer(const CountedPtr<Geometry>& geometry)
    : Visualizer(geometry)
{
}

LocalVisualizer::~LocalVisualizer() = default;

std::string LocalVisualizer::className() const
{
    return "LocalVisualizer";
}

Eigen::Quaterniond LocalVisualizer::orientation(const Entity* parent, double t) const
{
    return parent ? parent->orientation(t) : Eigen::Quaterniond::Identity();
}

} // namespace tavril
