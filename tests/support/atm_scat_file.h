/*
 * Builds a scattering table file in memory: the fields hold the header values and table sizes, and
 * bytes() writes them in a fixed order, then the transmittance and the inscatter values. A test
 * sets just the fields it is about.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

// The bytes of a scattering table file ("atmscatr", little-endian) with every
// transmittance component set to transmittance and every inscatter component
// to inscatter, unless the value lists are given (3·W·H and 4·X·Y·Z floats).
struct AtmScatFile {
    std::string magic = "atmscatr";
    std::uint32_t version = 1;
    float rayleighScaleHeight = 8.0f;
    float rayleighCoefficients[3] = { 5.8e-6f, 1.35e-5f, 3.31e-5f };
    float mieScaleHeight = 1.2f;
    float mieCoefficient = 2.1e-6f;
    float mieAsymmetry = 0.76f;
    float furtherCoefficients[3] = { 0.0f, 0.0f, 0.0f };
    float planetRadius = 6378.14f;
    // The value counts follow from these sides: with 2 everywhere, 12 transmittance and 32
    // inscatter floats after a 76-byte header, 252 bytes in all.
    std::uint32_t transmittanceWidth = 2;
    std::uint32_t transmittanceHeight = 2;
    std::uint32_t scatterWidth = 2;
    std::uint32_t scatterHeight = 2;
    std::uint32_t scatterDepth = 2;
    float transmittance = 1.0f;
    float inscatter = 0.1f;
    // A list that is not empty needs a value for each float of its table, as bytes() indexes it
    // without a size check.
    std::vector<float> transmittanceValues;
    std::vector<float> inscatterValues;

    std::string bytes() const
    {
        // Written without length or terminator, so a magic of another length shifts all that
        // follows.
        std::string out = magic;
        auto u32 = [&out](std::uint32_t value) {
            for (int i = 0; i < 4; ++i) {
                out.push_back(char((value >> (8 * i)) & 0xff));
            }
        };
        auto f32 = [&u32](float value) {
            std::uint32_t bits;
            std::memcpy(&bits, &value, 4);
            u32(bits);
        };
        u32(version);
        f32(rayleighScaleHeight);
        for (float c : rayleighCoefficients) {
            f32(c);
        }
        f32(mieScaleHeight);
        f32(mieCoefficient);
        f32(mieAsymmetry);
        for (float c : furtherCoefficients) {
            f32(c);
        }
        f32(planetRadius);
        for (std::uint32_t d : { transmittanceWidth, transmittanceHeight, scatterWidth, scatterHeight, scatterDepth }) {
            u32(d);
        }
        // 3ull makes the product 64 bits wide, so large sides do not wrap at 32 bits.
        const std::uint64_t transmittanceCount = 3ull * transmittanceWidth * transmittanceHeight;
        for (std::uint64_t i = 0; i < transmittanceCount; ++i) {
            f32(transmittanceValues.empty() ? transmittance : transmittanceValues[i]);
        }
        const std::uint64_t inscatterCount = 4ull * scatterWidth * scatterHeight * scatterDepth;
        for (std::uint64_t i = 0; i < inscatterCount; ++i) {
            f32(inscatterValues.empty() ? inscatter : inscatterValues[i]);
        }
        return out;
    }
};

} // namespace testsupport
