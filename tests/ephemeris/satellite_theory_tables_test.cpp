/*
 * Compares the number of terms in each series of the satellite theory tables with literal counts,
 * so a dropped or doubled row shows up without evaluating an orbit. Four counts per moon are
 * packed into one array and compared as a whole. Moons are matched by index, so the expected rows
 * must follow the order of the tables. Amplitudes and frequencies are not compared.
 */
#include "app/ephemeris/satellite_theory_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using Counts = std::array<int, 4>;

int termCount(const TASS17Groups& groups)
{
    // These series are stored split into groups, so the published count is the sum over the
    // groups; zero groups give 0.
    int count = 0;
    for (int g = 0; g < groups.count; ++g) {
        count += groups.groups[g].series.count;
    }
    return count;
}

} // namespace

// The term counts of the published series: L1.2 and the Martian satellites as
// the theories state them, GUST86 and TASS 1.7 as their distributions hold them.
TEST(SatelliteTheoryTables, HoldEveryPublishedTerm)
{
    const Counts l1[] = { { 38, 32, 23, 15 }, { 38, 36, 41, 25 }, { 38, 31, 50, 18 }, { 22, 19, 46, 18 } };
    const char* l1Names[] = { "io", "europa", "ganymede", "callisto" };
    for (int i = 0; i < 4; ++i) {
        const L1Satellite& moon = kL1Satellites[i];
        EXPECT_EQ(std::string(moon.name), l1Names[i]);
        // The parentheses around the braced array keep the preprocessor from splitting the macro
        // argument at its commas.
        EXPECT_EQ((Counts { moon.a.count, moon.lambda.count, moon.z.count, moon.zeta.count }), l1[i]) << moon.name;
    }

    const Counts marsSat[] = { { 16, 42, 27, 28 }, { 25, 21, 15, 27 } };
    for (int i = 0; i < 2; ++i) {
        const MarsSatSatellite& moon = kMarsSatSatellites[i];
        EXPECT_EQ((Counts { moon.a.count, moon.lambda.count, moon.z.count, moon.zeta.count }), marsSat[i]) << moon.name;
    }

    // The first slot counts the mean motion series here, where the rows above count a.
    const Counts gust86[] = { { 6, 7, 8, 5 }, { 4, 8, 9, 5 }, { 7, 19, 16, 5 }, { 13, 19, 18, 5 }, { 11, 14, 17, 5 } };
    for (int i = 0; i < 5; ++i) {
        const Gust86Satellite& moon = kGust86Satellites[i];
        EXPECT_EQ((Counts { moon.meanMotion.count, moon.lambda.count, moon.z.count, moon.zeta.count }), gust86[i])
            << moon.name;
    }

    const Counts tass17[] = { { 8, 35, 38, 32 }, { 3, 12, 13, 5 }, { 4, 40, 23, 34 }, { 10, 19, 21, 9 },
        { 11, 27, 21, 9 }, { 7, 36, 35, 22 }, { 100, 241, 184, 80 }, { 109, 230, 195, 61 } };
    for (int i = 0; i < 8; ++i) {
        const TASS17Satellite& moon = kTASS17Satellites[i];
        EXPECT_EQ((Counts { termCount(moon.meanMotionGroups), termCount(moon.lambdaGroups), termCount(moon.zGroups),
                      termCount(moon.zetaGroups) }),
            tass17[i])
            << moon.name;
        // Every satellite but Hyperion (the last) opens its longitude with the long-period series.
        EXPECT_EQ(moon.longPeriodSeries, i != 7) << moon.name;
    }
}
