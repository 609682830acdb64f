/*
 * Builds small DE406 files in memory, writes them to a scratch directory and loads them back
 * through PlanetaryEphemeris::loadDe406. Each test takes the sound description from de406(),
 * alters fields where it needs a fault, and has deFile() turn it into bytes. Known coefficients
 * let the first test predict the state of every body it loads, while the refusal tests expect a
 * null result and an exact message. The last test reads the real data file, if it has been made,
 * and compares it with independent reference states.
 */
#include "app/ephemeris/planetary_ephemeris.h"

#include "common/constants.h"
#include "tests/support/hostile_files.h"
#include "tests/support/qt_message_capture.h"
#include "tests/support/scratch_directory.h"

#include <QDataStream>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

// In bytes: two dates and 3·242 = 726 coefficients, 728 doubles of 8 bytes. The 242 is the sum of
// coefficients times subintervals over the two tables below, so all three must change together.
constexpr int kRecordSize = 5824;

// The published DE406 layout: coefficients per coordinate and subintervals.
constexpr int kCoefficients[12] = { 14, 12, 9, 10, 6, 6, 6, 6, 6, 13, 12, 0 };
constexpr int kSubintervals[12] = { 4, 1, 2, 1, 1, 1, 1, 1, 1, 8, 1, 0 };

// A linear polynomial per coordinate whose constant term names the record,
// body, subinterval and axis, so that any mix-up shows.
double constantTerm(int record, int body, int subinterval, int axis)
{
    // The parts cannot overlap: axis stays below 3, subinterval below 8 and record below 2 in the
    // files whose values are read. Body 9, record 1, subinterval 7, axis 2 gives 10,010,702.
    return 1e6 * (body + 1) + 1e4 * record + 100.0 * subinterval + axis;
}

// What deFile() writes. The fields are independent, so the header can be made to contradict the
// data that follow it.
struct DeFile {
    qint32 deNumber = 406;
    double startDate = 2451536.5;
    double recordSpan = 64.0;
    int recordCount = 2;
    int datedRecordCount = 2; // records that the header's dates span
    // Has no default, unlike the other fields: start from de406(), which fills it.
    int layoutCoefficients[12];
    double earthMoonMassRatio = 81.30056;
};

QByteArray deFile(const DeFile& contents)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    // Blank title text. The loader expects the numbers to start at byte 2652, right after it.
    out.writeRawData(QByteArray(252 + 2400, ' ').constData(), 252 + 2400);
    out << contents.startDate << contents.startDate + contents.datedRecordCount * contents.recordSpan
        << contents.recordSpan << qint32(400) << 149597870.691 << contents.earthMoonMassRatio;
    // Offsets count doubles from 1 within a record, so the first body starts at 3, after the two
    // dates. With 14·4 coefficients on 3 axes it takes 168, and the next body starts at 171.
    qint32 offset = 3;
    for (int b = 0; b < 12; ++b) {
        out << offset << qint32(contents.layoutCoefficients[b]) << qint32(kSubintervals[b]);
        offset += 3 * contents.layoutCoefficients[b] * kSubintervals[b];
    }
    out << contents.deNumber;
    // The header fills two whole records, so the data start at byte 11,648 whatever the header
    // holds.
    const QByteArray padding(2 * kRecordSize - bytes.size(), '\0');
    out.writeRawData(padding.constData(), padding.size());
    // Follows recordCount, where the end date in the header follows datedRecordCount; a difference
    // between them makes a file shorter or longer than its dates.
    for (int r = 0; r < contents.recordCount; ++r) {
        const double recordStart = contents.startDate + r * contents.recordSpan;
        out << recordStart << recordStart + contents.recordSpan;
        for (int b = 0; b < 12; ++b) {
            for (int s = 0; s < kSubintervals[b]; ++s) {
                for (int axis = 0; axis < 3; ++axis) {
                    for (int k = 0; k < contents.layoutCoefficients[b]; ++k) {
                        // Only T0 and T1 are non-zero, and the slope differs by axis, so swapped
                        // axes show in the velocities too.
                        out << (k == 0 ? constantTerm(r, b, s, axis) : k == 1 ? 1000.0 * (axis + 1) : 0.0);
                    }
                }
            }
        }
    }
    return bytes;
}

DeFile de406()
{
    DeFile contents;
    std::copy(std::begin(kCoefficients), std::end(kCoefficients), contents.layoutCoefficients);
    return contents;
}

class PlanetaryEphemerisFile : public ::testing::Test {
protected:
    QString write(const QByteArray& bytes) { return m_scratch.write("de406.dat", bytes); }

    testsupport::ScratchDirectory m_scratch;
};

} // namespace

TEST_F(PlanetaryEphemerisFile, ReadsTwoRecordsIntoEveryBody)
{
    const DeFile contents = de406();
    const QByteArray bytes = deFile(contents);
    // Two header records and two data records: confirms that the tables above add up to
    // kRecordSize.
    ASSERT_EQ(bytes.size(), 4 * kRecordSize);
    const auto ephemeris = PlanetaryEphemeris::loadDe406(write(bytes));
    ASSERT_TRUE(ephemeris);
    EXPECT_EQ(ephemeris->earthMoonMassRatio, 81.30056);

    // Trajectory times are seconds from Julian date 2451545.0, so this start, 8.5 days earlier, is
    // −734,400 s.
    const double start = (contents.startDate - 2451545.0) * kSecondsPerDay;
    const double span = contents.recordSpan * kSecondsPerDay;
    for (int b = 0; b < 11; ++b) {
        SCOPED_TRACE(b);
        const ChebyshevPolyTrajectory* body = ephemeris->trajectory(b);
        ASSERT_TRUE(body);
        EXPECT_EQ(body->degree(), unsigned(kCoefficients[b] - 1));
        // Subintervals of successive records join into one run of equal segments: the body with 8
        // per record has 16.
        EXPECT_EQ(body->segmentCount(), 2 * kSubintervals[b]);
        EXPECT_EQ(body->startTime(), start);
        EXPECT_EQ(body->endTime(), start + 2 * span);

        // A quarter into the last subinterval of each record: τ = −0.5.
        const double length = span / kSubintervals[b];
        for (int r = 0; r < 2; ++r) {
            // The last subinterval catches a reader that stops early or mixes up the order of
            // subintervals and axes. At τ = −0.5 the linear term is −500·(axis + 1). The velocity
            // is the slope times dτ/dt = 2 / length: for body 2, with 32-day subintervals, 2000 /
            // 2,764,800 s on the first axis.
            const int s = kSubintervals[b] - 1;
            const double t = start + r * span + s * length + 0.25 * length;
            const tavril::StateVector state = body->state(t);
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(state.position[axis], constantTerm(r, b, s, axis) - 500.0 * (axis + 1), 1e-6);
                EXPECT_NEAR(state.velocity[axis], 2000.0 * (axis + 1) / length, 1e-12);
            }
        }
    }
    EXPECT_NEAR(ephemeris->trajectory(0)->period(), 0.24085 * 365.25 * kSecondsPerDay, 1e-6);
    EXPECT_FALSE(ephemeris->trajectory(10)->isPeriodic());
    // Index 11 is in the layout but has no coefficients; 12 and −1 lie outside it. None of them
    // has a trajectory.
    for (int index : { 11, 12, -1 }) {
        EXPECT_EQ(ephemeris->trajectory(index), nullptr);
    }
}

TEST_F(PlanetaryEphemerisFile, RefusesOtherNumbersTruncationsAndBadCounts)
{
    DeFile de405 = de406();
    de405.deNumber = 405;
    DeFile degreeTooHigh = de406();
    // 35 coefficients make degree 34, one above the highest accepted.
    degreeTooHigh.layoutCoefficients[3] = 35;
    DeFile noCoefficients = de406();
    noCoefficients.layoutCoefficients[10] = 0;
    DeFile zeroSpan = de406();
    zeroSpan.recordSpan = 0.0;
    DeFile moreRecordsThanBytes = de406();
    moreRecordsThanBytes.datedRecordCount = 1000000;

    struct Case {
        const char* name;
        QByteArray bytes;
        QString reason;
    };
    // The titles end at byte 2652 and the table of offsets and counts starts at 2696, so cuts at
    // 2000 and 2700 fall in the titles and in that table. The last cut drops a single double, the
    // smallest loss of a whole coefficient.
    const Case cases[] = {
        { "DE 405", deFile(de405), "it is DE405, not DE406" },
        { "cut inside the titles", deFile(de406()).left(2000), "the header record is cut short" },
        { "cut inside the header", deFile(de406()).left(2700), "the header record is cut short" },
        { "cut inside the last record", deFile(de406()).left(4 * kRecordSize - 8),
            "the file is shorter than its dates say" },
        { "degree above 33", deFile(degreeTooHigh), "bad coefficient or subinterval count" },
        { "body without coefficients", deFile(noCoefficients), "bad coefficient or subinterval count" },
        { "zero record span", deFile(zeroSpan), "bad start date, end date or record span" },
        { "dates beyond the records", deFile(moreRecordsThanBytes), "the file is shorter than its dates say" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(c.bytes);
        // Starts after the file is written and before it is loaded, so the comparison below also
        // fails on a second message.
        testsupport::QtMessageCapture messages;
        EXPECT_FALSE(PlanetaryEphemeris::loadDe406(path));
        EXPECT_EQ(messages.messages(), QStringList { "Invalid ephemeris file \"" + path + "\": " + c.reason });
    }
}

TEST_F(PlanetaryEphemerisFile, RefusesWhatIsNoDataFileWithoutWaitingOrAllocating)
{
    // The pipe's header dates span a million records of the full layout.
    DeFile millionRecords = de406();
    // No data are needed: the first 2856 bytes used below hold the header up to and past the DE
    // number, which ends at byte 2844. Its dates claim 5.8 GB of records, so memory must not be
    // reserved on their word alone.
    millionRecords.recordCount = 0;
    millionRecords.datedRecordCount = 1000000;
    testsupport::HostileFiles hostile(m_scratch.path("."));
    hostile.expectEachRefused([](const QString& path) { return bool(PlanetaryEphemeris::loadDe406(path)); },
        [](const QString& path, const QString& reason) {
            return "Invalid ephemeris file \"" + path + "\": " + reason;
        },
        deFile(millionRecords).left(2856), QString(), PlanetaryEphemeris::kMaxFileBytes);
}

TEST(PlanetaryEphemeris, DataDirectoryEphemerisAgreesWithDe430)
{
    const QString path = QStringLiteral(ORRELIS_DATA_DIR "/de406_1800-2100.dat");
    if (!QFile::exists(path)) {
        GTEST_SKIP() << "data/de406_1800-2100.dat not made yet (scripts/prepare-data.sh)";
    }
    const auto ephemeris = PlanetaryEphemeris::loadDe406(path);
    ASSERT_TRUE(ephemeris);

    // JPL's DE430 at 2020-01-01 06:00 TDB, from the kernel
    // de430_earth_sun_moon_20150101_20300101.bsp evaluated with python3-jplephem
    // (SPK segments 0→3, 0→10, and 3→301 minus 3→399 for the geocentric Moon).
    // The data file is fitted to a different integration (DE431 as swetest
    // samples it), which differs from DE430 by about 1.4 km for the
    // barycentre and the Sun and a few metres for the Moon.
    struct Case {
        int body;
        Eigen::Vector3d position;
        Eigen::Vector3d velocity;
        double positionTolerance;
    };
    // Bodies are in order the Earth-Moon barycentre, the Sun and the geocentric Moon. The Moon's
    // components are written as sums because the Earth's own offset from the barycentre, which is
    // subtracted, has the opposite sign. Its 10 m tolerance is far tighter than the 3 km of the
    // other two.
    const Case cases[] = {
        { 2, { -26093235.762472406, 133932893.95496699, 58063604.869131476 },
            { -29.83766036836105, -4.849159512067464, -2.1015878913249204 }, 3.0 },
        { 10, { -568577.7413719245, 1019712.6978034672, 445864.07238665613 },
            { -0.014460432190682932, -0.0033257508978463113, -0.001007189356218998 }, 3.0 },
        { 9,
            { 390196.1226931831 + 4799.426709265844, -56880.988618245436 - 699.6382591902749,
                -62513.98500872718 - 768.9243226782362 },
            { 0.19415756973139806 + 0.002388145273057314, 0.8703046286361277 + 0.010704779050709146,
                0.34458196420039044 + 0.004238370876419611 },
            0.01 },
    };
    // 7304.75 days, or 631,130,400 s; the .75 is 06:00, as Julian days begin at noon.
    const double t = (2458849.75 - 2451545.0) * kSecondsPerDay;
    for (const Case& c : cases) {
        const tavril::StateVector state = ephemeris->trajectory(c.body)->state(t);
        EXPECT_LT((state.position - c.position).norm(), c.positionTolerance) << "body " << c.body;
        EXPECT_LT((state.velocity - c.velocity).norm(), 5e-5) << "body " << c.body;
    }
    // Read from the real header, so it differs slightly from the rounded ratio in the files built
    // above.
    EXPECT_NEAR(ephemeris->earthMoonMassRatio, 81.3005690741906, 1e-9);
}
