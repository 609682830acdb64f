#pragma once

#include "tavril/visualizers/vector_visualizer.h"

#include <string>

namespace tavril {

// An arrow along an axis of the body frame of the entity's arc in effect,
// before the rotation model turns it; the unturned axis outside every arc.
// Labelled with the axis name and coloured by it (see axisVector, axisColor).
class IntermediateFrameVisualizer : public VectorVisualizer {
public:
    IntermediateFrameVisualizer(const std::string& axisName, double size);
    ~IntermediateFrameVisualizer() override;

    Eigen::Vector3d direction(const Entity* parent, double t) const override;

    const std::string& axisName() const { return m_axisName; }

private:
    std::string m_axisName;
};

} // namespace tavril
