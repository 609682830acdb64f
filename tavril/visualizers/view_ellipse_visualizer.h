#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/visualizers/local_visualizer.h"
#include "tavril/visualizers/view_ellipse_geometry.h"

namespace tavril {

// Carries a body's view ellipse (its limb seen from the viewpoint; with the
// Sun, its terminator) on the body, in the body's orientation.
class ViewEllipseVisualizer : public LocalVisualizer {
public:
    ViewEllipseVisualizer(const CountedPtr<Entity>& body, const CountedPtr<Entity>& viewpoint);
    ~ViewEllipseVisualizer() override;

    ViewEllipseGeometry* viewEllipse() const { return static_cast<ViewEllipseGeometry*>(geometry()); }
};

} // namespace tavril
