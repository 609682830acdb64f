#include "app/ephemeris/sampled_table_files.h"

#include "common/constants.h"
#include "tests/support/hostile_files.h"
#include "tests/support/qt_message_capture.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

namespace {

class SampledTableFiles : public ::testing::Test {
protected:
    QString write(const QByteArray& text) { return m_scratch.write("table", text); }

    testsupport::ScratchDirectory m_scratch;
};

} // namespace

TEST_F(SampledTableFiles, ReadsRecordsAcrossLinesAndComments)
{
    const QString xyz = write("# spacecraft\n2451545 1 2 3 2451545.5\n 4 5\n6e0 # end\n2451546.0 7 8 9");
    testsupport::QtMessageCapture messages;
    const auto positions = loadXyzFile(xyz);
    ASSERT_TRUE(positions);
    EXPECT_EQ(positions->sampleCount(), 3u);
    EXPECT_EQ(positions->sampleTime(1), 0.5 * kSecondsPerDay);
    EXPECT_EQ(positions->startTime(), 0.0);
    EXPECT_EQ(positions->endTime(), kSecondsPerDay);
    EXPECT_EQ(positions->position(0.5 * kSecondsPerDay), Eigen::Vector3d(4.0, 5.0, 6.0));

    const auto states = loadXyzvFile(write("2451544 1 0 0 0 1 0\n2451546 2 0 0 0 3 0\n"));
    ASSERT_TRUE(states);
    EXPECT_EQ(states->sampleTime(0), -kSecondsPerDay);
    const tavril::StateVector last = states->state(kSecondsPerDay);
    EXPECT_EQ(last.position, Eigen::Vector3d(2.0, 0.0, 0.0));
    EXPECT_EQ(last.velocity, Eigen::Vector3d(0.0, 3.0, 0.0));

    const auto onlyComments = loadXyzFile(write("# nothing here\n   # at all"));
    ASSERT_TRUE(onlyComments);
    EXPECT_EQ(onlyComments->sampleCount(), 0u);
    EXPECT_TRUE(std::isinf(onlyComments->startTime()));
    EXPECT_EQ(onlyComments->state(0.0).position, Eigen::Vector3d::Zero());
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(SampledTableFiles, NormalisesQuaternionsAndAppliesTheCompatibilityConversion)
{
    const QString path = write("2451545 2 0 0 0\n2451546 0 0 0 -3");
    const auto plain = loadQuaternionFile(path, 0);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->orientation(0.0).coeffs(), Eigen::Quaterniond::Identity().coeffs());
    EXPECT_EQ(plain->orientation(kSecondsPerDay).coeffs(), Eigen::Quaterniond(0.0, 0.0, 0.0, -1.0).coeffs());

    const auto older = loadQuaternionFile(path, 1);
    ASSERT_TRUE(older);
    const double half = std::sqrt(0.5);
    EXPECT_LT((older->orientation(0.0).coeffs() - Eigen::Quaterniond(half, -half, 0.0, 0.0).coeffs()).norm(), 1e-15);
}

TEST_F(SampledTableFiles, RefusesBadRecordsByNumber)
{
    using Loader = std::function<bool(const QString&)>;
    const Loader xyz = [](const QString& path) { return bool(loadXyzFile(path)); };
    const Loader xyzv = [](const QString& path) { return bool(loadXyzvFile(path)); };
    const Loader q = [](const QString& path) { return bool(loadQuaternionFile(path, 0)); };
    // At most two records each; a dropped repeat counts.
    const Loader xyzTwo = [](const QString& path) { return bool(loadXyzFile(path, 2)); };
    const Loader xyzvTwo = [](const QString& path) { return bool(loadXyzvFile(path, 2)); };
    const Loader qTwo = [](const QString& path) { return bool(loadQuaternionFile(path, 0, 2)); };
    struct Case {
        const char* name;
        Loader load;
        QByteArray text;
        QString message;
    };
    // Five records a line, the fifth (record 4) one number short.
    const QByteArray shortFifth = "# probe\n# JD x y z vx vy vz\n2451545 1 2 3 4 5 6\n2451546 1 2 3 4 5 6\n"
                                  "2451547 1 2 3 4 5 6\n2451548 1 2 3 4 5 6\n2451549 1 2 3 4 5\n"
                                  "2451550 1 2 3 4 5 6\n2451551 1 2 3 4 5 6\n";
    const Case cases[] = {
        { "second record cut short", xyz, "2451545 1 2 3\n2451546 1 2",
            "Error in xyz trajectory file, record 1 (line 2): line 2 holds 3 numbers; a record of a .xyz "
            "file holds 4" },
        { "line short of a number", xyzv, shortFifth,
            "Error in xyzv trajectory file, record 4 (line 7): line 7 holds 6 numbers; a record of a .xyzv file "
            "holds 7" },
        { "line a number long", xyz, "2451545 1 2 3\n2451546 1 2 3 4\n2451547 1 2 3\n",
            "Error in xyz trajectory file, record 2 (line 2): line 2 holds 5 numbers; a record of a .xyz "
            "file holds 4" },
        { "first line short", xyz, "2451545 1 2\n2451546 1 2 3\n2451547 1 2 3\n",
            "Error in xyz trajectory file, record 0 (line 1): line 1 holds 3 numbers; a record of a .xyz "
            "file holds 4" },
        { "one number alone", q, "# one\n\n2451545\n",
            "Error in .q orientation file, record 0 (line 3): line 3 holds 1 number; a record of a .q file holds 5" },
        { "records across lines cut short by the end", xyz, "2451545 1\n2 3 2451546\n1 2",
            "Error in xyz trajectory file, record 1 (line 2): the file ends within the record" },
        { "word instead of a time", xyz, "epoch 1 2 3", "Error in xyz trajectory file, record 0 (line 1)" },
        { "bracket inside a record", xyzv, "2451545 1 2 3 4 5 6\n2451546 1 2 { 4 5 6",
            "Error in xyzv trajectory file, record 1 (line 2)" },
        { "lexical error", xyzv, "2451545 1 2 3 4 5 6x",
            "Error in xyzv trajectory file, record 0 (line 1): Invalid character in number" },
        { "0xFF byte is data, not the end", xyz, "2451545 1 2 3\n\xff 2451546 1 2 3",
            "Error in xyz trajectory file, record 1 (line 2): Invalid character '255' in stream" },
        { "time going backwards", xyz, "2451545 1 2 3\n2451546 1 2 3\n2451545.5 1 2 3",
            "Error in xyz trajectory file, record 2 (line 3): time earlier than the previous record's" },
        // Seconds past J2000.0 where Julian dates belong: the year 2.7 million.
        { "times in seconds", xyzv, "# t (s)\n694224000 7000 0 0 0 7.5 0\n694224060 7000 450 0 0 7.5 0\n",
            "Error in xyzv trajectory file, record 0 (line 2): Julian date 694224000 lies outside the program's dates, "
            "0001-01-01 to 9999-01-01; a record begins with a Julian date (TDB)" },
        { "date before the year 1", q, "2451545 1 0 0 0\n1721000.5 1 0 0 0",
            "Error in .q orientation file, record 1 (line 2): Julian date 1721000.5 lies outside the program's dates, "
            "0001-01-01 to 9999-01-01; a record begins with a Julian date (TDB)" },
        { "overflowing value", xyzv, "2451545 1 2 3 4 5 1e400",
            "Error in xyzv trajectory file, record 0 (line 1): a value is not finite" },
        { "zero quaternion", q, "2451545 1 0 0 0\n2451546 0 0 0 0",
            "Error in .q orientation file, record 1 (line 2): zero quaternion" },
        { "quaternion cut short", q, "2451545 1 0 0",
            "Error in .q orientation file, record 0 (line 1): line 1 holds 4 numbers; a record of a .q file holds 5" },
        { "xyz past the record cap", xyzTwo, "2451545 1 2 3\n2451545 1 2 3\n2451546 1 2 3",
            "Error in xyz trajectory file, record 2 (line 3): the table holds more than 2 records" },
        { "xyzv past the record cap", xyzvTwo, "2451545 1 2 3 4 5 6 2451546 1 2 3 4 5 6 2451547",
            "Error in xyzv trajectory file, record 2 (line 1): the table holds more than 2 records" },
        { "q past the record cap", qTwo, "2451545 1 0 0 0 2451546 1 0 0 0\n# more\nrecord",
            "Error in .q orientation file, record 2 (line 3): the table holds more than 2 records" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::QtMessageCapture messages;
        EXPECT_FALSE(c.load(write(c.text)));
        EXPECT_EQ(messages.messages(QtDebugMsg), QStringList { c.message });
    }

    // Each names its own kind of file: a rotation table is no trajectory.
    const std::pair<Loader, QString> kinds[]
        = { { xyz, "trajectory file" }, { xyzv, "trajectory file" }, { q, "rotation file" } };
    for (const auto& [load, kind] : kinds) {
        const QString path = m_scratch.path("absent");
        testsupport::QtMessageCapture messages;
        EXPECT_FALSE(load(path));
        EXPECT_EQ(messages.messages(QtDebugMsg), QStringList { "Unable to open " + kind + " \"" + path + '"' });
    }
}

TEST_F(SampledTableFiles, DropsARecordRepeatingThePreviousTimeWithAWarning)
{
    testsupport::QtMessageCapture messages;
    const auto trajectory = loadXyzFile(write("2451545 0 0 0\n2451545 5 5 5\n2451546 86400 0 0\n"));
    ASSERT_TRUE(trajectory);
    EXPECT_EQ(trajectory->sampleCount(), 2u);
    EXPECT_EQ(trajectory->position(0.0), Eigen::Vector3d::Zero());
    EXPECT_EQ(trajectory->velocity(0.0), Eigen::Vector3d(1.0, 0.0, 0.0));
    EXPECT_EQ(messages.messages(QtWarningMsg),
        QStringList { "Warning in xyz trajectory file, record 1 (line 2): same time as the previous record; dropped" });

    const auto rotation = loadQuaternionFile(write("2451545 1 0 0 0\n2451545 0 1 0 0\n"), 0);
    ASSERT_TRUE(rotation);
    EXPECT_EQ(rotation->angularVelocity(0.0), Eigen::Vector3d::Zero());
}

// A caller that names the table's item takes the messages, with the path,
// and the reader writes none of its own.
TEST_F(SampledTableFiles, GivesItsMessagesToACallerWithThePathAndWritesNone)
{
    const QString repeated = write("2451545 1 2 3\n2451545 1 2 3\n2451546 1 2 3\n2451547 1 2\n");
    const QString absent = m_scratch.path("absent.xyz");
    testsupport::QtMessageCapture log;
    TextTableMessages messages;
    EXPECT_FALSE(loadXyzFile(repeated, MaxSampledTableRecords, &messages));
    EXPECT_EQ(messages.warnings,
        QStringList { repeated
            + ": Warning in xyz trajectory file, record 1 (line 2): same time as the previous "
              "record; dropped" });
    EXPECT_EQ(messages.error,
        repeated
            + ": Error in xyz trajectory file, record 3 (line 4): line 4 holds 3 numbers; a record of a .xyz "
              "file holds 4");

    TextTableMessages unopened;
    EXPECT_FALSE(loadQuaternionFile(absent, 0, MaxSampledTableRecords, &unopened));
    EXPECT_EQ(unopened.error, "Unable to open rotation file \"" + absent + '"');
    EXPECT_TRUE(unopened.warnings.isEmpty());
    EXPECT_EQ(log.messages(), QStringList());
}

TEST_F(SampledTableFiles, RefusesWhatIsNoDataFileWithoutWaiting)
{
    using Loader = std::function<bool(const QString&)>;
    const std::pair<Loader, QString> loaders[] = {
        { [](const QString& path) { return bool(loadXyzFile(path)); }, "trajectory file" },
        { [](const QString& path) { return bool(loadXyzvFile(path)); }, "trajectory file" },
        { [](const QString& path) { return bool(loadQuaternionFile(path, 0)); }, "rotation file" },
    };
    testsupport::HostileFiles hostile(m_scratch.path("."));
    // A file with only comments still gives an empty table; one without a byte is a failed copy.
    for (const auto& [load, kind] : loaders) {
        hostile.expectEachRefused(
            load,
            [&kind = kind](const QString& path, const QString& reason) {
                return "Unable to open " + kind + " \"" + path + "\": " + reason;
            },
            "2451545 1 2 3 4 5 6\n", QString(), MaxSampledTableBytes);
    }
}
