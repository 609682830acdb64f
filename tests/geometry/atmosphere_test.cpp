/*
 * Feeds the atmosphere loader files made in memory, and checks the object or the log message that
 * comes out. Broken files are made by changing a field before the bytes are written, by cutting
 * the finished bytes, or by overwriting dimensions in place; each has to yield null and exactly
 * one message. A sound file with distinct values shows that fields and tables land where they
 * belong. The remaining tests need no file: they cover a default-constructed atmosphere and the
 * clamp for table values.
 */
#include "tavril/geometry/atmosphere.h"

#include "tavril/render/data_chunk.h"
#include "tests/support/atm_scat_file.h"
#include "tests/support/debug_log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using tavril::Atmosphere;
using tavril::CountedPtr;
using tavril::DataChunk;
using tavril::makeCounted;
using testsupport::AtmScatFile;
using testsupport::DebugLogCapture;

namespace {

// Wraps the bytes in a chunk, as the loader takes no string; the result is null when the loader
// refuses them.
CountedPtr<Atmosphere> load(const std::string& bytes)
{
    const auto chunk = makeCounted<DataChunk>(bytes.data(), bytes.size());
    return Atmosphere::loadAtmScat(*chunk);
}

// Overwrites four bytes in little-endian order, whatever the host's own order: 2048 is 0x800 and
// becomes 00 08 00 00. The string must already reach offset + 4, as nothing here extends it.
void setUint32(std::string& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = char((value >> (8 * i)) & 0xff);
    }
}

} // namespace

TEST(Atmosphere, RefusesBrokenFilesWithTheirMessage)
{
    // The cuts below are measured on this file. Five bytes end inside the eight-letter magic, 10
    // just after it, and 70 among the inscatter dimensions, which take up bytes 64 to 75. The
    // tables start at 76, so 76 + 20 keeps five floats of the first one.
    const std::string good = AtmScatFile().bytes();
    struct Case {
        const char* name;
        // A function, so that each file is built only when its case runs. Some of the lambdas hold
        // a reference to the good file, which therefore has to outlive the list.
        std::function<std::string()> bytes;
        const char* message;
    };
    const std::vector<Case> cases = {
        { "one letter's case", [] { AtmScatFile f; f.magic = "atmScatr"; return f.bytes(); },
            "Incorrect header in atmscat file." },
        { "shorter than the magic", [&] { return good.substr(0, 5); }, "Incorrect header in atmscat file." },
        { "no version", [&] { return good.substr(0, 10); }, "Error reading header of atmscat file." },
        { "version 2", [] { AtmScatFile f; f.version = 2; return f.bytes(); }, "Unsupported atmscat file version 2" },
        { "header cut in the dimensions", [&] { return good.substr(0, 70); }, "Error reading header of atmscat file." },
        { "zero transmittance width", [] { AtmScatFile f; f.transmittanceWidth = 0; return f.bytes(); },
            "Bad atmscat file (zero dimension for transmittance table)" },
        { "zero transmittance height", [] { AtmScatFile f; f.transmittanceHeight = 0; return f.bytes(); },
            "Bad atmscat file (zero dimension for transmittance table)" },
        { "zero inscatter depth", [] { AtmScatFile f; f.scatterDepth = 0; return f.bytes(); },
            "Bad atmscat file (zero dimension for inscatter table)" },
        { "zero inscatter width", [] { AtmScatFile f; f.scatterWidth = 0; return f.bytes(); },
            "Bad atmscat file (zero dimension for inscatter table)" },
        { "truncated in the transmittance table", [&] { return good.substr(0, 76 + 20); },
            "Error reading transmittance table in atmscat file." },
        { "truncated in the inscatter table", [&] { return good.substr(0, good.size() - 3); },
            "Error reading inscatter table in atmscat file." },
        // 2048^3 entries: a 32-bit entry count wraps to 0, and a 128 GiB table
        // would be allocated for an 88-byte file.
        { "2048^3 inscatter table in 88 bytes",
            [] {
                AtmScatFile f;
                // A single transmittance entry is three floats, or 12 bytes, so the inscatter
                // table starts at 76 + 12 = 88.
                f.transmittanceWidth = f.transmittanceHeight = 1;
                f.scatterWidth = f.scatterHeight = f.scatterDepth = 1;
                // Ends the file just where the inscatter table would begin. The transmittance
                // table is still complete, so the error has to come from the second table.
                std::string bytes = f.bytes().substr(0, 88);
                for (std::size_t offset : { 64, 68, 72 }) {
                    // Patched in afterwards, so that the header claims 2048 in each direction
                    // while the file stays at 88 bytes.
                    setUint32(bytes, offset, 2048);
                }
                return bytes;
            },
            "Error reading inscatter table in atmscat file." },
        { "2^32 - 1 squared transmittance entries",
            [] {
                AtmScatFile f;
                f.transmittanceWidth = f.transmittanceHeight = 1;
                std::string bytes = f.bytes();
                // The square of 2^32 - 1 still fits in 64 bits, but three floats for each entry no
                // longer do. A size check that multiplies first and compares later can wrap even
                // with 64-bit arithmetic.
                setUint32(bytes, 56, 0xffffffffu);
                setUint32(bytes, 60, 0xffffffffu);
                return bytes;
            },
            "Error reading transmittance table in atmscat file." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so that the comparison below sees this load's messages
        // alone.
        DebugLogCapture log;
        EXPECT_FALSE(load(c.bytes()));
        EXPECT_EQ(log.messages(), std::vector<std::string>{ c.message });
    }
}

TEST(Atmosphere, ReadsParametersAndTablesInFileOrder)
{
    // Most fields get values of their own, so that two swapped reads show up. Rayleigh
    // coefficients are left as the file helper sets them.
    AtmScatFile file;
    file.rayleighScaleHeight = 7.5f;
    file.mieScaleHeight = 10.0f;
    file.mieCoefficient = 3.0e-6f;
    file.mieAsymmetry = 0.8f;
    file.furtherCoefficients[1] = 4.0f;
    file.planetRadius = 3396.0f;
    file.transmittanceWidth = 3;
    file.transmittanceHeight = 2;
    file.scatterWidth = 1;
    file.scatterHeight = 2;
    file.scatterDepth = 3;
    // 3 x 2 entries of three floats make 18 values, and 1 x 2 x 3 entries of four floats make 24.
    // The second table counts from 100, so a value read from the wrong table is easy to tell.
    for (int i = 0; i < 18; ++i) {
        file.transmittanceValues.push_back(float(i));
    }
    for (int i = 0; i < 24; ++i) {
        file.inscatterValues.push_back(100.0f + float(i));
    }
    DebugLogCapture log;
    const CountedPtr<Atmosphere> atmosphere = load(file.bytes());
    ASSERT_TRUE(atmosphere);
    EXPECT_TRUE(log.messages().empty());
    EXPECT_EQ(atmosphere->className(), "Atmosphere");
    EXPECT_FLOAT_EQ(atmosphere->rayleighScaleHeight(), 7.5f);
    EXPECT_FLOAT_EQ(atmosphere->rayleighCoefficients()[2], 3.31e-5f);
    EXPECT_FLOAT_EQ(atmosphere->mieScaleHeight(), 10.0f);
    EXPECT_FLOAT_EQ(atmosphere->mieCoefficient(), 3.0e-6f);
    EXPECT_FLOAT_EQ(atmosphere->mieAsymmetry(), 0.8f);
    EXPECT_FLOAT_EQ(atmosphere->furtherCoefficients()[1], 4.0f);
    EXPECT_FLOAT_EQ(atmosphere->planetRadius(), 3396.0f);
    EXPECT_EQ(atmosphere->transmittanceWidth(), 3u);
    EXPECT_EQ(atmosphere->transmittanceHeight(), 2u);
    EXPECT_EQ(atmosphere->scatterWidth(), 1u);
    EXPECT_EQ(atmosphere->scatterHeight(), 2u);
    EXPECT_EQ(atmosphere->scatterDepth(), 3u);
    EXPECT_EQ(atmosphere->transmittanceTable(), file.transmittanceValues);
    EXPECT_EQ(atmosphere->scatterTable(), file.inscatterValues);
    // Loading fills the tables only; no textures exist yet, and this test runs without a GL
    // context.
    EXPECT_FALSE(atmosphere->transmittanceTexture());
    EXPECT_FALSE(atmosphere->scatterTexture());
    // Eight of the larger scale height.
    EXPECT_FLOAT_EQ(atmosphere->atmosphereHeight(), 80.0f);
}

TEST(Atmosphere, DefaultsGiveRayleighCoefficientsHeightAndSkyColour)
{
    const auto atmosphere = makeCounted<Atmosphere>();
    EXPECT_FLOAT_EQ(atmosphere->atmosphereHeight(), 64.0f);
    EXPECT_NEAR(atmosphere->rayleighCoefficients()[0], 5.588e-6, 0.001e-6);
    EXPECT_NEAR(atmosphere->rayleighCoefficients()[1], 1.0901e-5, 0.0001e-5);
    EXPECT_NEAR(atmosphere->rayleighCoefficients()[2], 2.6613e-5, 0.0001e-5);
    EXPECT_FLOAT_EQ(atmosphere->planetRadius(), 6378.14f);
    EXPECT_FLOAT_EQ(atmosphere->mieAsymmetry(), 0.76f);
    EXPECT_EQ(atmosphere->transmittanceWidth(), 0u);

    // Blue comes out as exactly 1 and the other two as fractions below it, while the fourth
    // component stays 0.
    const tavril::Spectrum color = atmosphere->computeColor(100000.0f);
    EXPECT_NEAR(color.red(), 0.4603, 0.0005);
    EXPECT_NEAR(color.green(), 0.7137, 0.0005);
    EXPECT_FLOAT_EQ(color.blue(), 1.0f);
    EXPECT_EQ(color.data()[3], 0.0f);
}

TEST(Atmosphere, TableValuesClampWithNaNToTheMinimum)
{
    struct Case {
        float value;
        float expected;
    };
    // NaN compares false with everything, so a plain pair of range comparisons would let it
    // through. It has to end at the lower bound, 1.0e-5, like zero and the negative values.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case& c : { Case{ 1000.0f, 256.0f }, Case{ inf, 256.0f }, Case{ 0.0f, 1.0e-5f },
             Case{ -3.0f, 1.0e-5f }, Case{ -inf, 1.0e-5f }, Case{ nan, 1.0e-5f }, Case{ 0.5f, 0.5f } }) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(tavril::clampAtmosphereTableValue(c.value), c.expected);
    }
}
