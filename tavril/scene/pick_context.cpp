#include "tavril/scene/pick_context.h"

#include <cmath>

namespace tavril {

std::optional<PickContext> pickContextAtPixel(const Eigen::Vector2d& pixel, const Eigen::Vector3d& cameraPosition,
    const Eigen::Quaterniond& cameraOrientation, const ViewProjection& projection, const Eigen::Vector4i& viewport)
{
    const int width = viewport[2];
    const int height = viewport[3];
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }

    PickContext context;
    context.pickOrigin = cameraPosition;
    context.cameraOrientation = cameraOrientation;
    context.projection = projection;

    const float fovY = projection.fovY();
    context.pixelAngle = fovY / float(height);

    const double nx = 2.0 * (pixel.x() - viewport[0]) / width - 1.0;
    const double ny = 2.0 * (pixel.y() - viewport[1]) / height - 1.0;
    const double h = std::tan(fovY / 2.0);
    const float aspect = float(width) / float(height);
    const Eigen::Vector3d direction = Eigen::Vector3d(aspect * h * nx, h * ny, -1.0).normalized();
    context.pickDirection = cameraOrientation * direction;
    return context;
}

} // namespace tavril
