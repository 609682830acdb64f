/*
 * Builds CK segments in memory from known motions, loads them as kernel files, and checks the
 * attitudes and angular velocities that the toolkit's frame calls return. Spin supplies both the
 * segment data and the expected answers, so a case compares interpolated pointing with a closed
 * formula at the same time. The path runs from Spin or a hand-altered word list through ckFile to
 * a loaded kernel, and from there through busAttitude, busRate or noPointing. SetUp must load the
 * clock and frame kernel first, because segment times are in ticks while queries are in seconds.
 * Tests that write one file name repeatedly unload it before the next pass.
 */
#include "spice/ck_pointing.h"

#include "SpiceUsr.h"

#include "tests/support/ck_segment_words.h"
#include "tests/support/daf_writer.h"
#include "tests/support/spice_toolkit_fixture.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>

namespace {

using testsupport::ConstantRateInterval;
using testsupport::PointingInstance;
using testsupport::PointingPacket;

// 256 ticks a second from ET 0; the bus frame reads the CK of structure -900000.
const char* const kClockAndFrame = "KPL/SCLK\n\\begindata\n"
                                   "SCLK_DATA_TYPE_900 = 1\nSCLK01_N_FIELDS_900 = 2\n"
                                   "SCLK01_MODULI_900 = ( 4294967296 256 )\nSCLK01_OFFSETS_900 = ( 0 0 )\n"
                                   "SCLK01_COEFFICIENTS_900 = ( 0 @2000-JAN-01/12:00 1 )\n"
                                   "FRAME_PROBE_BUS = -900000\nFRAME_-900000_NAME = 'PROBE_BUS'\n"
                                   "FRAME_-900000_CLASS = 3\nFRAME_-900000_CLASS_ID = -900000\n"
                                   "CK_-900000_SCLK = -900\n\\begintext\n";
constexpr double kTicksPerSecond = 256.0;

// A bus turning uniformly about a fixed axis: C(t) = C0 Rot(axis, rate t)ᵀ.
struct Spin {
    // No component of the default attitude or axis is zero, so a swapped or negated component
    // changes the result instead of passing unnoticed.
    Eigen::Quaterniond initial = Eigen::Quaterniond(0.9, 0.1, -0.3, 0.2).normalized();
    Eigen::Vector3d axis = Eigen::Vector3d(0.3, -0.5, 0.8).normalized();
    double rate = 0.02;

    // Takes J2000 vectors to the bus frame. The turn is transposed because the frame moves and not
    // the vector: at 10 s the bus has turned 0.2 rad about the axis, so coordinates turn back by
    // 0.2 rad.
    Eigen::Matrix3d cMatrix(double et) const
    {
        return initial.toRotationMatrix() * Eigen::AngleAxisd(rate * et, axis).toRotationMatrix().transpose();
    }
    PointingInstance instance(double et) const
    {
        // Time goes in as ticks, so 10 s becomes 2560, while the angular velocity stays in radians
        // per second along J2000 axes.
        return { et * kTicksPerSecond, Eigen::Quaterniond(cMatrix(et)), axis * rate };
    }
    // q(t) = q0 r(t)*, with r(t) the turn by rate t about the axis, and its derivative.
    PointingPacket packet(double et, double sign = 1.0) const
    {
        // A quaternion carries half the turn angle: at 10 s the turn is 0.2 rad and this is 0.1.
        // The derivative below therefore gains a factor of 0.5 * rate from the chain rule.
        const double half = 0.5 * rate * et;
        // The time derivative of (cos half, sin half * axis), per second and not per tick. It is
        // not a unit quaternion and must not be normalized.
        const Eigen::Quaterniond turnRate(-std::sin(half) * 0.5 * rate, std::cos(half) * 0.5 * rate * axis.x(),
            std::cos(half) * 0.5 * rate * axis.y(), std::cos(half) * 0.5 * rate * axis.z());
        const Eigen::Quaterniond q = initial * Eigen::Quaterniond(Eigen::AngleAxisd(2.0 * half, axis)).conjugate();
        const Eigen::Quaterniond dq = initial * turnRate.conjugate();
        // Copied out by name because Eigen's coeffs() puts w last, while the packet's derivative
        // is a plain vector with w first.
        const Eigen::Vector4d rate4(dq.w(), dq.x(), dq.y(), dq.z());
        // The sign is applied to the quaternion and its derivative together. Flipping only one
        // would describe a turn in the opposite direction. The angular velocity keeps its sign,
        // since q and -q are the same attitude, and its own derivative is zero for a uniform turn.
        return { et * kTicksPerSecond, Eigen::Quaterniond(sign * q.coeffs()), sign * rate4, axis * rate,
            Eigen::Vector3d::Zero() };
    }
};

class CkPointingTest : public testsupport::SpiceToolkitFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up before load and writeFile are used. If the assertion fails,
        // GoogleTest skips the test body, so no case runs without a clock.
        SpiceToolkitFixture::SetUp();
        ASSERT_TRUE(load(writeFile("clock.tsc", kClockAndFrame)));
    }

    // The bounds are in seconds and ckFile converts them, but times inside words must already be
    // in ticks.
    struct Segment {
        double start;
        double stop;
        int type;
        bool rates;
        std::vector<double> words;
    };
    std::string ckFile(const std::string& name, const std::vector<Segment>& segments)
    {
        testsupport::DafWriter writer("DAF/CK", 2, 6);
        for (const Segment& s : segments) {
            // The integers are the structure, the reference frame (1 is J2000), the data type and
            // the rates flag. The bounds become ticks here, so a stop of 45 s is written as 11520.
            writer.addArray({ s.start * kTicksPerSecond, s.stop * kTicksPerSecond },
                { -900000, 1, s.type, s.rates ? 1 : 0 }, "BUS", s.words);
        }
        return writeFile(name, writer.bytes());
    }

    // The same direction as Spin::cMatrix, so the two can be compared without a transpose.
    static Eigen::Matrix3d busAttitude(double et) { return rotation("J2000", "PROBE_BUS", et); }
    // The bus's angular velocity in J2000.
    static Eigen::Vector3d busRate(double et) { return angularVelocity(stateTransform("PROBE_BUS", "J2000", et)); }
    static std::string noPointing(double et)
    {
        // The matrix is only a place for the output. The test is the error, whose message is
        // returned so that callers can look for details in it.
        double m[3][3];
        pxform_c("J2000", "PROBE_BUS", et, m);
        return expectError("SPICE(NOFRAMECONNECT)");
    }
};

} // namespace

TEST_F(CkPointingTest, InstancesInterpolateWithinIntervalsAndNowhereElse)
{
    const Spin spin;
    // Two intervals: instances at 0, 10, 20 s and at 30, 45 s.
    std::vector<PointingInstance> instances;
    for (double et : { 0.0, 10.0, 20.0, 30.0, 45.0 }) {
        instances.push_back(spin.instance(et));
    }
    for (bool rates : { true, false }) {
        SCOPED_TRACE(rates ? "with rates" : "without rates");
        // Interval starts are given as ticks and must be instance times: 30 s is tick 7680, the
        // fourth instance. The third instance, at 20 s, thereby ends the first interval.
        const std::vector<double> words
            = testsupport::interpolatedPointingWords(instances, { 0.0, 30.0 * kTicksPerSecond }, rates);
        const std::string path = ckFile("bus.bc", { { 0.0, 45.0, 3, rates, words } });
        ASSERT_TRUE(load(path));
        // A uniform turn about a fixed axis is what the interpolation makes of it, so it is exact.
        for (double et : { 0.0, 3.7, 10.0, 19.99, 20.0, 30.0, 38.25, 45.0 }) {
            SCOPED_TRACE(et);
            EXPECT_TRUE(busAttitude(et).isApprox(spin.cMatrix(et), 1e-14));
            EXPECT_TRUE(busRate(et).isApprox(spin.axis * spin.rate, 1e-12)) << busRate(et).transpose();
        }
        // Between the intervals, before the first instance and after the last: no pointing.
        for (double et : { 20.001, 25.0, 29.999, -0.01, 45.01 }) {
            SCOPED_TRACE(et);
            const std::string message = noPointing(et);
            EXPECT_NE(message.find("PROBE_BUS (frame code -900000)"), std::string::npos) << message;
            EXPECT_NE(message.find("structure -900000"), std::string::npos) << message;
        }
        // The next pass writes bus.bc again with other contents, so the loaded one has to go
        // first.
        unload_c(path.c_str());
    }
}

TEST_F(CkPointingTest, ConstantRateIntervalsTurnAboutTheirAngularVelocity)
{
    const Spin spin;
    const Spin other { Eigen::Quaterniond(0.2, 0.9, 0.1, -0.3).normalized(), Eigen::Vector3d::UnitZ(), -0.1 };
    // Each start attitude is evaluated at its own interval's start, as Spin counts its angle from
    // ET 0. The last value is seconds per tick, 1/256, which turns a tick offset into the seconds
    // that the radians-per-second rate needs.
    const std::vector<ConstantRateInterval> intervals {
        { 0.0, 100.0 * kTicksPerSecond, Eigen::Quaterniond(spin.cMatrix(0.0)), spin.axis * spin.rate,
            1.0 / kTicksPerSecond },
        // The next interval shares its start with the last one's stop; that instant belongs to it.
        { 100.0 * kTicksPerSecond, 150.0 * kTicksPerSecond, Eigen::Quaterniond(other.cMatrix(100.0)),
            other.axis * other.rate, 1.0 / kTicksPerSecond },
        { 200.0 * kTicksPerSecond, 210.0 * kTicksPerSecond, Eigen::Quaterniond(spin.cMatrix(200.0)),
            Eigen::Vector3d::Zero(), 1.0 / kTicksPerSecond },
    };
    ASSERT_TRUE(load(ckFile("bus.bc", { { 0.0, 210.0, 2, true, testsupport::constantRateWords(intervals) } })));
    for (double et : { 0.0, 42.5, 99.99 }) {
        EXPECT_TRUE(busAttitude(et).isApprox(spin.cMatrix(et), 1e-14)) << et;
        EXPECT_TRUE(busRate(et).isApprox(spin.axis * spin.rate, 1e-14)) << et;
    }
    // 100.0 is the shared boundary. The first interval would give the attitude of spin there, so
    // the comparison with other shows which one is used.
    for (double et : { 100.0, 149.0 }) {
        EXPECT_TRUE(busAttitude(et).isApprox(other.cMatrix(et), 1e-14)) << et;
    }
    // The third interval has zero angular velocity, so five seconds after its start the attitude
    // is still the one at 200 s.
    EXPECT_TRUE(busAttitude(205.0).isApprox(spin.cMatrix(200.0), 1e-14));
    // A tolerance of 0.0 demands exact zeros, not merely small numbers.
    EXPECT_TRUE(busRate(205.0).isZero(0.0));
    // 175 s lies between the stop at 150 s and the start at 200 s, inside the segment's bounds.
    // 210.5 s lies beyond them.
    noPointing(175.0);
    noPointing(210.5);
}

TEST_F(CkPointingTest, LaterSegmentsWinAndTheirGapsFallThrough)
{
    const Spin spin;
    // A unit quaternion without rounding, since four times 0.25 is 1. With a rate of 0 its
    // attitude is the same at every time, which is why cMatrix(0.0) serves for 50 s below.
    const Spin fixed { Eigen::Quaterniond(0.5, 0.5, 0.5, 0.5), Eigen::Vector3d::UnitX(), 0.0 };
    // The two instances are 100 s * 0.02 = 2 rad apart. That is under half a turn, so
    // interpolating along the shorter way follows the real motion.
    const std::vector<double> early
        = testsupport::interpolatedPointingWords({ spin.instance(0.0), spin.instance(100.0) }, { 0.0 }, true);
    // The later segment covers 0 to 100 s too, but has pointing only from 40 to 60 s.
    const std::vector<double> late = testsupport::interpolatedPointingWords(
        { fixed.instance(0.0), fixed.instance(40.0), fixed.instance(60.0) }, { 0.0, 40.0 * kTicksPerSecond }, true);
    // Order matters: the second segment in the file takes precedence wherever it has pointing.
    const std::string path = ckFile("bus.bc", { { 0.0, 100.0, 3, true, early }, { 0.0, 100.0, 3, true, late } });
    ASSERT_TRUE(load(path));
    EXPECT_TRUE(busAttitude(50.0).isApprox(fixed.cMatrix(0.0), 1e-15));
    // The later segment's instance at 0 s is an interval by itself, as the next one starts at 40
    // s. It wins at exactly that time, while 20 s falls through to the early segment.
    EXPECT_TRUE(busAttitude(0.0).isApprox(fixed.cMatrix(0.0), 1e-15));
    EXPECT_TRUE(busAttitude(20.0).isApprox(spin.cMatrix(20.0), 1e-14));
    EXPECT_TRUE(busAttitude(80.0).isApprox(spin.cMatrix(80.0), 1e-14));
    unload_c(path.c_str());
    // With the only CK gone, a time that had pointing a moment ago must have none, so nothing may
    // be answered from data kept after the unload.
    noPointing(50.0);
}

TEST_F(CkPointingTest, DamagedSegmentsAndMissingClocksFailClearly)
{
    const Spin spin;
    std::vector<double> words
        = testsupport::interpolatedPointingWords({ spin.instance(0.0), spin.instance(10.0) }, { 0.0 }, true);
    struct Case {
        const char* name;
        int type;
        std::vector<double> words;
        const char* shortMessage;
        const char* inLongMessage;
    };
    std::vector<double> wrongCount = words;
    // A type 3 segment ends with its instance count. It is 2 here, and 3 no longer agrees with the
    // words before it.
    wrongCount.back() = 3.0;
    std::vector<double> zeroQuaternion = words;
    // The first four words are the first instance's quaternion. All zeros cannot be normalized,
    // and the query at 5 s needs this instance.
    std::fill(zeroQuaternion.begin(), zeroQuaternion.begin() + 4, 0.0);
    std::vector<double> badSize = testsupport::constantRateWords(
        { { 0.0, 2560.0, Eigen::Quaterniond::Identity(), Eigen::Vector3d::Zero(), 1.0 / 256.0 } });
    // One record takes eight words plus a start and a stop, ten in all, and two records take
    // twenty. Eleven words fit no whole number of records.
    badSize.push_back(1.0);
    const std::vector<PointingPacket> packets { spin.packet(0.0), spin.packet(5.0), spin.packet(10.0) };
    std::vector<double> windowTooSmall = testsupport::slidingWindowPointingWords(packets, { 0.0 }, 0, 2, 1.0 / 256.0);
    // The last five words are seconds per tick, subtype, window size, interval count and packet
    // count, so the window size is third from the end. It was written as 2.
    windowTooSmall[windowTooSmall.size() - 3] = 1.0;
    // The packets lie at 0, 5 and 10 s, so a start at 7 s matches none of them. The message counts
    // intervals from one, hence "interval start 2".
    const std::vector<double> startBetweenPackets
        = testsupport::slidingWindowPointingWords(packets, { 0.0, 7.0 * kTicksPerSecond }, 1, 2, 1.0 / 256.0);
    std::vector<double> discreteCount = testsupport::discretePointingWords({ spin.instance(0.0) }, true);
    // One instance with rates takes seven words, its time and the count: nine in all. The extra
    // word in front makes ten, while the count at the end still says one.
    discreteCount.insert(discreteCount.begin(), 0.0);
    const Case cases[] = {
        { "count.bc", 3, wrongCount, "SPICE(INVALIDSEGMENT)", "number of pointing instances" },
        { "zero.bc", 3, zeroQuaternion, "SPICE(INVALIDSEGMENT)", "quaternion" },
        { "size.bc", 2, badSize, "SPICE(INVALIDSEGMENT)", "N records of 8 words" },
        { "type4.bc", 4, words, "SPICE(CKUNKNOWNDATATYPE)", "CK type 4" },
        { "window.bc", 5, windowTooSmall, "SPICE(INVALIDSEGMENT)", "window size" },
        { "start.bc", 5, startBetweenPackets, "SPICE(INVALIDSEGMENT)", "interval start 2" },
        { "discrete.bc", 1, discreteCount, "SPICE(INVALIDSEGMENT)", "pointing instances need" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = ckFile(c.name, { { 0.0, 10.0, c.type, true, c.words } });
        // Loading succeeds even for damaged segments. The fault is reported when a lookup reads
        // the segment, and 5 s lies inside the 0 to 10 s bounds of each case.
        ASSERT_TRUE(load(path));
        double m[3][3];
        pxform_c("PROBE_BUS", "J2000", 5.0, m);
        const std::string message = expectError(c.shortMessage);
        EXPECT_NE(message.find(c.inLongMessage), std::string::npos) << message;
        EXPECT_NE(message.find(c.name), std::string::npos) << message;
        // A damaged segment left loaded would still cover 5 s when the next case asks.
        unload_c(path.c_str());
    }

    // Pointing for a structure whose clock no kernel defines.
    ASSERT_TRUE(load(writeFile("unclocked.tf",
        "KPL/FK\n\\begindata\nFRAME_-800000_NAME = 'LOST_BUS'\n"
        "FRAME_LOST_BUS = -800000\nFRAME_-800000_CLASS = 3\nFRAME_-800000_CLASS_ID = -800000\n\\begintext\n")));
    // Written directly because ckFile fixes the structure to -900000. The words are the undamaged
    // type 3 ones, since the cases above changed only copies, so the missing clock is the one
    // thing left to fail.
    testsupport::DafWriter writer("DAF/CK", 2, 6);
    writer.addArray({ 0.0, 2560.0 }, { -800000, 1, 3, 1 }, "LOST", words);
    ASSERT_TRUE(load(writeFile("lost.bc", writer.bytes())));
    double m[3][3];
    pxform_c("LOST_BUS", "J2000", 5.0, m);
    // No kernel assigns a clock to -800000. The expected variable name shows that clock -800 is
    // tried, the structure divided by 1000.
    EXPECT_NE(expectError("SPICE(KERNELVARNOTFOUND)").find("SCLK_DATA_TYPE_800"), std::string::npos);
}

TEST_F(CkPointingTest, DiscreteInstancesGivePointingAtTheirTimesOnly)
{
    const Spin spin;
    const std::vector<PointingInstance> instances { spin.instance(0.0), spin.instance(10.0), spin.instance(20.0) };
    for (bool rates : { true, false }) {
        SCOPED_TRACE(rates ? "with rates" : "without rates");
        const std::string path
            = ckFile("bus.bc", { { 0.0, 20.0, 1, rates, testsupport::discretePointingWords(instances, rates) } });
        ASSERT_TRUE(load(path));
        for (double et : { 0.0, 10.0, 20.0 }) {
            EXPECT_TRUE(busAttitude(et).isApprox(spin.cMatrix(et), 1e-15)) << et;
            // Without stored rates the angular velocity is zero, since isolated instances offer no
            // motion to derive one from. The explicit Vector3d gives both branches of the
            // conditional a common type, as the product alone is an Eigen expression.
            EXPECT_TRUE(busRate(et).isApprox(rates ? Eigen::Vector3d(spin.axis * spin.rate) : Eigen::Vector3d::Zero(),
                1e-15))
                << et;
        }
        // 19.99 s is 2.56 ticks before an instance and still gets nothing: the nearest instance is
        // not used in place of an exact match.
        for (double et : { 5.0, 19.99, -1.0 }) {
            noPointing(et);
        }
        unload_c(path.c_str());
    }
}

TEST_F(CkPointingTest, SlidingWindowSubtypesFollowTheirIntervalsTurns)
{
    // Two intervals of packets every half second, each of its own turn: a
    // window reaching across the gap would mix them near its ends. Every
    // other packet holds the quaternion's negative, the same attitude.
    const Spin spin;
    const Spin other { Eigen::Quaterniond(0.2, 0.9, 0.1, -0.3).normalized(), Eigen::Vector3d::UnitZ(), -0.1 };
    std::vector<PointingPacket> packets;
    for (int i = 0; i <= 100; ++i) {
        packets.push_back(spin.packet(0.5 * i, i % 2 == 0 ? 1.0 : -1.0));
    }
    for (int i = 0; i <= 80; ++i) {
        packets.push_back(other.packet(60.0 + 0.5 * i, i % 2 == 0 ? 1.0 : -1.0));
    }
    for (int subtype = 0; subtype <= 3; ++subtype) {
        SCOPED_TRACE(subtype);
        const std::vector<double> words = testsupport::slidingWindowPointingWords(
            packets, { 0.0, 60.0 * kTicksPerSecond }, subtype, 8, 1.0 / kTicksPerSecond);
        // The rates flag is false, yet the angular velocity is checked below for all four
        // subtypes. For those without stored rates it has to come from the quaternions.
        const std::string path = ckFile("bus.bc", { { 0.0, 100.0, 5, false, words } });
        ASSERT_TRUE(load(path));
        // Lagrange's polynomial has half the Hermite's degree, and near an
        // interval's end the window is cut to four or five packets.
        const bool hermite = subtype == 0 || subtype == 2;
        // With eight packets, values and derivatives together fix a polynomial of degree 15, but
        // values alone only one of degree 7.
        const double attitudeTolerance = hermite ? 1e-11 : 1e-8;
        const double rateTolerance = hermite ? 1e-9 : 5e-8;
        for (double et : { 0.0, 0.3, 17.25, 49.8, 50.0 }) {
            SCOPED_TRACE(et);
            EXPECT_TRUE(busAttitude(et).isApprox(spin.cMatrix(et), attitudeTolerance));
            EXPECT_LT((busRate(et) - spin.axis * spin.rate).norm(), rateTolerance) << busRate(et).transpose();
        }
        for (double et : { 60.0, 60.1, 83.0, 99.9, 100.0 }) {
            SCOPED_TRACE(et);
            EXPECT_TRUE(busAttitude(et).isApprox(other.cMatrix(et), attitudeTolerance));
            EXPECT_LT((busRate(et) - other.axis * other.rate).norm(), rateTolerance) << busRate(et).transpose();
        }
        // In the gap and beyond the packets: no extrapolation.
        for (double et : { 50.01, 55.0, 59.99, -0.01, 100.01 }) {
            SCOPED_TRACE(et);
            noPointing(et);
        }
        unload_c(path.c_str());
    }
}

TEST_F(CkPointingTest, IntervalsOfNoMorePacketsThanTheWindowKeepTheirGaps)
{
    // Packets every 500 ticks from 1000 to 4500, intervals starting at 1000
    // and 3000: four packets each, as many as a window of 4 and fewer than one of 8.
    const Spin spin;
    std::vector<PointingPacket> packets;
    for (int i = 0; i < 8; ++i) {
        // 256 is a power of two, so dividing ticks by it and multiplying back is exact: 1000 ticks
        // is 3.90625 s and returns as 1000. Interval starts can therefore match packet times
        // exactly.
        packets.push_back(spin.packet((1000.0 + 500.0 * i) / kTicksPerSecond));
    }
    for (int subtype = 0; subtype <= 3; ++subtype) {
        for (int window : { 4, 8 }) {
            SCOPED_TRACE("subtype " + std::to_string(subtype) + ", window " + std::to_string(window));
            const std::string path = ckFile("bus.bc",
                { { 1000.0 / kTicksPerSecond, 4500.0 / kTicksPerSecond, 5, false,
                    testsupport::slidingWindowPointingWords(
                        packets, { 1000.0, 3000.0 }, subtype, window, 1.0 / kTicksPerSecond) } });
            ASSERT_TRUE(load(path));
            // These are the first and last packet times of both intervals, where interpolation
            // reproduces the packet. That allows the tight tolerance even for Lagrange subtypes
            // with four packets.
            for (double ticks : { 1000.0, 2500.0, 3000.0, 4500.0 }) {
                const double et = ticks / kTicksPerSecond;
                EXPECT_TRUE(busAttitude(et).isApprox(spin.cMatrix(et), 1e-14)) << ticks;
            }
            // Both intervals follow the same spin, so a window reaching across 2500 to 3000 ticks
            // would give a correct-looking attitude. Only the absence of pointing shows that the
            // gap was kept, even half a tick past its edge.
            for (double ticks : { 2500.5, 2560.0, 2750.0, 2999.5, 999.5, 4500.5 }) {
                SCOPED_TRACE(ticks);
                noPointing(ticks / kTicksPerSecond);
            }
            unload_c(path.c_str());
        }
    }
}

TEST_F(CkPointingTest, PiecewiseMiniSegmentsGivePointingOverTheirOwnIntervals)
{
    // A Hermite mini-segment over [0, 50] s padded by packets on both sides,
    // then a Lagrange one over [50, 120] s whose packets end at 100 s.
    const Spin spin;
    const Spin other { Eigen::Quaterniond(0.2, 0.9, 0.1, -0.3).normalized(), Eigen::Vector3d::UnitZ(), -0.1 };
    testsupport::PointingMiniSegment first { {}, 0, 8, 1.0 / kTicksPerSecond };
    // The packets run from -2 s to 52 s, so a window of eight is full on both sides at 0 s and at
    // 50 s.
    for (int i = -4; i <= 104; ++i) {
        first.packets.push_back(spin.packet(0.5 * i));
    }
    testsupport::PointingMiniSegment second { {}, 3, 8, 1.0 / kTicksPerSecond };
    for (int i = 0; i <= 100; ++i) {
        second.packets.push_back(other.packet(50.0 + 0.5 * i));
    }
    for (int flag : { 0, 1 }) {
        SCOPED_TRACE(flag);
        // Two mini-segments need three bounds. The middle one, 50 s, is the stop of the first and
        // the start of the second.
        const std::vector<double> words = testsupport::piecewisePointingWords({ first, second },
            { 0.0, 50.0 * kTicksPerSecond, 120.0 * kTicksPerSecond }, flag);
        const std::string path = ckFile("bus.bc", { { 0.0, 120.0, 6, false, words } });
        ASSERT_TRUE(load(path));
        for (double et : { 0.0, 0.2, 25.0, 49.9 }) {
            EXPECT_TRUE(busAttitude(et).isApprox(spin.cMatrix(et), 1e-11)) << et;
            EXPECT_LT((busRate(et) - spin.axis * spin.rate).norm(), 1e-9) << et;
        }
        for (double et : { 50.1, 75.0, 100.0 }) {
            EXPECT_TRUE(busAttitude(et).isApprox(other.cMatrix(et), 1e-8)) << et;
        }
        // The common boundary belongs to the interval the flag names.
        EXPECT_TRUE(busAttitude(50.0).isApprox(flag == 1 ? other.cMatrix(50.0) : spin.cMatrix(50.0), 1e-8));
        // The second interval's gap after its last packet, and outside every interval.
        for (double et : { 100.5, 119.0 }) {
            noPointing(et);
        }
        unload_c(path.c_str());
    }

    // A mini-segment whose first packet comes after its interval's start.
    testsupport::PointingMiniSegment late = first;
    // Drops the packets from -2 s to 0 s, leaving 0.5 s as the first one, after the interval's
    // start at 0 s.
    late.packets.erase(late.packets.begin(), late.packets.begin() + 5);
    const std::string path = ckFile("late.bc",
        { { 0.0, 50.0, 6, false,
            testsupport::piecewisePointingWords({ late }, { 0.0, 50.0 * kTicksPerSecond }, 0) } });
    ASSERT_TRUE(load(path));
    double m[3][3];
    // There are packets on both sides of 10 s, so the error comes from checking the mini-segment
    // as a whole and not from lacking data at this time.
    pxform_c("PROBE_BUS", "J2000", 10.0, m);
    EXPECT_NE(expectError("SPICE(INVALIDSEGMENT)").find("mini-segment 1"), std::string::npos);
}
