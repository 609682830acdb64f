/*
 * Checks how loadGalleryList turns a JSON list of names and images into entries, and what it
 * reports through Qt messages on the way. The fixture makes a scratch directory the current one,
 * so the tests pass short relative paths that come back unchanged in image paths and messages. A
 * test writes its list, starts a message capture, loads, and then compares entries and messages;
 * the capture has to exist before the load whose messages it checks.
 */
#include "app/catalog/gallery_list_file.h"

#include "tests/support/hostile_files.h"
#include "tests/support/qt_message_capture.h"
#include "tests/support/scratch_directory.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class GalleryListFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The current directory belongs to the whole process, so the old one is saved before the
        // switch; otherwise later tests would run from the scratch directory.
        m_previousDirectory = QDir::currentPath();
        QDir::setCurrent(m_dataDirectory.path(QString()));
        QDir().mkdir(QStringLiteral("gallery"));
    }

    // Runs before the fixture's members are destroyed, so the process has left the scratch
    // directory by the time m_dataDirectory goes away.
    void TearDown() override { QDir::setCurrent(m_previousDirectory); }

    static void write(const QString& name, const QByteArray& text)
    {
        // The file closes when this local goes out of scope, so the text is flushed before the
        // caller loads it. A failed ASSERT here leaves only this helper, not the calling test.
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    testsupport::ScratchDirectory m_dataDirectory;
    QString m_previousDirectory;
};

TEST_F(GalleryListFileTest, TilesComeInListOrderFromTheListsDirectory)
{
    write(QStringLiteral("gallery/gallery.json"),
        R"([ { "name": "Mars", "image": "mars.jpg" }, { "name": "Io", "image": "io.png" },
             { "name": "Earth", "image": "earth.png" } ])");
    testsupport::QtMessageCapture capture;
    const QVector<GalleryListEntry> entries = loadGalleryList(QStringLiteral("gallery/gallery.json"));
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].name, QStringLiteral("Mars"));
    EXPECT_EQ(entries[0].imagePath, QStringLiteral("gallery/mars.jpg"));
    EXPECT_EQ(entries[1].name, QStringLiteral("Io"));
    EXPECT_EQ(entries[2].imagePath, QStringLiteral("gallery/earth.png"));
    // A good entry is not silent: its image path is reported, in list order. The names run against
    // the alphabet, so sorted output would fail too.
    EXPECT_EQ(capture.messages(), QStringList({ "gallery/mars.jpg", "gallery/io.png", "gallery/earth.png" }));

    // A list in the data directory itself keeps its images there too.
    write(QStringLiteral("here.json"), R"([ { "name": "Moon", "image": "moon.png" } ])");
    const QVector<GalleryListEntry> here = loadGalleryList(QStringLiteral("here.json"));
    ASSERT_EQ(here.size(), 1);
    // A bare file name has "." as its directory, hence the "./" prefix.
    EXPECT_EQ(here[0].imagePath, QStringLiteral("./moon.png"));
}

TEST_F(GalleryListFileTest, BrokenElementsAreReportedAndSkipped)
{
    write(QStringLiteral("gallery/gallery.json"), R"([
        "Mars",
        { "image": "a.png" },
        { "name": 5, "image": "b.png" },
        { "name": "Io" },
        { "name": "Europa", "image": ["c.png"] },
        { "name": "", "image": "d.png" },
        { "name": "Titan", "image": "" },
        { "name": "Moon", "image": "moon.png" }
    ])");
    testsupport::QtMessageCapture capture;
    const QVector<GalleryListEntry> entries = loadGalleryList(QStringLiteral("gallery/gallery.json"));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, QStringLiteral("Moon"));
    // Eight elements give six messages: one for the bare string, two for names, two for images,
    // and the path of the good entry. The empty name and the empty image are skipped without a
    // message.
    const QStringList expected = {
        "Bad record in gallery list.",
        "Bad or missing name in gallery file",
        "Bad or missing name in gallery file",
        "Bad or missing image in gallery file",
        "Bad or missing image in gallery file",
        "gallery/moon.png",
    };
    EXPECT_EQ(capture.messages(), expected);
}

TEST_F(GalleryListFileTest, UnreadableListsSayWhy)
{
    write(QStringLiteral("gallery/broken.json"), "[ { \"name\": \"Mars\",\n \"image\": } ]");
    write(QStringLiteral("gallery/object.json"), R"({ "name": "Mars", "image": "mars.jpg" })");
    struct Case {
        const char* file;
        QString message;
    };
    const Case cases[] = {
        { "gallery/missing.json", QStringLiteral("Could not open gallery file gallery/missing.json") },
        { "gallery/broken.json", QStringLiteral("Error parsing gallery file: ") },
        { "gallery/object.json", QStringLiteral("Gallery file must contain a single JSON list.") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testsupport::QtMessageCapture capture;
        EXPECT_TRUE(loadGalleryList(QString::fromLatin1(c.file)).isEmpty());
        ASSERT_EQ(capture.messages().size(), 1);
        // Only the start is compared, because the parse error goes on with the parser's own
        // detail.
        EXPECT_TRUE(capture.messages()[0].startsWith(c.message)) << capture.messages()[0].toStdString();
    }
    testsupport::QtMessageCapture capture;
    // An empty path gives an empty list without a message, unlike a path to a missing file.
    EXPECT_TRUE(loadGalleryList(QString()).isEmpty());
    EXPECT_TRUE(capture.messages().isEmpty());
}

} // namespace

TEST_F(GalleryListFileTest, FilesThatAreNoRegularFilesAreRefusedWithoutWaiting)
{
    testsupport::HostileFiles hostile(QDir::currentPath());
    // The first lambda returns true if entries were loaded. The text passed last is a valid list,
    // so reading it would yield an entry.
    hostile.expectEachRefused([](const QString& path) { return !loadGalleryList(path).isEmpty(); },
        [](const QString& path, const QString& reason) {
            return QStringLiteral("Could not open gallery file %1: %2").arg(path, reason);
        },
        R"([ { "name": "Mars", "image": "mars.jpg" } ])");
}
