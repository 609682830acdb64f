/*
 * Builds a quad for each drawable particle, stretched along the way its velocity points on screen,
 * and writes the quads into a stream array that the caller lends. Work goes batch by batch: the
 * stream is filled from its start, handed to drawParticleQuads, then overwritten by the next
 * batch. The size limit is applied to the width first and to the trace length afterwards.
 */
#include "tavril/render/particle_trace_renderer.h"

#include "tavril/render/particle_quads.h"
#include "tavril/render/render_context.h"

#include <algorithm>
#include <cmath>

namespace tavril {

ParticleTraceRenderer::ParticleTraceRenderer(RenderContext& rc, float* stream, const Eigen::Matrix3f& toObject,
    float traceLength, const ParticleSizeLimit& limit)
    : m_rc(rc)
    , m_stream(stream)
    , m_toObject(toObject)
    , m_traceLength(traceLength)
    , m_limit(limit)
{
}

void ParticleTraceRenderer::renderParticles(const Particle* particles, std::size_t count)
{
    // Rows 0 and 1 of the model-view rotation are the columns 0 and 1 of its transpose.
    const Eigen::Vector3f screenX = m_toObject.col(0);
    const Eigen::Vector3f screenY = m_toObject.col(1);
    Eigen::Vector3f squareCorners[4];
    particleSquareCorners(m_toObject, squareCorners);
    while (count > 0) {
        const std::size_t batch = std::min<std::size_t>(count, RenderContext::ParticleBufferCapacity);
        float* vertex = m_stream;
        std::size_t written = 0;
        for (std::size_t i = 0; i < batch; ++i) {
            const Particle& particle = particles[i];
            const Eigen::Vector3f position(particle.position[0], particle.position[1], particle.position[2]);
            const Eigen::Vector3f trace
                = m_traceLength * Eigen::Vector3f(particle.velocity[0], particle.velocity[1], particle.velocity[2]);
            // Dotting with the screen axes drops the depth part of the trace, so motion along the
            // view direction adds no length.
            Eigen::Vector2f onScreen(screenX.dot(trace), screenY.dot(trace));
            float length = onScreen.norm();
            float s = particle.size;
            if (!m_limit.holdHalfWidth(position, s)) {
                // The vertex pointer has not moved, so the quads stay packed and written, not
                // batch, is the number to draw.
                continue;
            }
            // An infinite or NaN trace has no direction to shorten it along.
            if (!std::isfinite(length)) {
                length = 0.0f;
            }
            if (m_limit.limits()) {
                const float longest = m_limit.largest(position, MaxParticleTracePixels);
                if (length > longest) {
                    // Shortened in place with its direction kept: length 200 against a longest of
                    // 50 scales onScreen by 0.25.
                    onScreen *= longest / length;
                    length = longest;
                }
            }
            Eigen::Vector3f corners[4];
            if (length > 0.0f) {
                // The test above keeps this from dividing by 0. With s = 2 and length = 8, k is
                // 0.25: k * along reaches 2 back, (k + 1) * along reaches 10 ahead, and across is
                // 2 to either side.
                const float k = s / length;
                const Eigen::Vector3f along = m_toObject * Eigen::Vector3f(onScreen.x(), onScreen.y(), 0.0f);
                const Eigen::Vector3f across = m_toObject * Eigen::Vector3f(-onScreen.y() * k, onScreen.x() * k, 0.0f);
                corners[0] = -across - k * along;
                corners[1] = (k + 1.0f) * along - across;
                corners[2] = across + (k + 1.0f) * along;
                corners[3] = across - k * along;
            } else {
                // No on-screen direction to stretch along: the point square.
                for (int c = 0; c < 4; ++c) {
                    corners[c] = s * squareCorners[c];
                }
            }
            for (int c = 0; c < 4; ++c) {
                writeParticleCorner(vertex, c, position + corners[c], particle);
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
