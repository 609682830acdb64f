#pragma once

#include "tavril/visualizers/vector_visualizer.h"

#include <string>

namespace tavril {

// An arrow along an axis of the entity's own orientation (its body axes).
// Labelled with the axis name and coloured by it (see axisVector, axisColor).
class BodyFixedFrameVisualizer : public VectorVisualizer {
public:
    BodyFixedFrameVisualizer(const std::string& axisName, double size);
    ~BodyFixedFrameVisualizer() override;

    Eigen::Vector3d direction(const Entity* parent, double t) const override;

    const std::string& axisName() const { return m_axisName; }

private:
    std::string m_axisName;
};

} // namespace tavril
