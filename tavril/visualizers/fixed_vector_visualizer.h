#pragma once

#include "tavril/visualizers/vector_visualizer.h"

namespace tavril {

// An arrow along a vector fixed in the entity's body axes (a sensor's
// boresight, say), without a label until its creator gives one.
class FixedVectorVisualizer : public VectorVisualizer {
public:
    FixedVectorVisualizer(double size, const Eigen::Vector3d& vector);
    ~FixedVectorVisualizer() override;

    // The vector turned by the entity's orientation; the vector itself
    // without an entity. Not normalised here: the orientation needs only its direction.
    Eigen::Vector3d direction(const Entity* parent, double t) const override;

    const Eigen::Vector3d& vector() const { return m_vector; }

private:
    Eigen::Vector3d m_vector;
};

} // namespace tavril
