#pragma once

#include <cstdint>

namespace tavril {

// The random draws of particle systems. Each particle has its own 64-bit
// state seeded from its number, so the same particle gets the same draws
// whenever it is generated. Every draw advances the state once with the
// 48-bit linear congruential step and reads bits 16 and up of the new state.

// The state of particle number k: k (sign-extended) × 1103515245, exclusive-or
// 0xAAAAAAAAAAAAAAAA.
std::uint64_t seedParticleState(std::int64_t particleNumber);
// s × 0x5DEECE66D + 11, modulo 2^64.
std::uint64_t stepParticleState(std::uint64_t state);
// Uniform in [−1, 1): bits 16..38 as the mantissa of a float in [2, 4), minus 3.
float symmetricDraw(std::uint64_t& state);
// Uniform in [0, 1): bits 16..38 as the mantissa of a float in [1, 2), minus 1.
float unitDraw(std::uint64_t& state);
// Bits 16..47 as an unsigned integer modulo segmentCount; 0 (after the step)
// for a segment count of 0.
std::uint32_t segmentDraw(std::uint64_t& state, std::uint32_t segmentCount);

} // namespace tavril
