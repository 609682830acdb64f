#include "tavril/render/particle_quads.h"

#include "tavril/render/render_context.h"
#include "tavril/render/vertex_layout.h"

#include <GL/glew.h>

#include <algorithm>

namespace tavril {

namespace {

constexpr float CornerTexCoords[4][2] = { { 0.0f, 1.0f }, { 1.0f, 1.0f }, { 1.0f, 0.0f }, { 0.0f, 0.0f } };

} // namespace

void writeParticleCorner(float* vertex, int corner, const Eigen::Vector3f& position, const Particle& particle)
{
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
    glDrawArrays(GL_QUADS, 0, GLsizei(count * ParticleQuadVertices));
}

} // namespace tavril
