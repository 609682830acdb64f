/*
 * Derives repeatable random values from a 64-bit state that the caller owns. Each draw steps the
 * state in place and takes its result from the new one, so results depend only on the seed and the
 * order of the draws.
 */
#include "tavril/geometry/particle_random.h"

#include <cstring>

namespace tavril {

namespace {

constexpr std::uint64_t Multiplier = 0x5DEECE66DULL;
constexpr std::uint64_t Increment = 11;
constexpr std::uint64_t SeedMultiplier = 1103515245ULL;
constexpr std::uint64_t SeedMask = 0xAAAAAAAAAAAAAAAAULL;
constexpr std::uint32_t MantissaMask = 0x7FFFFF;

// A float whose exponent field is the given one and whose mantissa is bits 16..38 of the state.
float mantissaFloat(std::uint64_t state, std::uint32_t exponentBits)
{
    const std::uint32_t bits = exponentBits | (std::uint32_t(state >> 16) & MantissaMask);
    float value;
    // Copies the bits as they are; reading them through a cast pointer would break the aliasing
    // rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

std::uint64_t seedParticleState(std::int64_t particleNumber)
{
    // Unsigned arithmetic wraps for negative or large numbers, where a signed product could
    // overflow.
    return (std::uint64_t(particleNumber) * SeedMultiplier) ^ SeedMask;
}

std::uint64_t stepParticleState(std::uint64_t state)
{
    return state * Multiplier + Increment;
}

float symmetricDraw(std::uint64_t& state)
{
    state = stepParticleState(state);
    // Mantissa 0 gives 2 - 3 = -1, and 0x400000, half its range, gives 3 - 3 = 0.
    return mantissaFloat(state, 0x40000000u) - 3.0f;
}

float unitDraw(std::uint64_t& state)
{
    state = stepParticleState(state);
    return mantissaFloat(state, 0x3F800000u) - 1.0f;
}

std::uint32_t segmentDraw(std::uint64_t& state, std::uint32_t segmentCount)
{
    state = stepParticleState(state);
    if (segmentCount == 0) {
        return 0;
    }
    return std::uint32_t(state >> 16) % segmentCount;
}

} // namespace tavril
