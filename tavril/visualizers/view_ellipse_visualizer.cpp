/*
 * Builds the ellipse geometry in a free function, so that body and viewpoint are already set when
 * the base class receives it from the initialiser list.
 */
#include "tavril/visualizers/view_ellipse_visualizer.h"

#include "tavril/scene/entity.h"

namespace tavril {

namespace {

CountedPtr<ViewEllipseGeometry> makeViewEllipse(const CountedPtr<Entity>& body, const CountedPtr<Entity>& viewpoint)
{
    auto ellipse = makeCounted<ViewEllipseGeometry>();
    ellipse->setBody(body);
    ellipse->setViewpoint(viewpoint);
    return ellipse;
}

} // namespace

ViewEllipseVisualizer::ViewEllipseVisualizer(const CountedPtr<Entity>& body, const CountedPtr<Entity>& viewpoint)
    : LocalVisualizer(makeViewEllipse(body, viewpoint))
{
}

ViewEllipseVisualizer::~ViewEllipseVisualizer() = default;

} // namespace tavril
