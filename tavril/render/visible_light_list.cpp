/*
 * Picks the lights for one view, then for each item those that fill its fixed number of slots. The
 * first function culls local lights and orders the survivors by priority; the second walks that
 * list from the front until the slots are full. The order therefore decides which lights are
 * dropped when too many reach an item.
 */
#include "tavril/render/visible_light_list.h"

#include "tavril/render/frustum.h"
#include "tavril/scene/light_source.h"

namespace tavril {

namespace {

// Distant lights first, then lights with glare, then the rest.
int lightPriority(const LightSource& light)
{
    // Tested before glare, so a distant light ranks 2 with or without it.
    if (light.type() == LightSource::DistantLight) {
        return 2;
    }
    return light.glare() ? 1 : 0;
}

} // namespace

void buildVisibleLightList(const std::vector<ViewSetLight>& lights, const Eigen::Vector3d& cameraPosition,
    const Eigen::Matrix3f& worldToCamera, float pixelSize, const Frustum& frustum,
    std::vector<VisibleLight>& visibleLights)
{
    visibleLights.clear();
    for (const ViewSetLight& viewSetLight : lights) {
        const LightSource& light = *viewSetLight.light;
        // Subtract in double, then narrow: near 1e8 km neighbouring floats are 8 km apart, so
        // positions narrowed first would lose that much.
        const Eigen::Vector3d relative = viewSetLight.position - cameraPosition;
        const Eigen::Vector3f cameraSpace = worldToCamera * relative.cast<float>();
        // Range over distance approximates an angle in radians, and dividing by pixelSize gives
        // pixels: a 10 km range at 100000 km with pixels of 0.001 covers 0.1 pixel and is skipped.
        if (light.type() != LightSource::DistantLight) {
            // Less than a pixel of range, or none of it in view.
            if (light.range() / relative.norm() / pixelSize < 1.0
                || !frustum.intersectsSphere(cameraSpace, light.range())) {
                continue;
            }
        }
        visibleLights.push_back(
            { viewSetLight.light, viewSetLight.position, relative, cameraSpace, float(viewSetLight.radius) });
    }

    // Insertion sort: stable, and the list is a handful of lights.
    for (std::size_t i = 1; i < visibleLights.size(); ++i) {
        // A copy, because the shift below overwrites element i.
        const VisibleLight moving = visibleLights[i];
        const int priority = lightPriority(*moving.light);
        std::size_t j = i;
        // The strict comparison keeps equal priorities in order: 0, 2, 1, 2 becomes 2, 2, 1, 0
        // with the two distant lights as they came.
        while (j > 0 && lightPriority(*visibleLights[j - 1].light) < priority) {
            visibleLights[j] = visibleLights[j - 1];
            --j;
        }
        visibleLights[j] = moving;
    }
}

std::uint32_t selectItemLights(const std::vector<VisibleLight>& visibleLights, const Eigen::Vector3d& itemPosition,
    float boundingRadius, std::array<RenderLight, LightingEnvironment::MaxLights>& slots)
{
    std::uint32_t count = 0;
    for (const VisibleLight& visible : visibleLights) {
        if (count == slots.size()) {
            break;
        }
        const LightSource& light = *visible.light;
        const Eigen::Vector4f& color = light.color();
        // Filled before the range test. A rejected light leaves its data here without raising
        // count, so the next light overwrites it, and slots from the returned count on must not be
        // read.
        RenderLight& slot = slots[count];
        slot.position = visible.cameraRelativePosition.cast<float>();
        slot.color = Spectrum(color.x(), color.y(), color.z());
        if (light.type() == LightSource::DistantLight) {
            slot.kind = DistantLight;
            slot.attenuation = 1.0f;
        } else {
            const float distance = (visible.position.cast<float>() - itemPosition.cast<float>()).norm();
            // Measures to the near side of the bounding sphere: range 5 reaches an item at
            // distance 7 with radius 3, since 5 > 4. The negated form also rejects a NaN distance.
            if (!(light.range() > distance - boundingRadius)) {
                continue;
            }
            slot.kind = PointLight;
            slot.attenuation = 1.0f / (256.0f * light.range() * light.range());
        }
        ++count;
    }
    return count;
}

} // namespace tavril
