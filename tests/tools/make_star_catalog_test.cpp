#include "tests/tools/data_tool.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

using datatest::packTycho;

namespace {

// The records of the given stars (the first record of each identifier).
std::map<uint32_t, datatest::StarFileRecord> findStars(
    const std::vector<datatest::StarFileRecord>& records, const std::vector<uint32_t>& identifiers)
{
    std::map<uint32_t, datatest::StarFileRecord> found;
    for (const auto& record : records) {
        if (std::find(identifiers.begin(), identifiers.end(), record.identifier) != identifiers.end())
            found.emplace(record.identifier, record);
    }
    return found;
}

// Published ICRS positions at epoch J2000 (SIMBAD), to 0.001°: close enough
// to see Sirius's 11″ of proper motion since the supplement's epoch 1991.25.
// Polaris has no Tycho-2 mean position; its observed one (epoch 1991.7) stands in.
void expectBrightStarPositions(const std::vector<datatest::StarFileRecord>& records)
{
    struct Case {
        const char* name;
        uint32_t identifier;
        double rightAscension, declination;
    };
    const Case cases[] = {
        { "Sirius", packTycho(5949, 2777, 1), 101.287155, -16.716116 },
        { "Vega", packTycho(3105, 2070, 1), 279.234735, 38.783689 },
        { "Polaris", packTycho(4628, 237, 1), 37.954561, 89.264109 },
    };
    std::vector<uint32_t> identifiers;
    for (const Case& c : cases)
        identifiers.push_back(c.identifier);
    const auto stars = findStars(records, identifiers);
    for (const Case& c : cases) {
        const auto found = stars.find(c.identifier);
        ASSERT_NE(found, stars.end()) << c.name;
        EXPECT_LT(datatest::separationDegrees(
                      found->second.rightAscension, found->second.declination, c.rightAscension, c.declination),
            0.001)
            << c.name;
    }
}

std::vector<datatest::StarFileRecord> sampleStars(QTemporaryDir& directory)
{
    datatest::writeTycho2Sample(directory.path());
    const QString output = directory.filePath(QStringLiteral("tycho2.stars"));
    const datatest::ToolRun run = datatest::runTool(
        QStringLiteral("make_star_catalog"), { QStringLiteral("--tycho2"), directory.path(), output });
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return datatest::readStarFile(output);
}

} // namespace

TEST(StarCatalogTool, WritesOneTwentyByteRecordPerStarOfCatalogueAndSupplement)
{
    QTemporaryDir directory;
    const auto records = sampleStars(directory);
    EXPECT_EQ(QFile(directory.filePath(QStringLiteral("tycho2.stars"))).size(), 11 * 20);
    ASSERT_EQ(records.size(), 11u);
    // Main catalogue first, in file order, then the supplement.
    EXPECT_EQ(records.front().identifier, packTycho(5855, 2292, 1));
    EXPECT_EQ(records[7].identifier, packTycho(2520, 2634, 2));
    EXPECT_EQ(records.back().identifier, packTycho(129, 1873, 1));
    expectBrightStarPositions(records);
}

TEST(StarCatalogTool, GivesJohnsonMagnitudesOfModeratelyBrightStars)
{
    // Johnson V and B−V as published (SIMBAD); NaN where no colour is compared.
    const double none = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        uint32_t identifier;
        double magnitude, colorIndex;
    };
    const Case cases[] = {
        { "tau Cet", packTycho(5855, 2292, 1), 3.50, 0.72 },
        { "epsilon Eri", packTycho(5296, 1533, 1), 3.73, 0.88 },
        { "delta Eri", packTycho(5303, 1320, 1), 3.54, none },
        { "Alcor", packTycho(3850, 1384, 1), 4.01, none },
        { "61 Cyg A", packTycho(3168, 2800, 1), 5.21, none },
    };
    QTemporaryDir directory;
    const auto records = sampleStars(directory);
    std::vector<uint32_t> identifiers;
    for (const auto& record : records)
        identifiers.push_back(record.identifier);
    const auto stars = findStars(records, identifiers);
    for (const Case& c : cases) {
        const auto found = stars.find(c.identifier);
        ASSERT_NE(found, stars.end()) << c.name;
        EXPECT_NEAR(found->second.magnitude, c.magnitude, 0.05) << c.name;
        if (!std::isnan(c.colorIndex)) {
            EXPECT_NEAR(found->second.colorIndex, c.colorIndex, 0.05) << c.name;
        }
    }
    // Sirius has only its Hipparcos magnitude: no colour, a magnitude near the published −1.46.
    const auto sirius = stars.find(packTycho(5949, 2777, 1));
    ASSERT_NE(sirius, stars.end());
    EXPECT_EQ(sirius->second.colorIndex, 0.0f);
    EXPECT_NEAR(sirius->second.magnitude, -1.46, 0.5);
}

TEST(StarCatalogTool, RefusesABrokenRecordAndWritesNothing)
{
    QTemporaryDir directory;
    datatest::writeTycho2Sample(directory.path());
    QFile supplement(directory.filePath(QStringLiteral("suppl_1.dat")));
    ASSERT_TRUE(supplement.open(QIODevice::Append));
    supplement.write("3105 02070 1|H|279.2341x832|+38.78299311|  201.0|  287.5|\n");
    supplement.close();

    const QString output = directory.filePath(QStringLiteral("tycho2.stars"));
    const datatest::ToolRun run = datatest::runTool(
        QStringLiteral("make_star_catalog"), { QStringLiteral("--tycho2"), directory.path(), output });
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains(QStringLiteral("suppl_1.dat, line 4"))) << run.output.toStdString();
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_EQ(
        QDir(directory.path()).entryList({ QStringLiteral("tycho2.stars*") }, QDir::Files | QDir::Hidden).size(), 0);
}

TEST(StarCatalogTool, DataDirectoryHoldsTheWholeCatalogue)
{
    const QString path = datatest::dataDirectoryFile(QStringLiteral("tycho2.stars"));
    if (path.isEmpty())
        GTEST_SKIP() << "data/tycho2.stars not made yet (scripts/prepare-data.sh)";
    // 2,539,913 stars of the main catalogue and 17,588 of supplement 1.
    EXPECT_EQ(QFile(path).size(), qint64(2557501) * 20);
    const auto records = datatest::readStarFile(path);
    EXPECT_EQ(records.size(), 2557501u);
    expectBrightStarPositions(records);
}
