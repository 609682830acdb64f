#pragma once

#include "tavril/geometry/surface_label_placement.h"

#include <Eigen/Core>

#include <cstddef>

namespace tavril {

class RenderContext;

// A label of a set that is drawn this frame: the record's index and where its
// text goes (the set's coordinates, km).
struct PlacedLabel {
    std::size_t index = 0;
    Eigen::Vector3f anchor = Eigen::Vector3f::Zero();
};

// Sets and labels spanning no more pixels than this are not drawn.
constexpr float MinimumLabelSetPixels = 20.0f;

// The camera position in the coordinates of the current model-view.
Eigen::Vector3f labelSetCamera(const RenderContext& rc);

// The placement of a surface label set on a body of the given semi-axes (km),
// seen from camera (set coordinates) with the pixel size (radians): labels
// hidden by the body shrunk by 0.999, written on a plane 0.99 of the way from
// the camera to the body's largest semi-axis. Unusable (nothing drawn) when
// the whole set, maxDistance km about the centre, spans 20 pixels or less, or
// when the camera is nearer the centre than the largest semi-axis.
SurfaceLabelPlacement labelSetPlacement(
    const Eigen::Vector3f& camera, const Eigen::Vector3d& bodySemiAxes, float maxDistance, float pixelSize);

// The anchor of a label at position (km) whose feature measures size km,
// when it is drawn: on the near side, and spanning more than 20 pixels.
bool placeLabelSetLabel(const SurfaceLabelPlacement& placement, const Eigen::Vector3f& position, float size,
    float pixelSize, Eigen::Vector3f* anchor);

} // namespace tavril
