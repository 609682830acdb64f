/*
 * Checks the image and QML resources that registerPanelResources() makes available under ":/". The
 * icon table drives two of the tests: one compares the size of the images with it, the other looks
 * up in it the icon names found in the QML documents. The third test samples single pixels to tell
 * whether shapes are placed and turned correctly. Each test registers the resources itself, so it
 * can run alone.
 */
#include "app/shell/panel_resources.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Width and height are those of the plain image; the "@2x" image must have exactly twice both.
struct Icon {
    const char* name;
    int width;
    int height;
};

// Every icon of ":/icons/" at the size the panels draw it.
const Icon kIcons[] = {
    {"gallery", 32, 32}, {"search", 32, 32}, {"clock", 32, 32}, {"config", 32, 32}, {"help", 32, 32},
    {"solarsys", 32, 32}, {"power", 32, 32}, {"separator", 32, 8}, {"previous", 16, 16}, {"next", 16, 16},
    {"home", 20, 20}, {"clear", 20, 20}, {"up", 16, 8}, {"down", 16, 8}, {"reverse", 21, 14},
    {"slower", 21, 14}, {"pause", 21, 14}, {"play", 21, 14}, {"faster", 21, 14}, {"check", 12, 12},
    {"disk", 32, 32},
};

QImage icon(const QString& name)
{
    // A missing file gives a null image, which stays null through the conversion, so callers can
    // test isNull().
    return QImage(QStringLiteral(":/icons/%1.png").arg(name)).convertToFormat(QImage::Format_ARGB32);
}

// Channels of a pixel against a white (or transparent) expectation, ±2/255.
void expectPixel(const QImage& image, int x, int y, int alpha)
{
    const QRgb p = image.pixel(x, y);
    EXPECT_NEAR(qAlpha(p), alpha, 2) << "alpha at " << x << ", " << y;
    // Colour is compared only where full opacity is expected, because the colour stored in a
    // transparent pixel is not visible.
    if (alpha == 255) {
        EXPECT_NEAR(qRed(p), 255, 2) << "at " << x << ", " << y;
        EXPECT_NEAR(qGreen(p), 255, 2) << "at " << x << ", " << y;
        EXPECT_NEAR(qBlue(p), 255, 2) << "at " << x << ", " << y;
    }
}

} // namespace

TEST(PanelResources, EveryIconAtItsSizeAndTwiceThat)
{
    registerPanelResources();
    for (const Icon& i : kIcons) {
        SCOPED_TRACE(i.name);
        const QImage normal = icon(QString::fromLatin1(i.name));
        const QImage dense = icon(QString::fromLatin1(i.name) + QStringLiteral("@2x"));
        ASSERT_FALSE(normal.isNull());
        ASSERT_FALSE(dense.isNull());
        EXPECT_EQ(normal.size(), QSize(i.width, i.height));
        EXPECT_EQ(dense.size(), QSize(2 * i.width, 2 * i.height));
        // Light shapes on a transparent ground: something drawn, not all of it.
        int opaque = 0, clear = 0;
        for (int y = 0; y < normal.height(); ++y) {
            for (int x = 0; x < normal.width(); ++x) {
                // Alpha above 200 counts as drawn and exactly 0 as clear; half-covered edge pixels
                // count as neither.
                opaque += qAlpha(normal.pixel(x, y)) > 200 ? 1 : 0;
                clear += qAlpha(normal.pixel(x, y)) == 0 ? 1 : 0;
            }
        }
        EXPECT_GT(opaque, 0);
        EXPECT_GT(clear, 0);
    }
    // This image is not in the table, so its size is checked apart and no "@2x" variant is asked
    // for.
    EXPECT_EQ(icon(QStringLiteral("orrel_icon")).size(), QSize(256, 256));
}

TEST(PanelResources, EveryIconTheDocumentsNameExists)
{
    registerPanelResources();
    QSet<QString> known;
    for (const Icon& i : kIcons)
        known.insert(QString::fromLatin1(i.name));
    // Captures the bare name: "icons/pause.png" gives "pause". The class has no "@", so a direct
    // reference to an "@2x" file is not matched.
    const QRegularExpression iconName(QStringLiteral("icons/([A-Za-z0-9_]+)\\.png"));
    const QStringList documents = QDir(QStringLiteral(":/")).entryList({QStringLiteral("*.qml")}, QDir::Files);
    // Without this, an empty listing would skip the loop below.
    ASSERT_TRUE(documents.contains(QStringLiteral("PanelFrame.qml")));
    int names = 0;
    for (const QString& document : documents) {
        QFile file(QStringLiteral(":/") + document);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = iconName.globalMatch(text); match.hasNext();) {
            const QString name = match.next().captured(1);
            EXPECT_TRUE(known.contains(name)) << qPrintable(document) << " names " << qPrintable(name);
            ++names;
        }
    }
    // Fails if the pattern stops matching, which would otherwise let the test pass without
    // checking a name.
    EXPECT_GT(names, 0);
}

TEST(PanelResources, IconShapesByPixel)
{
    registerPanelResources();
    // The pause bars fill columns 6-8 and 12-14 from row 1 to 12; the gap and the sides are clear.
    const QImage pause = icon(QStringLiteral("pause"));
    for (int x : {6, 7, 8, 12, 13, 14})
        expectPixel(pause, x, 7, 255);
    for (int x : {4, 5, 9, 10, 11, 15, 16})
        expectPixel(pause, x, 7, 0);
    // Row 0 lies above the bar, so column 7 is clear there although it is filled at row 7.
    expectPixel(pause, 7, 0, 0);
    const QImage densePause = icon(QStringLiteral("pause@2x"));
    // Doubling turns columns 6-8 into 12-17 and 12-14 into 24-29. The samples are the outermost
    // filled columns, and the next loop takes their direct neighbours.
    for (int x : {12, 17, 24, 29})
        expectPixel(densePause, x, 14, 255);
    for (int x : {11, 18, 23, 30})
        expectPixel(densePause, x, 14, 0);

    // The up arrow is wide at the bottom, the down arrow at the top.
    const QImage up = icon(QStringLiteral("up"));
    // The image is 8 rows high, so row 7 is the bottom; both top corners must be empty.
    expectPixel(up, 8, 7, 255);
    expectPixel(up, 1, 0, 0);
    expectPixel(up, 14, 0, 0);
    const QImage down = icon(QStringLiteral("down"));
    expectPixel(down, 8, 0, 255);
    expectPixel(down, 1, 7, 0);
    expectPixel(down, 14, 7, 0);

    // The previous arrow points left: its tip is at the left, its base at the right.
    const QImage previous = icon(QStringLiteral("previous"));
    expectPixel(previous, 11, 8, 255);
    expectPixel(previous, 11, 4, 255);
    // Near the tip the arrow is narrow, so a point above it at column 4 is clear, while column 11
    // is still filled at row 4.
    expectPixel(previous, 4, 3, 0);
}
