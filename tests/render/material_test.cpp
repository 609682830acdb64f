/*
 * Checks Material and Spectrum as plain values: the defaults, what hasSpecular() and isBlended()
 * derive from the fields, and what copying carries over. The texture tests follow ownership
 * through refCount(). The test's own handle accounts for one reference and each material slot
 * holding the texture for one more, so a count of 1 means that no material still holds it.
 */
#include "tavril/render/material.h"

#include <gtest/gtest.h>

using tavril::CountedPtr;
using tavril::makeCounted;
using tavril::Material;
using tavril::Spectrum;
using tavril::TextureMap;
using tavril::TextureProperties;

namespace {

// The returned handle is the sole owner, so the count starts at 1. The loader is null because
// these tests only count references and compare pointers.
CountedPtr<TextureMap> unloadedTexture(const char* name)
{
    return makeCounted<TextureMap>(name, nullptr, TextureProperties());
}

} // namespace

TEST(Material, DefaultIsAnOpaqueBlackSurfaceWithoutSpecular)
{
    const Material material;
    EXPECT_EQ(material.className(), "Material");
    EXPECT_EQ(material.lightingModel, Material::StandardLighting);
    EXPECT_EQ(material.opacity, 1.0f);
    EXPECT_EQ(material.diffuse, Spectrum::Black());
    EXPECT_EQ(material.emissive, Spectrum::Black());
    EXPECT_EQ(material.specularPower, 1.0f);
    EXPECT_EQ(material.fresnelReflectance, 1.0f);
    EXPECT_EQ(material.blendMode, Material::Opaque);
    EXPECT_FALSE(material.baseTexture || material.normalTexture || material.specularTexture);
    EXPECT_EQ(material.specularMaskSource, 0);
    EXPECT_FALSE(material.hasSpecular());
    EXPECT_FALSE(material.isBlended());
}

TEST(Material, SpecularCountsBeyondTheTolerance)
{
    struct Case {
        Spectrum specular;
        bool hasSpecular;
    };
    // The limit is tested from both sides: 1e-5 still counts as no specular, 2e-5 counts. Negative
    // channels go by magnitude, so -2e-5 counts too.
    const Case cases[] = {
        { Spectrum(1e-6f, 0.0f, 0.0f), false },
        { Spectrum(0.0f, -9e-6f, 1e-5f), false },
        { Spectrum(2e-5f, 0.0f, 0.0f), true },
        { Spectrum(0.0f, 0.0f, -2e-5f), true },
    };
    for (const Case& c : cases) {
        Material material;
        material.specular = c.specular;
        // Red and blue alone tell the four rows apart.
        EXPECT_EQ(material.hasSpecular(), c.hasSpecular) << c.specular.red() << " " << c.specular.blue();
    }
}

TEST(Material, BlendsBelowFullOpacityOrWithABlendMode)
{
    Material material;
    material.opacity = 0.5f;
    EXPECT_TRUE(material.isBlended());
    // Full opacity again, so that only the blend mode can make the material blended.
    material.opacity = 1.0f;
    material.blendMode = Material::Additive;
    EXPECT_TRUE(material.isBlended());
}

TEST(Material, TextureSettersRetainAndReleaseOnce)
{
    const auto first = unloadedTexture("first");
    const auto second = unloadedTexture("second");
    {
        Material material;
        material.setBaseTexture(first.get());
        // Setting the texture already held must not add a reference: the count stays at the handle
        // plus one slot.
        material.setBaseTexture(first.get());
        EXPECT_EQ(first->refCount(), 2);
        material.setNormalTexture(second.get());
        material.setSpecularTexture(second.get());
        // Two slots of one material each hold their own reference: 1 + 2 = 3.
        EXPECT_EQ(second->refCount(), 3);

        material.setBaseTexture(nullptr);
        EXPECT_EQ(first->refCount(), 1);
        EXPECT_FALSE(material.baseTexture);
        // Replacing a slot's texture releases the old one, 3 to 2, and retains the new one, 1 to
        // 2.
        material.setNormalTexture(first.get());
        EXPECT_EQ(first->refCount(), 2);
        EXPECT_EQ(second->refCount(), 2);
    }
    // The material's destruction at the end of the block has released the slots still set.
    EXPECT_EQ(first->refCount(), 1);
    EXPECT_EQ(second->refCount(), 1);
}

TEST(Material, CopiesShareTexturesAndCopyEveryField)
{
    const auto base = unloadedTexture("base");
    const auto other = unloadedTexture("other");
    // The values set below differ from the defaults, so a field missed in copying fails its
    // comparison.
    Material original;
    original.lightingModel = Material::ReflectiveLighting;
    original.opacity = 0.25f;
    original.diffuse = Spectrum(0.1f, 0.2f, 0.3f);
    original.specular = Spectrum(0.4f, 0.5f, 0.6f);
    original.specularPower = 30.0f;
    original.fresnelReflectance = 0.04f;
    original.emissive = Spectrum(0.7f, 0.8f, 0.9f);
    original.blendMode = Material::PremultipliedAlpha;
    original.setBaseTexture(base.get());
    original.specularMaskSource = 1;

    Material copy(original);
    Material assigned;
    assigned.setBaseTexture(other.get());
    assigned = original;
    EXPECT_EQ(other->refCount(), 1) << "assignment releases the old texture";
    // Held by the handle, original, copy and assigned.
    EXPECT_EQ(base->refCount(), 4);
    for (const Material* m : { &copy, &assigned }) {
        EXPECT_EQ(m->lightingModel, original.lightingModel);
        EXPECT_EQ(m->opacity, original.opacity);
        EXPECT_EQ(m->diffuse, original.diffuse);
        EXPECT_EQ(m->specular, original.specular);
        EXPECT_EQ(m->specularPower, original.specularPower);
        EXPECT_EQ(m->fresnelReflectance, original.fresnelReflectance);
        EXPECT_EQ(m->emissive, original.emissive);
        EXPECT_EQ(m->blendMode, original.blendMode);
        EXPECT_EQ(m->baseTexture.get(), base.get());
        EXPECT_EQ(m->specularMaskSource, 1);
    }
}

TEST(Spectrum, KeepsItsFourthFloatAtZero)
{
    // These values and their sums are exact in binary, so exact comparison is sound.
    const Spectrum sum = Spectrum(0.25f, 0.5f, 1.0f) + Spectrum(0.25f, 0.0f, 1.0f);
    EXPECT_EQ(sum, Spectrum(0.5f, 0.5f, 2.0f));
    EXPECT_EQ(sum.data()[3], 0.0f);
    EXPECT_EQ((sum * 0.5f).data()[3], 0.0f);
    EXPECT_NE(sum, Spectrum(0.5f, 0.5f, 2.5f));
}
