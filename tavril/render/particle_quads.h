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

// The widest a particle is drawn, whatever its size and however close the
// camera: half-widths in framebuffer pixels across the trace and along it.
// Seen from inside a cloud, particles a few kilometres away would otherwise
// each cover the screen, and thousands of them stall a software rasteriser.
constexpr float MaxParticleHalfWidthPixels = 16.0f;
constexpr float MaxParticleTracePixels = 64.0f;

// Holds particles to their widest on screen: sizes and trace lengths in
// object units, turned into pixels by the distance along the view axis.
class ParticleSizeLimit {
public:
    // No limit: every particle is drawn at its own size.
    ParticleSizeLimit() = default;
    // modelview: object space to eye space; pixelSize: radians per
    // framebuffer pixel of a perspective view. A pixel size that is not above
    // 0 (or not finite) sets no limit.
    ParticleSizeLimit(const Eigen::Matrix4f& modelview, float pixelSize);

    bool limits() const { return m_sizePerDepth > 0.0f; }
    // The largest length at the position that spans the given pixels; 0 at or
    // behind the eye, where nothing is drawn.
    float largest(const Eigen::Vector3f& position, float pixels) const;
    // Holds a particle's half-width to MaxParticleHalfWidthPixels; false for
    // a particle at or behind the eye and for a half-width that is not above
    // 0 (negative, NaN), which are not drawn. Without a limit, true for a
    // finite half-width above 0, left as it was.
    bool holdHalfWidth(const Eigen::Vector3f& position, float& halfWidth) const;

private:
    Eigen::Vector3f m_depthAxis = Eigen::Vector3f::Zero();
    float m_depthOffset = 0.0f;
    float m_sizePerDepth = 0.0f;
};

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
