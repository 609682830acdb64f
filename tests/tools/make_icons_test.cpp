/*
 * Runs make_icons on a small drawing whose left half is white and right half empty, and checks
 * sizes and pixels of the icon and its double-size variant. A second test feeds it bad arguments
 * and drawings and expects a matching exit code and message.
 */
#include "tests/tools/data_tool.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A white square on the left half of a 20 x 10 drawing.
const char* const kHalfSquare = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10" viewBox="0 0 20 10">
  <rect x="0" y="0" width="10" height="10" fill="#ffffff"/>
</svg>)svg";

} // namespace

TEST(MakeIcons, DrawsTheIconAndItsDenseVariant)
{
    QTemporaryDir scratch;
    const QDir dir(scratch.path());
    datatest::writeFile(dir.filePath("half.svg"), kHalfSquare);
    const datatest::ToolRun run = datatest::runTool(QStringLiteral("make_icons"),
        {dir.filePath("half.svg"), "20", "10", dir.filePath("half.png"), dir.filePath("half@2x.png")});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    const QImage normal = QImage(dir.filePath("half.png")).convertToFormat(QImage::Format_ARGB32);
    const QImage dense = QImage(dir.filePath("half@2x.png")).convertToFormat(QImage::Format_ARGB32);
    // An image that failed to load has size 0 x 0, so these checks stop the test before any pixel
    // is read.
    ASSERT_EQ(normal.size(), QSize(20, 10));
    ASSERT_EQ(dense.size(), QSize(40, 20));
    EXPECT_EQ(normal.pixel(4, 5), qRgba(255, 255, 255, 255));
    EXPECT_EQ(qAlpha(normal.pixel(15, 5)), 0);
    // The edge at x = 10 of 20 falls at x = 20 of 40, so columns 19 and 20 lie on either side of
    // it. An enlarged copy of the small icon, if smoothed, would blur there.
    EXPECT_EQ(dense.pixel(19, 10), qRgba(255, 255, 255, 255));
    EXPECT_EQ(qAlpha(dense.pixel(20, 10)), 0);
}

TEST(MakeIcons, RefusesBadArgumentsAndDrawings)
{
    QTemporaryDir scratch;
    const QDir dir(scratch.path());
    datatest::writeFile(dir.filePath("half.svg"), kHalfSquare);
    // Ends inside a tag, so it exists as a file but can't be parsed.
    datatest::writeFile(dir.filePath("broken.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect");
    struct Case {
        QStringList arguments;
        int exitCode;
        const char* message;
    };
    const QString out = dir.filePath("out.png");
    // A wrong argument count exits with 2 and everything else with 1. A size that isn't a number
    // gets the same message as one out of range.
    const Case cases[] = {
        {{dir.filePath("half.svg"), "20", "10"}, 2, "usage: make_icons"},
        {{dir.filePath("half.svg"), "0", "10", out}, 1, "is not between 1 and 1024"},
        {{dir.filePath("half.svg"), "20", "5000", out}, 1, "is not between 1 and 1024"},
        {{dir.filePath("half.svg"), "twenty", "10", out}, 1, "is not between 1 and 1024"},
        {{dir.filePath("missing.svg"), "20", "10", out}, 1, "missing.svg is not a file"},
        {{dir.filePath("broken.svg"), "20", "10", out}, 1, "broken.svg is not a readable SVG drawing"},
        {{dir.filePath("half.svg"), "20", "10", dir.filePath("no/such/dir/out.png")}, 1, "cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const datatest::ToolRun run = datatest::runTool(QStringLiteral("make_icons"), c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.output.contains(QLatin1String(c.message))) << run.output.toStdString();
    }
    // One check after the loop is enough, as the five cases that name this path must all leave it
    // unwritten.
    EXPECT_FALSE(QFile::exists(out));
}
