/*
 * Checks make_planetary_ephemeris by reading its binary output with a small reader of its own,
 * DeFile, and comparing the positions with those the swetest program prints. The header and record
 * layout are verified first, as the position code relies on the pointer table and record times
 * found there. Positions are in kilometres: planets and Sun from the solar-system barycentre, the
 * Moon from the Earth. The last test applies the same checks to the prepared data file and skips
 * if there is none.
 */
#include "tests/tools/data_tool.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <Eigen/Core>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// 728 doubles of 8 bytes. The pointer table agrees: its last used block starts at 693 and holds 3
// x 12 values, ending at 728.
constexpr int recordBytes = 5824;
// Rows of the header's pointer table, counted from 0.
constexpr int mercury = 0, emb = 2, moon = 9, sun = 10;

// A DE binary ephemeris read by its published byte layout.
struct DeFile {
    // The whole file; the accessors decode from it at each call and do not check its length
    // themselves.
    QByteArray bytes;

    double startJd() const { return datatest::bigEndianDouble(bytes, 2652); }
    double endJd() const { return datatest::bigEndianDouble(bytes, 2660); }
    double spanDays() const { return datatest::bigEndianDouble(bytes, 2668); }
    int constantCount() const { return int(datatest::bigEndianUint32(bytes, 2676)); }
    double au() const { return datatest::bigEndianDouble(bytes, 2680); }
    double earthMoonMassRatio() const { return datatest::bigEndianDouble(bytes, 2688); }
    int pointer(int body, int field) const
    {
        // Three 32-bit integers a body: the 1-based position of its first coefficient in a record,
        // the coefficients per axis, and the subintervals per record. Twelve bodies take 144 bytes
        // and end at 2840, where the DE number stands.
        return int(datatest::bigEndianUint32(bytes, 2696 + 12 * body + 4 * field));
    }
    int deNumber() const { return int(datatest::bigEndianUint32(bytes, 2840)); }
    QByteArray title(int line) const { return bytes.mid(84 * line, 84); }
    // The names follow the three title lines of 84 bytes, hence 252, and are padded to six
    // characters.
    QByteArray constantName(int i) const { return bytes.mid(252 + 6 * i, 6).trimmed(); }
    double constantValue(int i) const { return datatest::bigEndianDouble(bytes, recordBytes + 8 * i); }
    int recordCount() const { return int((endJd() - startJd()) / spanDays()); }
    double coefficient(int record, int index) const
    {
        // The first two records hold the header and the constants' values, so data record 0 is the
        // file's third. The 64-bit product keeps the offset from overflowing in long files.
        return datatest::bigEndianDouble(bytes, qint64(2 + record) * recordBytes + 8 * qint64(index));
    }

    // Clenshaw's recurrence over the body's subinterval holding jd (km).
    Eigen::Vector3d position(int body, double jd) const
    {
        const int n = pointer(body, 1), subintervals = pointer(body, 2);
        // jd must lie between startJd() and endJd(). At endJd() itself the division gives one past
        // the last record, so the index is clamped, and so is the subinterval below.
        const int record = std::min(recordCount() - 1, int((jd - startJd()) / spanDays()));
        const double length = spanDays() / subintervals;
        const double recordStart = startJd() + record * spanDays();
        const int sub = std::min(subintervals - 1, int((jd - recordStart) / length));
        // Maps the subinterval to -1 to 1, the range of Chebyshev polynomials. For the Moon at JD
        // 2451545.0 in a record starting at 2451536.5, the length is 8 days, sub is 1 and tau is
        // -0.875.
        const double tau = 2.0 * (jd - recordStart - sub * length) / length - 1.0;
        Eigen::Vector3d p;
        for (int axis = 0; axis < 3; ++axis) {
            // Coefficients are stored by subinterval, then axis, then degree; the pointer counts
            // from 1, hence the -1. The Moon's y in subinterval 1 starts at 380 + 4 x 13 = 432.
            const int first = pointer(body, 0) - 1 + (sub * 3 + axis) * n;
            double b1 = 0.0, b2 = 0.0;
            for (int k = n - 1; k >= 1; --k) {
                const double b0 = 2.0 * tau * b1 - b2 + coefficient(record, first + k);
                b2 = b1;
                b1 = b0;
            }
            p[axis] = tau * b1 - b2 + coefficient(record, first);
        }
        return p;
    }

    Eigen::Vector3d earth(double jd) const
    {
        // The file stores the Earth-Moon barycentre and the Moon as seen from the Earth. The Earth
        // lies opposite the Moon at 1/82.3 of their distance, roughly 4700 km, so leaving this out
        // would far exceed the 1 km tolerance.
        return position(emb, jd) - position(moon, jd) / (1.0 + earthMoonMassRatio());
    }
};

DeFile readDeFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return DeFile { file.readAll() };
}

// Geometric ICRS position from swetest itself, in km.
Eigen::Vector3d swetestPosition(const char* body, bool barycentric, double jd)
{
    // The file holds geometric positions, so light time, aberration and light deflection are all
    // switched off; otherwise swetest would give apparent places.
    QStringList arguments { QStringLiteral("-bj%1").arg(jd, 0, 'f', 6), QStringLiteral("-p") + QLatin1String(body),
        QStringLiteral("-fx"), QStringLiteral("-eswe"), QStringLiteral("-j2000"), QStringLiteral("-icrs"),
        QStringLiteral("-true"), QStringLiteral("-noaberr"), QStringLiteral("-nodefl"), QStringLiteral("-ep"),
        QStringLiteral("-head") };
    if (barycentric)
        arguments << QStringLiteral("-bary");
    QProcess process;
    process.start(QStringLiteral("swetest"), arguments);
    EXPECT_TRUE(process.waitForFinished()) << "swetest must be installed (scripts/setup.sh)";
    // simplified() reduces runs of spaces and the line end, so a good answer splits into exactly
    // three numbers. Missing ones leave zeros in p.
    const QList<QByteArray> fields = process.readAllStandardOutput().simplified().split(' ');
    EXPECT_EQ(fields.size(), 3);
    Eigen::Vector3d p = Eigen::Vector3d::Zero();
    // swetest prints astronomical units; the factor is the same one the file's header must carry.
    for (int i = 0; i < 3 && i < fields.size(); ++i)
        p[i] = fields[i].toDouble() * 149597870.7;
    return p;
}

void expectDe406Header(const DeFile& de, double startJd, int records)
{
    // The accessors below read fixed offsets within the first two records, so a shorter file has
    // to stop here.
    ASSERT_GE(de.bytes.size(), 2 * recordBytes);
    EXPECT_EQ(de.bytes.size(), qint64(2 + records) * recordBytes);
    EXPECT_TRUE(de.title(0).contains("DE406 layout")) << de.title(0).toStdString();
    EXPECT_TRUE(de.title(1).startsWith("Start Epoch: JED=")) << de.title(1).toStdString();
    EXPECT_TRUE(de.title(1).contains("swetest")) << de.title(1).toStdString();
    EXPECT_TRUE(de.title(2).startsWith("Final Epoch: JED=")) << de.title(2).toStdString();
    EXPECT_EQ(de.startJd(), startJd);
    EXPECT_EQ(de.spanDays(), 64.0);
    EXPECT_EQ(de.endJd(), startJd + 64.0 * records);
    EXPECT_EQ(de.deNumber(), 406);
    EXPECT_EQ(de.au(), 149597870.7);
    // DE431's Earth/Moon mass ratio, the source's.
    EXPECT_DOUBLE_EQ(de.earthMoonMassRatio(), 81.3005690741906);
    ASSERT_EQ(de.constantCount(), 4);
    EXPECT_EQ(de.constantName(0), "DENUM");
    EXPECT_EQ(de.constantValue(0), 406.0);
    EXPECT_EQ(de.constantName(2), "EMRAT");
    // The mass ratio is stored twice, as a header field and as a named constant, and both must
    // agree.
    EXPECT_EQ(de.constantValue(2), de.earthMoonMassRatio());

    // DE406's coefficient pointers, counts and subintervals (header group 1050).
    const int expected[12][3] = { { 3, 14, 4 }, { 171, 12, 1 }, { 207, 9, 2 }, { 261, 10, 1 }, { 291, 6, 1 },
        { 309, 6, 1 }, { 327, 6, 1 }, { 345, 6, 1 }, { 363, 6, 1 }, { 381, 13, 8 }, { 693, 12, 1 }, { 0, 0, 0 } };
    for (int body = 0; body < 12; ++body)
        for (int field = 0; field < 3; ++field)
            EXPECT_EQ(de.pointer(body, field), expected[body][field]) << "body " << body << " field " << field;

    for (int record = 0; record < de.recordCount(); ++record) {
        // Each record opens with its own start and end date, which is why the first body's pointer
        // is 3. Checking both against the grid shows that the records follow one another without
        // gaps.
        EXPECT_EQ(de.coefficient(record, 0), startJd + 64.0 * record);
        EXPECT_EQ(de.coefficient(record, 1), startJd + 64.0 * (record + 1));
    }
}

void expectEarthAndMoonMatchSwetest(const DeFile& de, std::initializer_list<double> epochs)
{
    for (double jd : epochs) {
        // The Earth is compared from the barycentre, the Moon from the Earth, as the file stores
        // it; its much smaller distance allows a limit of 10 metres.
        EXPECT_LT((de.earth(jd) - swetestPosition("C", true, jd)).norm(), 1.0) << "Earth at JD " << jd;
        EXPECT_LT((de.position(moon, jd) - swetestPosition("1", false, jd)).norm(), 0.01) << "Moon at JD " << jd;
    }
}

} // namespace

TEST(PlanetaryEphemerisTool, WritesDe406LayoutWithEarthAndMoonAsSwetestGivesThem)
{
    QTemporaryDir directory;
    const QString output = directory.filePath(QStringLiteral("de.dat"));
    // Two records from the real file's record grid, around J2000.
    const datatest::ToolRun run = datatest::runTool(QStringLiteral("make_planetary_ephemeris"),
        { QStringLiteral("--start-jd"), QStringLiteral("2451536.5"), QStringLiteral("--end-jd"),
            QStringLiteral("2451601"), output });
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const DeFile de = readDeFile(output);
    // The first record ends at 2451600.5, so the requested end, 2451601, needs a second one: the
    // range is rounded up to whole records.
    expectDe406Header(de, 2451536.5, 2);
    // J2000, between samples, and on each side of the boundary between the records.
    expectEarthAndMoonMatchSwetest(de, { 2451545.0, 2451545.3, 2451600.4, 2451600.6 });
    // The Sun and Mercury, relative to the solar-system barycentre.
    EXPECT_LT((de.position(sun, 2451570.37) - swetestPosition("0", true, 2451570.37)).norm(), 1.0);
    EXPECT_LT((de.position(mercury, 2451570.37) - swetestPosition("2", true, 2451570.37)).norm(), 1.0);
}

TEST(PlanetaryEphemerisTool, FailsWithoutWritingOnBadRangesAndBrokenSampling)
{
    QTemporaryDir directory;
    const QString output = directory.filePath(QStringLiteral("de.dat"));
    struct Case {
        QStringList arguments;
        const char* message;
    };
    // NaN compares false with everything, so the range check has to refuse it as well. /bin/false
    // stands in for a swetest that starts but fails.
    const Case cases[] = {
        { { QStringLiteral("--start-jd"), QStringLiteral("2451600.5"), QStringLiteral("--end-jd"),
              QStringLiteral("2451536.5") },
            "end after the start" },
        { { QStringLiteral("--start-jd"), QStringLiteral("nan") }, "end after the start" },
        { { QStringLiteral("--samples"), QStringLiteral("3") }, "--samples" },
        // Before 1800 the source has no data and swetest falls back to a coarser theory.
        { { QStringLiteral("--start-jd"), QStringLiteral("2378400.5"), QStringLiteral("--end-jd"),
              QStringLiteral("2378401") },
            "unexpected output" },
        { { QStringLiteral("--swetest"), QStringLiteral("/bin/false") }, "cannot run /bin/false" },
    };
    for (const Case& c : cases) {
        const datatest::ToolRun run
            = datatest::runTool(QStringLiteral("make_planetary_ephemeris"), QStringList(c.arguments) << output);
        EXPECT_NE(run.exitCode, 0) << c.message;
        EXPECT_TRUE(run.output.contains(QLatin1String(c.message))) << run.output.toStdString();
        // A failed run must leave no output file, not even a partial one.
        EXPECT_FALSE(QFile::exists(output)) << c.message;
    }
}

TEST(PlanetaryEphemerisTool, DataDirectoryCovers1800To2100)
{
    const QString path = datatest::dataDirectoryFile(QStringLiteral("de406_1800-2100.dat"));
    if (path.isEmpty())
        GTEST_SKIP() << "data/de406_1800-2100.dat not made yet (scripts/prepare-data.sh)";
    const DeFile de = readDeFile(path);
    // 1800-01-17 on the record grid of JPL's DE406, 1718 records to 2101-01-31.
    expectDe406Header(de, 2378512.5, 1718);
    // endJd() is the one date that depends on the clamping in position(): without it the index
    // would be 1718, past the last record.
    expectEarthAndMoonMatchSwetest(de, { 2451545.0, 2378527.5, 2488234.5, de.endJd() });
}
