#pragma once

namespace tavril {

// One live particle as an emitter hands it to a particle renderer: eleven
// floats, in the emitter's frame.
struct Particle {
    float position[3]; // km
    float velocity[3]; // km/s
    float color[4]; // red, green, blue, alpha in 0..1
    // In the unit of position; the point renderer draws it as the half-width
    // of the particle's square.
    float size;
};

static_assert(sizeof(Particle) == 11 * sizeof(float), "particles are packed records of eleven floats");

} // namespace tavril
