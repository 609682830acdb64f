/*
 * Copies, clears and sets the shading values and texture slots of a material. The copy constructor
 * goes through the assignment operator, so both share one list of fields.
 */
#include "tavril/render/material.h"

namespace tavril {

Material::Material() = default;

// The base starts as a fresh Object and takes nothing from the source; assignment likewise leaves
// the base part alone.
Material::Material(const Material& other)
    : Object()
{
    *this = other;
}

Material& Material::operator=(const Material& other)
{
    // The fields are listed by hand: a new member has to be added here or copies silently miss it.
    lightingModel = other.lightingModel;
    opacity = other.opacity;
    diffuse = other.diffuse;
    specular = other.specular;
    specularPower = other.specularPower;
    fresnelReflectance = other.fresnelReflectance;
    emissive = other.emissive;
    blendMode = other.blendMode;
    baseTexture = other.baseTexture;
    normalTexture = other.normalTexture;
    specularTexture = other.specularTexture;
    specularMaskSource = other.specularMaskSource;
    return *this;
}

Material::~Material()
{
    specularTexture = nullptr;
    normalTexture = nullptr;
    baseTexture = nullptr;
}

std::string Material::className() const
{
    return "Material";
}

void Material::setBaseTexture(TextureMap* texture)
{
    if (baseTexture.get() != texture) {
        baseTexture = texture;
    }
}

void Material::setNormalTexture(TextureMap* texture)
{
    if (normalTexture.get() != texture) {
        normalTexture = texture;
    }
}

void Material::setSpecularTexture(TextureMap* texture)
{
    if (specularTexture.get() != texture) {
        specularTexture = texture;
    }
}

} // namespace tavril
