/*
 * Writes small text tables to a scratch directory, loads them with loadXyzFile, loadXyzvFile or
 * loadQuaternionFile, and checks the samples that come back and the messages given on the way.
 * Most tests walk an array of cases under SCOPED_TRACE, so a failure names its case. A message is
 * expected in one of two places: in Qt's log, watched by a QtMessageCapture that must exist before
 * the load, or in a TextTableMessages handed to the reader, in which case the log must stay empty.
 * Helper functions between the tests generate orbits and landers as table text, at a chosen
 * spacing, rounding and unit.
 */
#include "app/ephemeris/sampled_table_files.h"

#include "common/constants.h"
#include "tavril/scene/orbital_elements.h"
#include "tests/support/hostile_files.h"
#include "tests/support/qt_message_capture.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/spice_toolkit_fixture.h"

#include "SpiceUsr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <utility>

namespace {

// A .xyzv table of `records` records, each over three lines (its date, its
// position, its velocity), of a craft moving at 7.5 km/s; line `line`
// (from 1) reads `text` instead.
QByteArray wrappedStates(int records, int line = 0, const QByteArray& text = QByteArray())
{
    QByteArray table;
    for (int i = 0; i < records; ++i) {
        // The records lie a day apart, and 7.5 km/s over 86400 s is 648000 km, so positions and
        // velocities agree: record 4 stands at y = 2592000. The product is an int, which would
        // overflow beyond 3315 records.
        const QByteArray lines[] = { QByteArray::number(2451545 + i),
            "7000 " + QByteArray::number(648000 * i) + " 0", "0 7.5 0" };
        for (int j = 0; j < 3; ++j) {
            table += (3 * i + j + 1 == line ? text : lines[j]) + '\n';
        }
    }
    return table;
}

// The UTF-16 (little-endian) bytes of an ASCII text.
QByteArray utf16(const char* text)
{
    QByteArray bytes;
    // An ASCII character becomes its own code followed by a zero byte, so "2" gives 32 00 in
    // hexadecimal. No byte-order mark is added: a caller that wants one puts FF FE in front, and
    // without it the second byte a reader meets is already a NUL.
    for (const char* c = text; *c; ++c) {
        bytes += *c;
        bytes += '\0';
    }
    return bytes;
}

class SampledTableFiles : public ::testing::Test {
protected:
    // The tables of a test share one file name, and the tests expect a load to see the text
    // written last. A table must therefore be loaded before the next one is written.
    QString write(const QByteArray& text) { return m_scratch.write("table", text); }

    // GoogleTest builds a new fixture object for each test, so no test works in the directory
    // object of another.
    testsupport::ScratchDirectory m_scratch;
};

} // namespace

TEST_F(SampledTableFiles, ReadsRecordsAcrossLinesAndComments)
{
    // The second record starts at the end of the first one's line and runs over the two lines
    // after it, with an exponent in its last number and a comment behind. The last record ends
    // with the file, without a line feed. Only the count of four numbers tells where a record
    // ends.
    const QString xyz = write("# spacecraft\n2451545 1 2 3 2451545.5\n 4 5\n6e0 # end\n2451546.0 7 8 9");
    testsupport::QtMessageCapture messages;
    const auto positions = loadXyzFile(xyz);
    ASSERT_TRUE(positions);
    EXPECT_EQ(positions->sampleCount(), 3u);
    // Sample times are seconds past J2000.0, which is Julian date 2451545.0, so 2451545.5 becomes
    // half a day, 43200 s. Halves of a day are exact in binary, which is why these times can be
    // compared without a tolerance.
    EXPECT_EQ(positions->sampleTime(1), 0.5 * kSecondsPerDay);
    EXPECT_EQ(positions->startTime(), 0.0);
    EXPECT_EQ(positions->endTime(), kSecondsPerDay);
    EXPECT_EQ(positions->position(0.5 * kSecondsPerDay), Eigen::Vector3d(4.0, 5.0, 6.0));

    // A date before J2000.0 gives a negative time: 2451544 is one day earlier, hence -86400 s.
    // Asked for the time of the last record, the trajectory must return that record's position and
    // velocity unchanged.
    const auto states = loadXyzvFile(write("2451544 1 0 0 0 1 0\n2451546 2 0 0 0 3 0\n"));
    ASSERT_TRUE(states);
    EXPECT_EQ(states->sampleTime(0), -kSecondsPerDay);
    const tavril::StateVector last = states->state(kSecondsPerDay);
    EXPECT_EQ(last.position, Eigen::Vector3d(2.0, 0.0, 0.0));
    EXPECT_EQ(last.velocity, Eigen::Vector3d(0.0, 3.0, 0.0));

    // Without a TextTableMessages to fill, a table of comments alone loads as a trajectory of no
    // samples: its start time is infinite and its position the origin. The test on callers that
    // name the item checks the opposite answer for them. The capture made above spans the three
    // loads of this test, so none of them may log anything.
    const auto onlyComments = loadXyzFile(write("# nothing here\n   # at all"));
    ASSERT_TRUE(onlyComments);
    EXPECT_EQ(onlyComments->sampleCount(), 0u);
    EXPECT_TRUE(std::isinf(onlyComments->startTime()));
    EXPECT_EQ(onlyComments->state(0.0).position, Eigen::Vector3d::Zero());
    EXPECT_TRUE(messages.messages().isEmpty());
}

// Records need not be on lines of their own: each layout gives the same two
// records.
TEST_F(SampledTableFiles, ReadsEveryLayoutOfRecords)
{
    struct Case {
        const char* name;
        QByteArray text;
    };
    // The reader has to count numbers, four to a record, and cannot rely on line ends. In the last
    // case "2451545.#" is a whole number followed by a comment, since a point may end a number.
    // RefusesBadRecordsByNumber holds the counterpart, "1.#INF", which must not be cut at the "#"
    // and read as 1.
    const Case cases[] = {
        { "a record a line", "2451545.0 1 2 3\n2451546.0 4 5 6\n" },
        { "a record wrapped onto the next line", "2451545.0 1 2 3\n2451546.0\n4 5 6\n" },
        { "every record wrapped", "2451545.0\n1 2 3\n2451546.0\n4 5 6" },
        { "both on one line", "2451545.0 1 2 3 2451546.0 4 5 6" },
        { "a number a line, with comments", "# t x y z\n2451545.0\n1\n2\n3 # first\n\n2451546.0\n4\n5\n6\n" },
        { "carriage returns and line feeds", "2451545.0 1 2 3\r\n2451546.0\r\n4 5 6\r\n" },
        { "a byte-order mark",
            "\xEF\xBB\xBF"
            "2451545.0 1 2 3\n2451546.0 4 5 6\n" },
        { "a byte-order mark before a comment", "\xEF\xBB\xBF# probe\n2451545.0 1 2 3\n2451546.0\n4 5 6\n" },
        { "each record over three lines alike", "2451545.0\n1 2\n3\n2451546.0\n4 5\n6\n" },
        { "a comment right after each date's point", "2451545.# noon\n1 2 3\n2451546.#\n4 5 6 # last\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::QtMessageCapture messages;
        const auto trajectory = loadXyzFile(write(c.text));
        ASSERT_TRUE(trajectory);
        EXPECT_EQ(trajectory->sampleCount(), 2u);
        EXPECT_EQ(trajectory->sampleTime(1), kSecondsPerDay);
        EXPECT_EQ(trajectory->position(0.0), Eigen::Vector3d(1.0, 2.0, 3.0));
        EXPECT_EQ(trajectory->position(kSecondsPerDay), Eigen::Vector3d(4.0, 5.0, 6.0));
        // A layout that is merely unusual must bring no message of whatever kind, so the whole
        // capture is compared here and not just its warnings.
        EXPECT_EQ(messages.messages(), QStringList());
    }
}

TEST_F(SampledTableFiles, NormalisesQuaternionsAndAppliesTheCompatibilityConversion)
{
    // The file gives the scalar part first, as Eigen's constructor does, so "2 0 0 0" is the
    // identity once divided by its length of 2. The second record, divided by 3, keeps its sign
    // and becomes (0, 0, 0, -1). The comparison goes through coeffs() because a quaternion and its
    // negative are the same rotation, and only the coefficients tell them apart.
    const QString path = write("2451545 2 0 0 0\n2451546 0 0 0 -3");
    const auto plain = loadQuaternionFile(path, 0);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->orientation(0.0).coeffs(), Eigen::Quaterniond::Identity().coeffs());
    EXPECT_EQ(plain->orientation(kSecondsPerDay).coeffs(), Eigen::Quaterniond(0.0, 0.0, 0.0, -1.0).coeffs());

    // With 1 as the second argument the identity record comes out as a turn of -90 degrees about
    // x: the half angle is 45 degrees, whose cosine and sine are both the square root of 0.5. The
    // same file is loaded again, so the difference comes from the argument alone.
    const auto older = loadQuaternionFile(path, 1);
    ASSERT_TRUE(older);
    const double half = std::sqrt(0.5);
    EXPECT_LT((older->orientation(0.0).coeffs() - Eigen::Quaterniond(half, -half, 0.0, 0.0).coeffs()).norm(), 1e-15);

    // Lengths that overflow a double, and components that are subnormal.
    struct Case {
        const char* record;
        Eigen::Quaterniond expected;
    };
    // Dividing by a plainly computed length fails at both ends. Four components of 1e308 have a
    // length of 2e308, above the largest double of about 1.8e308. The squares of components near
    // 1e-320 underflow to 0, so such a record would look like the zero quaternion, which the
    // reader refuses. Components of 3e-310 and 4e-310 have a length of 5e-310 and must come out as
    // 0.6 and 0.8.
    const Case cases[] = {
        { "2451545 1e308 1e308 1e308 1e308", Eigen::Quaterniond(0.5, 0.5, 0.5, 0.5) },
        { "2451545 -1.7e308 0 1.7e308 0", Eigen::Quaterniond(-half, 0.0, half, 0.0) },
        { "2451545 1e-320 0 0 -1e-320", Eigen::Quaterniond(half, 0.0, 0.0, -half) },
        { "2451545 0 3e-310 4e-310 0", Eigen::Quaterniond(0.0, 0.6, 0.8, 0.0) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        testsupport::QtMessageCapture messages;
        const auto rotation = loadQuaternionFile(write(c.record), 0);
        ASSERT_TRUE(rotation);
        // Subnormal numbers carry fewer digits: 3e-310 is about 6e13 times the smallest double, so
        // its rounding alone is off by up to roughly 1e-14 of its value. The tolerance of 1e-12
        // leaves room for that.
        EXPECT_LT((rotation->orientation(0.0).coeffs() - c.expected.coeffs()).norm(), 1e-12);
        EXPECT_EQ(messages.messages(), QStringList());
    }
}

namespace {

// A circular orbit of radius 6678 km about the Earth (GM 398600.4418 km³/s²),
// in the x-y plane, sampled every `step` seconds from J2000.0; positions in
// km times `positionScale`, velocities in km/s times `velocityScale`.
QByteArray circularOrbitTable(double step, int records, double velocityScale, double positionScale = 1.0)
{
    const double radius = 6678.0;
    // On a circular orbit the speed is the square root of GM over the radius, here about 7.73
    // km/s. Divided by the radius it gives an angular rate of about 0.00116 rad/s, so a revolution
    // takes about 5431 s.
    const double speed = std::sqrt(398600.4418 / radius);
    const double rate = speed / radius;
    QByteArray text = "# JD x y z vx vy vz\n";
    for (int i = 0; i < records; ++i) {
        const double t = i * step;
        const double angle = rate * t;
        // The scale touches the velocity only after the angular rate has been taken from the true
        // speed, so a table in other units still runs along the same orbit at the same pace.
        const double v = speed * velocityScale;
        // Near 2451545 neighbouring doubles are about 4.7e-10 day apart, some 40 microseconds, so
        // a date cannot be finer than that whatever the number of decimals. Over steps of a minute
        // the error is below one part in a million. The 17 significant digits of the other columns
        // bring each double back exactly.
        text += QByteArray::number(kJ2000JulianDate + t / kSecondsPerDay, 'f', 12) + ' '
            + QByteArray::number(positionScale * radius * std::cos(angle), 'g', 17) + ' '
            + QByteArray::number(positionScale * radius * std::sin(angle), 'g', 17) + " 0 "
            + QByteArray::number(-v * std::sin(angle), 'g', 17) + ' ' + QByteArray::number(v * std::cos(angle), 'g', 17)
            + " 0\n";
    }
    return text;
}

// States every `step` seconds from `start` as mission tools print them,
// positions to the millimetre and velocities to the micrometre a second,
// each state's numbers formatted by `format`.
QByteArray statesTable(const std::function<tavril::StateVector(double)>& stateAt, double step, int records,
    const char* format = "%.6f %.6f %.6f %.9f %.9f %.9f", double start = 0.0)
{
    QByteArray text = "# JD x y z (km) vx vy vz (km/s)\n";
    for (int i = 0; i < records; ++i) {
        const double t = start + i * step;
        const tavril::StateVector state = stateAt(t);
        char numbers[512];
        // The format must hold six conversions for doubles, as nothing checks it against the
        // arguments. In "%.17g" a number takes at most 24 characters, so six of them with blanks
        // fit well into the buffer. Longer text would be cut off at 511 characters and leave a
        // record short of numbers.
        std::snprintf(numbers, sizeof numbers, format, state.position.x(), state.position.y(), state.position.z(),
            state.velocity.x(), state.velocity.y(), state.velocity.z());
        text += QByteArray::number(kJ2000JulianDate + t / kSecondsPerDay, 'f', 12) + ' ' + QByteArray(numbers) + '\n';
    }
    return text;
}

// Two-body orbits about the Earth: a low one nearly circular, a Molniya and
// a transfer to geostationary orbit.
tavril::OrbitalElements earthOrbit(double periapsisDistance, double eccentricity, double inclinationDegrees)
{
    tavril::OrbitalElements elements;
    elements.periapsisDistance = periapsisDistance;
    elements.eccentricity = eccentricity;
    // Only the inclination arrives in degrees. The three angles below are given in radians, and
    // merely keep the orbit from lining up with an axis or starting at its periapsis.
    elements.inclination = inclinationDegrees * kRadiansPerDegree;
    elements.ascendingNode = 0.7;
    elements.argumentOfPeriapsis = 4.4;
    elements.meanAnomaly = 2.0;
    // The semi-major axis follows from the periapsis distance as q / (1 - e), which needs an
    // eccentricity below 1. For the Molniya orbit that is 6878 / 0.26, about 26450 km, and its
    // mean motion then gives a period of about 42800 s, just under twelve hours.
    const double semiMajorAxis = periapsisDistance / (1.0 - eccentricity);
    elements.meanMotion = std::sqrt(398600.4418 / (semiMajorAxis * semiMajorAxis * semiMajorAxis));
    return elements;
}

double orbitPeriod(const tavril::OrbitalElements& elements)
{
    // The mean motion is in radians a second, so this is in seconds, as the steps of statesTable
    // are.
    return kTwoPi / elements.meanMotion;
}

std::function<tavril::StateVector(double)> onOrbit(const tavril::OrbitalElements& elements)
{
    // The elements are captured by value, so the function returned stays usable when the argument
    // is gone.
    return [=](double t) { return tavril::stateFromOrbitalElements(elements, t); };
}

// A body standing or moving steadily at `position` + `velocity` t.
std::function<tavril::StateVector(double)> steadily(const Eigen::Vector3d& position, const Eigen::Vector3d& velocity)
{
    return [=](double t) { return tavril::StateVector(position + velocity * t, velocity); };
}

// The states of `stateAt` with positions times `positionScale` and velocities
// times `velocityScale`, as a table in other units has them.
std::function<tavril::StateVector(double)> inUnits(
    const std::function<tavril::StateVector(double)>& stateAt, double positionScale, double velocityScale)
{
    // The inner function is copied into the new one. Callers pass it as a temporary, as in
    // inUnits(onOrbit(molniya), ...), and a reference to it would dangle by the time statesTable
    // calls the result.
    return [=](double t) {
        const tavril::StateVector state = stateAt(t);
        return tavril::StateVector(positionScale * state.position, velocityScale * state.velocity);
    };
}

// A lander at rest at `site` whose positions, computed in full, come out a
// unit or two of the last place apart from record to record.
QByteArray landerTableInFull(const Eigen::Vector3d& site)
{
    // The rows are records and the columns axes, in steps from one double to the next. Around 600
    // km such a step is about 1.1e-13 km, so the lander seems to move by far less than a table
    // could mean, yet its positions do differ.
    const int ulps[][3] = { { 0, 0, 0 }, { 1, -2, 2 }, { -2, 1, 0 }, { 2, 2, -1 }, { -1, 0, -2 }, { 0, -1, 1 } };
    QByteArray text;
    for (std::size_t i = 0; i < std::size(ulps); ++i) {
        text += QByteArray::number(kJ2000JulianDate + 60.0 * double(i) / kSecondsPerDay, 'f', 12);
        for (int axis = 0; axis < 3; ++axis) {
            double x = site[axis];
            for (int step = 0; step < std::abs(ulps[i][axis]); ++step) {
                // A positive count moves the coordinate away from zero and a negative one towards
                // it: -2 for y in the second record means two doubles closer to 0. A coordinate of
                // exactly 0 would stay where it is, so the site should have none.
                x = std::nextafter(x, ulps[i][axis] > 0 ? 2.0 * x : 0.0);
            }
            // With 17 significant digits neighbouring doubles stay distinct in the text. Fewer
            // digits could print them alike, and the case would no longer show differing
            // positions.
            text += ' ' + QByteArray::number(x, 'g', 17);
        }
        text += " 0 0 0\n";
    }
    return text;
}

} // namespace

// Velocities shape the path between records: a table whose velocities are in
// another unit than its positions is read with a warning that gives the
// factor, and the unit where the factor is one's. No sound table is warned
// of: not one at rest or slow whose positions are rounded, nor a sparse one.
TEST_F(SampledTableFiles, WarnsOfVelocitiesFarFromThePositionsMotion)
{
    // The circumference over the circular speed, with the radius and GM of circularOrbitTable, so
    // that steps given as parts of it really are parts of that table's revolution.
    const double period = 2.0 * kPi * 6678.0 / std::sqrt(398600.4418 / 6678.0);
    const QString metresPerSecond = "velocities in m/s? the table takes km/s";
    const QString perDay = "velocities per day? the table takes km/s";
    const tavril::OrbitalElements low = earthOrbit(6678.0, 0.001, 51.6);
    const tavril::OrbitalElements molniya = earthOrbit(6878.0, 0.74, 63.4);
    const tavril::OrbitalElements transfer = earthOrbit(6578.0, 0.73, 28.5);
    // A site on the Moon, and a rover leaving it at 5 cm/s across the x axis.
    const Eigen::Vector3d site(601.4419865254597, 1546.9999812563376, 513.43680705341114);
    // In 0.1 s the rover moves 5 mm. Printed to the metre, its positions stand still for about 200
    // records and then jump a whole metre, which over one interval looks like 10 m/s against a
    // stated 5 cm/s. Printed in full, they show the true motion.
    const auto rover = steadily(site, Eigen::Vector3d(5e-5, 0.0, 0.0));
    struct Case {
        const char* name;
        QByteArray text;
        QString cause; // what the velocities are through most of the table; empty: no warning
    };
    // Sound tables come first, then those to be warned of. The two kinds of evidence must be
    // weighed over the whole table: the lander that hops covers 0.3 km in one interval of 864 s
    // with velocities of 0, yet rests in the other four and stays silent. Sparse orbits stay
    // silent too, although their chords fall short of the path: a third of a period apart, a chord
    // is 1.73 radii where the arc is 2.09.
    const Case cases[] = {
        { "dense close orbit in km/s", circularOrbitTable(60.0, 200, 1.0), QString() },
        { "close orbit every half period", circularOrbitTable(0.5 * period, 9, 1.0), QString() },
        { "close orbit every third of a period", circularOrbitTable(period / 3.0, 9, 1.0), QString() },
        // Chords a two-hundredth of the speed: the positions alone would say
        // the velocities were far too large.
        { "close orbit just short of a period between records", circularOrbitTable(0.997 * period, 9, 1.0), QString() },
        { "a straight line in km/s", "2451545.0 0 0 0 7.5 0 0\n2451545.0006944444 450 0 0 7.5 0 0\n", QString() },
        { "a body at rest", "2451545.0 7000 0 0 0 0 0\n2451546.0 7000 0 0 0 0 0\n", QString() },
        // Orbits at every spacing of their records, the sparsest with chords
        // across the motion or against it.
        { "low orbit every 10 s", statesTable(onOrbit(low), 10.0, 300), QString() },
        { "low orbit every 20 minutes", statesTable(onOrbit(low), 1200.0, 20), QString() },
        { "low orbit every 0.37 revolution", statesTable(onOrbit(low), 0.37 * orbitPeriod(low), 20), QString() },
        { "Molniya orbit every 5 minutes", statesTable(onOrbit(molniya), 300.0, 300), QString() },
        { "Molniya orbit every 0.13 revolution", statesTable(onOrbit(molniya), 0.13 * orbitPeriod(molniya), 40),
            QString() },
        { "Molniya orbit every 0.61 revolution", statesTable(onOrbit(molniya), 0.61 * orbitPeriod(molniya), 40),
            QString() },
        { "transfer orbit every minute", statesTable(onOrbit(transfer), 60.0, 700), QString() },
        { "transfer orbit every 0.29 revolution", statesTable(onOrbit(transfer), 0.29 * orbitPeriod(transfer), 40),
            QString() },
        // Positions that differ only by their rounding show no motion.
        { "a lander at rest, positions differing in the last digit",
            "2451545.0 1737.4 0 0 0 0 0\n2451545.0006944444 1737.4000000000003 0 0 0 0 0\n"
            "2451545.0013888889 1737.4 0 0 0 0 0\n",
            QString() },
        { "a lander at rest, positions computed in full", landerTableInFull(site), QString() },
        // Velocities of 0 at both ends of the one interval in which it moves.
        { "a lander that hops once, at rest before and after",
            "2451545.0 1737.400 0.000 0.000 0 0 0\n2451545.01 1737.400 0.000 0.000 0 0 0\n"
            "2451545.02 1737.400 0.000 0.000 0 0 0\n2451545.03 1737.400 0.300 0.000 0 0 0\n"
            "2451545.04 1737.400 0.300 0.000 0 0 0\n2451545.05 1737.400 0.300 0.000 0 0 0\n",
            QString() },
        { "a rover at 5 cm/s, positions to the metre, 0.1 s apart",
            statesTable(rover, 0.1, 600, "%.3f %.3f %.3f %.9g %.9g %.9g"), QString() },
        { "a rover at 5 cm/s, positions in full", statesTable(rover, 0.1, 600, "%.17g %.17g %.17g %.9g %.9g %.9g"),
            QString() },

        { "dense close orbit in m/s", circularOrbitTable(60.0, 200, 1000.0),
            "the velocities are about 1000 times the positions' motion; " + metresPerSecond },
        { "close orbit every 10 minutes in m/s", circularOrbitTable(600.0, 20, 1000.0),
            "the velocities are about 1000 times the positions' motion; " + metresPerSecond },
        { "close orbit every 15 minutes in m/s", circularOrbitTable(900.0, 20, 1000.0),
            "the velocities are about 1000 times the positions' motion; " + metresPerSecond },
        { "close orbit every 20 minutes in m/s", circularOrbitTable(1200.0, 20, 1000.0),
            "the velocities are about 1000 times the positions' motion; " + metresPerSecond },
        { "dense close orbit in km/day", circularOrbitTable(60.0, 200, kSecondsPerDay),
            "the velocities are about 86400 times the positions' motion; " + perDay },
        { "close orbit every 20 minutes in km/day", circularOrbitTable(1200.0, 20, kSecondsPerDay),
            "the velocities are about 86400 times the positions' motion; " + perDay },
        { "dense close orbit in cm/s", circularOrbitTable(60.0, 200, 1e5),
            "the velocities are about 100000 times the positions' motion; the table takes km and km/s" },
        { "dense close orbit with positions in m", circularOrbitTable(60.0, 200, 1.0, 1000.0),
            "the velocities are about 1/1000 of the positions' motion; positions in m? the table takes km and km/s" },
        // Half a revolution apart the chords are 2/π of the path.
        { "close orbit every half period with positions in m", circularOrbitTable(0.5 * period, 9, 1.0, 1000.0),
            "the velocities are about 1/637 of the positions' motion; the table takes km and km/s" },
        { "dense close orbit without velocities", circularOrbitTable(60.0, 200, 0.0),
            "the velocities are 0 where the positions move; velocities missing? the table takes km and km/s" },
        { "close orbit every half period without velocities", circularOrbitTable(0.5 * period, 9, 0.0),
            "the velocities are 0 where the positions move; velocities missing? the table takes km and km/s" },
        { "Molniya orbit every 5 minutes in m/s", statesTable(inUnits(onOrbit(molniya), 1.0, 1000.0), 300.0, 300),
            "the velocities are about 1000 times the positions' motion; " + metresPerSecond },
        { "a rover at 5 cm/s in full, velocities in m/s",
            statesTable(inUnits(rover, 1.0, 1000.0), 0.1, 600, "%.17g %.17g %.17g %.9g %.9g %.9g"),
            "the velocities are about 1000 times the positions' motion; " + metresPerSecond },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::QtMessageCapture messages;
        // The warning does not refuse the table: loading must succeed in the cases with a wrong
        // unit as well.
        ASSERT_TRUE(loadXyzvFile(write(c.text)));
        const QStringList warnings = messages.messages(QtWarningMsg);
        if (c.cause.isEmpty()) {
            // Sound tables must leave the log empty of other kinds of message as well, not just of
            // warnings.
            EXPECT_EQ(messages.messages(), QStringList());
            continue;
        }
        // One warning stands for the whole table, however many of its records disagree. The count
        // is asserted, as the lines below take the first entry.
        ASSERT_EQ(warnings.size(), 1);
        // Only the start and the end of the text are compared. The speeds in between depend on the
        // orbit and on the spacing of the records, and would have to be worked out anew for each
        // case.
        EXPECT_TRUE(warnings[0].startsWith("Warning in xyzv trajectory file, record 0 (line 2): "))
            << warnings[0].toStdString();
        EXPECT_TRUE(warnings[0].endsWith(
            "through most of the table " + c.cause + ", and the velocities shape the path between records"))
            << warnings[0].toStdString();
    }

    // Positions 7.5 km apart a second, velocities written in m/s.
    testsupport::QtMessageCapture log;
    // Here the caller takes the messages, so the full text can be checked on numbers easy to
    // follow: the dates are 60 s apart and the positions 450 km, which makes 7.5 km/s against
    // velocities of 7500, a factor of 1000. The warning then carries the path in front and nothing
    // reaches the log.
    TextTableMessages messages;
    const QString path = write("# probe\n2451545.0 0 0 0 7500 0 0\n2451545.0006944444 450 0 0 7500 0 0\n"
                               "2451545.0013888889 900 0 0 7500 0 0\n");
    EXPECT_TRUE(loadXyzvFile(path, MaxSampledTableRecords, &messages));
    EXPECT_EQ(messages.warnings,
        QStringList { path
            + ": Warning in xyzv trajectory file, record 0 (line 2): to the next record the velocities give a speed "
              "of 7500 km/s where the positions move at 7.5 km/s, and through most of the table the velocities are "
              "about 1000 times the positions' motion; velocities in m/s? the table takes km/s, and the velocities "
              "shape the path between records" });
    EXPECT_EQ(log.messages(), QStringList());
}

// Tables of states of craft in low orbits that mission tools wrote into SPICE
// kernels, sampled at every spacing: silent as they are, however rounded,
// and each in other units warned of with those units.
class RealOrbitTables : public testsupport::SpiceToolkitFixture {
protected:
    testsupport::ScratchDirectory m_scratch;
};

TEST_F(RealOrbitTables, AreSilentAtEverySpacingAndTheirUnitsAreNamed)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    struct Craft {
        const char* kernel;
        int target;
        double start; // TDB seconds, within the kernel's coverage
        double span; // s
        double period; // s, of the orbit
    };
    // The target numbers are negative, as SPICE numbers spacecraft. The start and the span have to
    // keep within what the kernel covers, since the states below are asked for from the start up
    // to at most start plus span.
    const Craft crafts[] = {
        { "curryer/tests/data/tsis1/iss_sc_v01.ephemeris.spk.20210610.bsp", -125544, 676591280.0, 7180.0, 5572.0 },
        { "anise/variable-seg-size-hermite.bsp", -200000, 723106870.0, 86390.0, 5431.0 },
        { "anise/gmat-hermite.bsp", -10000001, 40.0, 11990.0, 6060.0 },
    };
    struct Units {
        const char* name;
        double positionScale;
        double velocityScale;
        const char* format;
        const char* cause; // the end of the warning; none: no warning
        // Beyond a third of a revolution or so, chords fall well short of the path: half a
        // revolution apart on a circle they are 2/π of it, so a true factor of 1000 would appear
        // as about 1571 and match no unit. Missing velocities give no factor to blur and can be
        // told at a full revolution. Where no warning is expected, this limit is not used.
        double sparsest; // revolutions between records up to which the warning names the unit
    };
    const char* const inFull = "%.17g %.17g %.17g %.17g %.17g %.17g";
    const char* const toTheMillimetre = "%.6f %.6f %.6f %.9f %.9f %.9f";
    const Units units[] = {
        { "km and km/s in full", 1.0, 1.0, inFull, nullptr, 1.0 },
        { "km and km/s to the millimetre", 1.0, 1.0, toTheMillimetre, nullptr, 1.0 },
        { "velocities in m/s", 1.0, 1000.0, toTheMillimetre, "velocities in m/s? the table takes km/s", 0.3 },
        { "velocities per day", 1.0, kSecondsPerDay, toTheMillimetre, "velocities per day? the table takes km/s",
            0.3 },
        { "positions in m", 1000.0, 1.0, toTheMillimetre, "positions in m? the table takes km and km/s", 0.3 },
        { "no velocities", 1.0, 0.0, toTheMillimetre, "velocities missing? the table takes km and km/s", 1.0 },
    };
    // Parts of a revolution between records, from nearly continuous sampling to just short of a
    // full turn, where the craft is almost back where it was.
    const double fractions[] = { 0.002, 0.01, 0.1, 0.2, 0.3, 0.45, 0.5, 0.7, 0.994 };
    for (const Craft& craft : crafts) {
        ASSERT_TRUE(load(testsupport::spiceDataFile(craft.kernel)));
        // The lambda refers to the craft of this turn of the loop, and the tables made from it are
        // written before the turn ends.
        const auto stateAt = [&](double t) {
            double state[6];
            double lightTime = 0.0;
            // The geometric state relative to the Earth, body 399, in the J2000 frame, in km and
            // km/s, the units the reader takes. The light time has to be received but is not used.
            spkgeo_c(craft.target, t, "J2000", 399, state, &lightTime);
            // An EXPECT, because GoogleTest's ASSERT macros return without a value and cannot
            // stand in a function that returns one.
            EXPECT_FALSE(failed_c());
            return tavril::StateVector(
                Eigen::Vector3d(state[0], state[1], state[2]), Eigen::Vector3d(state[3], state[4], state[5]));
        };
        for (const double fraction : fractions) {
            const double step = fraction * craft.period;
            // Rounding down keeps the last record within the span. For the first craft at half a
            // revolution the step is 2786 s, and 7180 / 2786 is 2.58, so there are 3 records, the
            // last of them 5572 s after the start.
            const int records = int(craft.span / step) + 1;
            for (const Units& unit : units) {
                // Fewer than three records leave too little to judge a table by: at 0.7 revolution
                // the first craft's span holds only two, and that spacing is passed over for it. A
                // table in wrong units is passed over as well once it is sparser than its warning
                // can name the unit. The fraction 0.3 itself is still tested, as the comparison is
                // strict.
                if (records < 3 || (unit.cause && fraction > unit.sparsest)) {
                    continue;
                }
                SCOPED_TRACE(std::string(craft.kernel) + ", " + std::to_string(fraction) + " revolution, " + unit.name);
                const QString path = m_scratch.write("real.xyzv",
                    statesTable(inUnits(stateAt, unit.positionScale, unit.velocityScale), step, records, unit.format,
                        craft.start));
                testsupport::QtMessageCapture messages;
                ASSERT_TRUE(loadXyzvFile(path));
                if (!unit.cause) {
                    EXPECT_EQ(messages.messages(), QStringList());
                    continue;
                }
                const QStringList warnings = messages.messages(QtWarningMsg);
                ASSERT_EQ(warnings.size(), 1);
                // Just the unit named and the closing words are compared, as the speeds and the
                // factor before them change with the craft and the spacing.
                EXPECT_TRUE(warnings[0].endsWith(
                    QString::fromLatin1(unit.cause) + ", and the velocities shape the path between records"))
                    << warnings[0].toStdString();
            }
        }
        // The kernel is unloaded once its tables are done, so that the next craft's states come
        // from its own kernel.
        unload_c(testsupport::spiceDataFile(craft.kernel).c_str());
    }
}

TEST_F(SampledTableFiles, RefusesBadRecordsByNumber)
{
    using Loader = std::function<bool(const QString&)>;
    // The loaders return different types, so the wrappers reduce a result to whether there was
    // one. That lets a single array of cases hold the three formats and the capped variants.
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
        // Records are counted from 0 and lines from 1, with comment lines included. The line in
        // brackets is where the record begins. "at line" follows when the fault itself lies on a
        // later line of the record, but not when the file ends within it.
        QString message;
    };
    // Five records a line, the fifth (record 4) one number short.
    const QByteArray shortFifth = "# probe\n# JD x y z vx vy vz\n2451545 1 2 3 4 5 6\n2451546 1 2 3 4 5 6\n"
                                  "2451547 1 2 3 4 5 6\n2451548 1 2 3 4 5 6\n2451549 1 2 3 4 5\n"
                                  "2451550 1 2 3 4 5 6\n2451551 1 2 3 4 5 6\n";
    const Case cases[] = {
        // The first record sets no layout when it is the one broken: the
        // records after it show how the table lies, though each reads shifted.
        { "first wrapped record a number short", xyzv,
            "2451545 1 2 3\n4 5\n2451546 1 2 3\n4 5 6\n2451547 1 2 3\n4 5 6\n2451548 1 2 3\n4 5 6\n",
            "Error in xyzv trajectory file, record 0 (line 1), at line 2: line 2 holds 2 numbers where the records "
            "after it hold 3: they lie over lines of 4 and 3 numbers; a record of a .xyzv file holds 7" },
        { "first wrapped record a number long", xyzv,
            "2451545 1 2 3\n4 5 6 7\n2451546 1 2 3\n4 5 6\n2451547 1 2 3\n4 5 6\n2451548 1 2 3\n4 5 6\n",
            "Error in xyzv trajectory file, record 0 (line 1), at line 2: line 2 holds 4 numbers where the records "
            "after it hold 3: they lie over lines of 4 and 3 numbers; a record of a .xyzv file holds 7" },
        { "first record over three lines a number short", xyzv,
            "2451545 1 2\n3 4\n5\n2451546 1 2\n3 4\n5 6\n2451547 1 2\n3 4\n5 6\n",
            "Error in xyzv trajectory file, record 0 (line 1), at line 3: line 3 holds 1 number where the records "
            "after it hold 2: they lie over lines of 3, 2 and 2 numbers; a record of a .xyzv file holds 7" },
        // Lines that close whole records before a fault keep its own reason,
        // however the lines after them lie.
        { "run-on records then a record a line", xyz,
            "2451545 1 2 3 2451546 1 2\n3\n2451547 1 2 3\n2451548 1 2 3\n99999999999 1 2 3\n2451550 1 2 3\n",
            "Error in xyz trajectory file, record 4 (line 5): Julian date 99999999999 lies outside the program's "
            "dates, 0001-01-01 to 9999-01-01; a record begins with a Julian date (TDB)" },
        { "second record cut short", xyz, "2451545 1 2 3\n2451546 1 2",
            "Error in xyz trajectory file, record 1 (line 2): line 2 holds 3 numbers; a record of a .xyz "
            "file holds 4" },
        { "line short of a number", xyzv, shortFifth,
            "Error in xyzv trajectory file, record 4 (line 7): line 7 holds 6 numbers; a record of a .xyzv file "
            "holds 7" },
        { "line a number long", xyz, "2451545 1 2 3\n2451546 1 2 3 4\n2451547 1 2 3\n",
            "Error in xyz trajectory file, record 1 (line 2): line 2 holds 5 numbers; a record of a .xyz "
            "file holds 4" },
        // The records after it read, the numbers shifted: a line short in the
        // middle is still named, not the record it makes read wrong.
        { "line short between whole ones", xyz, "2451545 1 2 3\n2451546 1 2\n2451547 1 2 3\n2451548 1 2 3\n",
            "Error in xyz trajectory file, record 1 (line 2): line 2 holds 3 numbers; a record of a .xyz "
            "file holds 4" },
        { "wrapped record cut short", xyz, "2451545 1 2 3\n2451546\n4 5\n",
            "Error in xyz trajectory file, record 1 (line 2): line 2 holds 1 number; a record of a .xyz "
            "file holds 4" },
        { "word in a wrapped record", xyz, "2451545 1 2 3\n2451546\n4 x 6\n",
            "Error in xyz trajectory file, record 1 (line 2), at line 3: \"x\" is no number" },
        { "lexical error in a wrapped record", xyzv, "2451545 1 2 3\n4 5 6\n2451546\n1 2 3\n4 5 6x\n",
            "Error in xyzv trajectory file, record 1 (line 3), at line 5: Invalid character in number" },
        { "nan", xyzv, "2451545 1 2 3 4 5 6\n2451546 1 2 3 nan 5 6\n",
            "Error in xyzv trajectory file, record 1 (line 2): \"nan\" is no number; each value is a finite number" },
        { "NaN as a time", q, "NaN 1 0 0 0\n",
            "Error in .q orientation file, record 0 (line 1): \"NaN\" is no number; each value is a finite number" },
        { "Infinity", xyz, "2451545 1 2 3\n2451546 Infinity 2 3\n",
            "Error in xyz trajectory file, record 1 (line 2): \"Infinity\" is no number; each value is a finite "
            "number" },
        { "inf", xyz, "2451545 1 2 inf\n",
            "Error in xyz trajectory file, record 0 (line 1): \"inf\" is no number; each value is a finite number" },
        { "first line short", xyz, "2451545 1 2\n2451546 1 2 3\n2451547 1 2 3\n",
            "Error in xyz trajectory file, record 0 (line 1): line 1 holds 3 numbers; a record of a .xyz "
            "file holds 4" },
        { "one number alone", q, "# one\n\n2451545\n",
            "Error in .q orientation file, record 0 (line 3): line 3 holds 1 number; a record of a .q file holds 5" },
        { "records across lines cut short by the end", xyz, "2451545 1\n2 3 2451546\n1 2",
            "Error in xyz trajectory file, record 1 (line 2): the file ends within the record" },
        { "word instead of a time", xyz, "epoch 1 2 3",
            "Error in xyz trajectory file, record 0 (line 1): \"epoch\" is no number" },
        { "bracket inside a record", xyzv, "2451545 1 2 3 4 5 6\n2451546 1 2 { 4 5 6",
            "Error in xyzv trajectory file, record 1 (line 2): \"{\" is no number" },
        { "byte-order mark after the start", xyz,
            "2451545 1 2 3\n\xEF\xBB\xBF"
            "2451546 1 2 3\n",
            "Error in xyz trajectory file, record 1 (line 2): UTF-8 byte-order mark in stream" },
        { "text in UTF-16", xyz, QByteArray("\xFF\xFE", 2) + utf16("2451545 1 2 3\n"),
            "Error in xyz trajectory file, record 0 (line 1): UTF-16 byte-order mark in stream; the text must be "
            "ASCII or UTF-8" },
        { "text in UTF-16 without a byte-order mark", xyz, utf16("2451545 1 2 3\n"),
            "Error in xyz trajectory file, record 0 (line 1): NUL byte in stream (a binary file, or text in UTF-16?)" },
        { "NUL byte", xyz, QByteArray("2451545 1 2 3\n2451546 1") + '\0' + " 2 3\n",
            "Error in xyz trajectory file, record 1 (line 2): NUL byte in stream (a binary file, or text in UTF-16?)" },
        // What only looks like a number: a sign for a missing value, an
        // exponent without digits, infinities and NaN as C libraries print
        // them, at the end of a line where "#" would begin a comment.
        { "sign for a missing value", xyz, "2451545 1 2 3\n2451546 7000 - 0\n",
            "Error in xyz trajectory file, record 1 (line 2): \"-\" is no number; a number has digits" },
        { "point for a missing value", q, "2451545 1 0 0 .\n",
            "Error in .q orientation file, record 0 (line 1): \".\" is no number; a number has digits" },
        { "exponent without digits", xyz, "2451545 1 2 3e\n",
            "Error in xyz trajectory file, record 0 (line 1): \"3e\" is no number; an exponent has digits" },
        { "1.#INF", xyz, "2451545 1 2 3\n2451546 1 2 1.#INF\n2451547 1 2 3\n",
            "Error in xyz trajectory file, record 1 (line 2): \"1.#INF\" is no number; each value is a finite "
            "number" },
        { "-1.#IND", xyzv, "2451545 1 2 3 4 5 -1.#IND\n",
            "Error in xyzv trajectory file, record 0 (line 1): \"-1.#IND\" is no number; each value is a finite "
            "number" },
        { "1.#QNAN", q, "2451545 1 0 0 1.#QNAN\n",
            "Error in .q orientation file, record 0 (line 1): \"1.#QNAN\" is no number; each value is a finite "
            "number" },
        { "-nan", q, "2451545 1 0 0 0\n2451546 -nan 0 0 0\n",
            "Error in .q orientation file, record 1 (line 2): \"-nan\" is no number; each value is a finite number" },
        { "-inf", xyz, "2451545 1 2 -inf\n",
            "Error in xyz trajectory file, record 0 (line 1): \"-inf\" is no number; each value is a finite number" },
        // Records each over three lines alike: the line that departs from
        // them is named, not the record whose numbers it shifts.
        { "wrapped records, a line short", xyzv, wrappedStates(3, 6, "0 7.5"),
            "Error in xyzv trajectory file, record 1 (line 4), at line 6: line 6 holds 2 numbers where the records "
            "before it hold 3: they lie over lines of 1, 3 and 3 numbers; a record of a .xyzv file holds 7" },
        { "twenty wrapped records, a line short", xyzv, wrappedStates(20, 6, "0 7.5"),
            "Error in xyzv trajectory file, record 1 (line 4), at line 6: line 6 holds 2 numbers where the records "
            "before it hold 3: they lie over lines of 1, 3 and 3 numbers; a record of a .xyzv file holds 7" },
        { "wrapped records, a line long", xyzv, wrappedStates(20, 14, "7000 2592000 0 0"),
            "Error in xyzv trajectory file, record 4 (line 13), at line 14: line 14 holds 4 numbers where the "
            "records before it hold 3: they lie over lines of 1, 3 and 3 numbers; a record of a .xyzv file holds "
            "7" },
        { "wrapped records, a date line with more", xyzv, wrappedStates(20, 4, "2451546 7000"),
            "Error in xyzv trajectory file, record 1 (line 4): line 4 holds 2 numbers where the records before it "
            "hold 1: they lie over lines of 1, 3 and 3 numbers; a record of a .xyzv file holds 7" },
        // The fault itself where the lines follow the layout.
        { "wrapped records, a word", xyzv, wrappedStates(4, 8, "7000 nan 0"),
            "Error in xyzv trajectory file, record 2 (line 7), at line 8: \"nan\" is no number; each value is a "
            "finite number" },
        { "wrapped records cut short by the end", xyzv, wrappedStates(3) + "2451548\n7000 0 0\n",
            "Error in xyzv trajectory file, record 3 (line 10): the file ends within the record" },
        { "records of every sound layout, then a time going back", xyz,
            "2451545 1 2 3 2451546 1 2 3\n2451547\n1 2 3\n2451548 1 2 3\n2451549\n1 2 3\n2451548.5 1 2 3\n",
            "Error in xyz trajectory file, record 5 (line 7): time earlier than the previous record's" },
        // Records run on regardless of line ends, ten numbers a line: the
        // last line, of whole records by chance, tells no layout.
        { "ten numbers a line", xyz,
            "2451545 1 2 3 2451546 1 2 3 2451547 1\n2 3 2451548 1 2 3 2451549 1 2 3\n"
            "2451550 1 2 3 2451551 1 2 3 2451552 1\n2 3 2451553 1 2 3 2451554 1\n",
            "Error in xyz trajectory file, record 9 (line 4): the file ends within the record" },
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
        // A refusal is expected as a debug message when no TextTableMessages is given. Only that
        // kind is compared, since a case with a repeated date can bring a warning besides the
        // refusal. The list holds exactly one message, so a fault must not be reported twice.
        EXPECT_EQ(messages.messages(QtDebugMsg), QStringList { c.message });
    }

    // Each names its own kind of file: a rotation table is no trajectory.
    const std::pair<Loader, QString> kinds[]
        = { { xyz, "trajectory file" }, { xyzv, "trajectory file" }, { q, "rotation file" } };
    for (const auto& [load, kind] : kinds) {
        // Nothing is written under this name, so opening it fails. The message then gives no
        // reason after the path, unlike those for files refused for what they are.
        const QString path = m_scratch.path("absent");
        testsupport::QtMessageCapture messages;
        EXPECT_FALSE(load(path));
        EXPECT_EQ(messages.messages(QtDebugMsg), QStringList { "Unable to open " + kind + " \"" + path + '"' });
    }
}

TEST_F(SampledTableFiles, DropsARecordRepeatingThePreviousTimeWithAWarning)
{
    testsupport::QtMessageCapture messages;
    // The first of the two records is kept, so the position at 0 is the origin and not (5, 5, 5).
    // From there to the next record the craft covers 86400 km in a day, which is 1 km/s. Had both
    // been kept, they would enclose an interval of no length, over which no velocity can be worked
    // out.
    const auto trajectory = loadXyzFile(write("2451545 0 0 0\n2451545 5 5 5\n2451546 86400 0 0\n"));
    ASSERT_TRUE(trajectory);
    EXPECT_EQ(trajectory->sampleCount(), 2u);
    EXPECT_EQ(trajectory->position(0.0), Eigen::Vector3d::Zero());
    EXPECT_EQ(trajectory->velocity(0.0), Eigen::Vector3d(1.0, 0.0, 0.0));
    EXPECT_EQ(messages.messages(QtWarningMsg),
        QStringList { "Warning in xyz trajectory file, record 1 (line 2): same time as the previous record; dropped" });

    // With the repeat dropped a single orientation is left, and the body does not turn. The
    // dropped record is a half turn about x, which would otherwise have to happen in no time at
    // all.
    const auto rotation = loadQuaternionFile(write("2451545 1 0 0 0\n2451545 0 1 0 0\n"), 0);
    ASSERT_TRUE(rotation);
    EXPECT_EQ(rotation->angularVelocity(0.0), Eigen::Vector3d::Zero());
}

// A caller that names the table's item takes the messages, with the path,
// and the reader writes none of its own.
TEST_F(SampledTableFiles, GivesItsMessagesToACallerWithThePathAndWritesNone)
{
    // This table has a repeated date and, further down, a short line, so the load fails after a
    // warning has already been given. Both must reach the caller. The short record is number 3,
    // which shows that a dropped record keeps its place in the count.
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
    // A message about a file that cannot be opened names the path itself, so it is not put in
    // front a second time as it is for the faults of records.
    EXPECT_EQ(unopened.error, "Unable to open rotation file \"" + absent + '"');
    EXPECT_TRUE(unopened.warnings.isEmpty());
    EXPECT_EQ(log.messages(), QStringList());
}

// A table without a record would leave the item's body at its centre, or in
// its frame's axes: a caller that names the item refuses it.
TEST_F(SampledTableFiles, GivesNoEmptyTableToACallerThatNamesTheItem)
{
    using Loader = std::function<bool(const QString&, TextTableMessages*)>;
    struct Case {
        const char* name;
        Loader load;
        QString message;
    };
    // The three readers share one file and differ only in the name of the format in their message.
    // No line is given with it, as there is no record to point at.
    const Case cases[] = {
        { ".xyz",
            [](const QString& path, TextTableMessages* messages) {
                return bool(loadXyzFile(path, MaxSampledTableRecords, messages));
            },
            "Error in xyz trajectory file: the file holds no record" },
        { ".xyzv",
            [](const QString& path, TextTableMessages* messages) {
                return bool(loadXyzvFile(path, MaxSampledTableRecords, messages));
            },
            "Error in xyzv trajectory file: the file holds no record" },
        { ".q",
            [](const QString& path, TextTableMessages* messages) {
                return bool(loadQuaternionFile(path, 0, MaxSampledTableRecords, messages));
            },
            "Error in .q orientation file: the file holds no record" },
    };
    // A byte-order mark, blank lines and comments, one of them indented: none of this may count as
    // a record, nor fail for a reason of its own.
    const QString path = write("\xEF\xBB\xBF# no records yet\n\n  # at all\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::QtMessageCapture log;
        TextTableMessages messages;
        EXPECT_FALSE(c.load(path, &messages));
        EXPECT_EQ(messages.error, path + ": " + c.message);
        EXPECT_TRUE(messages.warnings.isEmpty());
        // The same file is accepted when no messages are asked for, so the refusal above depends
        // on the caller alone. The log is checked after both loads: neither the refusal nor the
        // empty table may write to it.
        EXPECT_TRUE(c.load(path, nullptr));
        EXPECT_EQ(log.messages(), QStringList());
    }
}

TEST_F(SampledTableFiles, RefusesWhatIsNoDataFileWithoutWaiting)
{
    using Loader = std::function<bool(const QString&)>;
    // The kind of file in the message depends on what is loaded, so .xyz and .xyzv share one name
    // and .q has its own.
    const std::pair<Loader, QString> loaders[] = {
        { [](const QString& path) { return bool(loadXyzFile(path)); }, "trajectory file" },
        { [](const QString& path) { return bool(loadXyzvFile(path)); }, "trajectory file" },
        { [](const QString& path) { return bool(loadQuaternionFile(path, 0)); }, "rotation file" },
    };
    testsupport::HostileFiles hostile(m_scratch.path("."));
    // A file with only comments still gives an empty table; one without a byte is a failed copy.
    for (const auto& [load, kind] : loaders) {
        // The helper calls the loader and gets the text to expect from the second function, to
        // which it hands the path and the reason. The size limit of the readers is passed in as
        // well.
        hostile.expectEachRefused(
            load,
            [&kind = kind](const QString& path, const QString& reason) {
                // The reason follows the quoted path after a colon. The lambda captures kind
                // through an initialiser, because C++17 does not let a lambda capture a structured
                // binding directly.
                return "Unable to open " + kind + " \"" + path + "\": " + reason;
            },
            "2451545 1 2 3 4 5 6\n", QString(), MaxSampledTableBytes);
    }
}
