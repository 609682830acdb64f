/*
 * Reads the prepared Earth file whole, hands its bytes to the atmosphere loader and checks the
 * result for plausible physics and an exact file size. Without the file the test is skipped, so a
 * checkout with no prepared data still passes.
 */
#include "tavril/geometry/atmosphere.h"

#include "tavril/render/data_chunk.h"
#include "tests/support/debug_log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

// The Earth's scattering tables that scripts/prepare-data.sh computes load
// through the program's reader as they are.
TEST(AtmosphereData, EarthTablesLoad)
{
    const std::string fileName = ORRELIS_DATA_DIR "/atmospheres/earth.atmscat";
    std::ifstream file(fileName, std::ios::binary);
    if (!file) {
        GTEST_SKIP() << "no atmospheres/earth.atmscat: run scripts/prepare-data.sh";
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto chunk = tavril::makeCounted<tavril::DataChunk>(bytes.data(), bytes.size());
    testsupport::DebugLogCapture log;
    const tavril::CountedPtr<tavril::Atmosphere> earth = tavril::Atmosphere::loadAtmScat(*chunk);
    ASSERT_TRUE(earth) << log.text();
    EXPECT_TRUE(log.messages().empty()) << log.text();
    EXPECT_NEAR(earth->planetRadius(), 6378.14f, 0.01f);
    EXPECT_FLOAT_EQ(earth->atmosphereHeight(), 64.0f);
    // The file holds its two tables and nothing more.
    const std::uint64_t entries
        = 3ull * earth->transmittanceWidth() * earth->transmittanceHeight() + 4ull * earth->scatterWidth()
        * earth->scatterHeight() * earth->scatterDepth();
    // A 76-byte header, then four bytes for each float: three floats per transmittance entry and
    // four per inscatter entry.
    EXPECT_EQ(76 + 4 * entries, bytes.size());
    for (const float value : earth->transmittanceTable()) {
        ASSERT_TRUE(std::isfinite(value) && value >= 0.0f && value <= 1.0f) << value;
    }
    for (const float value : earth->scatterTable()) {
        ASSERT_TRUE(std::isfinite(value) && value >= 0.0f) << value;
    }
    // Blue scatters most.
    EXPECT_GT(earth->rayleighCoefficients()[2], earth->rayleighCoefficients()[0]);
}
