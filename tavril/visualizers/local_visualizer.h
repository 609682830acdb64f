#pragma once

#include "tavril/scene/visualizer.h"

namespace tavril {

// Any geometry drawn in the entity's body-fixed orientation.
class LocalVisualizer : public Visualizer {
public:
    explicit LocalVisualizer(const CountedPtr<Geometry>& geometry);
    ~LocalVisualizer() override;

    std::string className() const override;
    Eigen::Quaterniond orientation(const Entity* parent, double t) const override;
};

} // namespace tavril
