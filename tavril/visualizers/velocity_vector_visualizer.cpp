/*
 * Gives the arrow its direction from the arc active at t: the trajectory's velocity is turned by
 * the arc's frame into inertial axes, then normalised and reversed for an anti-vector.
 */
#include "tavril/visualizers/velocity_vector_visualizer.h"

#include "tavril/scene/arc.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame.h"
#include "tavril/scene/trajectory.h"

namespace tavril {

VelocityVectorVisualizer::VelocityVectorVisualizer(double size)
    : VectorVisualizer(size)
{
    setLabel("Velocity");
}

VelocityVectorVisualizer::~VelocityVectorVisualizer() = default;

Eigen::Vector3d VelocityVectorVisualizer::direction(const Entity* parent, double t) const
{
    const Arc* arc = parent ? parent->chronology()->activeArc(t) : nullptr;
    if (!arc) {
        return Eigen::Vector3d::UnitX();
    }
    const Eigen::Vector3d velocity = arc->trajectoryFrame()->orientation(t) * arc->trajectory()->state(t).velocity;
    // Tested before normalising, which would blow rounding noise up to a full unit vector.
    if (velocity.cwiseAbs().maxCoeff() <= StillTolerance) {
        return Eigen::Vector3d::UnitX();
    }
    return oriented(velocity.normalized());
}

} // namespace tavril
