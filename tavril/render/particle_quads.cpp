/*
 * Builds camera-facing particle squares and draws them as GL quads, with a limit on their size on
 * screen. ParticleSizeLimit turns a cap in pixels into a half-width at a particle's depth, and the
 * corner helpers share one corner order.
 */
#include "tavril/render/particle_quads.h"

#include "tavril/render/render_context.h"
#include "tavril/render/vertex_layout.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

namespace tavril {

namespace {

// In the order of particleSquareCorners: corner 0 at (-1, -1) gets v = 1, so v falls as y rises.
constexpr float CornerTexCoords[4][2] = { { 0.0f, 1.0f }, { 1.0f, 1.0f }, { 1.0f, 0.0f }, { 0.0f, 0.0f } };

} // namespace

ParticleSizeLimit::ParticleSizeLimit(const Eigen::Matrix4f& modelview, float pixelSize)
{
    // Written as a negation so that NaN is turned away along with zero and negative sizes.
    if (!(pixelSize > 0.0f) || !std::isfinite(pixelSize)) {
        return;
    }
    // The eye looks down its -z axis: the depth is minus row 2 of the model-view.
    m_depthAxis = -modelview.block<1, 3>(2, 0).transpose();
    m_depthOffset = -modelview(2, 3);
    m_sizePerDepth = pixelSize;
}

float ParticleSizeLimit::largest(const Eigen::Vector3f& position, float pixels) const
{
    const float depth = m_depthAxis.dot(position) + m_depthOffset;
    // A cap of 100 pixels at depth 50 with 0.001 per pixel gives 5. At or behind the eye it is 0,
    // which makes holdHalfWidth refuse the particle.
    return depth > 0.0f ? pixels * m_sizePerDepth * depth : 0.0f;
}

bool ParticleSizeLimit::holdHalfWidth(const Eigen::Vector3f& position, float& halfWidth) const
{
    // A negative half-width would draw the square turned over, as wide as its
    // magnitude and past any cap; NaN compares with nothing.
    if (!(halfWidth > 0.0f)) {
        return false;
    }
    if (!limits()) {
        return std::isfinite(halfWidth);
    }
    const float widest = largest(position, MaxParticleHalfWidthPixels);
    // An infinite half-width is brought down to the cap here, while without a limit it is refused
    // above.
    halfWidth = std::min(halfWidth, widest);
    return widest > 0.0f;
}

void writeParticleCorner(float* vertex, int corner, const Eigen::Vector3f& position, const Particle& particle)
{
    // Fills floats 0 to 2 and 4 to 9; float 3 is left as it was, for the caller to set.
    vertex[0] = position.x();
    vertex[1] = position.y();
    vertex[2] = position.z();
    vertex[4] = CornerTexCoords[corner][0];
    vertex[5] = CornerTexCoords[corner][1];
    std::copy_n(particle.color, 4, vertex + 6);
}

void particleSquareCorners(const Eigen::Matrix3f& toObject, Eigen::Vector3f corners[4])
{
    corners[0] = toObject * Eigen::Vector3f(-1.0f, -1.0f, 0.0f);
    corners[1] = toObject * Eigen::Vector3f(1.0f, -1.0f, 0.0f);
    corners[2] = toObject * Eigen::Vector3f(1.0f, 1.0f, 0.0f);
    corners[3] = toObject * Eigen::Vector3f(-1.0f, 1.0f, 0.0f);
}

void drawParticleQuads(RenderContext& rc, const float* stream, std::size_t count)
{
    const VertexLayout& layout = VertexLayout::ParticleVertexLayout();
    rc.bindVertexPointers(layout, stream, layout.stride());
    rc.validateState();
    rc.setShadowUniforms();
    // count is in particles, so it is multiplied up to vertices.
    glDrawArrays(GL_QUADS, 0, GLsizei(count * ParticleQuadVertices));
}

} // namespace tavril
