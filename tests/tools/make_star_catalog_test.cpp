#include "tests/tools/data_tool.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

using datatest::packTycho;

namespace {

const datatest::StarFileRecord* findStar(const std::vector<datatest::StarFileRecord>& records, uint32_t identifier)
{
    const auto found = std::find_if(records.begin(), records.end(),
        [identifier](const datatest::StarFileRecord& record) { return record.identifier == identifier; });
    return found == records.end() ? nullptr : &*found;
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
    for (const Case& c : cases) {
        const datatest::StarFileRecord* star = findStar(records, c.identifier);
        ASSERT_TRUE(star) << c.name;
        EXPECT_LT(datatest::separationDegrees(star->rightAscension, star->declination, c.rightAscension, c.declination),
            0.001)
            << c.name;
    }
}

// Converts the catalogue files of the directory into its file "tycho2.stars".
datatest::ToolRun runStarCatalogTool(const QTemporaryDir& directory)
{
    return datatest::runTool(QStringLiteral("make_star_catalog"),
        { QStringLiteral("--tycho2"), directory.path(), directory.filePath(QStringLiteral("tycho2.stars")) });
}

std::vector<datatest::StarFileRecord> sampleStars(QTemporaryDir& directory)
{
    datatest::writeTycho2Sample(directory.path());
    const datatest::ToolRun run = runStarCatalogTool(directory);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return datatest::readStarFile(directory.filePath(QStringLiteral("tycho2.stars")));
}

} // namespace

TEST(StarCatalogTool, WritesOneTwentyByteRecordPerStarOfCatalogueAndSupplement)
{
    QTemporaryDir directory;
    const auto records = sampleStars(directory);
    EXPECT_EQ(QFile(directory.filePath(QStringLiteral("tycho2.stars"))).size(), 11 * 20);
    // In identifier order, not the catalogue's (main catalogue, then the
    // supplement): the program's reader then only checks the order instead
    // of sorting 2.5 million records. The order is of the packed number, so
    // the second component of a pair sorts after every first one.
    const uint32_t ordered[] = { packTycho(4628, 237, 1), packTycho(5303, 1320, 1), packTycho(3850, 1384, 1),
        packTycho(5296, 1533, 1), packTycho(129, 1873, 1), packTycho(3105, 2070, 1), packTycho(5855, 2292, 1),
        packTycho(2520, 2634, 1), packTycho(5949, 2777, 1), packTycho(3168, 2800, 1), packTycho(2520, 2634, 2) };
    ASSERT_EQ(records.size(), std::size(ordered));
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].identifier, ordered[i]) << "record " << i;
    expectBrightStarPositions(records);
}

TEST(StarCatalogTool, KeepsCatalogueOrderOfARepeatedIdentifier)
{
    // The program finds the first record of an identifier: the main
    // catalogue's Alcor stays ahead of a supplement record that repeats it.
    QTemporaryDir directory;
    datatest::writeTycho2Sample(directory.path());
    QFile supplement(directory.filePath(QStringLiteral("suppl_1.dat")));
    ASSERT_TRUE(supplement.open(QIODevice::Append));
    supplement.write("3850 01384 1|H|279.23410832|+38.78299311|  201.0|  287.5|  0.5|  0.5|  0.6|  0.6|H| "
                     "     |     | 0.087|0.002|999| | 91262 \n");
    supplement.close();
    const datatest::ToolRun run = runStarCatalogTool(directory);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("1 repeated identifiers"))) << run.output.toStdString();

    const auto records = datatest::readStarFile(directory.filePath(QStringLiteral("tycho2.stars")));
    ASSERT_EQ(records.size(), 12u);
    EXPECT_EQ(records[2].identifier, packTycho(3850, 1384, 1));
    EXPECT_EQ(records[3].identifier, packTycho(3850, 1384, 1));
    EXPECT_NEAR(records[2].magnitude, 4.01, 0.05);
    EXPECT_NEAR(records[3].magnitude, 0.087, 0.001);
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
    for (const Case& c : cases) {
        const datatest::StarFileRecord* star = findStar(records, c.identifier);
        ASSERT_TRUE(star) << c.name;
        EXPECT_NEAR(star->magnitude, c.magnitude, 0.05) << c.name;
        if (!std::isnan(c.colorIndex)) {
            EXPECT_NEAR(star->colorIndex, c.colorIndex, 0.05) << c.name;
        }
    }
    // Sirius has only its Hipparcos magnitude: no colour, a magnitude near the published −1.46.
    const datatest::StarFileRecord* sirius = findStar(records, packTycho(5949, 2777, 1));
    ASSERT_TRUE(sirius);
    EXPECT_EQ(sirius->colorIndex, 0.0f);
    EXPECT_NEAR(sirius->magnitude, -1.46, 0.5);
}

TEST(StarCatalogTool, RefusesABrokenRecordAndWritesNothing)
{
    QTemporaryDir directory;
    datatest::writeTycho2Sample(directory.path());
    QFile supplement(directory.filePath(QStringLiteral("suppl_1.dat")));
    ASSERT_TRUE(supplement.open(QIODevice::Append));
    supplement.write("3105 02070 1|H|279.2341x832|+38.78299311|  201.0|  287.5|\n");
    supplement.close();

    const datatest::ToolRun run = runStarCatalogTool(directory);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains(QStringLiteral("suppl_1.dat, line 4"))) << run.output.toStdString();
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
