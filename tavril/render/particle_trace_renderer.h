#pragma once

#include "tavril/render/particle_quads.h"
#include "tavril/render/particle_renderer.h"

#include <Eigen/Core>

namespace tavril {

class RenderContext;

// Quads stretched along the on-screen direction of each particle's velocity:
// from size behind the particle to size beyond the end of velocity × trace
// length, 2 × size wide. A particle whose trace has no on-screen length
// (velocity 0, along the view direction, or not finite) is drawn as the
// point square.
// The limit holds the width and, separately, the trace's on-screen length.
class ParticleTraceRenderer : public ParticleRenderer {
public:
    // As PointParticleRenderer, with the trace length in seconds.
    ParticleTraceRenderer(RenderContext& rc, float* stream, const Eigen::Matrix3f& toObject, float traceLength,
        const ParticleSizeLimit& limit = ParticleSizeLimit());

    void renderParticles(const Particle* particles, std::size_t count) override;

private:
    RenderContext& m_rc;
    float* m_stream;
    Eigen::Matrix3f m_toObject;
    float m_traceLength;
    ParticleSizeLimit m_limit;
};

} // namespace tavril
