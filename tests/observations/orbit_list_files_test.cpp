/*
 * Writes small orbit lists to a scratch directory, loads them with the three readers (astorb text,
 * binary astorb, binary Keplerian) and checks the resulting swarm along with the lines sent to the
 * debug log. The helpers at the top build the input bytes from plain structs, and expectOrbit
 * recomputes from orbital elements what a packed record should hold, so the expected values do not
 * come from the readers. Where messages are checked, the capture is created before the load it
 * watches, since the text and order of the log lines are part of the result. Later tests cover
 * refusals, caps and odd file names.
 */
#include "app/observations/orbit_list_files.h"

#include "common/constants.h"
#include "tavril/scene/calendar_date.h"
#include "tavril/scene/orbital_elements.h"
#include "tests/support/hostile_files.h"
#include "tests/support/qt_message_capture.h"
#include "tests/support/scratch_directory.h"

#include <QDataStream>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// One astorb line with its fields in their columns.
struct AstorbFields {
    std::string name = "Ceres";
    std::string epoch = "20200531";
    std::string meanAnomaly = "162.686000";
    std::string perihelion = "73.700000";
    std::string node = "80.300000";
    std::string inclination = "10.590000";
    std::string eccentricity = "0.07850000";
    std::string semiMajorAxis = "2.76630000";
};

// Starts from 267 blanks and overwrites each field in place, so a text of another length never
// shifts the columns behind it. A text that is too long would run into the next field. The default
// semi-major axis fills columns 169 to 178, and the rest stays blank.
std::string astorbLine(const AstorbFields& f)
{
    std::string line(267, ' ');
    auto put = [&line](std::size_t column, const std::string& text) { line.replace(column, text.size(), text); };
    put(0, "     1");
    put(7, f.name);
    put(106, f.epoch);
    put(115, f.meanAnomaly);
    put(126, f.perihelion);
    put(137, f.node);
    put(148, f.inclination);
    put(158, f.eccentricity);
    put(169, f.semiMajorAxis);
    return line + "\n";
}

// Fields stand in the order they go to the stream. With four-byte floats and an eight-byte double
// a written record takes 6 * 4 + 8 + 4 = 36 bytes; the struct in memory may be padded, so its size
// is no measure of that.
struct BinaryAstorbRecord {
    float a, e, i, node, perihelion, meanAnomaly;
    double epoch;
    float discovery;
};

// Also 36 bytes when written, 7 * 4 + 8. Unlike the astorb record it carries its own mean motion
// and no discovery date.
struct KeplerianRecord {
    float a, e, i, node, periapsis, meanAnomaly, meanMotion;
    double epoch;
};

QByteArray binaryAstorb(const std::vector<BinaryAstorbRecord>& records)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // From stream version Qt_4_6 on, a float is written in double precision by default, which
    // would make the records longer than 36 bytes. Version 4.5 keeps floats at four bytes. The
    // byte order is QDataStream's default, big-endian.
    out.setVersion(QDataStream::Qt_4_5);
    for (const auto& r : records) {
        out << r.a << r.e << r.i << r.node << r.perihelion << r.meanAnomaly << r.epoch << r.discovery;
    }
    return bytes;
}

QByteArray binaryKeplerian(const std::vector<KeplerianRecord>& records)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_5);
    for (const auto& r : records) {
        out << r.a << r.e << r.i << r.node << r.periapsis << r.meanAnomaly << r.meanMotion << r.epoch;
    }
    return bytes;
}

// Takes noon TT of the given day and converts it to TDB seconds, the scale in which the swarm's
// epoch is compared.
double astorbEpoch(int year, int month, int day)
{
    return tavril::CalendarDate(year, month, day, 12, 0, 0, 0, tavril::TimeScale::TT).toTdbSeconds();
}

// Compares the nine packed floats one by one: semi-major axis, eccentricity, mean anomaly, mean
// motion, orientation quaternion as w, x, y, z, and discovery time. Pass the discovery as an
// absolute time, because the swarm epoch is subtracted here. The quaternion is compared by
// component, so one with all signs flipped fails although it stands for the same rotation.
void expectOrbit(const KeplerianSwarm::OrbitRecord& record, const tavril::OrbitalElements& elements,
    double swarmEpoch, double discovery)
{
    // The elements hold the periapsis distance a * (1 - e), so a comes back by division, which
    // needs an eccentricity below 1. For example, 300000 / (1 - 0.25) = 400000.
    const double a = elements.periapsisDistance / (1.0 - elements.eccentricity);
    const Eigen::Quaterniond q
        = tavril::orbitOrientation(elements.inclination, elements.ascendingNode, elements.argumentOfPeriapsis);
    // The mean anomaly is carried from the elements' own epoch to the swarm's, because one epoch
    // serves all records. It is compared without wrapping it to a single turn.
    const float expected[9] = { float(a), float(elements.eccentricity),
        float(elements.meanAnomaly + (swarmEpoch - elements.epoch) * elements.meanMotion), float(elements.meanMotion),
        float(q.w()), float(q.x()), float(q.y()), float(q.z()), float(discovery - swarmEpoch) };
    for (int i = 0; i < 9; ++i) {
        // The relative part leaves room for float rounding on large values such as an axis in
        // kilometres. The fixed 1e-6 is needed where the expected value is 0, as the discovery
        // field can be.
        EXPECT_NEAR(record[std::size_t(i)], expected[i], std::abs(expected[i]) * 2e-6f + 1e-6f) << "field " << i;
    }
}

class OrbitListFiles : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        files.write(name, bytes);
        return files.path(name);
    }

    testsupport::ScratchDirectory files;
};

} // namespace

TEST_F(OrbitListFiles, AstorbColumnsAndDiscoveryTimes)
{
    AstorbFields provisional;
    provisional.name = "1998 AB12";
    provisional.epoch = "20190427";
    const QString path = write("astorb.dat",
        QByteArray::fromStdString(astorbLine(AstorbFields()) + astorbLine(provisional)));
    testsupport::QtMessageCapture messages;
    const auto swarm = loadAstorbFile(path);
    ASSERT_TRUE(swarm);
    // A text list loaded without skips logs nothing, whereas the binary readers log their object
    // count.
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join("\n").toStdString();
    ASSERT_EQ(swarm->orbits().size(), 2u);
    // The epoch of the first line; the 2019 epoch of the second must not replace it.
    EXPECT_DOUBLE_EQ(swarm->epoch(), astorbEpoch(2020, 5, 31));

    tavril::OrbitalElements ceres;
    ceres.eccentricity = 0.0785;
    ceres.periapsisDistance = (1.0 - 0.0785) * 2.7663 * kKilometersPerAu;
    ceres.inclination = 10.59 * kRadiansPerDegree;
    ceres.ascendingNode = 80.3 * kRadiansPerDegree;
    ceres.argumentOfPeriapsis = 73.7 * kRadiansPerDegree;
    ceres.meanAnomaly = 162.686 * kRadiansPerDegree;
    // Kepler's third law in years and astronomical units: the period is 2.7663^1.5, about 4.60
    // years of 365.25 days or some 1680 days. The lines written here give no mean motion, so it
    // has to follow from the axis.
    ceres.meanMotion = kTwoPi / (std::pow(2.7663, 1.5) * 365.25 * kSecondsPerDay);
    ceres.epoch = astorbEpoch(2020, 5, 31);
    // A proper name is no designation: discovered a century before J2000.
    expectOrbit(swarm->orbits()[0], ceres, swarm->epoch(), -3.15576e9);
    // The same orbit with an epoch 400 days earlier: expectOrbit advances the mean anomaly by 400
    // / 1680 of a turn, about 86 degrees, to reach the swarm epoch.
    ceres.epoch = astorbEpoch(2019, 4, 27);
    // 1998 AB12: year 1998, half-month A.
    expectOrbit(swarm->orbits()[1], ceres, swarm->epoch(), -63115200.0);
    // The sphere must reach the farthest point of the orbits, the apoapsis a * (1 + e).
    EXPECT_FLOAT_EQ(swarm->boundingSphereRadius(), float(1.0785 * 2.7663 * kKilometersPerAu));
}

TEST_F(OrbitListFiles, DiscoveryTimeOfNames)
{
    struct Case {
        const char* name;
        double discovery;
    };
    // Times are seconds from J2000, with 365.25 days to a year and a 24th of that, 15.21875 days,
    // for each letter after A. In 2004 MN4 the M is 12 letters on, giving 1461 + 182.625 =
    // 1643.625 days. The second letter and the number add nothing. Lower-case letters or a
    // two-digit year make no designation and get the value of a proper name.
    const Case cases[] = {
        { "1998 AB12", -2 * 365.25 * 86400.0 },
        { "2004 MN4", (4 * 365.25 + 12 * 15.21875) * 86400.0 },
        { "2010 AA", 10 * 365.25 * 86400.0 },
        { "Ceres", -3.15576e9 },
        { "1998 ab12", -3.15576e9 },
        { "98 AB", -3.15576e9 },
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(discoveryTimeFromName(c.name), c.discovery) << c.name;
    }
}

// Every record that cannot make a closed orbit is left out, and counted once
// by its reason.
TEST_F(OrbitListFiles, UnusableRecordsAreSkippedWithOneCount)
{
    // Each changed line starts from fresh valid fields, so it has a single defect and a single
    // reason to be skipped.
    auto with = [](void (*change)(AstorbFields&)) {
        AstorbFields f;
        change(f);
        return astorbLine(f);
    };
    // Two good lines frame thirteen bad ones. Seven fail as orbits: eccentricities 1.2, 1 and
    // -0.1, a negative axis, an infinite anomaly, an axis of 1e300 that no float can hold, and the
    // line cut at column 160, before the axis at 169. Six fail on the date: the blank line, month
    // 13, day 00, and three whose first four characters, such as 1e10, would give a year far out
    // of range if read as a floating-point number.
    const std::string lines = astorbLine(AstorbFields()) + "\n" // blank: no epoch
        + with([](AstorbFields& f) { f.eccentricity = "1.20000000"; })
        + with([](AstorbFields& f) { f.eccentricity = "1.00000000"; })
        + with([](AstorbFields& f) { f.eccentricity = "-0.1000000"; })
        + with([](AstorbFields& f) { f.semiMajorAxis = "-2.0000000"; })
        + with([](AstorbFields& f) { f.meanAnomaly = "inf"; })
        + with([](AstorbFields& f) { f.semiMajorAxis = "1e300"; })
        + with([](AstorbFields& f) { f.epoch = "1e100531"; })
        + with([](AstorbFields& f) { f.epoch = "5e550531"; })
        + with([](AstorbFields& f) { f.epoch = "-1e90531"; })
        + with([](AstorbFields& f) { f.epoch = "20201331"; })
        + with([](AstorbFields& f) { f.epoch = "20200500"; })
        + astorbLine(AstorbFields()).substr(0, 160) + "\n" // short: no semi-major axis
        + astorbLine(AstorbFields());
    const QString path = write("mixed.dat", QByteArray::fromStdString(lines));
    testsupport::QtMessageCapture messages;
    const auto swarm = loadAstorbFile(path);
    ASSERT_TRUE(swarm);
    EXPECT_EQ(swarm->orbits().size(), 2u);
    // One line per reason however many records share it, with the orbit count before the date
    // count.
    EXPECT_EQ(messages.messages(),
        (QStringList { "astorb file " + path + ": skipped 7 records without a closed orbit",
            "astorb file " + path + ": skipped 6 records whose epoch is no calendar date" }))
        << messages.messages().join('\n').toStdString();
    // The infinite and oversized values must not have reached the radius before their records were
    // dropped.
    EXPECT_TRUE(std::isfinite(swarm->boundingSphereRadius()));
}

TEST_F(OrbitListFiles, BinaryListsReadBigEndianRecords)
{
    const BinaryAstorbRecord asteroid { 2.7663f, 0.0785f, 10.59f, 80.3f, 73.7f, 162.686f, 2459000.5, 2451000.5f };
    QByteArray astorbBytes = binaryAstorb({ asteroid, asteroid });
    // One byte short of a whole record. It must vanish without a message and leave the two records
    // before it intact.
    astorbBytes.append(binaryAstorb({ asteroid }).left(35)); // cut short: dropped
    // The axis is in kilometres here, not astronomical units, and the mean motion in degrees per
    // day; the epoch is the Julian date of J2000.
    const KeplerianRecord moonlet { 400000.0f, 0.25f, 5.0f, 10.0f, 20.0f, 30.0f, 12.0f, 2451545.0 };
    QByteArray keplerianBytes = binaryKeplerian({ moonlet });
    keplerianBytes.append(binaryKeplerian({ moonlet }).left(20));

    testsupport::QtMessageCapture messages;
    const QString astorbPath = write("astorb.bin", astorbBytes);
    const auto asteroids = loadBinaryAstorbFile(astorbPath);
    ASSERT_TRUE(asteroids);
    ASSERT_EQ(asteroids->orbits().size(), 2u);
    tavril::OrbitalElements elements;
    // Widened from the same float the file holds. 0.0785f is not exactly 0.0785, so a double
    // literal would add a difference the reader did not cause.
    elements.eccentricity = double(0.0785f);
    elements.periapsisDistance = (1.0 - double(0.0785f)) * double(2.7663f) * kKilometersPerAu;
    elements.inclination = double(10.59f) * kRadiansPerDegree;
    elements.ascendingNode = double(80.3f) * kRadiansPerDegree;
    elements.argumentOfPeriapsis = double(73.7f) * kRadiansPerDegree;
    elements.meanAnomaly = double(162.686f) * kRadiansPerDegree;
    elements.meanMotion = kTwoPi / (std::pow(double(2.7663f), 1.5) * 365.25 * kSecondsPerDay);
    // Julian dates become seconds from J2000, which is 2451545.0: 7455.5 days for this epoch and
    // -544.5 days for the discovery date below.
    elements.epoch = (2459000.5 - 2451545.0) * kSecondsPerDay;
    EXPECT_DOUBLE_EQ(asteroids->epoch(), elements.epoch);
    // The second record comes out right only if the first was read at its full 36 bytes.
    expectOrbit(asteroids->orbits()[1], elements, asteroids->epoch(), (2451000.5 - 2451545.0) * kSecondsPerDay);

    const QString keplerianPath = write("orbits.kep", keplerianBytes);
    const auto moonlets = loadBinaryKeplerianOrbitFile(keplerianPath);
    ASSERT_TRUE(moonlets);
    ASSERT_EQ(moonlets->orbits().size(), 1u);
    elements.eccentricity = 0.25;
    elements.periapsisDistance = 0.75 * 400000.0;
    elements.inclination = 5.0 * kRadiansPerDegree;
    elements.ascendingNode = 10.0 * kRadiansPerDegree;
    elements.argumentOfPeriapsis = 20.0 * kRadiansPerDegree;
    elements.meanAnomaly = 30.0 * kRadiansPerDegree;
    elements.meanMotion = 12.0 / kSecondsPerDay * kRadiansPerDegree;
    elements.epoch = 0.0;
    // The format stores no discovery date; with the epoch at 0 seconds, the last packed field is
    // expected to be 0 too.
    expectOrbit(moonlets->orbits()[0], elements, moonlets->epoch(), 0.0);

    EXPECT_EQ(messages.messages(),
        (QStringList { "Binary orbit list " + astorbPath + " contains 2 objects",
            "Binary Keplerian orbit file " + keplerianPath + " contains 1 objects" }));
}

TEST_F(OrbitListFiles, FilesWithoutRecordsGiveNoSwarm)
{
    using Loader = tavril::CountedPtr<KeplerianSwarm> (*)(const QString&, qint64, QString*);
    struct Case {
        const char* name;
        Loader load;
        QByteArray bytes;
        QString noRecords;
        QString cannotOpen;
    };
    // Each input ends before one usable record: two blank lines, 35 bytes of a 36-byte record, and
    // nothing at all.
    const Case cases[] = {
        { "astorb", &loadAstorbFile, QByteArray("\n\n"), "astorb file %1 contains no records",
            "Unable to open astorb data file %1" },
        { "binary astorb", &loadBinaryAstorbFile, QByteArray(35, '\0'), "Binary orbit list %1 contains no records",
            "Unable to open binary orbit list %1" },
        { "binary Keplerian", &loadBinaryKeplerianOrbitFile, QByteArray(),
            "Binary Keplerian orbit file %1 contains no records", "Unable to open binary Keplerian orbit file %1" },
    };
    // The line of each refusal, on the debug log and for the caller.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString empty = write("empty", c.bytes);
        testsupport::QtMessageCapture messages;
        QString error;
        EXPECT_FALSE(c.load(empty, MaxOrbitListRecords, &error));
        // Only the last line is compared, because blank text lines also count as skipped records
        // and their line may come before the refusal.
        EXPECT_EQ(messages.messages().last(), c.noRecords.arg(empty));
        EXPECT_EQ(error, c.noRecords.arg(empty));
        messages.clear();
        const QString missing = files.path("missing");
        // The string still holds the previous refusal, so the check below also shows that it is
        // replaced.
        EXPECT_FALSE(c.load(missing, MaxOrbitListRecords, &error));
        EXPECT_EQ(messages.messages(), QStringList { c.cannotOpen.arg(missing) });
        EXPECT_EQ(error, c.cannotOpen.arg(missing));
        messages.clear();
        // A device that never ends is refused before anything is read.
        EXPECT_FALSE(c.load("/dev/zero", MaxOrbitListRecords, nullptr));
        EXPECT_EQ(messages.messages(), QStringList { c.cannotOpen.arg("/dev/zero") + ": not a regular file" });
    }
}

TEST_F(OrbitListFiles, PipesAndDirectoriesAreRefusedWithoutWaiting)
{
    testsupport::HostileFiles hostile(files.path("."));
    // On POSIX systems a plain open of a pipe for reading waits for a writer, so the first path
    // could hang a loader. The second holds a valid line, which a loader that read it could turn
    // into a swarm.
    const QStringList paths = { hostile.fifoWithoutWriter("silent"),
        hostile.fifoHolding("pipe", QByteArray::fromStdString(astorbLine(AstorbFields()))), hostile.directory("folder") };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        // Starts true so that the check below fails if the loaders never finish.
        bool loaded = true;
        testsupport::QtMessageCapture messages;
        EXPECT_TRUE(hostile.finishesBeforeDeadline([&] {
            // The next loader runs only if the one before returned null; the three log lines
            // expected below confirm that all of them ran.
            loaded = loadAstorbFile(path) || loadBinaryAstorbFile(path) || loadBinaryKeplerianOrbitFile(path);
        }));
        EXPECT_FALSE(loaded);
        EXPECT_EQ(messages.messages().size(), 3);
    }
}

// A text list past its cap, one line without a line end, would be read through.
TEST_F(OrbitListFiles, TextListsPastTheSizeCapAreNotRead)
{
    testsupport::HostileFiles hostile(files.path("."));
    // One byte over the cap is the smallest size that must be refused.
    const QString path = hostile.sparseFile("huge.dat", MaxAstorbFileBytes + 1);
    testsupport::QtMessageCapture messages;
    bool loaded = true;
    EXPECT_TRUE(hostile.finishesBeforeDeadline([&] { loaded = bool(loadAstorbFile(path)); }));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(messages.messages(),
        QStringList { QStringLiteral("Unable to open astorb data file %1: the file is larger than %2 bytes")
                          .arg(path)
                          .arg(MaxAstorbFileBytes) });
}

TEST_F(OrbitListFiles, ReadingStopsAtTheRecordCap)
{
    const QString text = write("three.dat", QByteArray::fromStdString(astorbLine(AstorbFields()) + astorbLine(AstorbFields())
                                                     + astorbLine(AstorbFields())));
    const BinaryAstorbRecord asteroid { 2.7663f, 0.0785f, 10.59f, 80.3f, 73.7f, 162.686f, 2459000.5, 2451000.5f };
    const QString binary = write("three.bin", binaryAstorb({ asteroid, asteroid, asteroid }));
    testsupport::QtMessageCapture messages;
    const auto fromText = loadAstorbFile(text, 2);
    const auto fromBinary = loadBinaryAstorbFile(binary, 2);
    ASSERT_TRUE(fromText);
    ASSERT_TRUE(fromBinary);
    EXPECT_EQ(fromText->orbits().size(), 2u);
    EXPECT_EQ(fromBinary->orbits().size(), 2u);
    // The text reader logs only the stop, while the binary reader adds its usual count, which
    // covers the records it kept.
    EXPECT_EQ(messages.messages(),
        (QStringList { "astorb file " + text + ": stopped after 2 records",
            "Binary orbit list " + binary + ": stopped after 2 records",
            "Binary orbit list " + binary + " contains 2 objects" }));
}

// A "%1" or "%3" in a file's name is part of the name, not a place for a
// count, in every line the readers write.
TEST_F(OrbitListFiles, NamesHoldingPercentSignsAreWrittenAsTheyAre)
{
    AstorbFields open;
    open.eccentricity = "1.20000000";
    // An open orbit between two closed ones brings out both the stop line and the skip line.
    const QString text = write("rocks%1.dat",
        QByteArray::fromStdString(astorbLine(AstorbFields()) + astorbLine(open) + astorbLine(AstorbFields())));
    const BinaryAstorbRecord asteroid { 2.7663f, 0.0785f, 10.59f, 80.3f, 73.7f, 162.686f, 2459000.5, 2451000.5f };
    const QString binary = write("rocks%3-%1.bin", binaryAstorb({ asteroid, asteroid, asteroid }));
    testsupport::QtMessageCapture messages;
    ASSERT_TRUE(loadAstorbFile(text, 2));
    ASSERT_TRUE(loadBinaryAstorbFile(binary, 2));
    // The expected lines are joined with + because chained arg calls could replace the %1 inside
    // the name.
    EXPECT_EQ(messages.messages(),
        (QStringList { "astorb file " + text + ": stopped after 2 records",
            "astorb file " + text + ": skipped 1 records without a closed orbit",
            "Binary orbit list " + binary + ": stopped after 2 records",
            "Binary orbit list " + binary + " contains 2 objects" }));
}

// A line longer than the cap is read up to it, the rest skipped.
TEST_F(OrbitListFiles, OverlongAstorbLinesAreCut)
{
    std::string line = astorbLine(AstorbFields());
    // Inserted before the line end, so a single line grows to 5267 characters while its fields
    // stay in the first 179 columns.
    line.insert(line.size() - 1, std::string(5000, 'x'));
    const QString path = write("long.dat", QByteArray::fromStdString(line + astorbLine(AstorbFields())));
    const auto swarm = loadAstorbFile(path);
    ASSERT_TRUE(swarm);
    // The cut line keeps its fields, and the line after it is still read from its own start.
    EXPECT_EQ(swarm->orbits().size(), 2u);
}
