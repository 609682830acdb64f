/*
 * Turns a window pixel into a pick ray: the pixel becomes fractions of the viewport, these a point
 * on the near rectangle, and that point a unit direction rotated by the camera orientation.
 */
#include "tavril/scene/pick_context.h"

namespace tavril {

std::optional<PickContext> pickContextAtPixel(const Eigen::Vector2d& pixel, const Eigen::Vector3d& cameraPosition,
    const Eigen::Quaterniond& cameraOrientation, const ViewProjection& projection, const Eigen::Vector4i& viewport)
{
    const int width = viewport[2];
    const int height = viewport[3];
    // The negated test also refuses a NaN near distance.
    if (width <= 0 || height <= 0 || !(projection.near() > 0.0f)) {
        return std::nullopt;
    }

    PickContext context;
    context.pickOrigin = cameraPosition;
    context.cameraOrientation = cameraOrientation;
    context.projection = projection;

    const float fovY = projection.fovY();
    context.pixelAngle = fovY / float(height);

    // Through the pixel's point on the near rectangle, which an off-centre
    // volume (a stereo eye's) shifts to one side.
    const double u = (pixel.x() - viewport[0]) / width;
    // For a viewport with y 100 and height 200, pixel y 150 gives v = 0.25, a quarter of the way
    // from bottom() to top().
    const double v = (pixel.y() - viewport[1]) / height;
    const double nearDistance = projection.near();
    const Eigen::Vector3d direction(
        (projection.left() + u * (double(projection.right()) - projection.left())) / nearDistance,
        (projection.bottom() + v * (double(projection.top()) - projection.bottom())) / nearDistance, -1.0);
    context.pickDirection = cameraOrientation * direction.normalized();
    return context;
}

} // namespace tavril
