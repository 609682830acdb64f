/*
 * Draws particles as camera-facing squares by scaling one shared set of corners by each held size
 * and adding the particle's position. Each batch refills the borrowed stream from its start, so it
 * is drawn before the next one is written.
 */
#include "tavril/render/point_particle_renderer.h"

#include "tavril/render/particle_quads.h"
#include "tavril/render/render_context.h"

#include <algorithm>

namespace tavril {

PointParticleRenderer::PointParticleRenderer(
    RenderContext& rc, float* stream, const Eigen::Matrix3f& toObject, const ParticleSizeLimit& limit)
    : m_rc(rc)
    , m_stream(stream)
    , m_toObject(toObject)
    , m_limit(limit)
{
}

void PointParticleRenderer::renderParticles(const Particle* particles, std::size_t count)
{
    // The corners depend on the view rotation alone, so one computation serves all batches.
    Eigen::Vector3f corners[4];
    particleSquareCorners(m_toObject, corners);
    while (count > 0) {
        const std::size_t batch = std::min<std::size_t>(count, RenderContext::ParticleBufferCapacity);
        float* vertex = m_stream;
        std::size_t written = 0;
        for (std::size_t i = 0; i < batch; ++i) {
            const Particle& particle = particles[i];
            const Eigen::Vector3f position(particle.position[0], particle.position[1], particle.position[2]);
            float size = particle.size;
            if (!m_limit.holdHalfWidth(position, size)) {
                // Skipping without moving vertex leaves no gap in the stream; written counts the
                // quads really there.
                continue;
            }
            for (int k = 0; k < 4; ++k) {
                writeParticleCorner(vertex, k, position + size * corners[k], particle);
                vertex += ParticleVertexFloats;
            }
            ++written;
        }
        if (written > 0) {
            drawParticleQuads(m_rc, m_stream, written);
        }
        particles += batch;
        count -= batch;
    }
}

} // namespace tavril
