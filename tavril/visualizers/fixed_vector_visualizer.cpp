/*
 * Supplies an arrow's direction from one constant vector, turned at each query by the parent's
 * orientation at t, or passed on unturned when there is no parent.
 */
#include "tavril/visualizers/fixed_vector_visualizer.h"

#include "tavril/scene/entity.h"

namespace tavril {

FixedVectorVisualizer::FixedVectorVisualizer(double size, const Eigen::Vector3d& vector)
    : VectorVisualizer(size)
    , m_vector(vector)
{
    setLabel(std::string());
}

FixedVectorVisualizer::~FixedVectorVisualizer() = default;

Eigen::Vector3d FixedVectorVisualizer::direction(const Entity* parent, double t) const
{
    return oriented(parent ? Eigen::Vector3d(parent->orientation(t) * m_vector) : m_vector);
}

} // namespace tavril
