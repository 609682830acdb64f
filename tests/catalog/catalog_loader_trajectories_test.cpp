/*
 * Checks how the catalog loader turns JSON trajectory items into trajectory objects, comparing its
 * message log word for word and the computed states within tolerances. Many tests are tables of
 * rows passed through read(), which empties the log and loads one item with the fixture's loader.
 * The SPICE tests load kernels first and tie each warning to a query that gives no finite
 * position. The element set tests pass replies to processTleSet and then applyTleUpdates, and look
 * at what registered and later items use. Rewording a loader message therefore means changing the
 * rows here too.
 */
#include "app/catalog/catalog_loader.h"

#include "app/catalog/catalog_values.h"
#include "app/catalog/universe_catalog.h"
#include "app/ephemeris/chebyshev_poly_trajectory.h"
#include "app/ephemeris/interpolated_state_trajectory.h"
#include "app/ephemeris/linear_combination_trajectory.h"
#include "app/ephemeris/spice_error.h"
#include "app/ephemeris/spice_trajectory.h"
#include "app/ephemeris/tle_trajectory.h"
#include "common/constants.h"
#include "tests/catalog/json_items.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/qt_message_capture.h"
#include "tests/support/resting_spk_kernel.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/spice_toolkit_fixture.h"

#include "spice/SpiceUsr.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/fixed_point_trajectory.h"
#include "tavril/scene/keplerian_trajectory.h"
#include "tavril/scene/universe.h"

#include <QDataStream>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using tavril::CountedPtr;
using tavril::Trajectory;
using testsupport::QtMessageCapture;
using testsupport::vectorsNear;

// The published test set of the two-line element work, and a geosynchronous one.
const char* const kLine1 = "1 88888U          80275.98708465  .00073094  13844-3  66816-4 0    87";
// The last digit is the line's check digit: the sum of the other digits modulo 10, here 233 giving
// 3. Editing any digit breaks that sum unless the check digit follows, which is how the refusal
// table gets its checksum error from a copy ending in 104.
const char* const kLine2 = "2 88888  72.8435 115.9689 0086731  52.6988 110.5714 16.05824518   103";
const char* const kGeoLine1 = "1 24208U 96044A   06177.04061740 -.00000094  00000-0  10000-3 0  1600";
const char* const kGeoLine2 = "2 24208   3.8536  80.0121 0026640 311.0977  48.3000  1.00778054 36119";
// Serves both as the address an item asks to have fetched and as the key under which a reply's
// sets are stored. It appears literally in the expected messages, so the two must change together.
const char* const kSource = "http://example.org/elements.txt";

using testsupport::jsonItem;
using testsupport::jsonObject;

// Joins the pieces as they are, without JSON escaping, so no argument may hold a quote or a
// backslash. The default lines are a valid set; a test that needs the item's own lines to be
// unusable passes others.
std::string tleItem(const char* name, const char* source, const char* line1 = kLine1, const char* line2 = kLine2)
{
    return std::string(R"({"type": "TLE", "name": ")") + name + R"(", "source": ")" + source + R"(", "line1": ")"
        + line1 + R"(", "line2": ")" + line2 + R"("})";
}

// GoogleTest builds a new fixture for each test, so registered trajectories, received element sets
// and requests in the loader do not pass from one test to the next. Within one test they do add
// up.
class TrajectoryItems : public testsupport::SpiceToolkitFixture {
protected:
    // Returns null when the item is refused. Only the message log is reset, so resource requests,
    // cached files and registered element sets from earlier reads in the same test stay in force;
    // tests that count requests clear them on their own.
    CountedPtr<Trajectory> read(const std::string& text)
    {
        // Without this the log would still hold the previous row's messages, and the exact
        // comparisons after each read would fail.
        loader.clearMessageLog();
        return loader.loadTrajectory(jsonObject(CatalogFamily::Trajectory, text));
    }

    CountedPtr<tavril::Universe> universe { new tavril::Universe };
    // Initialised from universe, so it has to stay declared after it: members are constructed in
    // the order of declaration.
    CatalogLoader loader { universe };
    testsupport::ScratchDirectory files;
};

// Each row must give no trajectory and exactly the text beside it. The rows also pin the order of
// the checks: three empty children are refused for their number before any is read, a bad first
// child ends the reading before the second is reported, and a segment's unreadable endTime is
// reported before its empty trajectory.
TEST_F(TrajectoryItems, RefusedItemsAndTheirMessages)
{
    struct Case {
        const char* item;
        // The whole log, with a newline after each message. The first two rows expect two
        // messages, because a type that is missing or not text is reported and then still looked
        // up, as '' or '5'.
        const char* log;
    } cases[] = {
        { R"({"position": [1, 2, 3]})", "Trajectory definition is missing type.\nUnknown trajectory type ''\n" },
        { R"({"type": 5})", "Trajectory definition is missing type.\nUnknown trajectory type '5'\n" },
        { R"({"type": "fixedpoint"})", "Unknown trajectory type 'fixedpoint'\n" },
        { R"({"type": "FixedPoint", "position": [1, 2]})",
            "Invalid or missing position given for FixedPoint trajectory. Cannot read position '[1,2]' as a vector (a "
            "list of three numbers).\n" },
        // A text element that reads as no number makes the vector fail, rather than count as 0.
        { R"({"type": "FixedPoint", "position": ["1", "two", 3]})",
            "Invalid or missing position given for FixedPoint trajectory. Cannot read position '[\"1\",\"two\",3]' as "
            "a vector (a list of three numbers).\n" },
        { R"({"type": "FixedSpherical", "longitude": 0, "radius": 1})",
            "Bad or missing latitude for FixedSpherical trajectory. Missing latitude.\n" },
        { R"({"type": "FixedSpherical", "latitude": 0, "longitude": "east", "radius": 1})",
            "Bad or missing longitude for FixedSpherical trajectory. Cannot read longitude 'east' as an angle in degrees.\n" },
        { R"({"type": "FixedSpherical", "latitude": 0, "longitude": 0, "radius": "far"})",
            "Bad or missing radius for FixedSpherical trajectory. Cannot read radius 'far' as a length (a plain number, or one with mm, cm, m, km or au).\n" },
        { R"({"type": "Builtin"})", "Builtin trajectory is missing name.\n" },
        { R"({"type": "Builtin", "name": "Nothing"})", "Unknown builtin trajectory 'Nothing'\n" },
        { R"({"type": "InterpolatedStates"})", "No source file specified for sampled trajectory.\n" },
        { R"({"type": "InterpolatedStates", "source": "states.txt"})", "Unknown sampled trajectory format.\n" },
        { R"({"type": "ChebyshevPoly", "period": "soon", "source": "a.cheb"})",
            "Invalid period given for Chebyshev polynomial trajectory. Cannot read period 'soon' as a duration (a plain number, or one with ms, s, m, h, d, y or a).\n" },
        { R"({"type": "ChebyshevPoly", "period": 3})", "No source file specified for Chebyshev polynomials trajectory.\n" },
        { R"({"type": "ChebyshevPoly", "source": "/nowhere/a.cheb"})",
            "Chebyshev polynomial trajectory file /nowhere/a.cheb not found or invalid\n" },
        { R"({"type": "TLE", "line1": "1", "line2": "2"})", "Bad or missing name for TLE trajectory\n" },
        { R"({"type": "TLE", "name": "S", "line1": 1, "line2": "2"})",
            "Bad or missing first line (line1) for TLE trajectory\n" },
        { R"({"type": "TLE", "name": "S", "line1": "1"})", "Bad or missing second line (line2) for TLE trajectory\n" },
        { R"({"type": "TLE", "name": "S", "line1": "1 x", "line2": "2 y"})",
            "Invalid TLE data for 'S': TLE parse error.\n" },
        // The published set with its second line's check digit one off.
        { R"({"type": "TLE", "name": "C",
            "line1": "1 88888U          80275.98708465  .00073094  13844-3  66816-4 0    87",
            "line2": "2 88888  72.8435 115.9689 0086731  52.6988 110.5714 16.05824518   104"})",
            "Invalid TLE data for 'C': TLE checksum error.\n" },
        // Sound check digits, every number "nan".
        { R"({"type": "TLE", "name": "N", "line1": "1 88888U          nan            nan        nan      nan      0    89",
            "line2": "2 88888 nan      nan      nan     nan      nan      nan           103"})",
            "Invalid TLE data for 'N': TLE elements give no orbit: the mean motion is not above zero.\n" },
        { R"({"type": "LinearCombination", "weights": [1, 1]})",
            "Trajectories list missing from LinearCombination trajectory\n" },
        { R"({"type": "LinearCombination", "trajectories": []})",
            "Weights list missing from LinearCombination trajectory\n" },
        { R"({"type": "LinearCombination", "trajectories": {}, "weights": []})",
            "In LinearCombination trajectory, 'trajectories' must be a list\n" },
        { R"({"type": "LinearCombination", "trajectories": [], "weights": 1})",
            "In LinearCombination trajectory, 'weights' must be a list\n" },
        { R"({"type": "LinearCombination", "trajectories": [{}, {}, {}], "weights": [1, 1, 1]})",
            "LinearCombination trajectory must contain exactly two child trajectories\n" },
        { R"({"type": "LinearCombination", "trajectories": [{}, {}], "weights": [1]})",
            "Must have one weight for each trajectory in LinearCombination trajectory\n" },
        { R"({"type": "LinearCombination", "trajectories": [1, {}], "weights": [1, 1]})",
            "Invalid child trajectory in LinearCombination trajectory\n" },
        { R"({"type": "LinearCombination", "trajectories": [{"type": "FixedPoint", "position": [1, 0, 0]},
            {"type": "FixedPoint", "position": [0, 1, 0]}], "weights": [1, "half"]})",
            "Invalid weight in LinearCombinationTrajectory\n" },
        { R"({"type": "LinearCombination", "trajectories": [{"type": "FixedPoint"}, {}], "weights": [1, 1]})",
            "Invalid or missing position given for FixedPoint trajectory. Missing position of trajectory 1.\n" },
        { R"({"type": "LinearCombination", "trajectories": [{"type": "FixedPoint", "position": [1, 0, 0]},
            {"type": "FixedPoint", "position": [0, 1, 0]}], "weights": [1, 1], "period": "never"})",
            "Invalid period given for LinearCombination trajectory. Cannot read period 'never' as a duration (a plain number, or one with ms, s, m, h, d, y or a).\n" },
        { R"({"type": "Composite", "segments": []})", "Invalid startTime specified for composite trajectory. Missing startTime.\n" },
        { R"({"type": "Composite", "startTime": 2451545.0, "segments": {}})",
            "Segments in composite trajectory must be an array\n" },
        { R"({"type": "Composite", "startTime": 2451545.0, "segments": []})",
            "Composite trajectory must contain at least one segment\n" },
        { R"({"type": "Composite", "startTime": 2451545.0, "segments": [3]})", "Invalid segment in segments list.\n" },
        { R"({"type": "Composite", "startTime": 2451545.0, "segments": [{"endTime": 2451546.0}]})",
            "Bad or missing trajectory for composite trajectory segment\n" },
        { R"({"type": "Composite", "startTime": 2451545.0, "segments": [{"trajectory": {}, "endTime": "then"}]})",
            "Bad or missing endTime for composite trajectory segment. Cannot read endTime 'then' of segment 1 as a date (yyyy-mm-dd hh:mm, ISO 8601 or a Julian date).\n" },
        { R"({"type": "Composite", "startTime": 2451545.0, "segments": [{"trajectory": {}, "endTime": 2451545.0}]})",
            "End time of composite trajectory segment must be after start time\n" },
        { R"({"type": "Composite", "startTime": 2451545.0, "segments": [
            {"trajectory": {"type": "FixedPoint", "position": [1, 0, 0]}, "endTime": 2451546.0},
            {"trajectory": {"type": "FixedPoint", "position": [2, 0, 0]}, "endTime": 2451546.0}]})",
            "End time of composite trajectory segment must be after previous segment's\n" },
        { R"({"type": "Spice", "center": "SUN"})", "Target missing in SPICE trajectory.\n" },
        { R"({"type": "Spice", "target": "EARTH", "center": null})", "Center missing in SPICE trajectory.\n" },
        { R"({"type": "Spice", "target": "NOWHERE", "center": "SUN"})", "Unknown target 'NOWHERE' for SPICE trajectory.\n" },
        { R"({"type": "Spice", "target": 399, "center": "NOWHERE"})", "Unknown center 'NOWHERE' for SPICE trajectory.\n" },
    };
    for (const Case& c : cases) {
        // The item is streamed into the failure text because the rows share these lines and the
        // line number alone would not tell which one failed.
        EXPECT_FALSE(read(c.item)) << c.item;
        EXPECT_EQ(loader.messageLog().toStdString(), c.log) << c.item;
        // A SPICE error left signalled would outlast the row and disturb later toolkit calls, so
        // even an unknown body name has to be refused with the error state clear.
        EXPECT_FALSE(failed_c());
    }
}

TEST_F(TrajectoryItems, FixedPointsAndBuiltins)
{
    // At latitude 90 the point lies on the +z axis, 1 au or 149597870.691 km out. The cosine of a
    // rounded right angle is about 6e-17 rather than 0, which at this radius leaves about 1e-8 km
    // in x, well within the tolerance of 1e-6.
    CountedPtr<Trajectory> trajectory = read(R"({"type": "FixedSpherical", "latitude": 90, "longitude": 0, "radius": "1 au"})");
    ASSERT_TRUE(trajectory);
    EXPECT_TRUE(vectorsNear(trajectory->position(0.0), { 0.0, 0.0, 149597870.691 }, 1e-6));
    // The latitude is given as text and the longitude as a number, and both are read as degrees.
    // The expected point is about (-0.866, 1.5, -1): 2 cos(-30°) cos 120°, 2 cos(-30°) sin 120°
    // and 2 sin(-30°).
    trajectory = read(R"({"type": "FixedSpherical", "latitude": "-30", "longitude": 120, "radius": 2})");
    EXPECT_TRUE(vectorsNear(trajectory->position(1e6),
        2.0
            * Eigen::Vector3d(std::cos(-30 * kRadiansPerDegree) * std::cos(120 * kRadiansPerDegree),
                std::cos(-30 * kRadiansPerDegree) * std::sin(120 * kRadiansPerDegree),
                std::sin(-30 * kRadiansPerDegree)),
        1e-12));
    trajectory = read(R"({"type": "FixedPoint", "position": [1, "2", -3.5]})");
    // Exact equality is possible because 1, 2 and -3.5 have exact binary forms and a fixed point
    // involves no arithmetic. The time passed in does not matter.
    EXPECT_EQ(trajectory->position(5.0), Eigen::Vector3d(1.0, 2.0, -3.5));

    CountedPtr<Trajectory> builtin(new tavril::FixedPointTrajectory(Eigen::Vector3d(7.0, 0.0, 0.0)));
    loader.addBuiltinTrajectory("Moon", builtin.get());
    // Compares the pointers: the item must yield the registered object itself and not an equal
    // one.
    EXPECT_EQ(read(R"({"type": "Builtin", "name": "Moon"})"), builtin);
    // Covers the Builtin item only, since each read drops the messages of the one before.
    EXPECT_EQ(loader.messageLog(), "");
}

// States of a circular orbit computed here: argument of latitude u = ω + M0 + n (t − epoch).
tavril::StateVector circularState(double a, double period, double inclination, double node, double argument,
    double meanAnomaly, double epoch, double t)
{
    // Radians per second. On a circular orbit the mean and true anomalies are equal, so u grows
    // evenly with time and Kepler's equation need not be solved. This keeps the expected states
    // independent of the solver under test.
    const double n = 2.0 * kPi / period;
    const double u = argument + meanAnomaly + n * (t - epoch);
    // Applied from right to left: the orbit plane is first tilted about x by the inclination, then
    // turned about z to its node. The argument of periapsis needs no rotation of its own, as it is
    // already part of u.
    const Eigen::Matrix3d turn = (Eigen::AngleAxisd(node, Eigen::Vector3d::UnitZ())
        * Eigen::AngleAxisd(inclination, Eigen::Vector3d::UnitX()))
                                     .toRotationMatrix();
    // The velocity is the time derivative of the position, each term gaining a factor n. For a =
    // 7000 km and a period of 6000 s, n is about 1.047e-3 rad/s and the speed about 7.33 km/s.
    return { turn * Eigen::Vector3d(a * std::cos(u), a * std::sin(u), 0.0),
        turn * Eigen::Vector3d(-a * n * std::sin(u), a * n * std::cos(u), 0.0) };
}

// Covers three things in turn: circular orbits whose states are compared with circularState, the
// elements derived from au, years and a negative period, and the items refused for want of a
// usable size or period. Optional elements that do not read fall back to a default with a message,
// while semiMajorAxis and period are required and refuse the item.
TEST_F(TrajectoryItems, KeplerianOrbits)
{
    const std::string unreadableAngle
        = "Cannot read inclination '30 deg' as an angle in degrees; using the default.\n";
    const std::string unreadableEpoch = "Cannot read epoch '01/01/2026 00:00' as a date (yyyy-mm-dd hh:mm, ISO 8601 "
                                        "or a Julian date); using the default.\n";
    struct Case {
        const char* item;
        // Counted from 2000-01-01 12:00, so "2000-01-02 12:00", which has no zone, gives 86400.
        // The epoch with "Z" is 9496.5 days or 820497600 s after that origin, plus 37 s from UTC
        // to TAI and 32.184 s from TAI to TT, less about 0.1 ms of TDB−TT.
        double epoch; // TDB s
        // Kept in degrees as in the items and turned into radians only when passed to
        // circularState. An angle the row's item does not give, or gives unreadably, is expected
        // as 0.
        double inclination, node, argument, meanAnomaly; // degrees
        std::string log;
    } cases[] = {
        { R"({"type": "Keplerian", "semiMajorAxis": 7000, "period": "100 m"})", 0.0, 0, 0, 0, 0, "" },
        { R"({"type": "Keplerian", "semiMajorAxis": "7000 km", "period": "6000 s", "inclination": 30,
            "ascendingNode": "40", "argumentOfPeriapsis": 50, "meanAnomaly": 60, "epoch": "2000-01-02 12:00"})",
            86400.0, 30, 40, 50, 60, "" },
        // Values that do not read fall back to their defaults, and say so.
        { R"({"type": "Keplerian", "semiMajorAxis": 7000, "period": "6000 s", "inclination": "30 deg",
            "ascendingNode": 40, "epoch": "01/01/2026 00:00"})",
            0.0, 0, 40, 0, 0, unreadableAngle + unreadableEpoch },
        { R"({"type": "Keplerian", "semiMajorAxis": 7000, "period": "6000 s", "eccentricity": [0.1],
            "meanAnomaly": true})",
            0.0, 0, 0, 0, 0,
            "Cannot read eccentricity '[0.1]' as a number; using the default.\nCannot read meanAnomaly 'true' as an "
            "angle in degrees; using the default.\n" },
        // ISO's "Z" is UTC: 2026-01-01T00:00:00 UTC by ERFA (utctai, taitt, dtdb).
        { R"({"type": "Keplerian", "semiMajorAxis": 7000, "period": "6000 s", "epoch": "2026-01-01T00:00:00Z"})",
            820497669.183918, 0, 0, 0, 0, "" },
    };
    for (const Case& c : cases) {
        // Created before the read, so that Qt debug messages sent while loading are caught. The
        // rows require that there are none: a value that does not read is reported in the message
        // log alone.
        QtMessageCapture messages;
        const CountedPtr<Trajectory> trajectory = read(c.item);
        // Points into the object held by trajectory and is valid only as long as that is. The cast
        // also proves which model the loader chose, which the base interface does not show.
        const auto* kepler = dynamic_cast<tavril::KeplerianTrajectory*>(trajectory.get());
        ASSERT_TRUE(kepler) << c.item;
        EXPECT_EQ(loader.messageLog().toStdString(), c.log) << c.item;
        EXPECT_EQ(messages.messages(QtDebugMsg).join(""), "") << c.item;
        // Julian dates as doubles carry some tens of microseconds, and ERFA's
        // TDB−TT differs from the program's two-term one by as much.
        const double epoch = kepler->elements().epoch;
        // The expected states below use the model's own epoch and not the row's. A difference of
        // 1e-4 s allowed here would move a body at 7.33 km/s by about 7e-4 km, far beyond the
        // position tolerance of 1e-6 km.
        EXPECT_NEAR(epoch, c.epoch, 1e-4) << c.item;
        // At the epoch the phase is the argument plus the mean anomaly alone; 1234.5 s later is
        // about a fifth of the period on, and a day earlier is 14.4 revolutions back, which checks
        // that times before the epoch work too.
        for (double t : { epoch, epoch + 1234.5, epoch - 86400.0 }) {
            const tavril::StateVector expected
                = circularState(7000.0, 6000.0, c.inclination * kRadiansPerDegree, c.node * kRadiansPerDegree,
                    c.argument * kRadiansPerDegree, c.meanAnomaly * kRadiansPerDegree, epoch, t);
            const tavril::StateVector actual = trajectory->state(t);
            EXPECT_TRUE(vectorsNear(actual.position, expected.position, 1e-6)) << c.item << " at " << t;
            EXPECT_TRUE(vectorsNear(actual.velocity, expected.velocity, 1e-9)) << c.item << " at " << t;
        }
    }

    const CountedPtr<Trajectory> eccentric = read(
        R"({"type": "Keplerian", "semiMajorAxis": "1 au", "period": "1 y", "eccentricity": 0.25, "inclination": 90})");
    const auto* kepler = dynamic_cast<tavril::KeplerianTrajectory*>(eccentric.get());
    ASSERT_TRUE(kepler);
    // Periapsis distance is a(1 − e), here 1 au times 0.75. The model stores this and not the
    // semi-major axis the item gives.
    EXPECT_DOUBLE_EQ(kepler->elements().periapsisDistance, 0.75 * 149597870.691);
    // The unit y is the Julian year of 365.25 days, or 31557600 s.
    EXPECT_DOUBLE_EQ(kepler->elements().meanMotion, 2.0 * kPi / 31557600.0);
    EXPECT_DOUBLE_EQ(kepler->elements().inclination, kPi / 2.0);
    // An item without an epoch gets 0, the J2000.0 origin of simulated time.
    EXPECT_EQ(kepler->elements().epoch, 0.0);
    // A negative period runs the orbit backwards.
    const CountedPtr<Trajectory> backwards = read(R"({"type": "Keplerian", "semiMajorAxis": 7000, "period": -1})");
    ASSERT_TRUE(backwards);
    // The sign of the period carries over to the mean motion. Only a period of exactly zero is
    // refused for its value, as a row below shows, since the mean motion divides by it.
    EXPECT_LT(dynamic_cast<tavril::KeplerianTrajectory*>(backwards.get())->elements().meanMotion, 0.0);

    // The reasons go to the message log, where the item is named.
    struct Refused {
        // The rows fix what counts as a unit: "KM" fails because case matters, and "kilometers"
        // because only the short forms are known. A number beyond the range of a double, such as
        // 1e999, does not read either, nor does a boolean.
        const char* item;
        QString log;
    } refused[] = {
        { R"({"type": "Keplerian", "period": 1})", "Missing or invalid semi-major axis for Keplerian orbit. Missing semiMajorAxis." },
        { R"({"type": "Keplerian", "semiMajorAxis": "big", "period": 1})",
            "Missing or invalid semi-major axis for Keplerian orbit. Cannot read semiMajorAxis 'big' as a length (a plain number, or one with mm, cm, m, km or au)." },
        { R"({"type": "Keplerian", "semiMajorAxis": "10000 KM", "period": 1})",
            "Missing or invalid semi-major axis for Keplerian orbit. Cannot read semiMajorAxis '10000 KM' as a length (a plain number, or one with mm, cm, m, km or au)." },
        { R"({"type": "Keplerian", "semiMajorAxis": "9000 kilometers", "period": 1})",
            "Missing or invalid semi-major axis for Keplerian orbit. Cannot read semiMajorAxis '9000 kilometers' as a length (a plain number, or one with mm, cm, m, km or au)." },
        { R"({"type": "Keplerian", "semiMajorAxis": 7000})", "Missing or invalid period for Keplerian orbit. Missing period." },
        { R"({"type": "Keplerian", "semiMajorAxis": 7000, "period": 0})", "Missing or invalid period for Keplerian orbit. period '0' is zero." },
        { R"({"type": "Keplerian", "semiMajorAxis": 7000, "period": "1e999 d"})",
            "Missing or invalid period for Keplerian orbit. Cannot read period '1e999 d' as a duration (a plain number, or one with ms, s, m, h, d, y or a)." },
        { R"({"type": "Keplerian", "semiMajorAxis": 7000, "period": true})",
            "Missing or invalid period for Keplerian orbit. Cannot read period 'true' as a duration (a plain number, or one with ms, s, m, h, d, y or a)." },
    };
    for (const Refused& c : refused) {
        QtMessageCapture messages;
        EXPECT_FALSE(read(c.item)) << c.item;
        // The rows hold the message without its final newline, which is added here. Equality also
        // ensures that a refused item is reported once.
        EXPECT_EQ(loader.messageLog(), c.log + "\n") << c.item;
        EXPECT_TRUE(messages.messages(QtDebugMsg).isEmpty()) << c.item;
    }
}

TEST_F(TrajectoryItems, SampledAndChebyshevFiles)
{
    // Each record is a Julian date and a position. 2451545.0 is J2000.0, time 0, so the three
    // samples fall at 0, 43200 and 86400 s.
    files.write("path.xyz", "2451545.0 7000 0 0\n2451545.5 0 7000 0\n2451546.0 -7000 0 0\n");
    // The same path with velocities, seven numbers to a record. The extension is in capitals to
    // check that the format is recognised in either case.
    files.write("path.XYZV", "2451545.0 7000 0 0 0 7.5 0\n2451545.5 0 7000 0 -7.5 0 0\n2451546.0 -7000 0 0 0 -7.5 0\n");
    // The items name their files without a directory, so this has to be set before the first read
    // that should find one.
    loader.setDataSearchPath(files.path(""));
    for (const char* name : { "path.xyz", "path.XYZV" }) {
        const CountedPtr<Trajectory> trajectory
            = read(std::string(R"({"type": "InterpolatedStates", "source": ")") + name + "\"}");
        const auto* table = dynamic_cast<InterpolatedStateTrajectory*>(trajectory.get());
        ASSERT_TRUE(table) << name;
        EXPECT_EQ(table->sampleCount(), 3u);
        // The time falls exactly on the second sample. The result is therefore the tabulated
        // position whichever way the points between samples are interpolated, and one expectation
        // serves both formats.
        EXPECT_TRUE(vectorsNear(trajectory->position(43200.0), { 0.0, 7000.0, 0.0 }, 1e-9)) << name;
    }
    // The file's problem goes to the message log, naming the file.
    files.write("cut.xyzv", "2451545.0 7000 0 0 0 7.5 0\n2451545.5 0 7000\n");
    // The search path is put before the name even when no such file exists, so the message can
    // show where the loader looked.
    EXPECT_FALSE(read(R"({"type": "InterpolatedStates", "source": "missing.xyz"})"));
    EXPECT_EQ(loader.messageLog(), "Unable to open trajectory file \"" + files.path("missing.xyz") + "\"\n");
    EXPECT_FALSE(read(R"({"type": "InterpolatedStates", "source": "cut.xyzv"})"));
    // The message counts records from 0 and lines from 1, so the second line is record 1. It holds
    // 3 numbers of the 7 that a date, a position and a velocity need.
    EXPECT_EQ(loader.messageLog(),
        files.path("cut.xyzv")
            + ": Error in xyzv trajectory file, record 1 (line 2): line 2 holds 3 numbers; a record of a .xyzv file "
              "holds 7\n");

    // The length is given so that exactly the eight letters are stored, with no terminating zero
    // before the binary fields.
    QByteArray chebyshev("CHEBPOLY", 8);
    // Append places the stream after the eight letters; writing from the start would overwrite
    // them.
    QDataStream out(&chebyshev, QIODevice::Append);
    // Both settings must come before the first value is written. QDataStream is big-endian unless
    // told otherwise.
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    // The types fix the width of each field: four bytes for each quint32 and eight for each
    // double. Writing 0 for 0.0 would shift all that follows. The last three values are the
    // position expected at 100 s below.
    out << quint32(1) << quint32(0) << 0.0 << 86400.0 << 1.0 << 2.0 << 3.0;
    files.write("orbit.cheb", chebyshev);
    const CountedPtr<Trajectory> first = read(R"({"type": "ChebyshevPoly", "source": "orbit.cheb", "period": 10})");
    // Names the same directory in another way, so the file found is the same but its resolved name
    // differs. The plain path is restored afterwards for the read that should meet the cache.
    loader.setDataSearchPath(files.path("") + "/.");
    const CountedPtr<Trajectory> other = read(R"({"type": "ChebyshevPoly", "source": "orbit.cheb", "period": 20})");
    loader.setDataSearchPath(files.path(""));
    // Asks for a period of 20 days and yet gets the cached object, which keeps the 10 days of the
    // first item. The file name alone decides, so items sharing a file share one trajectory and
    // the period of whichever was read first.
    const CountedPtr<Trajectory> second = read(R"({"type": "ChebyshevPoly", "source": "orbit.cheb", "period": 20})");
    // Has to come before the comparison of the two pointers, which two failed reads would also
    // satisfy, both being null.
    ASSERT_TRUE(first);
    EXPECT_EQ(second, first);
    // A period given as a plain number is in days, and the trajectory reports it in seconds.
    EXPECT_EQ(first->period(), 10.0 * 86400.0);
    EXPECT_EQ(first->position(100.0), Eigen::Vector3d(1.0, 2.0, 3.0));
    // The cache is keyed by the resolved name.
    EXPECT_NE(other, first);
}

TEST_F(TrajectoryItems, CombinationsAndSpice)
{
    const CountedPtr<Trajectory> combination = read(R"({"type": "LinearCombination", "trajectories": [
        {"type": "FixedPoint", "position": [1, 0, 0]}, {"type": "FixedPoint", "position": [0, 1, 0]}],
        "weights": [2, "-0.5"], "period": 3})");
    ASSERT_TRUE(combination);
    // The weighted sum is 2 · (1, 0, 0) + (−0.5) · (0, 1, 0). The second weight is given as text
    // to check that numeric text is accepted in the list.
    EXPECT_EQ(combination->position(0.0), Eigen::Vector3d(2.0, -0.5, 0.0));
    EXPECT_EQ(combination->period(), 3.0 * 86400.0);
    // A negative period is not refused here, unlike one that cannot be read: the combination loads
    // and reports a period of 0.
    EXPECT_EQ(read(R"({"type": "LinearCombination", "trajectories": [{"type": "FixedPoint", "position": [1, 0, 0]},
        {"type": "FixedPoint", "position": [0, 1, 0]}], "weights": [1, 1], "period": -2})")->period(), 0.0);

    // Each segment begins where the one before ends. The first runs from 0 to 86400 s and the
    // second to 2000-01-04 12:00, which is 259200 s, so the times 43200 and 216000 checked below
    // fall inside one each. The end times may be Julian dates or calendar dates.
    const CountedPtr<Trajectory> composite = read(R"({"type": "Composite", "startTime": 2451545.0, "segments": [
        {"trajectory": {"type": "FixedPoint", "position": [1, 0, 0]}, "endTime": 2451546.0},
        {"trajectory": {"type": "FixedPoint", "position": [2, 0, 0]}, "endTime": "2000-01-04 12:00"}]})");
    ASSERT_TRUE(composite);
    EXPECT_EQ(composite->position(43200.0).x(), 1.0);
    EXPECT_EQ(composite->position(2.5 * 86400.0).x(), 2.0);

    // Bodies may be given as a number, as a name in any letter case, or as a number in text: 399
    // stays as it is, "moon" becomes 301 and "3" becomes 3. An item without a frame gets J2000.
    struct SpiceCase {
        const char* item;
        int target, center;
        const char* frame;
    } spiceCases[] = {
        { R"({"type": "Spice", "target": 399, "center": "SUN"})", 399, 10, "J2000" },
        { R"({"type": "Spice", "target": "moon", "center": "3", "frame": "ECLIPJ2000"})", 301, 3, "ECLIPJ2000" },
    };
    // Checks only the ids and the frame. Whether a loaded kernel has positions for these bodies,
    // and what the log says of it, is the subject of the tests that follow.
    for (const SpiceCase& c : spiceCases) {
        const CountedPtr<Trajectory> trajectory = read(c.item);
        const auto* spice = dynamic_cast<SpiceTrajectory*>(trajectory.get());
        ASSERT_TRUE(spice) << c.item;
        EXPECT_EQ(spice->targetId(), c.target);
        EXPECT_EQ(spice->centerId(), c.center);
        EXPECT_EQ(spice->frameName(), c.frame);
    }
}

// A Spice trajectory is warned of exactly where no query of it can succeed:
// where no chain of the loaded segments joins its target to its centre. The
// warning names the true cause. A probe about Mars: Mars itself has no
// position, only the probe about it; the barycentre needs none.
TEST_F(TrajectoryItems, SpiceBodiesNoLoadedKernelNamesAreWarnedOfAndKept)
{
    // Places the probe -999 at rest (1, 2, 3) from 499 for the first day after J2000.0. The kernel
    // object is a named local so that it outlives the rows, and its span has to include the time
    // at which they are queried.
    const testsupport::LoadedRestingKernel probe(-999, 499, Eigen::Vector3d(1.0, 2.0, 3.0), 0.0, 86400.0);
    ASSERT_TRUE(probe.loaded());
    const std::string noPosition = "; the body has no position until one is loaded\n";
    struct Case {
        const char* item;
        // An empty text has a second meaning here: the trajectory must then give a finite
        // position. In the messages a body given by name appears quoted with its id, and one given
        // by number appears as the number alone.
        std::string log;
    } cases[] = {
        { R"({"type": "Spice", "target": -999, "center": 499})", "" },
        { R"({"type": "Spice", "target": "MARS", "center": -999})", "" },
        { R"({"type": "Spice", "target": "MARS", "center": "0"})",
            "no loaded SPICE kernel has positions of the target \"MARS\" (499)" + noPosition },
        { R"({"type": "Spice", "target": -998, "center": 499})",
            "no loaded SPICE kernel has positions of the target -998" + noPosition },
        { R"({"type": "Spice", "target": 0, "center": 499})",
            "no loaded SPICE kernel has positions of the center 499" + noPosition },
        // Given about Mars, the probe is never about the Moon, whose data would not help.
        { R"({"type": "Spice", "target": -999, "center": "MOON"})",
            "the loaded SPICE kernels give the target -999 only about MARS (499), which no loaded kernel links to the "
            "center \"MOON\" (301); the body has no position until one that does is loaded\n" },
        { R"({"type": "Spice", "target": "EARTH", "center": "SUN"})",
            "no loaded SPICE kernel has positions of the target \"EARTH\" (399) or of the center \"SUN\" (10)"
                + noPosition },
    };
    for (const Case& c : cases) {
        const CountedPtr<Trajectory> trajectory = read(c.item);
        // A body without data is warned of and not refused, because a kernel loaded later may
        // still place it. The trajectory must therefore exist in each row, including those with a
        // message.
        ASSERT_TRUE(trajectory) << c.item;
        EXPECT_EQ(loader.messageLog().toStdString(), c.log) << c.item;
        // Within the kernel's span.
        EXPECT_EQ(trajectory->state(43200.0).position.allFinite(), c.log.empty()) << c.item;
        // The query that finds no data must also clean up after itself. An error left signalled
        // would affect the toolkit calls of the next row.
        EXPECT_FALSE(failed_c());
    }
    // The error record is reached through a shared instance and not through the fixture, so the
    // failures these rows provoke on purpose are removed here and do not reach other tests.
    SpiceError::instance()->clearLog();
    SpiceError::instance()->clearFailures();
}

// The toolkit joins a target to a centre where the chains of their segments'
// centres meet. A probe given only about a moon that no segment leads on from
// never reaches the Sun: told, with the centres it is given about by their
// names. So is a comet whose only segment is about the Earth, in a scene
// whose Sun no kernel places. The probe's two segments follow each other, so
// that the later one, which the toolkit prefers, masks none of the earlier.
TEST_F(TrajectoryItems, SpiceTargetsGivenOnlyAboutCentresNoKernelLinksAreWarnedOf)
{
    struct Segment {
        int target, center;
        double start, end;
    };
    // Keeps each kernel object alive to the end of the test. If they were locals of the loop, each
    // would be destroyed before the next was made and no chain could form.
    std::vector<std::unique_ptr<testsupport::LoadedRestingKernel>> kernels;
    // The chains are -500 to 499 to 4 to 0, with 10 also about 0, so -500 reaches the Sun through
    // the barycentre. The body -600 leads only to 301 and then to 3, and 1000093 only to 399; none
    // of those three has a segment of its own, so the chains end there.
    for (const Segment& segment : std::vector<Segment> { { -500, 499, 0.0, 1e6 }, { 499, 4, 0.0, 1e6 },
             { 4, 0, 0.0, 1e6 }, { 10, 0, 0.0, 1e6 }, { -600, 301, 0.0, 5e5 }, { -600, 3, 5e5, 1e6 },
             { 1000093, 399, 0.0, 1e6 } }) {
        // Each body rests one unit along x from its centre. The values do not matter, only that a
        // joined chain gives a finite sum and a broken one does not.
        kernels.push_back(std::make_unique<testsupport::LoadedRestingKernel>(
            segment.target, segment.center, Eigen::Vector3d::UnitX(), segment.start, segment.end));
        ASSERT_TRUE(kernels.back()->loaded());
    }
    // Both centres are named although only one applies at any given time. The segment about 3 is
    // loaded after the one about 301 and is still listed first, so the message does not follow the
    // order of loading.
    const std::string unlinked = "the loaded SPICE kernels give the target -600 only about EARTH BARYCENTER (3) and "
                                 "MOON (301), which no loaded kernel links to the center ";
    const std::string noPosition = "; the body has no position until one that does is loaded\n";
    struct Case {
        const char* item;
        // Empty where the chains meet, which works in both directions: -500 about 4 and 4 about
        // -500 both load silently. Where they do not meet, the centres that the body is given
        // about are listed.
        std::string log;
    } cases[] = {
        { R"({"type": "Spice", "target": -500, "center": 499})", "" },
        { R"({"type": "Spice", "target": -500, "center": 4})", "" },
        { R"({"type": "Spice", "target": -500, "center": 10})", "" },
        { R"({"type": "Spice", "target": 4, "center": -500})", "" },
        { R"({"type": "Spice", "target": -600, "center": 301})", "" },
        { R"({"type": "Spice", "target": 1000093, "center": "EARTH"})", "" },
        { R"({"type": "Spice", "target": -600, "center": 10})", unlinked + "10" + noPosition },
        { R"({"type": "Spice", "target": -600, "center": "SUN"})", unlinked + "\"SUN\" (10)" + noPosition },
        { R"({"type": "Spice", "target": -600, "center": 0})", unlinked + "0" + noPosition },
        { R"({"type": "Spice", "target": 10, "center": -600})",
            "the loaded SPICE kernels give the target 10 only about SOLAR SYSTEM BARYCENTER (0), which no loaded kernel "
            "links to the center -600"
                + noPosition },
        { R"({"type": "Spice", "target": 1000093, "center": "SUN"})",
            "the loaded SPICE kernels give the target 1000093 only about EARTH (399), which no loaded kernel links to "
            "the center \"SUN\" (10)"
                + noPosition },
        // The barycentre has no segment: the centre's are named.
        { R"({"type": "Spice", "target": 0, "center": -600})",
            "the loaded SPICE kernels give the center -600 only about EARTH BARYCENTER (3) and MOON (301), which no "
            "loaded kernel links to the target 0"
                + noPosition },
    };
    for (const Case& c : cases) {
        const CountedPtr<Trajectory> trajectory = read(c.item);
        ASSERT_TRUE(trajectory) << c.item;
        EXPECT_EQ(loader.messageLog().toStdString(), c.log) << c.item;
        // At 43200 s the segment of -600 about 301 applies, the one about 3 beginning only at 5e5
        // s. A query in the second span would give no position for the row centred on 301,
        // although that row expects no warning.
        EXPECT_EQ(trajectory->state(43200.0).position.allFinite(), c.log.empty()) << c.item;
        EXPECT_FALSE(failed_c());
    }
    // As in the test before, the failures caused here on purpose are taken out of the shared
    // record.
    SpiceError::instance()->clearLog();
    SpiceError::instance()->clearFailures();
}

// A craft whose real kernel gives it only about the Earth, in an arc about a
// Sun that the program places without SPICE: told once, naming the Earth as
// what the kernel gives it about. With a planetary kernel that joins the
// Earth to the Sun it loads without a message, and is placed.
TEST_F(TrajectoryItems, ATargetGivenOnlyAboutTheEarthIsToldWhatItIsGivenAbout)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    ASSERT_TRUE(load(testsupport::spiceDataFile("imap_processing/imap_spk_demo.bsp")));
    // The Sun and the Earth are placed by the catalog itself. That does not help the third item:
    // the toolkit joins kernel segments only and knows nothing of the Keplerian Earth in the
    // scene.
    const QVariantMap items = jsonItem(R"({"version": "1.0", "items": [
        {"name": "Sun", "center": "SSB"},
        {"name": "Earth", "center": "Sun",
         "trajectory": {"type": "Keplerian", "semiMajorAxis": "1 au", "period": "1 y"}},
        {"name": "Wanderer", "center": "Sun", "trajectory": {"type": "Spice", "target": -43, "center": "SUN"}}]})");
    // Each load gets a catalog of its own, so that what the second one finds cannot have come from
    // the first.
    UniverseCatalog withoutPlanets;
    // Needed because loadCatalog is called directly here and not through read(), which would
    // otherwise empty the log.
    loader.clearMessageLog();
    loader.loadCatalog(items, &withoutPlanets, 0);
    // Loading a whole catalog puts the kind of message and the item's name in front of the text.
    // The rows that load a single trajectory have no such prefix.
    EXPECT_EQ(loader.messageLog().toStdString(),
        "Warning Item 'Wanderer': the loaded SPICE kernels give the target -43 only about EARTH (399), which no "
        "loaded kernel links to the center \"SUN\" (10); the body has no position until one that does is loaded\n");
    // The warning does not cost the item its place: it is still added to the catalog, only without
    // a position.
    ASSERT_TRUE(withoutPlanets.find(QStringLiteral("Wanderer"), UniverseCatalog::ExactMatch));

    // Added to the craft's kernel, which stays loaded. The chain to the Sun needs both, the first
    // for the craft about the Earth and this one for the Earth and the Sun.
    ASSERT_TRUE(load(testsupport::spiceDataFile("curryer/data/generic/de430_earth_sun_moon_20150101_20300101.bsp")));
    UniverseCatalog withPlanets;
    loader.clearMessageLog();
    loader.loadCatalog(items, &withPlanets, 0);
    EXPECT_EQ(loader.messageLog().toStdString(), "");
    // Within the craft's data (2025).
    const tavril::Entity* wanderer = withPlanets.find(QStringLiteral("Wanderer"), UniverseCatalog::ExactMatch);
    ASSERT_TRUE(wanderer);
    // 8.0e8 s after J2000.0 is about 9259 days, in May 2025. Another craft kernel would need a
    // time within its own data.
    EXPECT_TRUE(wanderer->chronology()->arc(0)->trajectory()->state(8.0e8).position.allFinite());
    EXPECT_FALSE(failed_c());
}

// Outside an arc a model is checked over the whole range of simulated time; a
// composite's segment over its own span. What loads gives finite states there.
TEST_F(TrajectoryItems, ModelsThatWouldOverflowInTheirSpanAreRefused)
{
    const std::string tooShort
        = "Keplerian orbit cannot be followed over its time span: the period is too short for the time from the epoch.\n";
    const std::string tooLarge
        = "Weights of LinearCombination trajectory are too large: the weighted sum overflows.\n";
    // Over a day from J2000.0 its mean anomaly reaches 2e302 rad; over the whole range it overflows.
    const std::string fastOrbit = R"({"type": "Keplerian", "semiMajorAxis": 7000, "period": 3e-302})";
    // A harmless orbit, combined below with large weights and used as the first segment before a
    // second one that fails.
    const std::string earthOrbit = R"({"type": "Keplerian", "semiMajorAxis": "1 au", "period": "1 y"})";
    struct Case {
        // A std::string because some rows are put together from the orbits above.
        std::string item;
        // The limits show in pairs of rows. An apoapsis of 1.5e307 km is refused and one of
        // 1.5e306 km is accepted. Two weights of 1e308 are refused on unit vectors, even on
        // different axes where each would hold only 1e308, yet load on children at the origin:
        // what counts is the weight together with how far the child reaches.
        std::string log; // empty: the model loads
    } cases[] = {
        { R"({"type": "Keplerian", "semiMajorAxis": 7000, "period": 1e-306})", tooShort },
        { R"({"type": "Keplerian", "semiMajorAxis": 7000, "period": "-1e-306 d"})", tooShort },
        { fastOrbit, tooShort },
        { R"({"type": "Keplerian", "semiMajorAxis": 7000, "period": 1e-290})", "" },
        { R"({"type": "Keplerian", "semiMajorAxis": "1e307 km", "eccentricity": 0.5, "period": 1})",
            "Keplerian orbit cannot be followed over its time span: the apoapsis is too far.\n" },
        { R"({"type": "Keplerian", "semiMajorAxis": "1e306 km", "eccentricity": 0.5, "period": 1e4})", "" },
        { R"({"type": "Keplerian", "semiMajorAxis": 1e200, "period": 1e-120})",
            "Keplerian orbit cannot be followed over its time span: the speed at periapsis is too high.\n" },
        { R"({"type": "LinearCombination", "trajectories": [)" + earthOrbit
                + R"(, {"type": "FixedPoint", "position": [1, 0, 0]}], "weights": [1e308, 1e308]})",
            tooLarge },
        { R"({"type": "LinearCombination", "trajectories": [{"type": "FixedPoint", "position": [1, 0, 0]},)"
                R"( {"type": "FixedPoint", "position": [0, 1, 0]}], "weights": [1e308, 1e308]})",
            tooLarge },
        { R"({"type": "LinearCombination", "trajectories": [{"type": "FixedPoint", "position": [1, 0, 0]},)"
                R"( {"type": "FixedPoint", "position": [0, 1, 0]}], "weights": [1e300, "-1e300"]})",
            "" },
        { R"({"type": "LinearCombination", "trajectories": [{"type": "FixedPoint", "position": [0, 0, 0]},)"
                R"( {"type": "FixedPoint", "position": [0, 0, 0]}], "weights": [1e308, 1e308]})",
            "" },
        { R"({"type": "Composite", "startTime": 2451545.0, "segments": [{"trajectory": )" + fastOrbit
                + R"(, "endTime": 2451546.0}]})",
            "" },
        { R"({"type": "Composite", "startTime": 2451545.0, "segments": [{"trajectory": )" + earthOrbit
                + R"(, "endTime": 2451546.0}, {"trajectory": )" + fastOrbit + R"(, "endTime": 2.5e9}]})",
            tooShort },
    };
    for (const Case& c : cases) {
        // Adds the item to the text of each failure in this pass, including those in the inner
        // loop that mention only the time.
        SCOPED_TRACE(c.item);
        const CountedPtr<Trajectory> trajectory = read(c.item);
        EXPECT_EQ(loader.messageLog().toStdString(), c.log);
        // The log and the result have to agree: a model that loads says nothing, and one that is
        // refused gives its reason.
        EXPECT_EQ(bool(trajectory), c.log.empty());
        if (!trajectory) {
            continue;
        }
        // Includes both ends of simulated time, where the mean anomaly is largest. The composite
        // of one day is queried outside its span as well and must stay finite there, though its
        // fast orbit alone would overflow at the ends.
        for (double t : { minimumSimulationTime(), -1e9, 0.0, 43200.0, 1e9, maximumSimulationTime() }) {
            const tavril::StateVector state = trajectory->state(t);
            EXPECT_TRUE(state.position.allFinite() && state.velocity.allFinite()) << "at " << t;
        }
    }
}

TEST_F(TrajectoryItems, ElementSetsAndTheirSources)
{
    QtMessageCapture messages;
    // With nothing received yet, the item is built from its own lines and its source is noted as
    // something to fetch. Loading does not wait for a reply.
    const CountedPtr<Trajectory> own = read(tleItem("TEST SAT", kSource));
    ASSERT_TRUE(own);
    // The same lines given directly to the model serve as the reference, so this checks which set
    // was chosen and not the propagation itself.
    const CountedPtr<TleTrajectory> expected = TleTrajectory::create(kLine1, kLine2);
    EXPECT_TRUE(vectorsNear(own->position(1e5), expected->position(1e5), 1e-9));
    EXPECT_EQ(loader.resourceRequests(), QSet<QString> { kSource });

    // Only web sources are fetched; a file: URL could name a device that never ends.
    loader.clearResourceRequests();
    // The last source has the right scheme but no host and is turned down as well. In each case
    // the item still loads from its own lines; only the request is dropped, with a message.
    for (const char* source : { "file:///dev/zero", "ftp://example.org/a.txt", "/tmp/elements.txt", "http://" }) {
        EXPECT_TRUE(read(tleItem("TEST SAT", source))) << source;
        EXPECT_EQ(loader.messageLog().toStdString(),
            std::string("TLE source '") + source + "' is not an http or https URL.\n");
    }
    // Checked once after the loop. Requests add up over reads, so a single accepted source among
    // the four would show here.
    EXPECT_TRUE(loader.resourceRequests().isEmpty());

    // A received record replaces the item's lines, and nothing is requested.
    QString reply = QStringLiteral("TEST SAT   \n%1\n%2\n").arg(kGeoLine1, kGeoLine2);
    // The stream reads from reply without copying it, so the string has to outlive the stream.
    QTextStream stream(&reply);
    // Stores the sets of the reply under the source and their names. The spaces after the name in
    // the reply are dropped, or the item read below would not find its set.
    loader.processTleSet(kSource, &stream);
    loader.applyTleUpdates();
    const CountedPtr<Trajectory> received = read(tleItem("TEST SAT", kSource));
    const CountedPtr<TleTrajectory> geo = TleTrajectory::create(kGeoLine1, kGeoLine2);
    // The item still carries the older lines, so agreement with geo shows that the received set
    // was used. 2e8 s is in the spring of 2006, close to that set's epoch.
    EXPECT_TRUE(vectorsNear(received->position(2e8), geo->position(2e8), 1e-9));
    EXPECT_TRUE(loader.resourceRequests().isEmpty());
}

struct Reply {
    const char* source;
    std::string text;
};

// The trajectories are loaded before the reply arrives and the same two objects are queried after
// it. Those who hold a trajectory see the new elements without fetching it again, and keep the old
// ones when the reply is of no use.
TEST_F(TrajectoryItems, ReceivedElementSetsUpdateRegisteredTrajectoriesInPlace)
{
    // The two element lines without a name. A record in a reply is three lines, so each row puts
    // the name line in front itself, in the form it wants to test.
    const std::string current = std::string(kGeoLine1) + "\n" + kGeoLine2 + "\n";
    const std::string old = std::string(kLine1) + "\n" + kLine2 + "\n";
    const CountedPtr<TleTrajectory> fresh = TleTrajectory::create(kGeoLine1, kGeoLine2);
    const CountedPtr<TleTrajectory> original = TleTrajectory::create(kLine1, kLine2);
    struct Case {
        const char* what;
        const char* source;
        std::string reply;
        bool updated; // to the geosynchronous set, else unchanged
        // Empty if no debug line about a bad set is expected. The test below also uses it to know
        // that a bad set was received.
        const char* debug;
        // The message log line of the refresh, if any.
        const char* refresh;
    } cases[] = {
        { "the last of two records wins", kSource, "TEST SAT\n" + old + "TEST SAT\n" + current, true, "", "" },
        { "a trimmed name matches", kSource, "  TEST SAT \t\n" + current, true, "", "" },
        { "another letter case does not", kSource, "Test Sat\n" + current, false, "",
            "Element sets for 'TEST SAT' not found in http://example.org/elements.txt. The catalogs' own element "
            "sets stay in use." },
        { "a blank line stops", kSource, "OTHER\n" + old + "\nTEST SAT\n" + current, false, "",
            "Element sets for 'TEST SAT' not found in http://example.org/elements.txt. The catalogs' own element "
            "sets stay in use." },
        { "a bad set leaves the trajectories", kSource,
            "TEST SAT\n1 24208U broken\n" + std::string(kGeoLine2) + "\n", false,
            "Bad TLE received: TEST SAT from http://example.org/elements.txt",
            "Element set for 'TEST SAT' from http://example.org/elements.txt does not read as one: TLE parse error. "
            "The catalog's own element set stays in use." },
        { "another source does not match", "https://example.org/other.txt", "TEST SAT\n" + current, false, "", "" },
    };
    for (const Case& c : cases) {
        // A new loader for each row. Received sets are kept for later items, so a shared one would
        // hand the set of one row to the items of the next.
        CatalogLoader fresher(universe);
        const CountedPtr<Trajectory> first
            = fresher.loadTrajectory(jsonObject(CatalogFamily::Trajectory, tleItem("TEST SAT", kSource)));
        const CountedPtr<Trajectory> second
            = fresher.loadTrajectory(jsonObject(CatalogFamily::Trajectory, tleItem("TEST SAT", kSource)));
        ASSERT_TRUE(first && second);
        // Items alike in name and source still get separate objects, and both are registered. An
        // update that reached only one of them would be caught by the loop over the two.
        ASSERT_NE(first, second);
        QString text = QString::fromStdString(c.reply);
        QTextStream stream(&text);
        // Starts after the items have loaded, so only messages from handling the reply are
        // counted.
        QtMessageCapture messages;
        fresher.processTleSet(c.source, &stream);
        QStringList refresh = fresher.applyTleUpdates();
        // The two calls report different things: applyTleUpdates returns lines for sets that
        // arrived but could not be used, and missingTleSets speaks of names the reply did not
        // contain. The row expects both together.
        refresh.append(fresher.missingTleSets(c.source));
        // An empty line means that there was nothing to report. It is taken out so that such a row
        // compares equal to an empty list.
        refresh.removeAll(QString());
        // One debug line for each registered trajectory the set could not
        // update, one message log line for the name.
        const QStringList expectedDebug = *c.debug ? QStringList { c.debug, c.debug } : QStringList();
        // Filtered because other debug messages are not the concern of this test. The one expected
        // is the line about a set that does not read.
        EXPECT_EQ(messages.messages(QtDebugMsg).filter("Bad TLE"), expectedDebug) << c.what;
        EXPECT_EQ(refresh, *c.refresh ? QStringList { c.refresh } : QStringList()) << c.what;
        // A plain pointer to one of two references made before the loop, which own the models
        // throughout.
        const TleTrajectory* model = c.updated ? fresh.get() : original.get();
        for (const auto& trajectory : { first, second }) {
            // One time falls in 1999 and the other in 2009, far apart on purpose. Two element sets
            // that happened to agree at one moment would not pass as the same.
            for (double t : { -1e7, 3e8 }) {
                EXPECT_TRUE(vectorsNear(trajectory->state(t).position, model->state(t).position, 1e-9)) << c.what;
                EXPECT_TRUE(vectorsNear(trajectory->state(t).velocity, model->state(t).velocity, 1e-12)) << c.what;
            }
        }
        // A bad received set is kept: a later item under that key fails.
        if (*c.debug) {
            // Calls the row's own loader, since read() would use the fixture's, which has received
            // nothing. The lines in the item are valid, so the failure shows that the received set
            // takes their place even when it is bad.
            EXPECT_FALSE(fresher.loadTrajectory(jsonObject(CatalogFamily::Trajectory, tleItem("TEST SAT", kSource))));
            EXPECT_EQ(fresher.messageLog(), "Invalid TLE data for 'TEST SAT': TLE parse error.\n");
        }
    }
}

// A source whose reply brought nothing names what it was asked for: the
// names registered under it, the first five and how many more.
TEST_F(TrajectoryItems, FailedRefreshesNameTheirSetsAndSource)
{
    const char* const other = "https://example.org/other.txt";
    // Seven names, two more than the message spells out, so that it has to shorten the list and
    // end with "and 2 more".
    for (int i = 1; i <= 7; ++i) {
        ASSERT_TRUE(read(tleItem(("SAT " + std::to_string(i)).c_str(), other)));
    }
    ASSERT_TRUE(read(tleItem("TEST SAT", kSource)));
    // The same item again registers a second trajectory under one name. The expected message names
    // it only once.
    ASSERT_TRUE(read(tleItem("TEST SAT", kSource)));
    struct Case {
        QString source;
        QString reason;
        // The complete message, or a null string where no item asked for anything from the source
        // and there is nothing to tell.
        QString line;
    };
    const Case cases[] = {
        { QLatin1String(kSource), QStringLiteral("HTTP status 404"),
            QStringLiteral("Element sets for 'TEST SAT' not received from http://example.org/elements.txt: HTTP "
                           "status 404. The catalogs' own element sets stay in use.") },
        { QLatin1String(other), QStringLiteral("stopped at the size or time limit"),
            QStringLiteral("Element sets for 'SAT 1', 'SAT 2', 'SAT 3', 'SAT 4', 'SAT 5' and 2 more not received "
                           "from https://example.org/other.txt: stopped at the size or time limit. The catalogs' "
                           "own element sets stay in use.") },
        // Nothing was asked of it (the announcement page's address).
        { QStringLiteral("https://example.org/announcements/current.html"), QStringLiteral("HTTP status 500"),
            QString() },
    };
    for (const Case& c : cases) {
        // Converted so that a failure prints readable text. The conversion makes null and empty
        // strings equal, so either would satisfy the last row.
        EXPECT_EQ(loader.tleRefreshFailure(c.source, c.reason).toStdString(), c.line.toStdString());
    }
}

TEST_F(TrajectoryItems, ElementSetTextIsBounded)
{
    QtMessageCapture messages;
    // One character over the limit, which is the shortest line that has to be turned down. The
    // number 256 is written out in the message expected below and has to follow the constant.
    QString endless = "TEST SAT\n" + QString(CatalogLoader::MaxTleLineLength + 1, 'x');
    QTextStream longLine(&endless);
    loader.processTleSet(kSource, &longLine);
    loader.applyTleUpdates();
    // Compares the whole list of debug messages. Neither stopping nor applying the updates
    // afterwards may add another one.
    EXPECT_EQ(messages.messages(QtDebugMsg),
        QStringList { "Element sets from http://example.org/elements.txt: a line is longer than 256 characters; "
                      "reading stopped." });

    // The second half compares the whole list again, so the message about the long line has to go
    // first.
    messages.clear();
    QString many;
    // Runs up to and including the limit, which makes one record more than is allowed.
    for (int i = 0; i <= CatalogLoader::MaxTleRecordsPerSet; ++i) {
        // The first arg call fills %1 with the number. The second, with two arguments, fills the
        // places that remain, %2 and %3, with the two lines.
        many += QStringLiteral("SAT %1\n%2\n%3\n").arg(i).arg(kLine1, kLine2);
    }
    QTextStream records(&many);
    loader.processTleSet(kSource, &records);
    EXPECT_EQ(messages.messages(QtDebugMsg),
        QStringList { QStringLiteral("Element sets from http://example.org/elements.txt: more than %1 records; "
                                     "reading stopped.")
                          .arg(CatalogLoader::MaxTleRecordsPerSet) });
    // The item read next gives "x" and "y" as its own lines, which are no element set. That it
    // loads at all shows that the record received for SAT 0 was kept when reading stopped at the
    // limit.
    loader.applyTleUpdates();
    // The records before the cap were kept.
    EXPECT_TRUE(read(tleItem("SAT 0", kSource, "x", "y")));
    // The item's source is one that would normally be fetched. It is not asked for, because a set
    // for that name and source is already there.
    EXPECT_TRUE(loader.resourceRequests().isEmpty());
}

} // namespace
