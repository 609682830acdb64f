/*
 * Draws a set of emitters as one geometry, thinned alike to fit the particle budgets. addEmitter
 * keeps each emitter and its texture at the same index of two lists, and render walks them
 * together, binding a material before each draw. The summed demand of the emitters serves twice:
 * render turns it into a share, and particleDemand reports it with a cap.
 */
#include "tavril/geometry/particle_system_geometry.h"

#include "tavril/geometry/particle_budget.h"
#include "tavril/render/material.h"
#include "tavril/render/render_context.h"
#include "tavril/scene/scene_revision.h"

#include <algorithm>

namespace tavril {

ParticleSystemGeometry::ParticleSystemGeometry() = default;

ParticleSystemGeometry::~ParticleSystemGeometry() = default;

std::string ParticleSystemGeometry::className() const
{
    return "ParticleSystemGeometry";
}

void ParticleSystemGeometry::render(RenderContext& rc, double t)
{
    // Additive particles would brighten the picture again with each further pass that drew them.
    if (rc.renderPass() != 1) {
        return;
    }
    // The system's own limit and the context's share multiply: 200000 requested give 50000 /
    // 200000 = 0.25, and with a context share of 0.5 each emitter draws at 0.125 of its rate.
    const double share = particleShare(requestedParticles(), MaxSystemParticles) * rc.particleShare();
    for (std::size_t i = 0; i < m_emitters.size(); ++i) {
        Material material;
        material.lightingModel = Material::StandardLighting;
        material.opacity = 1.0f;
        material.diffuse = Spectrum(1.0f, 1.0f, 1.0f);
        material.emissive = Spectrum(1.0f, 1.0f, 0.0f);
        material.specular = Spectrum::Black();
        material.specularPower = 1.0f;
        material.fresnelReflectance = 1.0f;
        material.blendMode = Material::Additive;
        material.setBaseTexture(m_textures[i].get());
        rc.bindMaterial(material);
        rc.drawParticles(*m_emitters[i], t, share);
    }
}

float ParticleSystemGeometry::boundingSphereRadius() const
{
    // The largest radius holds the others too, since all are measured from the same origin;
    // without emitters it is 0.
    float radius = 0.0f;
    for (const CountedPtr<ParticleEmitter>& emitter : m_emitters) {
        radius = std::max(radius, emitter->boundingRadius());
    }
    return radius;
}

double ParticleSystemGeometry::particleDemand() const
{
    // Capped at what the system would draw by itself, so one asking for 200000 weighs 50000 in a
    // larger total.
    return std::min(requestedParticles(), double(MaxSystemParticles));
}

double ParticleSystemGeometry::requestedParticles() const
{
    double requested = 0.0;
    for (const CountedPtr<ParticleEmitter>& emitter : m_emitters) {
        requested += emitter->requestedParticles();
    }
    return requested;
}

bool ParticleSystemGeometry::isOpaque() const
{
    return false;
}

bool ParticleSystemGeometry::handleRayPick(const Eigen::Vector3d&, const Eigen::Vector3d&, double, double&) const
{
    return false;
}

void ParticleSystemGeometry::addEmitter(ParticleEmitter* emitter, TextureMap* texture)
{
    if (!emitter) {
        return;
    }
    // Both lists must grow together, even for a null texture, because render indexes them alike.
    m_emitters.emplace_back(emitter);
    m_textures.emplace_back(texture);
    noteSceneChange();
}

} // namespace tavril
