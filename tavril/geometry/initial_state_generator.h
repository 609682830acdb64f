#pragma once

#include "tavril/scene/object.h"

#include <Eigen/Core>

#include <cstdint>
#include <string>

namespace tavril {

// Gives a newborn particle its start position (km) and velocity (km/s) in
// the emitter's frame. A generator draws only from the particle's random
// state (particle_random.h), in a fixed order, and keeps nothing between
// calls, so a particle is the same whenever it is generated.
class InitialStateGenerator : public Object {
public:
    ~InitialStateGenerator() override;

    virtual std::string className() const;
    // Fills position and velocity, advancing the state by the draws it makes.
    virtual void generateParticle(std::uint64_t& state, Eigen::Vector3f& position, Eigen::Vector3f& velocity) const
        = 0;
    // The largest distance of a start position from the emitter origin.
    virtual float maxPositionDeviation() const = 0;
    // The largest start speed.
    virtual float maxSpeed() const = 0;

protected:
    InitialStateGenerator() = default;
};

} // namespace tavril
