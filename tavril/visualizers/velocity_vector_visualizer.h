#pragma once

#include "tavril/visualizers/vector_visualizer.h"

namespace tavril {

// An arrow along the entity's velocity relative to the centre of its arc in
// effect, labelled "Velocity".
class VelocityVectorVisualizer : public VectorVisualizer {
public:
    // Velocity components within this of zero (km/s) leave no direction.
    static constexpr double StillTolerance = 1e-12;

    explicit VelocityVectorVisualizer(double size);
    ~VelocityVectorVisualizer() override;

    // The arc's trajectory velocity turned into inertial axes by the arc's
    // trajectory frame, normalised. Outside every arc, or at rest, +x, which
    // an anti-vector does not reverse: there is no velocity to oppose.
    Eigen::Vector3d direction(const Entity* parent, double t) const override;
};

} // namespace tavril
