#pragma once

#include "tavril/render/particle_quads.h"
#include "tavril/render/particle_renderer.h"

#include <Eigen/Core>

namespace tavril {

class RenderContext;

// Camera-facing squares of half-width = particle size, held to the size
// limit, as textured quads in the render context's particle stream array, one
// draw call per batch.
class PointParticleRenderer : public ParticleRenderer {
public:
    // toObject turns camera-space directions into the particles' object space
    // (the transposed rotation of the model-view); stream holds
    // RenderContext::ParticleStreamFloats floats. Particles the limit puts at
    // or behind the eye, and particles whose size is not above 0 (or, without
    // a limit, not finite), are left out.
    PointParticleRenderer(RenderContext& rc, float* stream, const Eigen::Matrix3f& toObject,
        const ParticleSizeLimit& limit = ParticleSizeLimit());

    void renderParticles(const Particle* particles, std::size_t count) override;

private:
    RenderContext& m_rc;
    float* m_stream;
    Eigen::Matrix3f m_toObject;
    ParticleSizeLimit m_limit;
};

} // namespace tavril
