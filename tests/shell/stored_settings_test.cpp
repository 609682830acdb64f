#include "app/shell/stored_settings.h"

#include "tests/support/qt_message_capture.h"
#include "tests/support/scratch_directory.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The line of an unusable value ends its quote after at most 100 characters,
// marks the cut and gives the length of the whole: a stored value of
// megabytes would otherwise be one terminal line of megabytes.
TEST(StoredSettings, AnUnusableValueIsQuotedByAtMostItsFirstHundredCharacters)
{
    testsupport::ScratchDirectory files;
    QSettings store(files.path(QStringLiteral("store.conf")), QSettings::IniFormat);
    const QString hundred(100, QLatin1Char('x'));
    const QString ninetyNine(99, QLatin1Char('y'));
    // U+1F30D, two UTF-16 halves, as the 100th and 101st.
    const QString globe = QString::fromUtf8("\xF0\x9F\x8C\x8D");
    struct Case {
        std::string name;
        QString value;
        QString quoted;
    };
    const std::vector<Case> cases = {
        { "short", QStringLiteral("bright"), QStringLiteral("\"bright\"") },
        { "100 characters", hundred, QLatin1Char('"') + hundred + QLatin1Char('"') },
        { "101 characters", hundred + QLatin1Char('9'),
            QLatin1Char('"') + hundred + QStringLiteral("\u2026\" (101 characters)") },
        { "10 million characters", QString(10000000, QLatin1Char('x')),
            QLatin1Char('"') + hundred + QStringLiteral("\u2026\" (10000000 characters)") },
        { "a text of its own place markers", QStringLiteral("%2") + hundred,
            QStringLiteral("\"%2") + hundred.left(98) + QStringLiteral("\u2026\" (102 characters)") },
        { "a character of two halves across the cut", ninetyNine + globe + QLatin1Char('z'),
            QLatin1Char('"') + ninetyNine + QStringLiteral("\u2026\" (102 characters)") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.setValue(QStringLiteral("limitingMagnitude"), c.value);
        testsupport::QtMessageCapture messages;
        EXPECT_EQ(storedDouble(store, QStringLiteral("limitingMagnitude"), 8.0, 3.0, 13.0), 8.0);
        const QString expected
            = QStringLiteral("Stored setting \"limitingMagnitude\" has the unusable value %1; using its default")
                  .arg(c.quoted);
        const QStringList lines = messages.messages();
        ASSERT_EQ(lines.size(), 1);
        // Printed at most in part: a failure here may be a line of megabytes.
        EXPECT_TRUE(lines.first() == expected) << lines.first().left(300).toStdString();
    }
}

} // namespace
