/*
 * Compares rotations, clock conversions and C-kernel attitudes from real kernels with reference
 * values, then evaluates the kernels of the whole collection and finally damaged copies of three
 * of them. RealOrientation adds helpers that turn calendar dates into ephemeris time, clock fields
 * into ticks and geodetic coordinates into vectors, and the tests pass these to the fixture's
 * rotation and state transform calls. The order of loading matters: a leapseconds kernel comes
 * before any UTC conversion, and a binary kernel comes last wherever kernels().back() is taken to
 * be the file just loaded. Pool and registry are shared, so tests that go through several files
 * unload them in between.
 */
#include "SpiceUsr.h"
#include "common/constants.h"
#include "spice/calendar.h"
#include "spice/ck_file.h"
#include "spice/daf_file.h"
#include "spice/kernel_pool.h"
#include "spice/kernel_registry.h"
#include "spice/pck_file.h"
#include "spice/spacecraft_clock.h"
#include "spice/time_system_constants.h"

#include "tests/support/spice_toolkit_fixture.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <random>

// Orientations, clocks and attitudes from the real kernels in the shared data,
// against the values that the toolkit computed for them (REFERENCE_VALUES.md there).

namespace {

using RowMajor3 = Eigen::Matrix<double, 3, 3, Eigen::RowMajor>;
using Vector6 = Eigen::Matrix<double, 6, 1>;

// a * b^T is the rotation that leads from one orientation to the other, and its angle, in radians,
// is the same if a and b change places. Both must be proper rotations.
double angleBetween(const Eigen::Matrix3d& a, const Eigen::Matrix3d& b)
{
    return Eigen::AngleAxisd(a * b.transpose()).angle();
}

// Holds no state of its own. Its helpers read the pool and the clocks of whatever is loaded, so a
// test must load the kernels first.
class RealOrientation : public testsupport::SpiceToolkitFixture {
protected:
    bool loadData(const char* file) { return load(testsupport::spiceDataFile(file)); }

    // Ephemeris time of a UTC calendar instant as the toolkit's str2et makes it
    // (TDT = UTC + TAI-UTC + 32.184 s, then TDB by the leapseconds kernel's formula).
    static double etFromUtc(int year, int month, int day, double secondOfDay, double taiMinusUtc)
    {
        spice::TimeSystemConstants times;
        // The constants must be available when this runs, so callers load a leapseconds kernel
        // beforehand.
        EXPECT_TRUE(times.load());
        // Ephemeris time is 0 at noon of 2000 JAN 1, hence the half day taken off. For 2005 JAN 1,
        // 1827 days give 157809600 s, and with 32 + 32.184 s the TDT is 157809664.184.
        const double utc
            = static_cast<double>(spice::dayNumberFromGregorian(year, month, day)) * 86400.0 - 43200.0 + secondOfDay;
        // TAI-UTC is passed in by the caller and not looked up, so it must fit the date: 18 s in
        // 1979, 25 s in 1990 and 32 s in 2004 and 2005.
        return times.tdbFromTdt(utc + taiMinusUtc + 32.184);
    }

    // Finds the clock by spacecraft code, such as -82, whose kernel has to be loaded. The result
    // refers to a clock that the caller does not own.
    static const spice::SpacecraftClock& clock(int id)
    {
        const spice::SpacecraftClock* found = nullptr;
        spice::MissingLink missing;
        EXPECT_EQ(spice::SpacecraftClock::find(id, found, missing), spice::LinkStatus::Linked) << missing.reason;
        return *found;
    }

    static std::vector<double> poolNumbers(const std::string& name)
    {
        const spice::PoolValues* values = spice::KernelPool::instance().find(name);
        return values != nullptr && values->numeric ? values->numbers : std::vector<double>();
    }

    // Encoded SCLK of a type 1 clock reading (partition and field counts), from
    // the partitions, moduli and offsets of the loaded SCLK kernel.
    static double encodeClock(int id, int partition, const std::vector<double>& fields)
    {
        // The pool names carry the code without its minus sign: -82 gives "_82".
        const std::string suffix = "_" + std::to_string(-id);
        const std::vector<double> moduli = poolNumbers("SCLK01_MODULI" + suffix);
        const std::vector<double> offsets = poolNumbers("SCLK01_OFFSETS" + suffix);
        const std::vector<double> starts = poolNumbers("SCLK_PARTITION_START" + suffix);
        const std::vector<double> ends = poolNumbers("SCLK_PARTITION_END" + suffix);
        double count = 0.0;
        for (std::size_t i = 0; i < moduli.size(); ++i) {
            // Builds the count from the most significant field down. The first modulus is never a
            // multiplier, and fields left out at the end count as 0. With moduli 100 and 256 and
            // no offsets, the fields 3 and 5 give 3 * 256 + 5 = 773, and 3 alone gives 768.
            count = count * (i == 0 ? 1.0 : moduli[i]) + (i < fields.size() ? fields[i] - offsets[i] : 0.0);
        }
        // Partitions are numbered from 1, the pool's arrays from 0.
        double ticks = count - starts[static_cast<std::size_t>(partition - 1)];
        // Adds the full length of each earlier partition, so that ticks go on rising when the
        // clock's count jumps back. If partition 1 runs from 0 to 1000 and partition 2 starts at
        // 400, a count of 450 in partition 2 is 50 + 1000 = 1050 ticks.
        for (int p = 0; p + 1 < partition; ++p) {
            ticks += ends[static_cast<std::size_t>(p)] - starts[static_cast<std::size_t>(p)];
        }
        return ticks;
    }

    // The geodetic point at the given longitude and latitude on the body's reference ellipsoid.
    static Eigen::Vector3d geodeticPoint(double longitude, double latitude, double equatorialRadius, double polarRadius)
    {
        const double flattening = (equatorialRadius - polarRadius) / equatorialRadius;
        // The square of the eccentricity, equal to 1 - (polar / equatorial)^2.
        const double e2 = flattening * (2.0 - flattening);
        // The distance along the surface normal from the point to the polar axis. At the equator
        // it is the equatorial radius a; at the pole it is a^2 / b, which the factor 1 - e2 below
        // turns into the polar radius b. Angles are in radians, and the result has the unit of the
        // radii.
        const double n = equatorialRadius / std::sqrt(1.0 - e2 * std::sin(latitude) * std::sin(latitude));
        return { n * std::cos(latitude) * std::cos(longitude), n * std::cos(latitude) * std::sin(longitude),
            n * (1.0 - e2) * std::sin(latitude) };
    }
};

} // namespace

TEST_F(RealOrientation, TheEarthTurnsByTheTextConstants)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    // SpiceyPy: epos · pxform("IAU_EARTH", "J2000", 2005 JAN 1 UTC), pck00010 radii.
    ASSERT_TRUE(loadData("spiceypytestkernels/naif0012.tls"));
    ASSERT_TRUE(loadData("spiceypytestkernels/pck00010.tpc"));
    const Eigen::Vector3d station
        = geodeticPoint(118.25 * kRadiansPerDegree, 34.05 * kRadiansPerDegree, 6378.1366, 6356.7519);
    const double et2005 = etFromUtc(2005, 1, 1, 0.0, 32.0);
    // The reference multiplies the position as a row vector from the left. v * M equals M^T * v,
    // hence the transpose.
    const Eigen::Vector3d rowTimesMatrix = rotation("IAU_EARTH", "J2000", et2005).transpose() * station;
    EXPECT_LT(
        (rowTimesMatrix - Eigen::Vector3d(5042.1309421, 1603.52962986, 3549.82398086)).cwiseAbs().maxCoeff(), 1.5e-4)
        << rowTimesMatrix.transpose();
    // Both kernels go before the second half loads older ones, so that only the constants of
    // naif0009 and pck00008 are in the pool there.
    unload_c(testsupport::spiceDataFile("spiceypytestkernels/naif0012.tls").c_str());
    unload_c(testsupport::spiceDataFile("spiceypytestkernels/pck00010.tpc").c_str());

    // Picante: the state of that station in J2000 by sxform("IAU_EARTH", "J2000"), naif0009 and pck00008.
    ASSERT_TRUE(loadData("picante/kernels/lsk/naif0009.tls"));
    ASSERT_TRUE(loadData("picante/kernels/pck/pck00008.tpc"));
    struct Case {
        int month;
        Vector6 expected;
    };
    Vector6 january;
    january << -4131.4629608797150, -3308.3706719071056, 3547.0215255013850, 0.24124981025726810, -0.30101943992738384,
        2.3421585167437696e-04;
    Vector6 february;
    february << -1876.4713161785398, -4947.4745217334512, 3549.2274734910634, 0.36077509925344431, -0.13658491340424694,
        3.4760979088755664e-04;
    // The station does not move in the Earth-fixed frame, so the velocity half stays 0. The
    // inertial velocity in the result comes wholly from the derivative block of the state
    // transform.
    Vector6 fixed = Vector6::Zero();
    // These radii differ slightly from those of the first half; each set goes with its own
    // reference values.
    fixed.head<3>() = geodeticPoint(118.25 * kRadiansPerDegree, 34.05 * kRadiansPerDegree, 6378.140, 6356.75);
    for (const Case& c : { Case { 1, january }, Case { 2, february } }) {
        SCOPED_TRACE(c.month);
        const Vector6 state = stateTransform("IAU_EARTH", "J2000", etFromUtc(1990, c.month, 1, 0.0, 25.0)) * fixed;
        // The reference's own tolerances: 1e-11 in direction, 1e-13 relative in length.
        for (int half : { 0, 3 }) {
            const Eigen::Vector3d got = state.segment<3>(half);
            const Eigen::Vector3d want = c.expected.segment<3>(half);
            // Direction and length are checked apart: the angle comes from atan2 of cross and dot
            // product, which stays accurate near 0, where acos would lose it.
            EXPECT_LT(std::atan2(got.cross(want).norm(), got.dot(want)), 1e-11) << got.transpose();
            EXPECT_NEAR(got.norm() / want.norm(), 1.0, 1e-13);
        }
    }
}

TEST_F(RealOrientation, CassiniClocksConvertAsTheToolkitDoes)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    // Picante (NAIF's examples), cas00071.tsc, a clock in TDT, and naif0012.
    ASSERT_TRUE(loadData("picante/picante/spice/naif0012.tls"));
    ASSERT_TRUE(loadData("picante/kernels/sclk/cas00071.tsc"));
    const spice::SpacecraftClock& cassini = clock(-82);
    // This is 11:00:37.572 UTC; the offset holds 11 hours and 37.572 seconds, with no minutes.
    const double et = etFromUtc(2004, 6, 11, 11 * 3600.0 + 37.572, 32.0);
    // Neighbouring values differ by 921606.566 ticks, or 256.0018 per second, so the clock runs
    // slightly off its nominal 256 and a fixed rate would not give these numbers.
    const double ticksEveryHour[]
        = { 197483593294.540863, 197484514901.107330, 197485436507.673767, 197486358114.240204 };
    for (int hour = 0; hour < 4; ++hour) {
        // At 2e11 ticks the relative 1e-13 allows about 0.02 ticks, less than 0.1 ms.
        EXPECT_NEAR(cassini.ticksFromEt(et + 3600.0 * hour), ticksEveryHour[hour], 1e-13 * ticksEveryHour[hour]);
    }
    struct Reading {
        std::vector<double> fields;
        double et;
    };
    // The first two readings are 2000 counts apart but only 1999.985749 s in ET, so the rate of
    // the coefficients is needed. The last two show that a field left out is 0, and that one step
    // of the second field is 1/256 s, or 0.003906 s.
    const Reading readings[] = {
        { { 1465644281.0, 165.0 }, 140223678.094534 },
        { { 1465646281.0, 165.0 }, 140225678.080283 },
        { { 1465647281.0 }, 140226677.428631 },
        { { 1465647281.0, 1.0 }, 140226677.432538 },
    };
    for (const Reading& r : readings) {
        EXPECT_NEAR(cassini.etFromTicks(encodeClock(-82, 1, r.fields)), r.et, 1e-6) << r.et;
    }
    EXPECT_NEAR(cassini.etFromTicks(197483593295.0), 140223701.758428, 1e-6);
}

TEST_F(RealOrientation, VoyagerClockPartitionsAndOffsetsConvert)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    // SpiceyPy, vg200022.tsc: "2/20538:39:768" (the third field counts from 1).
    ASSERT_TRUE(loadData("spiceypytestkernels/naif0012.tls"));
    ASSERT_TRUE(loadData("spiceypytestkernels/vg200022.tsc"));
    const spice::SpacecraftClock& voyager = clock(-32);
    const double ticks = encodeClock(-32, 2, { 20538.0, 39.0, 768.0 });
    // The fields encode to whole ticks, which a double holds exactly, so no tolerance is needed.
    // The third field adds 767 and not 768, because it counts from 1.
    EXPECT_EQ(ticks, 985327950.0);
    // Doubles near 6.5e8 are 1.2e-7 apart, so this allows a difference of one last place.
    EXPECT_NEAR(voyager.etFromTicks(ticks), -646668528.58222842, 1.5e-7);
    // The reference allows 1.5e-6 ticks, less than a unit in the last place of the ET (1.2e-7 s, 2e-6 ticks).
    EXPECT_NEAR(
        voyager.ticksFromEt(etFromUtc(1979, 7, 5, 21 * 3600.0 + 50 * 60.0 + 21.23379, 18.0)), 985327949.9999709, 4e-6);
    char utc[40];
    // 985327965 is 15 ticks of 0.06 s after the reading above: 21.2338 + 0.9 = 22.1338 s. ::RND
    // rounds this to 22.134, where cutting off would print 22.133.
    timout_c(voyager.etFromTicks(985327965.0), "YYYY MON DD HR:MN:SC.### ::RND", sizeof utc, utc);
    EXPECT_STREQ(utc, "1979 JUL 05 21:50:22.134");
}

TEST_F(RealOrientation, CassiniAttitudeComesFromItsCKernel)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    struct Case {
        const char* clockKernel;
        const char* cKernel;
        double ticks;
        double cMatrix[3][3];
        double angularVelocity[3];
        double tolerance;
        double rateTolerance;
    };
    const Case cases[] = {
        // rms-cspyce: ckgpav at the segment's first record.
        { "cspyce/cas00171.tsc", "cspyce/17257_17262ra.bc", 304593554336.0,
            { { -0.099802, -0.37245036, -0.92267019 }, { -0.03169184, -0.92563955, 0.37707699 },
                { -0.99450248, 0.06687415, 0.08057704 } },
            { 3.46254953e-05, 5.05354838e-06, -1.12043171e-05 }, 5e-7, 4e-14 },
        // SpiceyPy: the same at the first record of another file.
        { "spiceypytestkernels/cas00167.tsc", "spiceypytestkernels/13056_13057ra.bc", 267832537952.0,
            { { 0.5064665782997639365, -0.75794210739897316387, 0.41111478554891744963 },
                { -0.42372128242505308071, 0.19647683351734512858, 0.88422685364733510927 },
                { -0.7509672961490383436, -0.6220294331642198804, -0.22164725216433822652 } },
            { -0.00231258422150853885, -0.00190333614370416515, -0.00069657429072504716 }, 1.5e-6, 1.5e-6 },
    };
    // The leapseconds and frames kernels serve both cases and stay loaded; the clock and C-kernel
    // change with each case.
    ASSERT_TRUE(loadData("cspyce/naif0012.tls"));
    ASSERT_TRUE(loadData("cspyce/cas_v40.tf"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cKernel);
        // The clock kernel is loaded first, so that the C-kernel is the last entry in the registry
        // when it is looked up below.
        ASSERT_TRUE(loadData(c.clockKernel));
        ASSERT_TRUE(loadData(c.cKernel));
        // The table is written row by row, while Eigen stores matrices by columns unless told
        // otherwise. Without the row-major map the expected matrix would come out transposed.
        const Eigen::Matrix3d expected = Eigen::Map<const RowMajor3>(&c.cMatrix[0][0]);
        const Eigen::Vector3d expectedRate(c.angularVelocity[0], c.angularVelocity[1], c.angularVelocity[2]);

        // The record itself, read at its tick.
        auto* file = dynamic_cast<spice::CkFile*>(spice::KernelRegistry::instance().kernels().back().binary.get());
        ASSERT_NE(file, nullptr);
        spice::Pointing pointing;
        // Asks the first segment directly, without the search for a frame path, so a failure here
        // points to reading the record and not to the frame system.
        ASSERT_EQ(file->segments().front().pointing(c.ticks, clock(-82), pointing), spice::LinkStatus::Linked);
        EXPECT_LT((pointing.cMatrix - expected).cwiseAbs().maxCoeff(), c.tolerance) << pointing.cMatrix;
        EXPECT_LT((pointing.angularVelocity - expectedRate).cwiseAbs().maxCoeff(), c.rateTolerance)
            << pointing.angularVelocity.transpose();

        // Through the frame, a hundredth of a tick later (the clock's ET carries 3e-5 ticks), where
        // the interpolated rate has moved by less than 1e-8 rad/s towards the next record's.
        const double et = clock(-82).etFromTicks(c.ticks + 0.01);
        // The same matrix must come out when the attitude is found by frame name and ET, which
        // adds the clock conversion and the frame chain to what was checked above.
        EXPECT_LT((rotation("J2000", "CASSINI_SC_COORD", et) - expected).cwiseAbs().maxCoeff(), c.tolerance);
        EXPECT_LT(
            (angularVelocity(stateTransform("CASSINI_SC_COORD", "J2000", et)) - expectedRate).cwiseAbs().maxCoeff(),
            1e-8);

        // Before the segment's first record there is no attitude.
        double m[3][3];
        // One tick is enough to fall outside, as the time of each case is the first record's own.
        pxform_c("J2000", "CASSINI_SC_COORD", clock(-82).etFromTicks(c.ticks - 1.0), m);
        expectError("SPICE(NOFRAMECONNECT)");
        // Both cases concern spacecraft -82, so the files of the first must go, or they could
        // answer for the second.
        unload_c(testsupport::spiceDataFile(c.cKernel).c_str());
        unload_c(testsupport::spiceDataFile(c.clockKernel).c_str());
    }
}

TEST_F(RealOrientation, InstrumentMountsAreFixedOffsets)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    // SpiceyPy: the SRU-A star tracker turned -90 degrees about the spacecraft's y axis; no C-kernel needed.
    ASSERT_TRUE(loadData("spiceypytestkernels/cas_v40.tf"));
    Eigen::Matrix3d expected;
    // Filled row by row. The third column is (1, 0, 0), so the tracker's z axis points along the
    // spacecraft's x axis, and the first column sends its x axis to -z. 6.123234e-17 is what cos
    // 90 degrees gives in double precision.
    expected << 6.123234e-17, 0, 1, 0, 1, 0, -1, 0, 6.123234e-17;
    // A fixed offset does not depend on time, so widely spaced epochs must all give the same
    // matrix.
    for (double et : { -1e9, 0.0, 3e8 }) {
        EXPECT_LT((rotation("CASSINI_SRU-A", "CASSINI_SC_COORD", et) - expected).cwiseAbs().maxCoeff(), 1.5e-6);
    }
    // The same through the frame's definition, with the frame it is fixed in.
    double offset[3][3] = {};
    SpiceInt relative = 0;
    SpiceBoolean found = SPICEFALSE;
    // Returns the frame that the offset refers to as well, here the spacecraft frame -82000, which
    // is the one named above.
    tkfram_c(-82001, offset, &relative, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(relative, -82000);
    EXPECT_LT((Eigen::Map<const RowMajor3>(&offset[0][0]) - expected).cwiseAbs().maxCoeff(), 1.5e-6);
    double m[3][3];
    // Going on to J2000 needs the spacecraft's own attitude, which no loaded C-kernel gives. The
    // message must name the structure where the chain breaks.
    pxform_c("CASSINI_SRU-A", "J2000", 0.0, m);
    const std::string message = expectError("SPICE(NOFRAMECONNECT)");
    EXPECT_NE(message.find("structure -82000"), std::string::npos) << message;
}

TEST_F(RealOrientation, BinaryEarthOrientationAgreesWithTheTextModel)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    ASSERT_TRUE(loadData("cspyce/pck00010.tpc"));
    // Both maxima are in radians and run over the two files together; they are turned into
    // arcseconds only in the checks at the end.
    double largest = 0.0;
    double poleLargest = 0.0;
    for (const char* file :
        { "spiceypytestkernels/earth_031228_231229_predict.bpc", "cspyce/earth_000101_180317_171224.bpc" }) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(loadData(file));
        auto* pck = dynamic_cast<spice::PckFile*>(spice::KernelRegistry::instance().kernels().back().binary.get());
        // Makes sure that the file just loaded is read as a binary PCK before its frame is used.
        ASSERT_NE(pck, nullptr);
        // A step of 29.3 days is not a whole number of days, so the samples fall at changing times
        // of day and the Earth is seen at many angles. There are 186 samples for each file.
        for (double et = 1e8; et < 5.7e8; et += 86400.0 * 29.3) {
            const Eigen::Matrix3d itrf = rotation("ITRF93", "J2000", et);
            const Eigen::Matrix3d iau = rotation("IAU_EARTH", "J2000", et);
            largest = std::max(largest, angleBetween(itrf, iau));
            // The third column is the body's pole in J2000. Rounding can bring the dot product
            // slightly above 1, where acos gives NaN; std::max would then keep the old maximum and
            // hide the sample, so the value is capped at 1.
            poleLargest = std::max(poleLargest, std::acos(std::min(1.0, itrf.col(2).dot(iau.col(2)))));
            // The Earth turns once a sidereal day about a pole within a degree of J2000's.
            const Eigen::Vector3d spin = angularVelocity(stateTransform("ITRF93", "J2000", et));
            // 7.2921151e-5 rad/s is one turn in 86164.1 s.
            EXPECT_NEAR(spin.norm(), 7.2921151e-5, 3e-12);
            EXPECT_GT(spin.z() / spin.norm(), std::cos(kRadiansPerDegree));
        }
        // The second file must answer alone, and not share the frame with the first.
        unload_c(testsupport::spiceDataFile(file).c_str());
    }
    // The text model has no nutation, which moves the pole by up to about 17 arcseconds (10.2 found here), and
    // its prime meridian drifts from the Earth's, off by "at least 150 arcseconds" with a minimum in 1999 by
    // pck00010's notes (308 found here, up to 2018).
    EXPECT_LT(poleLargest / kRadiansPerDegree * 3600.0, 17.0);
    EXPECT_LT(largest / kRadiansPerDegree * 3600.0, 400.0);
    // The lower bound would fail if both frame names led to the same model, a mistake that the
    // upper bounds cannot show.
    EXPECT_GT(largest / kRadiansPerDegree * 3600.0, 150.0);
}

TEST_F(RealOrientation, TheMoonsPrincipalAxesAreCloseToTheIauModel)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    // The text PCK serves IAU_MOON, while MOON_ME and MOON_PA need the frames kernel together with
    // the binary PCK.
    ASSERT_TRUE(loadData("cspyce/pck00010.tpc"));
    ASSERT_TRUE(loadData("curryer/data/generic/moon_080317.tf"));
    ASSERT_TRUE(loadData("curryer/data/generic/moon_pa_de421_1900-2050.bpc"));
    double largestMe = 0.0;
    double largestPa = 0.0;
    // The step is 3.1 Julian years, which gives 49 samples over the whole span.
    for (double et = -3.1e9; et < 1.6e9; et += 86400.0 * 365.25 * 3.1) {
        const Eigen::Matrix3d iau = rotation("IAU_MOON", "J2000", et);
        largestMe = std::max(largestMe, angleBetween(iau, rotation("MOON_ME", "J2000", et)));
        largestPa = std::max(largestPa, angleBetween(iau, rotation("MOON_PA", "J2000", et)));
    }
    // The IAU model stands for the mean-Earth axes (14.1 arcseconds apart at most here, 1900 to 2050); the
    // principal axes lie about 0.03 degrees from them (113.6 here).
    EXPECT_LT(largestMe / kRadiansPerDegree * 3600.0, 20.0);
    // The lower bound keeps the two lunar frames apart: if MOON_PA gave the mean-Earth axes, it
    // would stay within the 20 arcseconds allowed for MOON_ME.
    EXPECT_GT(largestPa / kRadiansPerDegree * 3600.0, 60.0);
    EXPECT_LT(largestPa / kRadiansPerDegree * 3600.0, 150.0);
}

TEST_F(RealOrientation, StationsAndInstrumentsMoveWithTheirFrames)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    // Deep-space stations fixed in ITRF93, turned by the binary Earth PCK.
    ASSERT_TRUE(loadData("spiceypytestkernels/earth_031228_231229_predict.bpc"));
    ASSERT_TRUE(loadData("spiceypytestkernels/earthstns_itrf93_050714.bsp"));
    const double et = 3e8;
    for (int station : { 399064, 399065, 399066 }) {
        SCOPED_TRACE(station);
        Vector6 fixed;
        Vector6 inertial;
        double lightTime = 0.0;
        // The same station is asked for twice, relative to the Earth's centre (399): once in the
        // turning frame and once in J2000, so the two states can be held against each other.
        spkgeo_c(station, et, "ITRF93", 399, fixed.data(), &lightTime);
        spkgeo_c(station, et, "J2000", 399, inertial.data(), &lightTime);
        ASSERT_FALSE(failed_c()) << takeError().longMessage;
        // A station on the surface lies between the polar radius of about 6357 km and the
        // equatorial one of 6378 km, and the band from 6356 to 6386 km covers both.
        EXPECT_NEAR(fixed.head<3>().norm(), 6371.0, 15.0);
        EXPECT_LT(fixed.tail<3>().norm(), 1e-9);
        const Eigen::Matrix<double, 6, 6> x = stateTransform("ITRF93", "J2000", et);
        // Transforming the fixed state must give the same result as asking for J2000 directly.
        // This ties the ephemeris reader to the frame system.
        EXPECT_TRUE(inertial.isApprox(x * fixed, 1e-14));
        const Eigen::Vector3d spin = angularVelocity(x);
        // For a point at rest in the turning frame the inertial velocity is spin x position and
        // nothing else.
        EXPECT_LT((inertial.tail<3>() - spin.cross(inertial.head<3>())).norm(), 1e-12);
    }

    // An instrument at no offset from a spacecraft whose attitude a C-kernel gives: its state
    // needs the attitude, so it is known only while the C-kernel covers the time.
    for (const char* file :
        { "curryer/tests/data/ctim/ctim_v01.frames.fk.tf", "curryer/tests/data/ctim/ctim_v01.fakeclock.sclk.tsc",
            "curryer/tests/data/ctim/ctim_v01.attitude_apid1.ck.20230420.bc",
            "curryer/tests/data/ctim/ctim_tim_v01.fixed_offset.spk.bsp" }) {
        ASSERT_TRUE(loadData(file));
    }
    ASSERT_TRUE(loadData("cspyce/naif0012.tls"));
    const spice::SpacecraftClock& ctim = clock(-152950);
    Vector6 state;
    double lightTime = 0.0;
    spkgeo_c(-152950100, ctim.etFromTicks(1366005000000.0), "J2000", -152950, state.data(), &lightTime);
    ASSERT_FALSE(failed_c()) << takeError().longMessage;
    // Compared with exactly 0, since turning a zero offset by any rotation leaves no rounding
    // error.
    EXPECT_TRUE(state.isZero(0.0));
    // This is 5,000,000 ticks before the time that worked, outside the attitude's cover. The zero
    // offset must not hide the missing rotation: the call fails and names the frame.
    spkgeo_c(-152950100, ctim.etFromTicks(1366000000000.0), "J2000", -152950, state.data(), &lightTime);
    EXPECT_NE(expectError("SPICE(NOFRAMECONNECT)").find("CTIM_COORD (frame code -152950000)"), std::string::npos);
}

TEST_F(RealOrientation, EveryFrameClockAndOrientationKernelEvaluates)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    ASSERT_TRUE(loadData("cspyce/naif0012.tls"));
    ASSERT_TRUE(loadData("cspyce/pck00010.tpc"));
    // Two frames of a kernel that the parser tests of its source keep as it was published: one
    // gives two forms at once, the other a matrix that mirrors.
    const std::map<std::string, std::string> brokenFrames {
        { "LRO_LOLA", "SPICE(INCOMPLETEFRAME)" },
        { "LRO_DLRE", "SPICE(NOTAROTATION)" },
    };
    int fixedOffsetFrames = 0;
    int clocks = 0;
    int segments = 0;
    for (const testsupport::SpiceDataFile& row : testsupport::spiceDataFiles()) {
        // The suffix test compares where ".tf" is found with where it would start at the end: in
        // "a.tf" both are 1. It picks up frames kernels that are listed under another kind.
        const bool frameKernel = row.kind == "KPL/FK" || row.file.find(".tf") == row.file.size() - 3;
        const bool clockKernel = row.kind == "KPL/SCLK" || row.file.find(".tsc") == row.file.size() - 4;
        // C-kernels are only loaded and unloaded in this loop, because reading them needs a
        // matching clock; the second loop below pairs them up.
        const bool orientation = row.kind == "DAF/CK" || row.kind == "DAF/PCK";
        if (!frameKernel && !clockKernel && !orientation) {
            continue;
        }
        SCOPED_TRACE(row.file);
        const std::string path = testsupport::spiceDataFile(row.file);
        ASSERT_TRUE(load(path)) << takeError().longMessage;
        if (frameKernel) {
            // Every fixed-offset frame turns into the frame it is fixed in.
            SPICEINT_CELL(codes, 1000);
            kplfrm_c(SPICE_FRMTYP_TK, &codes);
            for (int i = 0; i < card_c(&codes); ++i) {
                char name[33];
                frmnam_c(SPICE_CELL_ELEM_I(&codes, i), sizeof name, name);
                const spice::KernelPool& pool = spice::KernelPool::instance();
                // A frame's keywords may carry either its code or its name, so both spellings are
                // tried before the frame counts as incomplete.
                const spice::PoolValues* relative
                    = pool.find("TKFRAME_" + std::to_string(SPICE_CELL_ELEM_I(&codes, i)) + "_RELATIVE");
                if (relative == nullptr) {
                    relative = pool.find(std::string("TKFRAME_") + name + "_RELATIVE");
                }
                ASSERT_NE(relative, nullptr) << name;
                const auto broken = brokenFrames.find(name);
                if (broken != brokenFrames.end()) {
                    double m[3][3];
                    pxform_c(name, relative->strings.at(0).c_str(), 0.0, m);
                    // These two must fail with their own error, which is consumed here so that the
                    // loop can go on; they are not added to the count.
                    expectError(broken->second);
                    continue;
                }
                // Any epoch would do for a fixed offset.
                const Eigen::Matrix3d m = rotation(name, relative->strings.at(0).c_str(), 0.0);
                // Some kernels print their matrices to six digits.
                EXPECT_TRUE((m * m.transpose()).isIdentity(2e-6)) << name;
                ++fixedOffsetFrames;
            }
        }
        if (clockKernel) {
            // Every clock's coefficient records convert to ET and back.
            for (const std::string& variable : spice::KernelPool::instance().namesStartingWith("SCLK_DATA_TYPE_")) {
                // "SCLK_DATA_TYPE_" has 15 characters, so the rest of the name is the clock's
                // number: "SCLK_DATA_TYPE_82" gives -82.
                const int id = -std::stoi(variable.substr(15));
                const std::vector<double> records = poolNumbers("SCLK01_COEFFICIENTS_" + variable.substr(15));
                // The coefficients come in threes with the tick count first. k + 2 < size leaves
                // out an incomplete record at the end and copes with an empty list.
                for (std::size_t k = 0; k + 2 < records.size(); k += 3) {
                    // The tolerance has a fixed part for counts near 0 and a relative one for
                    // large counts: at 2e11 ticks it is about 0.002.
                    EXPECT_NEAR(clock(id).ticksFromEt(clock(id).etFromTicks(records[k])), records[k],
                        1e-6 + 1e-14 * std::fabs(records[k]))
                        << variable;
                }
                ++clocks;
            }
        }
        if (row.kind == "DAF/PCK") {
            auto* pck = dynamic_cast<spice::PckFile*>(spice::KernelRegistry::instance().kernels().back().binary.get());
            ASSERT_NE(pck, nullptr);
            for (spice::PckSegment& segment : pck->segments()) {
                double angles[6];
                // The middle of a segment's cover is certain to lie inside it, away from rounding
                // at the ends.
                EXPECT_TRUE(segment.angles(0.5 * (segment.startTime() + segment.stopTime()), angles));
                ++segments;
            }
        }
        unload_c(path.c_str());
    }

    // Every C-kernel gives pointing somewhere in each of its segments, read with its clock.
    const std::pair<const char*, const char*> cKernels[] = {
        { "cspyce/17257_17262ra.bc", "cspyce/cas00171.tsc" },
        { "spiceypytestkernels/13056_13057ra.bc", "spiceypytestkernels/cas00167.tsc" },
        { "curryer/tests/data/ctim/ctim_v01.attitude_apid1.ck.20230420.bc",
            "curryer/tests/data/ctim/ctim_v01.fakeclock.sclk.tsc" },
        { "curryer/tests/data/tsis1/iss_sc_v01.attitude.ck.20210610.bc",
            "curryer/tests/data/tsis1/iss_v01.fakeclock.sclk.tsc" },
        { "imap_processing/imap_sim_ck_2hr_2secsampling_with_nutation.bc", "imap_processing/imap_sclk_0000.tsc" },
        { "imap_processing/sim_1yr_imap_attitude.bc", "imap_processing/imap_sclk_0000.tsc" },
        { "imap_processing/sim_1yr_imap_pointing_frame.bc", "imap_processing/imap_sclk_0000.tsc" },
    };
    for (const auto& files : cKernels) {
        SCOPED_TRACE(files.first);
        // The clock goes in first, so that the C-kernel is the last entry in the registry.
        ASSERT_TRUE(loadData(files.second));
        ASSERT_TRUE(loadData(files.first));
        auto* ck = dynamic_cast<spice::CkFile*>(spice::KernelRegistry::instance().kernels().back().binary.get());
        ASSERT_NE(ck, nullptr);
        for (spice::CkSegment& segment : ck->segments()) {
            // A structure code is the spacecraft's code times 1000, less a number for the
            // instrument, so -82000 / 1000 gives clock -82.
            const spice::SpacecraftClock& segmentClock = clock(segment.structure() / 1000);
            int found = 0;
            for (int i = 0; i <= 20; ++i) {
                // Takes 21 evenly spaced ticks, both ends of the segment included.
                const double ticks = segment.startTicks() + (segment.stopTicks() - segment.startTicks()) * i / 20.0;
                spice::Pointing pointing;
                const spice::LinkStatus status = segment.pointing(ticks, segmentClock, pointing);
                // A tick in a gap between intervals has no pointing, and that is allowed; only a
                // reading error ends the test. The count below then asks for at least one hit in
                // the segment.
                ASSERT_NE(status, spice::LinkStatus::Failed) << takeError().longMessage;
                if (status == spice::LinkStatus::Linked) {
                    EXPECT_TRUE((pointing.cMatrix * pointing.cMatrix.transpose()).isIdentity(1e-12));
                    ++found;
                }
            }
            EXPECT_GT(found, 0);
            ++segments;
        }
        unload_c(testsupport::spiceDataFile(files.first).c_str());
        unload_c(testsupport::spiceDataFile(files.second).c_str());
    }

    // These totals, gathered over both loops, fail if the file list or the selection by kind
    // leaves the sweep with little to do.
    EXPECT_GT(fixedOffsetFrames, 300);
    EXPECT_GT(clocks, 15);
    EXPECT_GT(segments, 15);
}

TEST_F(RealOrientation, DamagedCopiesFailWithoutHarm)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    ASSERT_TRUE(loadData("cspyce/naif0012.tls"));
    ASSERT_TRUE(loadData("curryer/data/generic/moon_080317.tf"));
    ASSERT_TRUE(loadData("curryer/tests/data/ctim/ctim_v01.frames.fk.tf"));
    ASSERT_TRUE(loadData("curryer/tests/data/ctim/ctim_v01.fakeclock.sclk.tsc"));
    ASSERT_TRUE(loadData("imap_processing/imap_sclk_0000.tsc"));
    ASSERT_TRUE(loadData("imap_processing/imap_wkcp.tf"));
    struct Sample {
        const char* file;
        const char* frame;
    };
    const Sample samples[] = {
        { "curryer/data/generic/moon_pa_de421_1900-2050.bpc", "MOON_PA" },
        { "curryer/tests/data/ctim/ctim_v01.attitude_apid1.ck.20230420.bc", "CTIM_COORD" },
        { "imap_processing/imap_sim_ck_2hr_2secsampling_with_nutation.bc", "IMAP_SPACECRAFT" },
    };
    // The fixed seed makes the damage the same from run to run, so a failing trial can be
    // repeated.
    std::mt19937 random(20240612);
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.file);
        std::ifstream input(testsupport::spiceDataFile(sample.file), std::ios::binary);
        const std::string original((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
        // The times the file covers, from a sound load.
        ASSERT_TRUE(loadData(sample.file));
        // This pointer, and the daf and summary references taken from it, belong to the loaded
        // kernel. They are used only before the unload below; the byte offsets and times are
        // copied out.
        const spice::BinaryKernel* kernel = spice::KernelRegistry::instance().kernels().back().binary.get();
        const auto* pck = dynamic_cast<const spice::PckFile*>(kernel);
        const spice::DafFile& daf = pck != nullptr ? pck->daf() : dynamic_cast<const spice::CkFile*>(kernel)->daf();
        const spice::DafSummary& first = daf.summaries().front();
        // DAF addresses count 8-byte words from 1, so address 385 starts at byte 384 * 8 = 3072.
        // The last address is inclusive, so multiplying it by 8 gives the byte just past the data.
        const std::size_t dataStart = static_cast<std::size_t>(first.firstAddress() - 1) * 8;
        const std::size_t dataEnd = static_cast<std::size_t>(daf.summaries().back().lastAddress()) * 8;
        std::vector<double> times;
        for (int i = 0; i <= 10; ++i) {
            // Eleven times from the start of the first segment to the end of the last. A PCK
            // summary holds ET, while a C-kernel's holds ticks, which must go through the clock of
            // its structure.
            const double at = first.doubles[0] + (daf.summaries().back().doubles[1] - first.doubles[0]) * i / 10.0;
            times.push_back(pck != nullptr ? at : clock(first.integers[0] / 1000).etFromTicks(at));
        }
        // Evaluates the frame once from the intact file, in the middle of its cover. After the
        // unload, only the changed copies can supply that frame.
        stateTransform(sample.frame, "J2000", times[5]);
        unload_c(testsupport::spiceDataFile(sample.file).c_str());

        for (double fraction : { 0.1, 0.5, 0.999 }) {
            // The cut falls inside the data, after the summaries. Even with 99.9 percent of the
            // data present, the file must be refused on loading and not at some later read.
            const std::size_t size = dataStart + static_cast<std::size_t>(fraction * (dataEnd - dataStart));
            const std::string path = writeFile("truncated", original.substr(0, size));
            EXPECT_FALSE(load(path)) << size;
            EXPECT_EQ(takeError().shortMessage, "SPICE(FILECORRUPTED)");
            unload_c(path.c_str());
        }
        for (int trial = 0; trial < 8; ++trial) {
            std::string damaged = original;
            for (int word = 0; word < 6; ++word) {
                // Picks a whole word, so that exactly one stored number is replaced and its
                // neighbours stay intact.
                const std::size_t offset = dataStart
                    + 8 * std::uniform_int_distribution<std::size_t>(0, (dataEnd - dataStart) / 8 - 1)(random);
                // Two 32-bit draws fill a 64-bit pattern, which memcpy stores without conversion.
                // Any double can result, including infinities and NaN.
                const std::uint64_t bits = (static_cast<std::uint64_t>(random()) << 32) | random();
                std::memcpy(&damaged[offset], &bits, 8);
            }
            const double hugeCounts[] = { 1e300, -3.0, 2147483648.0, std::numeric_limits<double>::quiet_NaN() };
            // Segments of these kinds commonly end in counts, so one of the last two words gets a
            // value that no count can have. Trial 0 puts 1e300 in the last word, trial 1 puts -3
            // in the one before; trials 4 to 7 repeat this with other random words. 2147483648 is
            // one more than a 32-bit int holds.
            std::memcpy(&damaged[dataEnd - 8 * (1 + trial % 2)], &hugeCounts[trial % 4], 8);
            const std::string path = writeFile("damaged", damaged);
            // Both outcomes are accepted, a refused load or a successful one. The values are not
            // checked either; what counts is that each call returns.
            if (load(path)) {
                for (double et : times) {
                    double m[6][6];
                    sxform_c(sample.frame, "J2000", et, m);
                    // A pending error makes later toolkit calls return at once, so without the
                    // reset only the first failing time would really be evaluated.
                    reset_c();
                }
            }
            // Clears the error of a refused load as well, so that the unload and the next trial do
            // their work.
            reset_c();
            unload_c(path.c_str());
        }
    }
}
