#pragma once

#include "tavril/geometry/particle.h"

#include <cstddef>

namespace tavril {

// Draws batches of particles that an emitter hands over; made on the stack
// by RenderContext::drawParticles for one draw.
class ParticleRenderer {
public:
    virtual ~ParticleRenderer() = default;
    // count records from particles; the records are not kept.
    virtual void renderParticles(const Particle* particles, std::size_t count) = 0;
};

} // namespace tavril
