#pragma once

#include "tavril/render/particle_renderer.h"

#include <Eigen/Core>

namespace tavril {

class RenderContext;

// Camera-facing squares of half-width = particle size, as textured quads in
// the render context's particle stream array, one draw call per batch.
class PointParticleRenderer : public ParticleRenderer {
public:
    // toObject turns camera-space directions into the particles' object space
    // (the transposed rotation of the model-view); stream holds
    // RenderContext::ParticleStreamFloats floats.
    PointParticleRenderer(RenderContext& rc, float* stream, const Eigen::Matrix3f& toObject);

    void renderParticles(const Particle* particles, std::size_t count) override;

private:
    RenderContext& m_rc;
    float* m_stream;
    Eigen::Matrix3f m_toObject;
};

} // namespace tavril
