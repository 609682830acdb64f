/*
 * Checks spkgeo_c against small SPK files that the tests write themselves. A Motion describes one
 * segment: spkFile() turns a list of them into a file, the fixture loads it, and Motion::state()
 * gives the expected value in closed form. geometricState() serves calls that should succeed and
 * failure() those that should signal, returning the long message for a closer look. Files are
 * searched by load order, so the order of load and unload calls is part of what several tests
 * check.
 */
#include "spice/spk_ephemeris.h"

#include "SpiceUsr.h"
#include "common/constants.h"
#include "spice/inertial_frames.h"

#include "tests/support/daf_writer.h"
#include "tests/support/spice_toolkit_fixture.h"

#include <gtest/gtest.h>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cmath>
#include <limits>

namespace {

using Vector6 = Eigen::Matrix<double, 6, 1>;

// A body moving uniformly relative to its centre: the state at et is
// (position + velocity (et - middle), velocity).
struct Motion {
    int target;
    int center;
    double start;
    double stop;
    // Position at the middle of the span, not at its start, in km; the velocity is in km/s.
    Eigen::Vector3d position;
    Eigen::Vector3d velocity;
    // Frame code 1 is J2000. The two defaults give a Chebyshev segment of positions, the layout
    // chebyshevWords() writes.
    int frame = 1;
    int type = 2;
    std::vector<double> words = {}; // when set, the segment's words as they stand

    double middle() const { return 0.5 * (start + stop); }
    Vector6 state(double et) const
    {
        Vector6 s;
        // For kEarth the middle is 0, so at ET 1234.5 the x coordinate is 4600 + 0.01 * 1234.5 =
        // 4612.345 km.
        s << position + velocity * (et - middle()), velocity;
        return s;
    }
};

// A type 2 segment of one record whose degree-1 polynomials give the motion.
std::vector<double> chebyshevWords(const Motion& motion)
{
    const double radius = 0.5 * (motion.stop - motion.start);
    std::vector<double> words { motion.middle(), radius };
    for (int axis = 0; axis < 3; ++axis) {
        words.push_back(motion.position[axis]);
        // The polynomial's variable is (et - middle) / radius, running from -1 to 1, so the
        // degree-1 coefficient is the distance covered in one radius. For kEarth's x that is 0.01
        // * 1e6 = 1e4 km, and dividing by the radius again gives back the velocity.
        words.push_back(motion.velocity[axis] * radius);
    }
    // The directory that ends the segment: first epoch, interval length, words per record (2 + 3
    // axes * 2 coefficients = 8) and the record count.
    words.insert(words.end(), { motion.start, motion.stop - motion.start, 8.0, 1.0 });
    return words;
}

class SpkEphemerisTest : public testsupport::SpiceToolkitFixture {
protected:
    // Writes the motions as segments in the order given, which decides priority where they
    // overlap. The file is not loaded yet; the returned path serves for both load() and
    // unload_c().
    std::string spkFile(const std::string& name, const std::vector<Motion>& motions)
    {
        // An SPK summary has two doubles and six integers. Four integers are passed below; the
        // other two are the segment's first and last word addresses.
        testsupport::DafWriter writer("DAF/SPK", 2, 6);
        for (const Motion& motion : motions) {
            writer.addArray({ motion.start, motion.stop }, { motion.target, motion.center, motion.frame, motion.type },
                "SEGMENT", motion.words.empty() ? chebyshevWords(motion) : motion.words);
        }
        return writeFile(name, writer.bytes());
    }

    static Vector6 geometricState(int target, double et, const char* frame, int observer, double* lightTime = nullptr)
    {
        // Starts from zeros so that a failed call leaves a defined value to compare.
        Vector6 state = Vector6::Zero();
        double lt = 0.0;
        spkgeo_c(target, et, frame, observer, state.data(), &lt);
        // EXPECT rather than ASSERT, because a function that returns a value cannot use the fatal
        // form.
        EXPECT_FALSE(failed_c()) << takeError().longMessage;
        if (lightTime != nullptr) {
            *lightTime = lt;
        }
        return state;
    }

    // spkgeo_c expected to fail: the long message.
    static std::string failure(int target, double et, const char* frame, int observer, const char* shortMessage)
    {
        double state[6];
        double lt = 0.0;
        spkgeo_c(target, et, frame, observer, state, &lt);
        // The state and light time are not looked at; expectError() checks the short message and
        // hands back the long one.
        return expectError(shortMessage);
    }
};

// These four bodies form a tree: 399 and 301 hang on 3, while 3 and 10 hang on 0. Their spans are
// centred on ET 0, so the positions are those at ET 0.
const Motion kBarycentre { 3, 0, -1e6, 1e6, { 1.5e8, 2e6, -3e5 }, { -0.4, 29.7, 12.9 } };
const Motion kEarth { 399, 3, -1e6, 1e6, { 4.6e3, -1.2e3, 2e2 }, { 0.01, 0.012, -0.003 } };
const Motion kMoon { 301, 3, -1e6, 1e6, { -3.7e5, 1e5, 2.5e4 }, { -0.3, -0.9, 0.1 } };
const Motion kSun { 10, 0, -1e6, 1e6, { 3e5, -4e5, 1e4 }, { 0.001, 0.002, 0.0 } };

} // namespace

TEST_F(SpkEphemerisTest, ChainsOfCentresAddUp)
{
    ASSERT_TRUE(load(spkFile("planets.bsp", { kBarycentre, kEarth, kMoon, kSun })));
    const double et = 1234.5;
    const Vector6 barycentre = kBarycentre.state(et);
    const Vector6 earth = kEarth.state(et);
    const Vector6 moon = kMoon.state(et);
    const Vector6 sun = kSun.state(et);
    struct Case {
        int target;
        int observer;
        Vector6 expected;
    };
    // The Moon from the Earth meets at body 3, so the barycentre's own motion drops out; the Sun
    // from the Moon has to go down to body 0 on both sides. Swapping target and observer flips the
    // sign.
    const Case cases[] = {
        { 399, 0, barycentre + earth },
        { 0, 399, -(barycentre + earth) },
        { 301, 399, moon - earth },
        { 10, 301, sun - barycentre - moon },
        { 3, 3, Vector6::Zero() },
        // The same body needs no data.
        { 499, 499, Vector6::Zero() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.target) + " from " + std::to_string(c.observer));
        double lightTime = 0.0;
        const Vector6 state = geometricState(c.target, et, "J2000", c.observer, &lightTime);
        // The absolute limit is the looser one for states shorter than 1e6, since 1e-15 of their
        // length is less than 1e-9.
        EXPECT_TRUE(state.isApprox(c.expected, 1e-15) || (state - c.expected).norm() < 1e-9) << state.transpose();
        // Light time is distance over the speed of light in km/s, so 1.5e8 km gives about 500 s.
        EXPECT_NEAR(lightTime, c.expected.head<3>().norm() / 299792.458, 1e-15);
    }
}

TEST_F(SpkEphemerisTest, LaterFilesAndLaterSegmentsWin)
{
    Motion wide = kEarth;
    Motion narrow = kEarth;
    narrow.start = -500.0;
    narrow.stop = 500.0;
    // Position differs between the three motions, so a result shows which segment served it.
    narrow.position = { 1.0, 2.0, 3.0 };
    Motion narrower = narrow;
    narrower.start = -10.0;
    narrower.stop = 10.0;
    narrower.position = { 7.0, 8.0, 9.0 };
    const std::string older = spkFile("older.bsp", { wide });
    // In one file the later segment wins where it has data; elsewhere the earlier one.
    const std::string newer = spkFile("newer.bsp", { narrow, narrower });

    auto earthAt = [](double et) { return geometricState(399, et, "J2000", 3); };
    ASSERT_TRUE(load(older));
    EXPECT_EQ(earthAt(0.0), wide.state(0.0));
    ASSERT_TRUE(load(newer));
    // All three segments cover ET 0. ET 100 lies outside the 10 s span and ET 800 outside the 500
    // s one, so those calls fall through to the next segment down.
    EXPECT_EQ(earthAt(0.0), narrower.state(0.0));
    EXPECT_EQ(earthAt(100.0), narrow.state(100.0));
    EXPECT_EQ(earthAt(800.0), wide.state(800.0));
    // Coverage includes both ends.
    EXPECT_EQ(earthAt(500.0), narrow.state(500.0));
    // Loading the older file again puts it on top.
    ASSERT_TRUE(load(older));
    // The wide segment spans the two narrow ones, so with its file on top they are hidden
    // entirely.
    EXPECT_EQ(earthAt(0.0), wide.state(0.0));
    ASSERT_TRUE(load(newer));
    EXPECT_EQ(earthAt(0.0), narrower.state(0.0));
    // Unloading the newer file restores the older data.
    unload_c(newer.c_str());
    // The newer file was loaded twice, yet one unload takes its data away.
    EXPECT_EQ(earthAt(0.0), wide.state(0.0));
    EXPECT_EQ(earthAt(100.0), wide.state(100.0));
}

TEST_F(SpkEphemerisTest, MissingDataIsReportedWithBodiesAndEpoch)
{
    ASSERT_TRUE(load(spkFile("earth.bsp", { kEarth })));
    struct Case {
        int target;
        double et;
        int observer;
        const char* inMessage;
    };
    // In turn: a target with no segment, an epoch past the coverage, an observer with no segment,
    // an epoch that is not a number, and a body without a name, which is told by its code. NaN
    // compares false with both ends of a span, so no segment covers it.
    const Case cases[] = {
        { 499, 0.0, 3,
            "MARS (499) relative to EARTH BARYCENTER (3) at the ephemeris epoch 2000 JAN 01 12:00:00.000 TDB" },
        { 399, 2e6, 3, "EARTH (399) relative to EARTH BARYCENTER (3)" },
        { 399, 0.0, 10, "relative to SUN (10)" },
        { 399, std::nan(""), 3, "at the ephemeris epoch ET nan" },
        { -77777, 0.0, 399, "body -77777" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inMessage);
        const std::string message = failure(c.target, c.et, "J2000", c.observer, "SPICE(SPKINSUFFDATA)");
        EXPECT_NE(message.find(c.inMessage), std::string::npos) << message;
    }
}

TEST_F(SpkEphemerisTest, StatesTurnIntoTheRequestedInertialFrame)
{
    Motion inB1950 = kEarth;
    // Frame code 2 is B1950, so this segment and the barycentre's are given in different frames.
    inB1950.frame = 2;
    ASSERT_TRUE(load(spkFile("b1950.bsp", { inB1950, kBarycentre })));
    const spice::InertialFrames& frames = spice::InertialFrames::instance();
    // Inertial frames do not turn against each other, so one constant matrix serves position and
    // velocity alike.
    auto rotated = [](const Eigen::Matrix3d& r, const Vector6& s) {
        Vector6 out;
        out << r * s.head<3>(), r * s.tail<3>();
        return out;
    };
    const double et = -2500.0;
    // The arguments are from and to: rotation(2, 1) takes B1950 coordinates to J2000.
    const Vector6 earthJ2000 = rotated(frames.rotation(2, 1), inB1950.state(et));
    EXPECT_TRUE(geometricState(399, et, "J2000", 3).isApprox(earthJ2000, 1e-15));
    EXPECT_TRUE(geometricState(399, et, "B1950", 3).isApprox(inB1950.state(et), 1e-15));
    // The two links must be brought to a common frame before they are added; adding the stored
    // numbers would mix B1950 and J2000 axes.
    const Vector6 fromSsb = earthJ2000 + kBarycentre.state(et);
    EXPECT_TRUE(geometricState(399, et, " eclipj2000 ", 0).isApprox(rotated(frames.rotation(1, 17), fromSsb), 1e-15));
    EXPECT_TRUE(geometricState(399, et, "GALACTIC", 0).isApprox(rotated(frames.rotation(1, 13), fromSsb), 1e-15));

    EXPECT_NE(failure(399, et, "NOT_A_FRAME", 3, "SPICE(UNKNOWNFRAME)").find("'NOT_A_FRAME'"), std::string::npos);
}

TEST_F(SpkEphemerisTest, StatesTurnIntoAndOutOfFramesThatMove)
{
    // The Earth turning about the J2000 pole: RA 0, DEC 90 and W = 30 + 3600 d degrees, so
    // its axes are those of J2000 turned by W + 90 degrees about z.
    ASSERT_TRUE(load(writeFile("spin.tpc",
        "KPL/PCK\n\\begindata\nBODY399_POLE_RA = 0\nBODY399_POLE_DEC = 90\nBODY399_PM = ( 30 3600 )\n\\begintext\n")));
    Motion station = kEarth;
    station.target = 399001;
    station.center = 399;
    // Frame code 10013 is IAU_EARTH, so the station's position is given along the turning axes.
    // With zero velocity there, whatever speed it has in J2000 comes from the spin.
    station.frame = 10013;
    station.velocity.setZero();
    ASSERT_TRUE(load(spkFile("planets.bsp", { kBarycentre, kEarth, station })));
    const double et = 1234.5;
    // At ET 1234.5 the turn since J2000 is 3600 * 1234.5 / 86400 = 51.4375 degrees, which makes
    // 171.4375 degrees with the two constants.
    const double angle = (30.0 + 3600.0 * et / 86400.0 + 90.0) * kRadiansPerDegree;
    // 3600 degrees a day is ten turns a day, about 7.27e-4 rad/s along the pole.
    const Eigen::Vector3d spin(0.0, 0.0, 3600.0 * kRadiansPerDegree / 86400.0);
    Eigen::Matrix3d toBody;
    // The rows are the body axes written in J2000, so the matrix takes J2000 vectors into the body
    // frame and its transpose takes them back.
    toBody << std::cos(angle), std::sin(angle), 0.0, -std::sin(angle), std::cos(angle), 0.0, 0.0, 0.0, 1.0;

    const Vector6 earth = kEarth.state(et);
    Vector6 inBody;
    // Velocity seen from the turning frame loses spin x position before its axes are changed.
    // Rotating the J2000 velocity alone would leave out the frame's own motion.
    inBody << toBody * earth.head<3>(), toBody * (earth.tail<3>() - spin.cross(earth.head<3>()));
    EXPECT_TRUE(geometricState(399, et, "IAU_EARTH", 3).isApprox(inBody, 1e-14));

    // A point fixed in the turning frame moves with it.
    const Eigen::Vector3d fixed = toBody.transpose() * station.position;
    Vector6 inJ2000;
    inJ2000 << fixed, spin.cross(fixed);
    EXPECT_TRUE(geometricState(399001, et, "J2000", 399).isApprox(inJ2000, 1e-14));
    EXPECT_TRUE(geometricState(399001, et, "IAU_EARTH", 399).isApprox(station.state(et), 1e-14));

    // Without orientation data the frame is named.
    EXPECT_NE(failure(399, et, "IAU_MARS", 3, "SPICE(FRAMEDATANOTFOUND)").find("IAU_MARS (frame code 10014)"),
        std::string::npos);
}

TEST_F(SpkEphemerisTest, BadArgumentsAndLoopingDataSignal)
{
    // Body 1001 is centred on 1002 and 1002 on 1001, so neither chain reaches a root.
    Motion first = kEarth;
    first.target = 1001;
    first.center = 1002;
    Motion second = kEarth;
    second.target = 1002;
    second.center = 1001;
    ASSERT_TRUE(load(spkFile("loop.bsp", { first, second })));
    // A loop is told as one from either side, not as a chain longer than followed.
    EXPECT_NE(failure(1001, 0.0, "J2000", 5, "SPICE(TOOMANYLEVELS)")
                  .find("The chain of centres from body 1001 comes back to itself after 2 links at the ephemeris epoch"),
        std::string::npos);
    EXPECT_NE(failure(5, 0.0, "J2000", 1001, "SPICE(TOOMANYLEVELS)")
                  .find("comes back to itself after 2 links"),
        std::string::npos);

    // A chain of 100 links ends at the barycentre; one of 101 is longer than
    // followed and is told so, though nothing loops.
    std::vector<Motion> chain;
    // Bodies 2001 to 2101 make 101 links ending at body 0. Starting from 2002 leaves exactly 100,
    // the longest chain followed.
    for (int body = 2001; body <= 2101; ++body) {
        Motion link = kEarth;
        link.target = body;
        link.center = body == 2101 ? 0 : body + 1;
        chain.push_back(link);
    }
    ASSERT_TRUE(load(spkFile("chain.bsp", chain)));
    // The links share one position, so the x coordinates add up to 100 * 4600 = 4.6e5 km.
    EXPECT_NEAR(geometricState(2002, 0.0, "J2000", 0)[0], 100 * kEarth.position[0], 1e-6);
    const std::string tooLong = failure(2001, 0.0, "J2000", 0, "SPICE(TOOMANYLEVELS)");
    EXPECT_NE(tooLong.find("The chain of centres from body 2001 has more than 100 links"), std::string::npos) << tooLong;
    EXPECT_NE(tooLong.find("the most the SPK subsystem follows"), std::string::npos) << tooLong;
    // The limit holds for the observer's chain as well as the target's.
    EXPECT_NE(failure(0, 0.0, "J2000", 2001, "SPICE(TOOMANYLEVELS)").find("has more than 100 links"),
        std::string::npos);

    double state[6];
    double lt = 0.0;
    // No loaded segment is for body 399, so the expected errors can come only from argument checks
    // made ahead of the data search.
    spkgeo_c(399, 0.0, nullptr, 3, state, &lt);
    expectError("SPICE(NULLPOINTER)");
    spkgeo_c(399, 0.0, "", 3, state, &lt);
    expectError("SPICE(EMPTYSTRING)");
    spkgeo_c(399, 0.0, "J2000", 3, nullptr, &lt);
    expectError("SPICE(NULLPOINTER)");
}

TEST_F(SpkEphemerisTest, NoStateThatIsNotFiniteIsReturned)
{
    // Finite positions whose distance overflows: the light time is not finite.
    Motion far = kEarth;
    // The components are finite, but the distance is 1.7e308 times the square root of 2, about
    // 2.4e308, above the largest double of about 1.8e308.
    far.position = Eigen::Vector3d(1.7e308, 1.7e308, 0.0);
    far.velocity = Eigen::Vector3d::Zero();
    ASSERT_TRUE(load(spkFile("far.bsp", { far })));
    EXPECT_NE(failure(399, 0.0, "J2000", 3, "SPICE(NONFINITERESULT)").find("spkgeo_c"), std::string::npos);
}

TEST_F(SpkEphemerisTest, UnsoundSegmentsAndUnreadTypesSignalWhenUsed)
{
    // Keeps kEarth's ids and coverage, so the same query for 399 from 3 reaches whichever bad
    // segment is loaded.
    auto segment = [](int type, std::vector<double> words) {
        Motion motion = kEarth;
        motion.type = type;
        motion.words = std::move(words);
        return motion;
    };
    std::vector<double> record71(71, 0.0);
    record71[0] = 1e6; // final epoch
    record71[1] = 1.0; // a step size
    record71[67] = 99.0; // the maximum integration order plus 1
    std::vector<double> differenceLines = record71;
    // After the records come their final epochs and, as the last word, the record count; here one
    // of each, so the bad order is the sole defect.
    differenceLines.insert(differenceLines.end(), { 1e6, 1.0 });
    std::vector<double> badRadius = chebyshevWords(kEarth);
    badRadius[1] = 0.0;
    // A subnormal radius is above zero but scales every value out of range.
    std::vector<double> subnormalRadius = chebyshevWords(kEarth);
    subnormalRadius[1] = std::numeric_limits<double>::denorm_min();
    std::vector<double> infiniteMiddle = chebyshevWords(kEarth);
    infiniteMiddle[0] = std::numeric_limits<double>::infinity();
    // A rate near the largest double over a tiny radius: the velocity overflows.
    std::vector<double> overflowing = chebyshevWords(kEarth);
    // Word 3 is the x axis's degree-1 coefficient, and the velocity divides it by the radius:
    // 1.7e308 / 1e-300 cannot be held, though both words are finite.
    overflowing[1] = 1e-300;
    overflowing[3] = 1.7e308;
    struct Case {
        Motion motion;
        const char* shortMessage;
        const char* inMessage;
    };
    // Record sizes are checked by what is left after the midpoint and radius: 7 - 2 = 5 is no
    // multiple of 3, and 9 - 2 = 7 no multiple of 6. The type 8 case asks for degree 3, a window
    // of 4 states, but holds one. In type 17, 0.6 and 0.8 give an eccentricity of sqrt(0.36 +
    // 0.64) = 1, which is no longer an ellipse.
    const Case cases[] = {
        { segment(15, { 1, 2, 3 }), "SPICE(SPKTYPENOTSUPP)", "SPK type 15 (precessing conic propagation)" },
        { segment(14, { 1, 2, 3 }), "SPICE(SPKTYPENOTSUPP)", "SPK type 14 (Chebyshev polynomials over unequal" },
        { segment(2, { 0, 1, 2, 3, 4, 5, 6, -1e6, 2e6, 7, 1 }), "SPICE(INVALIDSEGMENT)",
            "record size 7 is not 2 plus 3" },
        { segment(2, { 0, 1, 2, 3, 4, 5, 6, 7, -1e6, 2e6, 8, 2 }), "SPICE(INVALIDSEGMENT)", "record count is 2" },
        { segment(3, { 0, 1, 2, 3, 4, 5, 6, 7, 8, -1e6, 2e6, 9, 1 }), "SPICE(INVALIDSEGMENT)",
            "record size 9 is not 2 plus 6" },
        { segment(2, badRadius), "SPICE(INVALIDSEGMENT)", "interval radius 0" },
        { segment(2, subnormalRadius), "SPICE(INVALIDSEGMENT)", "interval radius 4.94" },
        { segment(2, infiniteMiddle), "SPICE(INVALIDSEGMENT)", "midpoint " },
        { segment(2, overflowing), "SPICE(INVALIDSEGMENT)", "is not finite" },
        { segment(2, { 0, 1, 2, 3, 4, 5, 6, 7, -1e6, 0, 8, 1 }), "SPICE(INVALIDSEGMENT)", "last 0 s" },
        { segment(8, { 1, 2, 3, 4, 5, 6, -1e6, 1, 3, 1 }), "SPICE(INVALIDSEGMENT)", "window of 4 states" },
        { segment(9, { 1, 2, 3, 4, 5, 6, 0, 40, 1 }), "SPICE(INVALIDSEGMENT)", "degree is 40" },
        { segment(13, { 1, 2, 3, 4, 5, 6, 0, 0, 1e9 }), "SPICE(INVALIDSEGMENT)", "state count is 1000000000" },
        { segment(12, { 1, 2, 3, 4, 5, 6, 0, -1, 0, 1 }), "SPICE(INVALIDSEGMENT)", "step -1 s" },
        { segment(5, { 1, 2, 3, 4, 5, 6, 0, -398600, 1 }), "SPICE(INVALIDSEGMENT)", "GM is -398600" },
        { segment(5, { 0, 0, 0, 4, 5, 6, 0, 398600, 1 }), "SPICE(INVALIDSEGMENT)", "at the centre" },
        { segment(17, { 0, 7000, 0.6, 0.8, 0, 0, 0, 0, 0, 0, 0, 1 }), "SPICE(INVALIDSEGMENT)", "eccentricity 1" },
        { segment(17, { 0, 7000, 0.1 }), "SPICE(INVALIDSEGMENT)", "fewer than the 12" },
        { segment(1, differenceLines), "SPICE(INVALIDSEGMENT)", "integration orders 99" },
        { segment(1, { 1, 2, 3 }), "SPICE(INVALIDSEGMENT)", "record count is 3" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inMessage);
        const std::string path = spkFile("unsound.bsp", { c.motion });
        // Loading succeeds even for these files; the defect is told when a call first needs the
        // segment.
        ASSERT_TRUE(load(path)) << takeError().longMessage;
        const std::string message = failure(399, 0.0, "J2000", 3, c.shortMessage);
        EXPECT_NE(message.find(c.inMessage), std::string::npos) << message;
        // The message must lead back to the segment by number, name and file, whatever the defect.
        EXPECT_NE(message.find("SPK segment 1 ('SEGMENT') of '" + path + "'"), std::string::npos) << message;
        // The next pass writes another file under the same name, so this one has to be let go
        // first.
        unload_c(path.c_str());
    }
}
