#pragma once

#include "tavril/geometry/arrow_geometry.h"
#include "tavril/scene/visualizer.h"

namespace tavril {

// Three arrows (red x, green y, blue z) showing a body's axes or its arc's
// body frame.
class AxesVisualizer : public Visualizer {
public:
    enum AxesKind : int {
        // The body frame of the entity's arc active at t (unrotated outside every arc).
        FrameAxes = 1,
        // The entity's own orientation.
        BodyAxes = 2,
    };

    // size in kilometres: the arrows' length.
    AxesVisualizer(int axesKind, double size);
    ~AxesVisualizer() override;

    std::string className() const override;
    Eigen::Quaterniond orientation(const Entity* parent, double t) const override;

    int axesKind() const { return m_axesKind; }
    ArrowGeometry* arrows() const { return static_cast<ArrowGeometry*>(geometry()); }

private:
    int m_axesKind;
};

} // namespace tavril
