#pragma once

#include "tavril/render/spectrum.h"
#include "tavril/render/texture_map.h"
#include "tavril/scene/counted_ptr.h"

#include <Eigen/Core>

#include <array>
#include <cstdint>

namespace tavril {

enum LightKind : std::int32_t {
    // Direction from the drawn object's origin towards the position, no
    // falloff (the Sun).
    DistantLight = 0,
    // A local light whose intensity falls off with distance.
    PointLight = 1,
};

struct RenderLight {
    // A LightKind value.
    std::int32_t kind = DistantLight;
    // Eye coordinates once stored in a render context.
    Eigen::Vector3f position = Eigen::Vector3f(0.0f, 0.0f, 1.0f);
    Spectrum color;
    float attenuation = 1.0f;
};

// The lights and what else shades the next draws, filled by the renderer per
// view and per item and read by the render context's material binding.
// Callers put distant lights in the first slots, point lights after them.
struct LightingEnvironment {
    static constexpr std::uint32_t MaxLights = 4;
    static constexpr std::uint32_t MaxShadowMaps = 4;
    static constexpr std::uint32_t MaxOmniShadowMaps = 4;
    static constexpr std::uint32_t MaxEclipseShadows = 7;
    static constexpr std::uint32_t MaxRingShadows = 1;

    std::array<RenderLight, MaxLights> lights;
    // Slots 0..lightCount−1 are in use.
    std::uint32_t lightCount = 0;
    Spectrum ambientLight;
    // Directional shadow maps in use.
    std::uint32_t shadowMapCount = 0;
    // Point-light cube shadow maps in use.
    std::uint32_t omniShadowMapCount = 0;
    // Eclipse shadows on the next item.
    std::uint32_t eclipseShadowCount = 0;
    // 0 or 1: the shadow of a ring system on the next item.
    std::uint32_t ringShadowCount = 0;
    bool scatteringEnabled = false;
    // Programs use the normalised interpolated position.
    bool normalizedPositionMode = false;
    // Cube map reflected by reflective materials.
    CountedPtr<TextureMap> environmentMap;
};

} // namespace tavril
