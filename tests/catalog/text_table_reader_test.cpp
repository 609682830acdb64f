#include "app/catalog/text_table_reader.h"

#include "app/catalog/data_file.h"
#include "tests/support/qt_message_capture.h"
#include "tests/support/scratch_directory.h"

#include <QFile>

#include <gtest/gtest.h>

// A table is held to the bytes it may hold while it is read, not only when it
// is opened: one appended to after it was opened, as a program writing it
// does, is read up to the cap and refused past it, even within a comment
// that never ends.
TEST(TextTableReader, HoldsTheByteCapWhileTheFileGrows)
{
    const TextTableFormat format { "xyz trajectory file", ".xyz", 3, true, nullptr };
    const qint64 cap = 64;
    const QByteArray opened = "2451545 1 2 3\n2451546 4 5 6\n"; // 28 bytes
    const QByteArray toTheCap = "2451547 7 8 9\n# now 64 bytes in all\n"; // 36 more
    struct Case {
        const char* name;
        QByteArray appended;
        int records; // read whole, where the table is not refused
        QString error;
    };
    const Case cases[] = {
        { "not grown", "", 2, QString() },
        { "grown to the cap", toTheCap, 3, QString() },
        { "grown a byte past the cap", toTheCap + "\n", 0,
            "Error in xyz trajectory file, record 3 (line 4): the file grew while it was read and is larger than 64 "
            "bytes" },
        { "grown by records", toTheCap + QByteArray("2451548 1 2 3\n").repeated(10000), 0,
            "Error in xyz trajectory file, record 3 (line 4): the file grew while it was read and is larger than 64 "
            "bytes" },
        { "grown by a comment without an end", "# " + QByteArray(1 << 20, 'x'), 0,
            "Error in xyz trajectory file, record 2 (line 3): the file grew while it was read and is larger than 64 "
            "bytes" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScratchDirectory scratch;
        const QString path = scratch.write("growing.xyz", opened);
        QFile file(path);
        QString reason;
        ASSERT_EQ(openDataFile(file, reason, cap), DataFileOpening::Opened) << reason.toStdString();
        QFile writer(path);
        ASSERT_TRUE(writer.open(QIODevice::Append));
        ASSERT_EQ(writer.write(c.appended), c.appended.size());
        writer.close();

        testsupport::QtMessageCapture log;
        TextTableMessages messages;
        int records = 0;
        const bool read = readTextTableFile(
            file, path, format, 1000, cap, [&records](const TextTableRecord&) { ++records; }, &messages);
        EXPECT_EQ(read, c.error.isEmpty());
        EXPECT_EQ(messages.error.toStdString(), (c.error.isEmpty() ? QString() : path + ": " + c.error).toStdString());
        if (read) {
            EXPECT_EQ(records, c.records);
        }
        EXPECT_TRUE(messages.warnings.isEmpty());
        EXPECT_EQ(log.messages(), QStringList());
    }
}
