/*
 * Checks that Chebyshev trajectory files load correctly and that unusable ones are refused with a
 * message. chebpoly() builds a file image in memory, the fixture writes it to its scratch
 * directory, and the loader gets the resulting path. A good file must give a trajectory and no
 * message; a broken or missing one must give a null result and a debug message that quotes the
 * path. The message capture has to exist before the loader runs, or the message is not recorded
 * for the comparison.
 */
#include "app/ephemeris/chebyshev_trajectory_file.h"

#include "tests/support/hostile_files.h"
#include "tests/support/qt_message_capture.h"
#include "tests/support/scratch_directory.h"

#include <QDataStream>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct Header {
    quint32 segmentCount;
    quint32 degree;
    double segmentStart;
    double segmentLength;
};

// Puts an 8-byte magic, a 24-byte header and the coefficients one after another, so the first
// coefficient sits at byte 32. A complete file needs segmentCount · 3 · (degree + 1) values; the
// count is not checked here, which lets tests build truncated files. The magic must point to at
// least 8 characters.
QByteArray chebpoly(const Header& header, const std::vector<double>& coefficients, const char* magic = "CHEBPOLY")
{
    QByteArray bytes(magic, 8);
    QDataStream out(&bytes, QIODevice::Append);
    // QDataStream writes big-endian by default, so the order must be set before the first value
    // goes out.
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    out << header.segmentCount << header.degree << header.segmentStart << header.segmentLength;
    for (double value : coefficients) {
        out << value;
    }
    return bytes;
}

class ChebyshevTrajectoryFile : public ::testing::Test {
protected:
    QString write(const QByteArray& bytes) { return m_scratch.write("trajectory.cheb", bytes); }

    testsupport::ScratchDirectory m_scratch;
};

} // namespace

TEST_F(ChebyshevTrajectoryFile, ReadsSegmentsAndIgnoresTrailingBytes)
{
    // Two segments of degree 1 take 2 · 3 · 2 = 12 values. The second segment, from 110 to 120,
    // has the values 7 to 12, one pair per axis: x = 7 + 8τ, y = 9 + 10τ, z = 11 + 12τ.
    QByteArray bytes = chebpoly({ 2, 1, 100.0, 10.0 }, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 });
    bytes.append("trailing");
    testsupport::QtMessageCapture messages;
    auto trajectory = loadChebyshevTrajectoryFile(write(bytes));
    ASSERT_TRUE(trajectory);
    EXPECT_TRUE(messages.messages().isEmpty());
    EXPECT_EQ(trajectory->degree(), 1u);
    EXPECT_EQ(trajectory->segmentCount(), 2);
    EXPECT_EQ(trajectory->startTime(), 100.0);
    EXPECT_EQ(trajectory->endTime(), 120.0);
    // Mid-segment τ = 0 leaves the constant terms; the slope is a1 · 2 / length.
    const tavril::StateVector state = trajectory->state(115.0);
    EXPECT_EQ(state.position, Eigen::Vector3d(7.0, 9.0, 11.0));
    EXPECT_EQ(state.velocity, Eigen::Vector3d(8.0, 10.0, 12.0) * 2.0 / 10.0);
}

TEST_F(ChebyshevTrajectoryFile, RefusesBrokenFilesWithAMessage)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Complete data for one segment of degree 0, so a bad header value is not masked by missing
    // coefficients.
    const std::vector<double> one(3, 1.0);
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message; // followed by the quoted path, or wrapped around it
    };
    // Degree 34 comes with all 3 · 35 = 105 values, so only the degree is wrong. The cut header
    // keeps 20 bytes: the magic and 12 of its own 24. In the last case 2 · 1e308 exceeds the
    // largest double, about 1.8e308, though start and length are each finite.
    const Case cases[] = {
        { "last letter of the magic", chebpoly({ 1, 0, 0.0, 1.0 }, one, "CHEBPOLX"),
            " is not a Chebyshev polynomial trajectory file." },
        { "shorter than the magic", QByteArray("CHEB"), " is not a Chebyshev polynomial trajectory file." },
        { "header cut short", chebpoly({ 1, 0, 0.0, 1.0 }, {}).left(20),
            "Error reading header from Chebyshev polynomial file " },
        { "cut inside the coefficients", chebpoly({ 2, 0, 0.0, 1.0 }, { 1, 2, 3, 4, 5 }),
            "Error reading coefficients from Chebyshev polynomial file " },
        { "count far beyond the size", chebpoly({ 0x7fffffff, 33, 0.0, 1.0 }, one),
            "Error reading coefficients from Chebyshev polynomial file " },
        { "degree 34", chebpoly({ 1, 34, 0.0, 1.0 }, std::vector<double>(105, 1.0)),
            "Degree 34 above 33 in Chebyshev polynomial file " },
        { "no segment", chebpoly({ 0, 0, 0.0, 1.0 }, {}), "No segment in Chebyshev polynomial file " },
        { "count beyond a signed int", chebpoly({ 0x80000000u, 0, 0.0, 1.0 }, one),
            "Segment count 2147483648 too large in Chebyshev polynomial file " },
        { "zero length", chebpoly({ 1, 0, 0.0, 0.0 }, one),
            "Invalid segment start or length in Chebyshev polynomial file " },
        { "negative length", chebpoly({ 1, 0, 0.0, -5.0 }, one),
            "Invalid segment start or length in Chebyshev polynomial file " },
        { "NaN length", chebpoly({ 1, 0, 0.0, nan }, one),
            "Invalid segment start or length in Chebyshev polynomial file " },
        { "infinite length", chebpoly({ 1, 0, 0.0, infinity }, one),
            "Invalid segment start or length in Chebyshev polynomial file " },
        { "NaN start", chebpoly({ 1, 0, nan, 1.0 }, one),
            "Invalid segment start or length in Chebyshev polynomial file " },
        { "end overflows", chebpoly({ 2, 0, 0.0, 1e308 }, std::vector<double>(6, 1.0)),
            "Invalid segment start or length in Chebyshev polynomial file " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(c.bytes);
        const QString quotedPath = '"' + path + '"';
        const QString message = QString(c.message);
        // A leading space marks a text that follows the path and needs "File " before it; the
        // other texts end with a space and take the quoted path after them.
        const QString expected = message.startsWith(' ') ? "File " + quotedPath + message : message + quotedPath;
        testsupport::QtMessageCapture messages;
        EXPECT_FALSE(loadChebyshevTrajectoryFile(path));
        // Comparing the whole list also fails on a second debug message, not just on a wrong one.
        EXPECT_EQ(messages.messages(QtDebugMsg), QStringList { expected });
    }
}

TEST_F(ChebyshevTrajectoryFile, MissingFileIsReported)
{
    const QString path = m_scratch.path("absent.cheb");
    testsupport::QtMessageCapture messages;
    EXPECT_FALSE(loadChebyshevTrajectoryFile(path));
    EXPECT_EQ(messages.messages(QtDebugMsg),
        QStringList { "Unable to open Chebyshev polynomial trajectory file \"" + path + '"' });
}

TEST_F(ChebyshevTrajectoryFile, RefusesWhatIsNoDataFileWithoutWaitingOrAllocating)
{
    testsupport::HostileFiles hostile(m_scratch.path("."));
    // The pipe's header declares 4,000,000 segments of degree 33: 3.3 GB of coefficients.
    hostile.expectEachRefused([](const QString& path) { return bool(loadChebyshevTrajectoryFile(path)); },
        [](const QString& path, const QString& reason) {
            return "Unable to open Chebyshev polynomial trajectory file \"" + path + "\": " + reason;
        },
        chebpoly({ 4000000, 33, 0.0, 1.0 }, {}), QString(), MaxChebyshevFileBytes);
}
