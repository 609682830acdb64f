#pragma once

#include <Eigen/Core>

namespace tavril {

// The point in normalised device coordinates: the combined projection ×
// model-view matrix applied to (point, 1), divided by w. A point in the eye's
// plane (w = 0) gives infinities or NaN, which callers compare as they come.
Eigen::Vector3f projectPoint(const Eigen::Matrix4f& projectionModelView, const Eigen::Vector3f& point);

} // namespace tavril
