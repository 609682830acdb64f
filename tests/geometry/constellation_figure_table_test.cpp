/*
 * Checks the built-in table of constellation lines, first alone and then against the prepared star
 * catalogue. The first test takes each identifier apart and checks the ranges of its parts. The
 * second gathers the table's stars, fills in their records from the file and checks that each pair
 * is bright and close together; it is skipped when the file is absent.
 */
#include "tavril/geometry/constellation_figure_table.h"
#include "tests/tools/data_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

using tavril::constellationFigurePairCount;
using tavril::constellationFigurePairs;

TEST(ConstellationFigureTable, PairsTwoDifferentValidTychoIdentifiers)
{
    // An empty table would pass the loop below without checking anything.
    ASSERT_GT(constellationFigurePairCount, 0u);
    for (std::size_t i = 0; i < constellationFigurePairCount; ++i) {
        const auto& pair = constellationFigurePairs[i];
        EXPECT_NE(pair.first, pair.second) << "pair " << i;
        for (uint32_t identifier : { pair.first, pair.second }) {
            // The three parts are packed in decimal, the first one lowest: 2000050007 gives 7, 5
            // and 2.
            const uint32_t tyc1 = identifier % 10000, tyc2 = identifier / 10000 % 100000,
                           tyc3 = identifier / 1000000000;
            EXPECT_TRUE(tyc1 >= 1 && tyc1 <= 9537 && tyc2 >= 1 && tyc2 <= 12121 && tyc3 >= 1 && tyc3 <= 4)
                << "pair " << i << ": " << identifier;
        }
    }
}

TEST(ConstellationFigureTable, DataDirectoryHoldsEveryFigureStar)
{
    const QString path = datatest::dataDirectoryFile(QStringLiteral("tycho2.stars"));
    if (path.isEmpty())
        GTEST_SKIP() << "data/tycho2.stars not made yet (scripts/prepare-data.sh)";
    std::unordered_map<uint32_t, datatest::StarFileRecord> stars;
    for (std::size_t i = 0; i < constellationFigurePairCount; ++i) {
        // A star shared by several pairs gets one entry, as emplace leaves an existing key alone.
        stars.emplace(constellationFigurePairs[i].first, datatest::StarFileRecord {});
        stars.emplace(constellationFigurePairs[i].second, datatest::StarFileRecord {});
    }
    std::unordered_set<uint32_t> seen;
    for (const auto& record : datatest::readStarFile(path)) {
        const auto figureStar = stars.find(record.identifier);
        // The first record of a star wins, and later ones with the same identifier are ignored.
        if (figureStar != stars.end() && seen.insert(record.identifier).second)
            figureStar->second = record;
    }
    EXPECT_EQ(seen.size(), stars.size()) << "figure stars missing from the catalogue";
    for (std::size_t i = 0; i < constellationFigurePairCount; ++i) {
        // Both lookups succeed even for a star the file lacks, since every identifier was entered
        // above; such a star keeps its default record.
        const auto first = stars.find(constellationFigurePairs[i].first);
        const auto second = stars.find(constellationFigurePairs[i].second);
        // Figures join naked-eye stars a few degrees apart.
        EXPECT_LT(std::max(first->second.magnitude, second->second.magnitude), 7.0f) << "pair " << i;
        EXPECT_LT(datatest::separationDegrees(first->second.rightAscension, first->second.declination,
                      second->second.rightAscension, second->second.declination),
            30.0)
            << "pair " << i;
    }
}
