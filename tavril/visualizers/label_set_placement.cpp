/*
 * Decides which labels of a surface set are drawn and where: labelSetPlacement is built once per
 * camera, then placeLabelSetLabel tests each label against it.
 */
#include "tavril/visualizers/label_set_placement.h"

#include "tavril/render/render_context.h"

#include <cmath>
#include <limits>

namespace tavril {

namespace {

// Labels on the surface are not hidden by the surface itself.
constexpr float OccluderScale = 0.999f;
// The label plane lies just in front of the body.
constexpr float LabelPlaneFraction = 0.99f;

} // namespace

Eigen::Vector3f labelSetCamera(const RenderContext& rc)
{
    // The camera is the origin of eye space, so the inverse model-view carries it into set
    // coordinates; the inversion is done in double to limit rounding.
    return (rc.modelview().cast<double>().inverse() * Eigen::Vector4d(0.0, 0.0, 0.0, 1.0)).head<3>().cast<float>();
}

SurfaceLabelPlacement labelSetPlacement(
    const Eigen::Vector3f& camera, const Eigen::Vector3d& bodySemiAxes, float maxDistance, float pixelSize)
{
    const Eigen::Vector3f semiAxes = bodySemiAxes.cast<float>();
    const float cameraDistance = camera.norm();
    float planeDistance = LabelPlaneFraction * (cameraDistance - semiAxes.maxCoeff());
    // A set reaching 1000 km, seen from 10000 km with 0.001 radian pixels, spans 100 pixels and
    // passes. The negated test also catches NaN.
    if (!(maxDistance / (cameraDistance * pixelSize) > MinimumLabelSetPixels)) {
        planeDistance = std::numeric_limits<float>::quiet_NaN();
    }
    return SurfaceLabelPlacement(camera, semiAxes * OccluderScale, planeDistance);
}

bool placeLabelSetLabel(const SurfaceLabelPlacement& placement, const Eigen::Vector3f& position, float size,
    float pixelSize, Eigen::Vector3f* anchor)
{
    Eigen::Vector3f onPlane;
    if (!placement.place(position, &onPlane)) {
        return false;
    }
    // The size on screen is judged at the anchor's distance on the label plane, not at the
    // feature's own.
    const float distance = (onPlane - placement.eye()).norm();
    if (!(size / (distance * pixelSize) > MinimumLabelSetPixels)) {
        return false;
    }
    *anchor = onPlane;
    return true;
}

} // namespace tavril
