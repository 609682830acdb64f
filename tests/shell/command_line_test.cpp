/*
 * Checks the search for a data directory near the program and the functions that pick catalog
 * files, a state URL and a script out of an argument list. The tests walk tables of cases and
 * print a row's input when it fails. The argument functions work on plain string lists, while the
 * directory search needs real directories, which are made in a new scratch directory for each row
 * so that no row sees another's.
 */
#include "app/shell/command_line.h"

#include "tests/support/scratch_directory.h"

#include <QDir>

#include <gtest/gtest.h>

using testsupport::ScratchDirectory;

namespace {

TEST(DataDirectory, FirstExistingCandidateBesideTheProgramWins)
{
    // Rows with several directories fix the order of the search. Seen from root/bin, ../data comes
    // before ../../data, and both come before ./data; ../../orrelis/data comes before
    // ../../trunk/data.
    struct Case {
        QStringList directories; // made below the scratch directory
        QString expected; // relative to the scratch directory; empty for none
    } cases[] = {
        { { "root/bin/data" }, "root/bin/data" },
        { { "root/data", "root/bin/data" }, "root/data" },
        { { "data", "root/data", "root/bin/data" }, "root/data" },
        { { "data", "root/bin/data" }, "data" },
        { { "orrelis/data", "trunk/data", "root/bin/data" }, "orrelis/data" },
        { { "trunk/data", "root/bin/data" }, "trunk/data" },
        { { "root/bin/other" }, "" },
        { {}, "" },
    };
    for (const Case& c : cases) {
        ScratchDirectory scratch;
        const QDir top(scratch.path(QString()));
        ASSERT_TRUE(top.mkpath(QStringLiteral("root/bin")));
        for (const QString& directory : c.directories) {
            ASSERT_TRUE(top.mkpath(directory));
        }
        const QString found = findDataDirectory(top.filePath(QStringLiteral("root/bin")));
        // An empty name is kept apart, since joining it to the scratch path would name the scratch
        // directory itself instead of no result.
        const QString expected = c.expected.isEmpty() ? QString() : QDir::cleanPath(top.filePath(c.expected));
        EXPECT_EQ(found, expected) << c.directories.join(' ').toStdString();
    }

    // A file of that name is no data directory.
    ScratchDirectory scratch;
    QDir(scratch.path(QString())).mkpath(QStringLiteral("root/bin"));
    scratch.write(QStringLiteral("root/data"), "not a directory");
    EXPECT_EQ(findDataDirectory(scratch.path(QStringLiteral("root/bin"))), QString());
}

TEST(CommandLine, CatalogsAreTheArgumentsThatAreNoOptionOrValue)
{
    // The program name is no catalog, and an option takes the argument after it: in "a.json -x
    // b.json c.json" the -x uses up b.json, which leaves a.json and c.json.
    struct Case {
        QStringList arguments;
        QStringList catalogs;
    } cases[] = {
        { { "orrelis" }, {} },
        { { "orrelis", "a.json", "-x", "b.json", "c.json" }, { "a.json", "c.json" } },
        { { "orrelis", "a.json", "-x" }, { "a.json" } },
        { { "orrelis", "-u", "orrel://x", "a.json" }, { "a.json" } },
        { { "orrelis", "-p", "script.js", "-u", "orrel://x" }, {} },
        { { "orrelis", "../rel/a.json", "/abs/b.ssc" }, { "../rel/a.json", "/abs/b.ssc" } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(commandLineCatalogFiles(c.arguments), c.catalogs) << c.arguments.join(' ').toStdString();
    }
}

TEST(CommandLine, StateUrlFollowsTheFirstLowerCaseU)
{
    struct Case {
        QStringList arguments;
        QString url;
    } cases[] = {
        { { "orrelis", "-u", "orrel://a" }, "orrel://a" },
        { { "orrelis", "a.json", "-u", "orrel://a", "-u", "orrel://b" }, "orrel://a" },
        { { "orrelis", "-U", "orrel://a" }, "" },
        { { "orrelis", "a.json", "-u" }, "" },
        { { "orrelis" }, "" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(commandLineStateUrl(c.arguments), c.url) << c.arguments.join(' ').toStdString();
    }
    EXPECT_EQ(commandLineScript({ "orrelis", "-p", "tour.js", "a.json" }), QStringLiteral("tour.js"));
}

} // namespace
