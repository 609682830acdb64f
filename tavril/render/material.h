#pragma once

#include "tavril/render/spectrum.h"
#include "tavril/render/texture_map.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/object.h"

#include <cstdint>
#include <string>

namespace tavril {

// How a surface is shaded: lighting model, colours, opacity, blending and up
// to three textures. Geometry builds materials and binds them through
// RenderContext::bindMaterial; temporary materials on the stack are fine.
// Copies share the textures.
class Material : public Object {
public:
    enum LightingModel : std::int32_t {
        // Lit when the vertex data carries normals (Blinn-Phong when the
        // specular colour is not zero), unlit otherwise; 0 and 1 behave alike.
        StandardLighting = 0,
        StandardLightingAlternate = 1,
        // As standard, and reflects the render context's environment map.
        ReflectiveLighting = 2,
        // Dust and haze: a scattering phase function, no normals.
        ParticulateLighting = 3,
        // Ring particles: a phase function with transmission through the layer.
        RingParticleLighting = 4,
    };

    enum BlendMode : std::int32_t {
        // Blends as AlphaBlend when opacity is below 1.
        Opaque = 0,
        // (source alpha, one minus source alpha)
        AlphaBlend = 1,
        // (source alpha, one)
        Additive = 2,
        // (one, one minus source alpha)
        PremultipliedAlpha = 3,
    };

    // A specular colour within this of zero in every float has no specular term.
    static constexpr float SpecularZeroTolerance = 1.0e-5f;

    Material();
    Material(const Material& other);
    Material& operator=(const Material& other);
    ~Material() override;

    virtual std::string className() const;

    bool hasSpecular() const { return !specular.isZero(SpecularZeroTolerance); }
    // Blending is on for opacity below 1 or any mode but Opaque.
    bool isBlended() const { return opacity < 1.0f || blendMode != Opaque; }

    // Setting the texture already held does nothing; null clears the slot.
    void setBaseTexture(TextureMap* texture);
    void setNormalTexture(TextureMap* texture);
    void setSpecularTexture(TextureMap* texture);

    // A LightingModel value.
    std::int32_t lightingModel = StandardLighting;
    // 0..1; below 1 the material blends.
    float opacity = 1.0f;
    Spectrum diffuse;
    Spectrum specular;
    // Blinn-Phong exponent.
    float specularPower = 1.0f;
    // Reflectance at normal incidence; below 1 switches the Fresnel term on.
    float fresnelReflectance = 1.0f;
    Spectrum emissive;
    // A BlendMode value.
    std::int32_t blendMode = Opaque;
    CountedPtr<TextureMap> baseTexture;
    // Tangent-space normal map.
    CountedPtr<TextureMap> normalTexture;
    // Scales the specular colour.
    CountedPtr<TextureMap> specularTexture;
    // 0: the base texture's alpha is opacity; 1: it scales the specular colour.
    std::int32_t specularMaskSource = 0;
};

} // namespace tavril
