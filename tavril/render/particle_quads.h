#pragma once

#include "tavril/geometry/particle.h"

#include <Eigen/Core>

#include <cstddef>

namespace tavril {

class RenderContext;

// What the two particle renderers share: the corner order of a particle quad
// and the draw of a filled stream array.

// Floats per vertex of ParticleVertexLayout and vertices per particle.
constexpr std::size_t ParticleVertexFloats = 10;
constexpr std::size_t ParticleQuadVertices = 4;

// Writes corner k = 0..3 of a particle quad at vertex, with texture
// coordinate (0, 1), (1, 1), (1, 0), (0, 0) and the particle's colour. The
// point-size float is left as it was.
void writeParticleCorner(float* vertex, int corner, const Eigen::Vector3f& position, const Particle& particle);

// The corners of a camera-facing square of half-width 1, in corner order, in
// object space (toObject turns camera directions into object space).
void particleSquareCorners(const Eigen::Matrix3f& toObject, Eigen::Vector3f corners[4]);

// Binds the stream array with ParticleVertexLayout and draws count particles
// as quads.
void drawParticleQuads(RenderContext& rc, const float* stream, std::size_t count);

} // namespace tavril
