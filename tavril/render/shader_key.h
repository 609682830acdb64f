#pragma once

#include <cstdint>

namespace tavril {

// Everything that decides the text of a composed GLSL program, packed into 32
// bits: equal keys mean identical programs.
using ShaderKey = std::uint32_t;

namespace ShaderKeyBits {

// Low four bits: 0 unlit, 1 diffuse, 2 specular (Blinn-Phong), 3 particulate,
// 4 ring particles.
constexpr ShaderKey LightingModelMask = 0xF;
constexpr ShaderKey UnlitModel = 0;
constexpr ShaderKey DiffuseModel = 1;
constexpr ShaderKey SpecularModel = 2;
constexpr ShaderKey ParticulateModel = 3;
constexpr ShaderKey RingParticleModel = 4;

constexpr ShaderKey BaseTexture = 0x10;
constexpr ShaderKey SpecularTexture = 0x20;
constexpr ShaderKey NormalTexture = 0x40;
// Never set; counts among the texture bits.
constexpr ShaderKey ReservedTexture = 0x80;
constexpr ShaderKey AnyTextureMask = 0xF0;
constexpr ShaderKey Reflection = 0x100;

constexpr unsigned DistantLightShift = 9;
constexpr ShaderKey DistantLightMask = 0xE00;
constexpr unsigned PointLightShift = 12;
constexpr ShaderKey PointLightMask = 0x3000;
constexpr unsigned ShadowMapShift = 14;
constexpr ShaderKey ShadowMapMask = 0xC000;
constexpr unsigned OmniShadowMapShift = 16;
constexpr ShaderKey OmniShadowMapMask = 0x30000;

constexpr ShaderKey VertexColors = 0x40000;
// Only the alpha of the base texture is used.
constexpr ShaderKey AlphaTexture = 0x80000;
constexpr ShaderKey Scattering = 0x100000;
constexpr ShaderKey NormalizedPosition = 0x200000;
// The base texture's alpha scales the specular colour instead of the opacity.
constexpr ShaderKey SpecularMask = 0x400000;
constexpr ShaderKey Fresnel = 0x800000;
// Normal x and y in alpha and green, z reconstructed.
constexpr ShaderKey TwoChannelNormalMap = 0x1000000;

constexpr unsigned EclipseShadowShift = 25;
constexpr ShaderKey EclipseShadowMask = 0xE000000;
constexpr ShaderKey RingShadow = 0x10000000;

// Field limits of the counts.
constexpr unsigned MaxDistantLights = 7;
constexpr unsigned MaxPointLights = 3;
constexpr unsigned MaxShadowMaps = 3;
constexpr unsigned MaxOmniShadowMaps = 3;
constexpr unsigned MaxEclipseShadows = 7;

} // namespace ShaderKeyBits

inline unsigned shaderKeyLightingModel(ShaderKey key) { return key & ShaderKeyBits::LightingModelMask; }
inline unsigned shaderKeyDistantLights(ShaderKey key)
{
    return (key & ShaderKeyBits::DistantLightMask) >> ShaderKeyBits::DistantLightShift;
}
inline unsigned shaderKeyPointLights(ShaderKey key)
{
    return (key & ShaderKeyBits::PointLightMask) >> ShaderKeyBits::PointLightShift;
}
inline unsigned shaderKeyShadowMaps(ShaderKey key)
{
    return (key & ShaderKeyBits::ShadowMapMask) >> ShaderKeyBits::ShadowMapShift;
}
inline unsigned shaderKeyOmniShadowMaps(ShaderKey key)
{
    return (key & ShaderKeyBits::OmniShadowMapMask) >> ShaderKeyBits::OmniShadowMapShift;
}
inline unsigned shaderKeyEclipseShadows(ShaderKey key)
{
    return (key & ShaderKeyBits::EclipseShadowMask) >> ShaderKeyBits::EclipseShadowShift;
}
// Distant plus point lights.
inline unsigned shaderKeyLightCount(ShaderKey key) { return shaderKeyDistantLights(key) + shaderKeyPointLights(key); }

} // namespace tavril
