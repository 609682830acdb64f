#pragma once

#include "tavril/render/lighting_environment.h"
#include "tavril/render/view_set_light.h"
#include "tavril/render/visible_light.h"

#include <Eigen/Core>

#include <array>
#include <cstdint>
#include <vector>

namespace tavril {

class Frustum;

// The view set's lights that reach a view from cameraPosition (kilometres):
// distant lights always, local lights whose range covers at least a pixel
// (pixelSize radians) and reaches into the frustum. worldToCamera turns
// world axes into camera axes. Distant lights come first, then lights with
// glare, each group in view-set order. visibleLights is cleared and refilled.
void buildVisibleLightList(const std::vector<ViewSetLight>& lights, const Eigen::Vector3d& cameraPosition,
    const Eigen::Matrix3f& worldToCamera, float pixelSize, const Frustum& frustum,
    std::vector<VisibleLight>& visibleLights);

// The light slots for an item at itemPosition (kilometres) with the given
// bounding radius: every distant light, and each local light whose range
// reaches the item's bounding sphere, in list order, positions camera-relative.
// Only the first LightingEnvironment::MaxLights fit; returns how many were filled.
std::uint32_t selectItemLights(const std::vector<VisibleLight>& visibleLights, const Eigen::Vector3d& itemPosition,
    float boundingRadius, std::array<RenderLight, LightingEnvironment::MaxLights>& slots);

} // namespace tavril
