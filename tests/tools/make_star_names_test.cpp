/*
 * Checks that make_star_names joins a list of star names to Tycho-2 identifiers, by Hipparcos
 * number or, failing that, by position. The first test runs the tool on a small catalogue sample
 * with handwritten JSON inputs and reads the result back into a map; the second puts the prepared
 * list through the same reader and the same check of two stars.
 */
#include "tests/tools/data_tool.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using datatest::packTycho;

namespace {

// Name → Tycho identifier, read the way the program reads the list.
std::map<QString, double> readNames(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    // Text that does not parse gives a null document, which fails the next check and then yields
    // an empty map.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    EXPECT_TRUE(document.isArray());
    std::map<QString, double> names;
    for (const QJsonValue& entry : document.array()) {
        const QJsonObject object = entry.toObject();
        EXPECT_TRUE(object.value(QStringLiteral("tychoId")).isDouble());
        EXPECT_TRUE(object.value(QStringLiteral("name")).isString());
        // A repeated name would overwrite its earlier entry. A double holds every 32-bit
        // identifier exactly, so the callers may compare with ==.
        names[object.value(QStringLiteral("name")).toString()] = object.value(QStringLiteral("tychoId")).toDouble();
    }
    return names;
}

void expectSiriusAndBetelgeuse(const std::map<QString, double>& names)
{
    // Both names are checked first because at() throws for a missing key. ASSERT leaves only this
    // helper, not the calling test.
    ASSERT_TRUE(names.count(QStringLiteral("Sirius")));
    ASSERT_TRUE(names.count(QStringLiteral("Betelgeuse")));
    EXPECT_EQ(names.at(QStringLiteral("Sirius")), packTycho(5949, 2777, 1)); // TYC 5949-2777-1
    EXPECT_EQ(names.at(QStringLiteral("Betelgeuse")), packTycho(129, 1873, 1)); // TYC 129-1873-1
}

} // namespace

TEST(StarNamesTool, JoinsNamesToTychoThroughHipparcosNumbersOrPositions)
{
    QTemporaryDir directory;
    datatest::writeTycho2Sample(directory.path());
    // d3-celestial's layout: names keyed by Hipparcos number; positions as GeoJSON points.
    const QString namesPath = directory.filePath(QStringLiteral("starnames.json"));
    // Sirius and Betelgeuse are absent from the positions file below, so only their Hipparcos
    // numbers can join them. The entry with an empty name must be dropped.
    datatest::writeFile(namesPath, R"({
        "32349": {"name": "Sirius", "bayer": "α", "hip": "HIP 32349"},
        "27989": {"name": "Betelgeuse", "hip": "HIP 27989"},
        "55203": {"name": "Alula Australis", "hip": "HIP 55203"},
        "91262": {"name": "", "hip": "HIP 91262"},
        "99999": {"name": "Nowhere", "hip": "HIP 99999"}
    })");
    const QString starsPath = directory.filePath(QStringLiteral("stars.8.json"));
    // The coordinates are right ascension and declination in degrees, and the first may be
    // negative: -10 means 350.
    datatest::writeFile(starsPath, R"({"type": "FeatureCollection", "features": [
        {"type": "Feature", "id": 55203, "properties": {"mag": 3.79}, "geometry": {"type": "Point", "coordinates": [169.5468, 31.5308]}},
        {"type": "Feature", "id": 99999, "properties": {"mag": 5.0}, "geometry": {"type": "Point", "coordinates": [-10.0, 20.0]}}
    ]})");
    const QString output = directory.filePath(QStringLiteral("names.json"));
    const datatest::ToolRun run = datatest::runTool(QStringLiteral("make_star_names"),
        { QStringLiteral("--tycho2"), directory.path(), QStringLiteral("--names"), namesPath, QStringLiteral("--stars"),
            starsPath, output });
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    // A name without a star is reported but is no error: the exit code is still 0.
    EXPECT_TRUE(run.output.contains(QStringLiteral("Nowhere (HIP 99999)"))) << run.output.toStdString();

    const auto names = readNames(output);
    expectSiriusAndBetelgeuse(names);
    // Tycho-2 lists xi UMa without its Hipparcos number: the brighter component near its position.
    EXPECT_EQ(names.at(QStringLiteral("Alula Australis")), packTycho(2520, 2634, 1));
    // Of the five entries, the empty name and Nowhere are left out.
    EXPECT_EQ(names.size(), 3u);
}

TEST(StarNamesTool, DataDirectoryNamesSiriusAndBetelgeuse)
{
    const QString path = datatest::dataDirectoryFile(QStringLiteral("starnames.json"));
    if (path.isEmpty())
        GTEST_SKIP() << "data/starnames.json not made yet (scripts/prepare-data.sh)";
    expectSiriusAndBetelgeuse(readNames(path));
}
