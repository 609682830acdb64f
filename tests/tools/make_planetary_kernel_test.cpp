/*
 * Checks that the make_planetary_kernel tool turns a DE ephemeris into an SPK kernel giving the
 * same positions. A formula supplies Chebyshev coefficients for a small synthetic ephemeris, the
 * tool converts it, and the kernel is then evaluated by python3-jplephem and by the project's
 * SPICE code. The expected values come from summing the same formula directly, without going
 * through either file. The remaining tests want unreadable input refused and, where the data has
 * been prepared, the real kernel compared with the real ephemeris.
 */
#include "tests/tools/data_tool.h"

#include "app/ephemeris/planetary_ephemeris.h"
#include "common/constants.h"
#include "spice/SpiceUsr.h"
#include "tests/support/spice_toolkit_fixture.h"
#include "tools/de406_writer.h"

#include <QProcess>
#include <QTemporaryDir>

#include <Eigen/Core>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Three records of 64 days cover 192 days, up to JD 2451728.5. The start lies 8.5 days before
// J2000, so both negative and positive ephemeris times are tried.
constexpr double kStartJd = 2451536.5;
constexpr double kSpanDays = 64.0;
constexpr int kRecords = 3;
constexpr double kEarthMoonRatio = 81.3005690741906;
// Indices into the DE body list, counted from 0, not SPICE ids. The Moon's series is relative to
// the Earth, while the others used here are relative to the solar-system barycentre.
constexpr int kMoon = 9, kEmb = 2, kSun = 10;

// Coefficients that differ by record, body, subinterval, axis and degree, so
// that a mix-up of any of them changes the states.
double syntheticCoefficient(int record, int body, int subinterval, int axis, int k)
{
    // The sizes run from 1e6 km for body 0 to 1.1e7 km for body 10, and y has the opposite sign.
    // Each degree halves the amplitude, so the series falls off as a real one does.
    const double scale = 1.0e6 * (body + 1) * (axis == 1 ? -1.0 : 1.0);
    return scale * std::pow(0.5, k) * (1.0 + 0.1 * record + 0.01 * subinterval + 0.001 * axis)
        * std::cos(0.7 * k + body);
}

// The DE body's position (km) by Clenshaw's recurrence over its subinterval.
Eigen::Vector3d dePosition(int body, double jd)
{
    const De406Writer::BodyLayout layout = De406Writer::layout[body];
    // The clamp keeps the very end of the span in the last record: day 192 would give 192 / 64 =
    // 3, one past the end. Day 64 belongs to record 1, not to the end of record 0.
    const int record = std::min(kRecords - 1, int((jd - kStartJd) / kSpanDays));
    const double length = kSpanDays / layout.subintervals;
    const double recordStart = kStartJd + record * kSpanDays;
    const int sub = std::min(layout.subintervals - 1, int((jd - recordStart) / length));
    // Maps the subinterval to -1..1, where Chebyshev polynomials are defined. With 8-day
    // subintervals, day 20.3 falls in subinterval 2, which starts at day 16, and tau = 2 * 4.3 / 8
    // - 1 = 0.075.
    const double tau = 2.0 * (jd - recordStart - sub * length) / length - 1.0;
    Eigen::Vector3d p;
    for (int axis = 0; axis < 3; ++axis) {
        double b1 = 0.0, b2 = 0.0;
        // Runs from the highest degree down; degree 0 is left to the line after the loop, which
        // takes tau once instead of twice. With two coefficients the result is tau * c1 + c0.
        for (int k = layout.coefficients - 1; k >= 1; --k) {
            const double b0 = 2.0 * tau * b1 - b2 + syntheticCoefficient(record, body, sub, axis, k);
            b2 = b1;
            b1 = b0;
        }
        p[axis] = tau * b1 - b2 + syntheticCoefficient(record, body, sub, axis, 0);
    }
    return p;
}

QString writeSyntheticEphemeris(const QTemporaryDir& dir)
{
    De406Writer writer(kStartJd, kSpanDays, kRecords, 149597870.7, kEarthMoonRatio);
    for (int record = 0; record < kRecords; ++record)
        for (int body = 0; body < De406Writer::bodyCount; ++body)
            for (int sub = 0; sub < De406Writer::layout[body].subintervals; ++sub) {
                // One block holds all x coefficients, then all y, then all z, each from degree 0
                // upwards.
                std::vector<double> xyz;
                for (int axis = 0; axis < 3; ++axis)
                    for (int k = 0; k < De406Writer::layout[body].coefficients; ++k)
                        xyz.push_back(syntheticCoefficient(record, body, sub, axis, k));
                writer.setCoefficients(record, body, sub, xyz.data());
            }
    const QString path = dir.filePath(QStringLiteral("synthetic.dat"));
    QString error;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so does not compile in
    // a function that returns one.
    EXPECT_TRUE(writer.write(path, error)) << error.toStdString();
    return path;
}

// Expected state of a target relative to a centre (SPICE ids) from the DE
// coefficients, following the kernel's definitions.
Eigen::Vector3d expectedPosition(int target, double jd)
{
    const double ratio = kEarthMoonRatio;
    switch (target) {
    case 10: return dePosition(kSun, jd);
    // The Earth-Moon vector is split at the barycentre: the Moon gets 81.30 / 82.30 = 0.98785 of
    // it and the Earth -0.01215, so their difference is the whole vector again.
    case 301: return dePosition(kMoon, jd) * ratio / (1.0 + ratio);
    case 399: return -dePosition(kMoon, jd) / (1.0 + ratio);
    // These planet centres coincide with their barycentres 1, 2 and 4 in the kernel, so the offset
    // is exactly zero.
    case 199: case 299: case 499: return Eigen::Vector3d::Zero();
    default: return dePosition(target - 1, jd); // barycentres 1-9: DE bodies 0-8
    }
}

struct Pair {
    int target, center;
};
const Pair kPairs[] = { { 10, 0 }, { 1, 0 }, { 3, 0 }, { 5, 0 }, { 9, 0 }, { 301, 3 }, { 399, 3 }, { 199, 1 },
    { 499, 4 } };
// The first instant, the inside of record 0, the boundary between records 0 and 1, the inside of
// record 2, and a point shortly before the end.
const double kEpochs[] = { kStartJd + 0.0, kStartJd + 20.3, kStartJd + 64.0, kStartJd + 131.77, kStartJd + 191.9 };

QString makeKernel(const QTemporaryDir& dir)
{
    const QString kernel = dir.filePath(QStringLiteral("planets.bsp"));
    // The ephemeris is written while the arguments are being built, so it exists before the tool
    // starts. Both files live in dir, which must outlive every use of the returned path.
    const datatest::ToolRun run = datatest::runTool(QStringLiteral("make_planetary_kernel"),
        { QStringLiteral("--ephemeris"), writeSyntheticEphemeris(dir), kernel });
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return kernel;
}

// Needs a suite name of its own, since GoogleTest does not allow TEST and TEST_F in one suite.
class MakePlanetaryKernelInSpice : public testsupport::SpiceToolkitFixture {
};

} // namespace

// python3-jplephem reads the kernel as an independent SPK reader.
TEST(MakePlanetaryKernel, JplephemReadsTheCoefficientsBack)
{
    QTemporaryDir dir;
    const QString kernel = makeKernel(dir);
    // Prints the number of segments first, then one line of x y z for each "centre,target,jd"
    // argument. A failed assert in the script ends Python with a nonzero exit code.
    QString script = QStringLiteral(
        "import sys\nfrom jplephem.spk import SPK\nk = SPK.open(sys.argv[1])\n"
        "for s in k.segments:\n    assert s.data_type == 2 and s.frame == 1, s\n"
        "print(len(k.segments))\n"
        "for c, t, jd in [tuple(float(x) for x in a.split(',')) for a in sys.argv[2:]]:\n"
        "    p = k[int(c), int(t)].compute(jd)\n    print('%.9f %.9f %.9f' % tuple(p))\n");
    QStringList arguments { QStringLiteral("-c"), script, kernel };
    for (const Pair& pair : kPairs)
        for (double jd : kEpochs)
            arguments << QStringLiteral("%1,%2,%3").arg(pair.center).arg(pair.target).arg(jd, 0, 'f', 6);
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), arguments);
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QList<QByteArray> lines = python.readAllStandardOutput().trimmed().split('\n');
    // 9 pairs at 5 epochs and the count line make 46 lines. This must hold before the lines are
    // indexed below, in the same order as the arguments were added.
    ASSERT_EQ(lines.size(), 1 + int(std::size(kPairs) * std::size(kEpochs)));
    EXPECT_EQ(lines[0].trimmed(), "15");
    int line = 1;
    for (const Pair& pair : kPairs)
        for (double jd : kEpochs) {
            const QList<QByteArray> fields = lines[line++].split(' ');
            ASSERT_EQ(fields.size(), 3);
            const Eigen::Vector3d got(fields[0].toDouble(), fields[1].toDouble(), fields[2].toDouble());
            const Eigen::Vector3d expected = expectedPosition(pair.target, jd);
            // The floor of 1 km matters for the zero offsets of 199 and 499: a purely relative
            // limit would be 0, and 0 < 0 fails.
            EXPECT_LT((got - expected).norm(), 1e-6 * std::max(1.0, expected.norm()))
                << pair.target << " from " << pair.center << " at JD " << jd;
        }
}

// The project's SPICE subset chains the segments: the Earth from the Sun goes
// through the Earth-Moon barycentre and the solar-system barycentre.
TEST_F(MakePlanetaryKernelInSpice, SubsetGivesTheEphemerisStates)
{
    QTemporaryDir dir;
    const QString kernel = makeKernel(dir);
    ASSERT_TRUE(load(kernel.toStdString()));
    for (double jd : kEpochs) {
        // SPICE counts seconds from J2000; the first epoch is -8.5 * 86400 = -734400.
        const double et = (jd - kJ2000JulianDate) * 86400.0;
        struct Case {
            int target, observer;
            Eigen::Vector3d expected;
        };
        const Eigen::Vector3d earth = dePosition(kEmb, jd) - dePosition(kMoon, jd) / (1.0 + kEarthMoonRatio);
        const Case cases[] = {
            { 399, 10, earth - dePosition(kSun, jd) },
            { 301, 399, dePosition(kMoon, jd) },
            { 499, 10, dePosition(3, jd) - dePosition(kSun, jd) },
            { 5, 399, dePosition(4, jd) - earth },
        };
        for (const Case& c : cases) {
            SpiceDouble state[6], lightTime;
            spkgeo_c(c.target, et, "J2000", c.observer, state, &lightTime);
            // Stops here because state holds nothing usable after a SPICE error.
            ASSERT_FALSE(failed_c()) << c.target;
            EXPECT_LT((Eigen::Vector3d(state[0], state[1], state[2]) - c.expected).norm(), 1e-6 * c.expected.norm())
                << c.target << " from " << c.observer << " at JD " << jd;
            // Velocity against a central difference of the positions, away
            // from the ends of subintervals (every 8 days at the finest), where
            // the synthetic polynomials jump.
            const double h = 60.0;
            // Days 0 and 64 have phase 0 and are skipped; at day 0 the earlier sample would also
            // lie before the kernel's coverage. Days 20.3, 131.77 and 191.9 have phases 4.3, 3.77
            // and 7.9 and are checked.
            const double phase = std::fmod(jd - kStartJd, 8.0);
            if (phase < h / 86400.0 || phase > 8.0 - h / 86400.0)
                continue;
            SpiceDouble s1[6], s2[6];
            spkgeo_c(c.target, et - h, "J2000", c.observer, s1, &lightTime);
            spkgeo_c(c.target, et + h, "J2000", c.observer, s2, &lightTime);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(state[3 + i], (s2[i] - s1[i]) / (2 * h), 1e-6 * std::abs(state[3 + i]) + 1e-9);
        }
    }
}

TEST(MakePlanetaryKernel, RefusesAnUnreadableEphemeris)
{
    QTemporaryDir dir;
    datatest::writeFile(dir.filePath(QStringLiteral("short.dat")), QByteArray(100, 'x'));
    const QString kernel = dir.filePath(QStringLiteral("planets.bsp"));
    // One input is too short and the other does not exist; neither may leave a kernel behind.
    for (const QString& input : { dir.filePath(QStringLiteral("short.dat")), dir.filePath(QStringLiteral("none.dat")) }) {
        const datatest::ToolRun run = datatest::runTool(
            QStringLiteral("make_planetary_kernel"), { QStringLiteral("--ephemeris"), input, kernel });
        EXPECT_EQ(run.exitCode, 1) << run.output.toStdString();
        EXPECT_FALSE(QFile::exists(kernel));
    }
}

// The prepared kernel against the prepared ephemeris as the program reads it.
TEST_F(MakePlanetaryKernelInSpice, PreparedKernelMatchesTheBuiltInEphemeris)
{
    const QString kernel = datatest::dataDirectoryFile(QStringLiteral("kernels/planets_1800-2100.bsp"));
    const QString ephemeris = datatest::dataDirectoryFile(QStringLiteral("de406_1800-2100.dat"));
    if (kernel.isEmpty() || ephemeris.isEmpty())
        GTEST_SKIP() << "scripts/prepare-data.sh has not made the kernel and the ephemeris";
    const std::unique_ptr<PlanetaryEphemeris> de = PlanetaryEphemeris::loadDe406(ephemeris);
    ASSERT_TRUE(de);
    ASSERT_TRUE(load(kernel.toStdString()));
    const double mu = de->earthMoonMassRatio;
    // Years from J2000, here 1810 to 2099, all inside the 1800-2100 range of both files.
    for (double year : { -190.0, -25.5, 0.0, 13.7, 99.0 }) {
        const double t = year * 365.25 * 86400.0;
        const Eigen::Vector3d sun = de->trajectory(10)->position(t);
        const Eigen::Vector3d earth = de->trajectory(2)->position(t) - de->trajectory(9)->position(t) / (1.0 + mu);
        struct Case {
            int target;
            Eigen::Vector3d expected;
        };
        const Case cases[] = {
            { 399, earth - sun },
            { 301, earth + de->trajectory(9)->position(t) - sun },
            { 599, Eigen::Vector3d::Zero() }, // no planet centres of the giant planets
            { 5, de->trajectory(4)->position(t) - sun },
            { 9, de->trajectory(8)->position(t) - sun },
        };
        for (const Case& c : cases) {
            SpiceDouble state[6], lightTime;
            spkgeo_c(c.target, t, "J2000", 10, state, &lightTime);
            // The error is the expected result. It has to be reset, or failed_c would still report
            // it for the two cases that follow.
            if (c.target == 599) {
                EXPECT_TRUE(failed_c());
                reset_c();
                continue;
            }
            ASSERT_FALSE(failed_c()) << c.target;
            // An absolute limit of 1e-3 km, one metre, whatever the distance of the body.
            EXPECT_LT((Eigen::Vector3d(state[0], state[1], state[2]) - c.expected).norm(), 1e-3)
                << c.target << " in year " << 2000 + year;
        }
    }
}
