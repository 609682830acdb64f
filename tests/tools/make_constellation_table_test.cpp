/*
 * Runs make_constellation_table on a tiny star sample, hand-written figure lines, star positions
 * and a licence, then checks both the counts it prints and the C++ source it writes. The input
 * mixes two good segments with the kinds of vertex that must yield none, so the printed counts and
 * the exact array text together show what was kept.
 */
#include "tests/tools/data_tool.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ConstellationTableTool, WritesFigureSegmentsBetweenMatchedTychoStars)
{
    QTemporaryDir directory;
    datatest::writeTycho2Sample(directory.path());
    // xi UMa (matched by position) to Alcor; a vertex with no star breaks the
    // line; a segment from a star to itself is dropped; a lone vertex adds nothing.
    const QString linesPath = directory.filePath(QStringLiteral("lines.json"));
    // Longitudes run from -180 to 180, so -158.6936 means a right ascension of 201.3064 degrees.
    // Of the first line's five vertices only the first two form a pair: [1.0, 1.0] cuts the line,
    // and what follows is the same star twice.
    datatest::writeFile(linesPath, R"({"type": "FeatureCollection", "features": [
        {"type": "Feature", "id": "UMa", "geometry": {"type": "MultiLineString", "coordinates": [
            [[169.5468, 31.5308], [-158.6936, 54.988], [1.0, 1.0], [-158.6936, 54.988], [-158.6936, 54.988]]]}},
        {"type": "Feature", "id": "Ori", "geometry": {"type": "MultiLineString", "coordinates": [
            [[88.7929, 7.4071], [101.2872, -16.7161]], [[55.8121, -9.7634]]]}}
    ]})");
    const QString starsPath = directory.filePath(QStringLiteral("stars.json"));
    // The points repeat the vertices' coordinates digit for digit; [1.0, 1.0] alone has no entry.
    datatest::writeFile(starsPath, R"({"type": "FeatureCollection", "features": [
        {"type": "Feature", "id": 55203, "geometry": {"type": "Point", "coordinates": [169.5468, 31.5308]}},
        {"type": "Feature", "id": 65477, "geometry": {"type": "Point", "coordinates": [-158.6936, 54.988]}},
        {"type": "Feature", "id": 27989, "geometry": {"type": "Point", "coordinates": [88.7929, 7.4071]}},
        {"type": "Feature", "id": 32349, "geometry": {"type": "Point", "coordinates": [101.2872, -16.7161]}},
        {"type": "Feature", "id": 17378, "geometry": {"type": "Point", "coordinates": [55.8121, -9.7634]}}
    ]})");
    const QString licensePath = directory.filePath(QStringLiteral("LICENSE"));
    datatest::writeFile(licensePath, "Copyright (c) 2015, Someone\nAll rights reserved.\n");
    const QString output = directory.filePath(QStringLiteral("table.cpp"));

    const datatest::ToolRun run = datatest::runTool(QStringLiteral("make_constellation_table"),
        { QStringLiteral("--tycho2"), directory.path(), QStringLiteral("--lines"), linesPath, QStringLiteral("--stars"),
            starsPath, QStringLiteral("--license"), licensePath, output });
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    // One pair from each figure, with no star shared between them, makes four distinct stars.
    EXPECT_TRUE(run.output.contains(QStringLiteral("2 figures, 2 pairs, 4 distinct stars")))
        << run.output.toStdString();
    // Only [1.0, 1.0] is counted; the lone vertex of Ori is not.
    EXPECT_TRUE(run.output.contains(QStringLiteral("1 vertices without a Tycho-2 star"))) << run.output.toStdString();

    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString source = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(source.contains(QStringLiteral("// Copyright (c) 2015, Someone\n// All rights reserved.\n")));
    // The text spans the array from its opening to its closing brace, so an extra pair, a swapped
    // order or a lost figure comment fails the test. Each arg fills the lowest marker left, so the
    // calls must follow the order of the stars.
    const QString pairs = QStringLiteral("const ConstellationFigurePair constellationFigurePairs[] = {\n"
                                         "    // UMa\n"
                                         "    { %1u, %2u },\n"
                                         "    // Ori\n"
                                         "    { %3u, %4u },\n"
                                         "};\n")
                              .arg(datatest::packTycho(2520, 2634, 1))
                              .arg(datatest::packTycho(3850, 1384, 1))
                              .arg(datatest::packTycho(129, 1873, 1))
                              .arg(datatest::packTycho(5949, 2777, 1));
    EXPECT_TRUE(source.contains(pairs)) << source.toStdString();
}
