#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/visualizer.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <string>

namespace tavril {

class Entity;
class ViewProjection;
struct PickContext;

// Which of an entity's visualizers a pick ray hit.
struct VisualizerPickResult {
    // Null when nothing was hit.
    CountedPtr<Visualizer> visualizer;
    // The tag the entity holds it under; empty when nothing was hit.
    std::string name;
    // Kilometres along the ray to where it enters the visualizer's bounding sphere.
    double distance = 0.0;
    // The point of the ray at that distance, inertial axes.
    Eigen::Vector3d point = Eigen::Vector3d::Zero();

    void setHit(const CountedPtr<Visualizer>& hitVisualizer, const std::string& hitName, double hitDistance,
        const Eigen::Vector3d& hitPoint)
    {
        visualizer = hitVisualizer;
        name = hitName;
        distance = hitDistance;
        point = hitPoint;
    }
};

// The nearest visible visualizer of the entity along the context's ray at t
// (TDB seconds) that the entity's own geometry does not hide. Visualizers are
// tried in tag order, each only when the ray enters its bounding sphere
// before the best refined hit so far, and ranked by their refined hits; the
// result holds the winner's bounding-sphere entry. False for a missing context or entity,
// a hidden entity or one outside its chronology; result is written only on a
// hit, and only when given.
bool pickVisualizers(const PickContext* context, double t, VisualizerPickResult* result, const Entity* entity);

// pickVisualizers along the ray from the camera through a window pixel (y up
// from the bottom of the viewport (x, y, width, height)); false for a
// viewport without area.
bool pickObjectAtPixel(double t, const Eigen::Vector2d& pixel, const Eigen::Vector3d& cameraPosition,
    const Eigen::Quaterniond& cameraOrientation, const ViewProjection& projection, const Eigen::Vector4i& viewport,
    VisualizerPickResult* result, const Entity* entity);

} // namespace tavril
