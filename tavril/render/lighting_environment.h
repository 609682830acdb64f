#pragma once

#include "tavril/render/gl_framebuffer.h"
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

// An atmosphere for single scattering, in the drawn object's units.
struct ScatteringParameters {
    float planetRadius = 0.0f;
    float atmosphereRadius = 0.0f;
    float scaleHeight = 0.0f;
    // Red, green and blue scattering coefficients.
    float scatteringCoefficients[3] = { 0.0f, 0.0f, 0.0f };
    // Mie asymmetry factor g.
    float mieAsymmetry = 0.0f;
    Spectrum atmosphereColor;
    // 2-D table of transmittance.
    CountedPtr<TextureMap> transmittanceTexture;
    // 3-D table of inscattered light.
    CountedPtr<TextureMap> scatterTexture;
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
    // Camera space to shadow-map texture coordinates.
    std::array<Eigen::Matrix4f, MaxShadowMaps> shadowMatrices;
    // Camera space to the light's view space.
    std::array<Eigen::Matrix4f, MaxShadowMaps> lightSpaceMatrices;
    // Framebuffers holding the rendered directional shadow maps.
    std::array<CountedPtr<GLFramebuffer>, MaxShadowMaps> shadowMaps;
    // Point-light cube shadow maps in use.
    std::uint32_t omniShadowMapCount = 0;
    std::array<CountedPtr<TextureMap>, MaxOmniShadowMaps> omniShadowMaps;
    // Eclipse shadows on the next item.
    std::uint32_t eclipseShadowCount = 0;
    // Camera space to the coordinates of each shadow cone.
    std::array<Eigen::Matrix4f, MaxEclipseShadows> eclipseShadowMatrices;
    // (umbra slope, penumbra slope) per shadow.
    std::array<Eigen::Vector2f, MaxEclipseShadows> eclipseShadowSlopes;
    // 0 or 1: the shadow of a ring system on the next item.
    std::uint32_t ringShadowCount = 0;
    // Camera space to ring-plane coordinates, outer radius 1.
    Eigen::Matrix4f ringShadowMatrix = Eigen::Matrix4f::Identity();
    // (inner radius ratio r, 1 / (1 − r)).
    Eigen::Vector2f ringShadowRadii = Eigen::Vector2f::Zero();
    // Its alpha is the opacity across the rings.
    CountedPtr<TextureMap> ringShadowTexture;
    bool scatteringEnabled = false;
    ScatteringParameters scatteringParameters;
    // Programs use the normalised interpolated position.
    bool normalizedPositionMode = false;
    // Cube map reflected by reflective materials.
    CountedPtr<TextureMap> environmentMap;
};

} // namespace tavril
