/*
 * Checks how SpiceSensor reads an instrument's field of view from SPICE kernels, which fields it
 * refuses, how wide its resolution element falls on the ground, and how its observation windows
 * merge. The kernel tests follow one path: a kernel goes into the toolkit's shared pool, a sensor
 * is made for an instrument id, readFieldOfView is called, and the accessors are compared with
 * known values. Kernels are data files or text built by instrumentKernel. Small helpers reduce a
 * sensor to its winding, outline points and spokes. The window test needs no kernel and no
 * fixture.
 */
#include "app/observations/spice_sensor.h"

#include "common/constants.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/spice_error_fixture.h"

#include "SpiceUsr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using testsupport::vectorsNear;

namespace {

using SpiceSensorReading = testsupport::SpiceErrorFixture;

// The winding of stored bounds as the reader counts it: +1 for each step
// that turns counter-clockwise about the boresight, −1 otherwise, the closing
// step left out.
int windingTally(const SpiceSensor& sensor)
{
    const Eigen::Vector3d& b = sensor.boresight();
    const std::vector<Eigen::Vector3d>& bounds = sensor.fovBounds();
    int tally = 0;
    // Comparing m + 1 with the size keeps an empty list out of the loop, where size() - 1 would
    // wrap round. One bound makes no step, so its tally is 0.
    for (std::size_t m = 0; m + 1 < bounds.size(); ++m) {
        // Taking out the part along the boresight leaves both vectors in the plane across it, so
        // their cross product lies along the boresight and its sign gives the turn. This needs a
        // boresight of unit length.
        const Eigen::Vector3d q0 = bounds[m] - bounds[m].dot(b) * b;
        const Eigen::Vector3d q1 = bounds[m + 1] - bounds[m + 1].dot(b) * b;
        tally += q0.cross(q1).dot(b) > 0.0 ? 1 : -1;
    }
    return tally;
}

// The outline is built from what the sensor holds at the moment of the call, so the count follows
// a later setSamplesPerEdge.
std::size_t outlinePoints(const SpiceSensor& sensor)
{
    return tavril::fieldOfViewOutline(
        sensor.frustumShape(), sensor.boresight(), sensor.fovBounds(), sensor.samplesPerEdge())
        .size();
}

int spokes(const SpiceSensor& sensor)
{
    const int step = tavril::fieldOfViewSpokeStep(sensor.frustumShape(), sensor.samplesPerEdge());
    // A step of 0 or less stands for a shape without spokes and must not reach the division. A
    // 48-point outline with a step of 12 gives 4 spokes.
    return step > 0 ? int(outlinePoints(sensor)) / step : 0;
}

// Builds a text kernel for one instrument. The corners are one flat list of numbers, three to a
// vector, and nothing is checked here, so a test can write a field of view that must be refused.
std::string instrumentKernel(int id, const std::string& frame, const std::string& shape, const std::string& boresight,
    const std::string& corners)
{
    const std::string prefix = "INS" + std::to_string(id) + "_";
    return "KPL/IK\n\\begindata\n" + prefix + "FOV_FRAME = '" + frame + "'\n" + prefix + "FOV_SHAPE = '" + shape + "'\n"
        + prefix + "BORESIGHT = ( " + boresight + " )\n" + prefix + "FOV_BOUNDARY_CORNERS = ( " + corners
        + " )\n\\begintext\n";
}

} // namespace

TEST_F(SpiceSensorReading, RealInstrumentKernelsGiveTheirFieldsOfView)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    ASSERT_TRUE(load(testsupport::spiceDataFile("cspyce/cas_iss_v10.ti")));
    ASSERT_TRUE(load(testsupport::spiceDataFile("picante/picante/spice/fov/example.ti")));
    ASSERT_TRUE(load(testsupport::spiceDataFile("imap_processing/imap_ultra_instrument_demo.ti")));

    // The Cassini cameras' half widths: tan 0.175° and tan 1.74°.
    const double nac = 0.0030543357;
    const double wac = 0.0303780684;
    struct Case {
        int id;
        std::string frame;
        int shape;
        Eigen::Vector3d boresight;
        // The first stored bound (clockwise about the boresight).
        Eigen::Vector3d firstBound;
        // Vectors the sensor stores: one for a circle, two for an ellipse, one per corner
        // otherwise.
        std::size_t bounds;
        // Outline points at the default division, 12 to an edge: 4 corners give 48 and 50 corners
        // give 600. The circle and the ellipse have 48 as well.
        std::size_t points;
        int spokes;
        bool ifovKnown;
        double ifov;
    };
    // First bounds are written at the sensor's scale, one unit along the boresight. The 50-sided
    // field's vector is therefore divided by its own z of 0.34627, and the ellipse's 0.01745506 is
    // tan 1°.
    const Case cases[] = {
        { -82360, "CASSINI_ISS_NAC", tavril::Rectangular, Eigen::Vector3d::UnitZ(), { nac, -nac, 1.0 }, 4, 48, 4, true,
            6e-6 },
        { -82361, "CASSINI_ISS_WAC", tavril::Rectangular, Eigen::Vector3d::UnitZ(), { wac, -wac, 1.0 }, 4, 48, 4, true,
            6e-5 },
        { -999001, "SC999_INST001", tavril::Circle, Eigen::Vector3d::UnitZ(),
            { std::tan(5.0 * kRadiansPerDegree), 0.0, 1.0 }, 1, 48, 0, false, 0.0 },
        { -999002, "SC999_INST002", tavril::Elliptical, Eigen::Vector3d::UnitX(), { 1.0, 0.0, 0.01745506 }, 2, 48, 0,
            false, 0.0 },
        { -999003, "SC999_INST003", tavril::Rectangular, Eigen::Vector3d::UnitZ(),
            { std::tan(0.6 * kRadiansPerDegree), -std::tan(0.1 * kRadiansPerDegree), 1.0 }, 4, 48, 4, false, 0.0 },
        // Scaled to unit length along the +y boresight.
        { -999004, "SC999_INST004", tavril::Polygon, Eigen::Vector3d::UnitY(), { -0.5, 1.0, -0.25 }, 3, 36, 3, false,
            0.0 },
        { -43002, "IMAP_ULTRA90", tavril::Polygon, Eigen::Vector3d::UnitZ(),
            Eigen::Vector3d(-0.72139, -0.59975, 0.34627) / 0.34627, 50, 600, 50, false, 0.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SpiceSensor sensor(c.id);
        ASSERT_TRUE(sensor.readFieldOfView()) << sensor.errorMessage();
        EXPECT_EQ(sensor.errorMessage(), "");
        EXPECT_EQ(sensor.instrumentId(), c.id);
        EXPECT_EQ(sensor.frameName(), c.frame);
        EXPECT_EQ(sensor.frustumShape(), c.shape);
        EXPECT_TRUE(vectorsNear(sensor.boresight(), c.boresight, 1e-15));
        // Stops the test on a wrong count, as the next line reads element 0.
        ASSERT_EQ(sensor.fovBounds().size(), c.bounds);
        EXPECT_TRUE(vectorsNear(sensor.fovBounds()[0], c.firstBound, 1e-9));
        for (const Eigen::Vector3d& bound : sensor.fovBounds()) {
            // The component along the boresight is 1, not the length: a corner at (0.1, 0.1, 1) is
            // a little longer than 1.
            EXPECT_NEAR(bound.dot(sensor.boresight()), 1.0, 1e-14);
        }
        // Zero is allowed for the circle, whose single bound makes no step. Four clockwise corners
        // give −3.
        EXPECT_LE(windingTally(sensor), 0);
        EXPECT_EQ(outlinePoints(sensor), c.points);
        EXPECT_EQ(spokes(sensor), c.spokes);
        EXPECT_EQ(sensor.ifovKnown(), c.ifovKnown);
        EXPECT_NEAR(sensor.ifov(), c.ifov, 1e-20);
    }
    // The square cameras keep all four corners, each at ±half width.
    SpiceSensor camera(-82360);
    ASSERT_TRUE(camera.readFieldOfView());
    // Signs are dropped, so this checks the size of each corner whatever the order they are stored
    // in.
    for (const Eigen::Vector3d& corner : camera.fovBounds()) {
        EXPECT_NEAR(std::abs(corner.x()), nac, 1e-10);
        EXPECT_NEAR(std::abs(corner.y()), nac, 1e-10);
    }
    EXPECT_EQ(logSize(), 0);
}

TEST_F(SpiceSensorReading, ToolkitFailuresAndUnusableFieldsOfViewAreRefused)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    // This kernel defines -43032's shape under -43003's name: the toolkit finds no shape.
    ASSERT_TRUE(load(testsupport::spiceDataFile("imap_processing/imap_lo_starsensor_instrument_demo.ti")));
    SpiceSensor missing(-43032);
    EXPECT_FALSE(missing.readFieldOfView());
    // The reader must leave the toolkit's error status clear. While it is set, toolkit routines in
    // RETURN mode come back without doing their work.
    EXPECT_FALSE(failed_c());
    EXPECT_EQ(error()->reportCount(), 1);
    EXPECT_EQ(missing.frameName(), "");
    EXPECT_TRUE(missing.fovBounds().empty());
    char shape[32];
    char frame[33];
    double boresight[3];
    double bounds[100][3];
    SpiceInt count = 0;
    // Repeats the failing lookup directly, so that the sensor's message can be compared with the
    // one the toolkit gives for the same error. The frame buffer has 33 characters: 32 for the
    // name and one for the terminator.
    getfov_c(-43032, 100, sizeof shape, sizeof frame, shape, frame, boresight, &count, bounds);
    EXPECT_EQ(missing.errorMessage(), expectError("SPICE(SHAPEMISSING)"));

    // Cassini's radiator fields are circles of 90°: their rims lie at infinity in the plane one unit out.
    ASSERT_TRUE(load(testsupport::spiceDataFile("cspyce/cas_iss_v10.ti")));
    // The failure above has already been counted, so the radiators are measured against the count
    // from here.
    const int before = error()->reportCount();
    for (int id : { -82368, -82369 }) {
        SpiceSensor radiator(id);
        EXPECT_FALSE(radiator.readFieldOfView());
        EXPECT_NE(radiator.errorMessage().find(std::to_string(id)), std::string::npos) << radiator.errorMessage();
        EXPECT_NE(radiator.errorMessage().find("90 degrees"), std::string::npos) << radiator.errorMessage();
        EXPECT_TRUE(radiator.fovBounds().empty());
        // The kernel gives circles, yet the shape reads Elliptical: a refused read does not take
        // over the kernel's shape.
        EXPECT_EQ(radiator.frustumShape(), tavril::Elliptical);
    }
    EXPECT_EQ(error()->reportCount(), before);

    // Kernels written here: a zero boresight, a zero bound, a bound 120° off the boresight.
    const int id = -5000;
    struct Case {
        const char* name;
        std::string boresight;
        std::string corners;
        const char* complaint;
    };
    // Complaints number the vectors from 1, so the zero vector in second place is "boundary vector
    // 2". The vector (0, √3, −1) has length 2 and z of −1, hence a cosine of −0.5 and 120° to +z.
    const Case cases[] = {
        { "zero boresight", "0 0 0", "1 1 1  -1 1 1  0 -1 1", "boresight" },
        { "zero bound", "0 0 1", "1 1 1  0 0 0  0 -1 1", "boundary vector 2" },
        { "bound at 120 degrees", "0 0 1", "1 1 1  -1 1 1  0 1.7320508075688772 -1", "boundary vector 3" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path
            = writeFile("refused.ti", instrumentKernel(id, "REFUSED", "POLYGON", c.boresight, c.corners));
        ASSERT_TRUE(load(path));
        SpiceSensor sensor(id);
        EXPECT_FALSE(sensor.readFieldOfView());
        EXPECT_NE(sensor.errorMessage().find("-5000"), std::string::npos) << sensor.errorMessage();
        EXPECT_NE(sensor.errorMessage().find(c.complaint), std::string::npos) << sensor.errorMessage();
        EXPECT_EQ(sensor.frameName(), "");
        EXPECT_TRUE(sensor.fovBounds().empty());
        EXPECT_FALSE(failed_c());
        // The next pass writes other values under the same id and file name, so these must leave
        // the pool first.
        unload_c(path.c_str());
    }
}

TEST_F(SpiceSensorReading, KernelsWrittenHereKeepLongNamesAndEveryVertex)
{
    // A frame name of the toolkit's full 32 characters, and a pentagon listed counter-clockwise.
    const std::string frame = "ABCDEFGHIJKLMNOPQRSTUVWXYZ_12345";
    ASSERT_EQ(frame.size(), 32u);
    std::string corners;
    for (int k = 0; k < 5; ++k) {
        // std::to_string writes six decimals, so a vertex is good to about 5e-7. That is why the
        // stored bound is compared to 1e-6 further down.
        corners += std::to_string(0.1 * std::cos(kTwoPi * k / 5)) + " " + std::to_string(0.1 * std::sin(kTwoPi * k / 5))
            + " 1 ";
    }
    // The boresight is given with length 2. Scaling the bounds without first bringing it to unit
    // length would halve them and fail the check on the first vertex.
    ASSERT_TRUE(load(writeFile("pentagon.ti", instrumentKernel(-5001, frame, "POLYGON", "0 0 2", corners))));
    SpiceSensor sensor(-5001);
    ASSERT_TRUE(sensor.readFieldOfView()) << sensor.errorMessage();
    EXPECT_EQ(sensor.frameName(), frame);
    EXPECT_EQ(sensor.frustumShape(), tavril::Polygon);
    ASSERT_EQ(sensor.fovBounds().size(), 5u);
    // Stored clockwise: the last vertex first.
    EXPECT_NEAR(sensor.fovBounds()[0].y(), 0.1 * std::sin(kTwoPi * 4 / 5), 1e-6);
    // Five bounds make four steps, each clockwise.
    EXPECT_EQ(windingTally(sensor), -4);
    EXPECT_EQ(outlinePoints(sensor), 60u);
    EXPECT_EQ(spokes(sensor), 5);
    EXPECT_FALSE(sensor.ifovKnown());

    // Side divisions as the catalog gives them, unchecked there.
    struct Case {
        int given;
        int kept;
        std::size_t points;
    };
    // Values below 1 become 1 and values above 1000 become 1000. Points are five edges times the
    // value kept, so 3 gives 15.
    const Case cases[] = { { 0, 1, 5 }, { -1, 1, 5 }, { 3, 3, 15 }, { 1000, 1000, 5000 }, { 5000, 1000, 5000 } };
    for (const Case& c : cases) {
        sensor.setSamplesPerEdge(c.given);
        EXPECT_EQ(sensor.samplesPerEdge(), c.kept) << c.given;
        EXPECT_EQ(outlinePoints(sensor), c.points) << c.given;
        // The step between spokes grows with the divisions, so their number stays at one per
        // vertex.
        EXPECT_EQ(spokes(sensor), 5) << c.given;
    }
}

TEST_F(SpiceSensorReading, FootprintWidthIsTheResolutionElementOnTheGround)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    ASSERT_TRUE(load(testsupport::spiceDataFile("cspyce/cas_iss_v10.ti")));
    SpiceSensor nac(-82360);
    ASSERT_TRUE(nac.readFieldOfView());
    const double h = nac.ifov() / 2.0;
    struct Case {
        double distance;
        double angle;
        double width;
    };
    // The element's two edge rays, at angle − h and angle + h, meet flat ground at distance times
    // the tangent of each, and the width is the difference. From π/2 − h on, the outer ray no
    // longer meets the ground and the width is 0.
    const Case cases[] = {
        // 6 µrad at 1000 km: 6 m.
        { 1000.0, 0.0, 2.0 * std::tan(h) * 1000.0 },
        { 1.0e6, 0.0, 2.0 * std::tan(h) * 1.0e6 },
        { 1000.0, 1.0, (std::tan(1.0 + h) - std::tan(1.0 - h)) * 1000.0 },
        { 1000.0, kHalfPi - h, 0.0 },
        { 1000.0, kHalfPi, 0.0 },
        { 1000.0, 2.0, 0.0 },
    };
    for (const Case& c : cases) {
        // The tolerance is relative for widths above 1 km and absolute below, so that an expected
        // width of 0 can still be met.
        EXPECT_NEAR(nac.footprintWidth(c.distance, c.angle), c.width, 1e-12 * std::max(1.0, c.width))
            << c.distance << " km, " << c.angle << " rad";
    }
    // Checked by plain numbers too, apart from the formula: 6e-6 rad times 1000 km is 0.006 km.
    EXPECT_NEAR(nac.footprintWidth(1000.0, 0.0), 0.006, 1e-12);
}

TEST(SpiceSensorWindows, WindowsMergeAsTheyArriveAndShowTheirEnds)
{
    using Windows = std::vector<std::pair<double, double>>;
    struct Case {
        const char* name;
        Windows added;
        Windows kept;
        std::vector<double> shown;
        std::vector<double> hidden;
    };
    // The windows kept are listed by start time. In "joining two", 0.5 to 2.5 starts in the first
    // window and ends in the second, so the two become 0 to 3 and 4 to 5 stays as it was.
    const Case cases[] = {
        // The second starts inside the first and is kept apart; the third
        // merges with the window starting at 0 only.
        { "overlapping", { { 0, 1 }, { 0.5, 1.5 }, { -1, 0.2 } }, { { -1, 1 }, { 0.5, 1.5 } },
            { -1, 0.2, 1, 1.25, 1.5 }, { -1.01, 1.51 } },
        { "between two", { { 0, 1 }, { 3, 4 }, { 1.5, 2 } }, { { 0, 1 }, { 1.5, 2 }, { 3, 4 } }, { 0, 1, 1.5, 2, 3, 4 },
            { -0.5, 1.2, 2.5, 4.5 } },
        { "spanning three", { { 0, 1 }, { 2, 3 }, { 4, 5 }, { -0.5, 6 } }, { { -0.5, 6 } }, { -0.5, 1.5, 3.5, 6 },
            { -0.6, 6.1 } },
        { "joining two", { { 0, 1 }, { 2, 3 }, { 4, 5 }, { 0.5, 2.5 } }, { { 0, 3 }, { 4, 5 } }, { 1.5, 4.5 },
            { 3.5, 5.5 } },
        // A long window ahead of short ones still covers them.
        { "long first", { { 0, 10 }, { 2, 3 }, { 4, 5 } }, { { 0, 10 }, { 2, 3 }, { 4, 5 } }, { 3.5, 7, 10 },
            { 10.5 } },
        { "one instant", { { 7, 7 } }, { { 7, 7 } }, { 7 }, { 6.999, 7.001 } },
        { "none", {}, {}, {}, { 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpiceSensor sensor(-1);
        for (const auto& [start, end] : c.added) {
            // Windows go in exactly in the order listed, since what is kept can depend on it.
            sensor.addObservationWindow(start, end);
        }
        EXPECT_EQ(sensor.observationWindows(), c.kept);
        for (double t : c.shown) {
            // Both ends belong to a window. In "long first", 7 lies past the window 4 to 5, the
            // last to start before it, so a lookup that tried that window alone would miss 0 to
            // 10.
            EXPECT_TRUE(sensor.isInObservationWindow(t)) << t;
        }
        for (double t : c.hidden) {
            EXPECT_FALSE(sensor.isInObservationWindow(t)) << t;
        }
    }
}
