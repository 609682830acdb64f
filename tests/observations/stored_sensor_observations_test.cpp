/*
 * Checks how sensor observations are computed and stored: footprints at spaced instants, swaths
 * over an interval, and outlines on the sky. The first fixture loads small instrument kernels and
 * sets a sphere at the origin, so that expected points follow from plain geometry. Its tests bind
 * a sensor to a source and a target, set the options, compute, and read back the records,
 * summaries and windows. Two tests without a fixture cover the ray and coordinate helpers. The
 * last fixture recomputes the stored points from SPICE kernels, and also covers the data page and
 * a failure of the pointing.
 */
#include "app/observations/stored_sensor_observations.h"

#include "app/catalog/universe_catalog.h"
#include "app/observations/spice_sensor.h"
#include "app/shell/help_catalog.h"
#include "app/shell/help_formatting.h"
#include "common/constants.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body.h"
#include "tavril/scene/body_fixed_frame.h"
#include "tavril/scene/frame_axes.h"

#include "tests/support/circular_trajectory.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/ellipsoid_geometry.h"
#include "tests/support/linear_trajectory.h"
#include "tests/support/scene_builders.h"
#include "tests/support/spice_error_fixture.h"
#include "tests/support/synthetic_mission.h"
#include "tests/support/synthetic_mission_entities.h"

#include "SpiceUsr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using tavril::CountedPtr;
using tavril::makeCounted;
using testsupport::vectorsNear;

namespace {

using Windows = std::vector<std::pair<double, double>>;

// In kilometres, like the source's distance of 3000 from the centre, which leaves an altitude of
// 2000 straight above it.
constexpr double kTargetRadius = 1000.0;

// Instruments written here, their bounds in the plane one unit along a boresight looking down −z.
constexpr int kRectangle = -6001;
// The ids must differ, since the four instruments are loaded from one kernel file and their
// variables are told apart by the id alone.
constexpr int kCircle = -6002;
constexpr int kEllipse = -6003;
constexpr int kPentagon = -6004;

// Builds the text of a SPICE instrument kernel for one instrument. The corners are given as x y z
// triples separated by blanks and go into the kernel as they stand, so their number has to suit
// the shape: four for the rectangle, one for the circle, two for the ellipse.
std::string instrumentKernel(int id, const std::string& shape, const std::string& corners, double ifov = 0.0)
{
    // SPICE finds an instrument's values by this prefix; the id keeps its sign, so -6001 gives
    // INS-6001_.
    const std::string prefix = "INS" + std::to_string(id) + "_";
    std::string text = "KPL/IK\n\\begindata\n" + prefix + "FOV_FRAME = 'TEST_CAMERA'\n" + prefix + "FOV_SHAPE = '"
        + shape + "'\n" + prefix + "BORESIGHT = ( 0 0 -1 )\n" + prefix + "FOV_BOUNDARY_CORNERS = ( " + corners + " )\n";
    // An ifov of 0 leaves the variable out of the kernel altogether instead of defining it as
    // zero. Here the rectangle alone is given one.
    if (ifov > 0.0) {
        text += prefix + "IFOV = " + std::to_string(ifov) + "\n";
    }
    // Ends the data section. SetUp joins several of these texts into one file, and the KPL/IK line
    // that opens the next one must fall into a text section, where SPICE skips it, and not be
    // parsed as an assignment.
    return text + "\\begintext\n";
}

// Holds the instruments and the target that its tests share. The helpers below build a new sensor
// and new observations on each call, so a test can run many cases without the records of one
// reaching the next.
class StoredObservations : public testsupport::SpiceErrorFixture {
protected:
    void SetUp() override
    {
        // An override replaces the base's SetUp, so it has to be called by hand, and before the
        // kernel is written and loaded.
        SpiceErrorFixture::SetUp();
        std::string pentagon;
        // The vertices lie 72 degrees apart on a circle of radius 0.1, starting on +x: about (0.1,
        // 0), (0.031, 0.095), (-0.081, 0.059) and the mirror images of the last two below the x
        // axis. One vertex thus points along the track of the passing source, and the swath test
        // relies on that for its caps.
        for (int k = 0; k < 5; ++k) {
            pentagon += std::to_string(0.1 * std::cos(kTwoPi * k / 5)) + " "
                + std::to_string(0.1 * std::sin(kTwoPi * k / 5)) + " -1 ";
        }
        // The rectangle's long sides run along x, the track of the passing source below.
        ASSERT_TRUE(load(writeFile("instruments.ti",
            instrumentKernel(kRectangle, "RECTANGLE", "0.1 0.05 -1  -0.1 0.05 -1  -0.1 -0.05 -1  0.1 -0.05 -1", 100.0)
                + instrumentKernel(kCircle, "CIRCLE", "0.1 0 -1")
                + instrumentKernel(kEllipse, "ELLIPSE", "0.1 0 -1  0 0.05 -1")
                + instrumentKernel(kPentagon, "POLYGON", pentagon))));
        // A sphere at rest in the origin, so a point's distance from the surface is its norm less
        // 1000.
        m_target = testsupport::makeFixedBody("target", Eigen::Vector3d::Zero(),
            makeCounted<testsupport::EllipsoidGeometry>(Eigen::Vector3d::Constant(kTargetRadius)));
    }

    // Makes a sensor whose field of view is read from the loaded kernel. The range of 1e5 km lies
    // far beyond the 3000 km to the target, so it cuts off no ray that meets the sphere; tests
    // about the range set their own afterwards. The source may be null.
    CountedPtr<SpiceSensor> makeSensor(int id, tavril::Entity* source, tavril::Entity* target)
    {
        auto sensor = makeCounted<SpiceSensor>(id);
        // A fatal ASSERT can't be used in a function that returns a value, so a failed read is
        // reported here and the test goes on.
        EXPECT_TRUE(sensor->readFieldOfView()) << sensor->errorMessage();
        sensor->setRange(1.0e5);
        sensor->setSource(source);
        sensor->setTarget(target);
        return sensor;
    }

    // The sensor may be null, which the case without a sensor uses.
    CountedPtr<StoredSensorObservations> observe(SpiceSensor* sensor)
    {
        auto observations = makeCounted<StoredSensorObservations>();
        observations->setSensor(sensor);
        return observations;
    }

    // 3000 km above the target's plane z = 0, passing over its centre at t = 0 at 10 km/s along +x.
    static CountedPtr<tavril::Entity> passingSource(const Eigen::Vector3d& velocity = Eigen::Vector3d(10.0, 0.0, 0.0))
    {
        // The first vector is the position at t = 0. With the default velocity the source is at x
        // = -500 at t = -50 and at x = 500 at t = 50.
        return testsupport::makeEntity(
            "source", makeCounted<testsupport::LinearTrajectory>(Eigen::Vector3d(0.0, 0.0, 3000.0), velocity));
    }

    // Held by the fixture for the whole test, because the sensors are handed a bare pointer to it.
    CountedPtr<tavril::Body> m_target;
};

} // namespace

// A group that is refused for its input leaves no record, no window and no count. One that fails
// on the way, where the bodies coincide, keeps the instants before the failure.
TEST_F(StoredObservations, GroupsStoreTheirInstantsAndWindowsOrAreRefusedWhole)
{
    // A sensor on a body circling the target once every 6000 s at 3000 km.
    auto circling = testsupport::makeEntity("circling", makeCounted<testsupport::CircularTrajectory>(3000.0, 6000.0));
    // Through the target's centre at t = 120.
    auto crossing = testsupport::makeEntity("crossing",
        makeCounted<testsupport::LinearTrajectory>(
            Eigen::Vector3d(-1200.0, 0.0, 0.0), Eigen::Vector3d(10.0, 0.0, 0.0)));
    // Stands in the same place as the real target, so that the missing geometry is the one thing
    // that sets its cases apart.
    auto shapeless = testsupport::makeFixedEntity("shapeless", Eigen::Vector3d(0.0, 0.0, 0.0));
    // NaN compares false with everything, so a check such as rate < 0 would let it through; the
    // rate and the end each have a case for it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using Result = StoredSensorObservations::Result;
    struct Case {
        const char* name;
        double start;
        double end;
        // Seconds from one instant to the next. A rate of 0 asks for one continuous observation
        // from start to end.
        double rate;
        bool onSky;
        tavril::Entity* source;
        tavril::Entity* target;
        bool withSensor;
        // Held as an int, the form in which the value returned by computeObservations is compared.
        int result;
        std::vector<double> footprints;
        std::size_t swaths;
        std::size_t skyOutlines;
        // An instant t is expected as the window from t to t + 1, a continuous observation as its
        // whole interval.
        Windows windows;
        int count;
    };
    // With a step of 60 s, an interval up to 150 gives 0, 60 and 120, as 180 would lie past the
    // end. An interval up to 120 gives the same three, so the end itself is included. The step of
    // 0.5 s over 1e6 s asks for about two million instants and is refused too. The crossing source
    // is at x = -1200 + 10 * 120 = 0 at the third instant.
    const Case cases[] = {
        { "every minute", 0.0, 150.0, 60.0, false, circling.get(), m_target.get(), true, Result::Computed,
            { 0.0, 60.0, 120.0 }, 0, 0, { { 0, 1 }, { 60, 61 }, { 120, 121 } }, 3 },
        { "ending on a step", 0.0, 120.0, 60.0, false, circling.get(), m_target.get(), true, Result::Computed,
            { 0.0, 60.0, 120.0 }, 0, 0, { { 0, 1 }, { 60, 61 }, { 120, 121 } }, 3 },
        { "rate 0", 0.0, 150.0, 0.0, false, circling.get(), m_target.get(), true, Result::Computed, {}, 1, 0,
            { { 0, 150 } }, 1 },
        { "rate 0 on the sky", 0.0, 150.0, 0.0, true, circling.get(), m_target.get(), true, Result::Computed, {}, 0, 0,
            { { 0, 150 } }, 1 },
        { "every minute on the sky", 0.0, 150.0, 60.0, true, circling.get(), m_target.get(), true, Result::Computed, {},
            0, 3, { { 0, 1 }, { 60, 61 }, { 120, 121 } }, 3 },
        { "negative rate", 0.0, 150.0, -60.0, false, circling.get(), m_target.get(), true, Result::InvalidRate, {}, 0,
            0, {}, 0 },
        { "rate NaN", 0.0, 150.0, nan, false, circling.get(), m_target.get(), true, Result::InvalidRate, {}, 0, 0, {},
            0 },
        { "end NaN", 0.0, nan, 60.0, false, circling.get(), m_target.get(), true, Result::InvalidInterval, {}, 0, 0, {},
            0 },
        { "no sensor", 0.0, 150.0, 60.0, false, circling.get(), m_target.get(), false, Result::NoSensor, {}, 0, 0, {},
            0 },
        { "target without geometry", 0.0, 150.0, 60.0, false, circling.get(), shapeless.get(), true,
            Result::NoTargetGeometry, {}, 0, 0, {}, 0 },
        { "swath of a target without geometry", 0.0, 150.0, 0.0, false, circling.get(), shapeless.get(), true,
            Result::NoTargetGeometry, {}, 0, 0, {}, 0 },
        // 8.6e13 instants: refused before anything is computed.
        { "a nanosecond over a day", 0.0, kSecondsPerDay, 1e-9, false, circling.get(), m_target.get(), true,
            Result::TooManyObservations, {}, 0, 0, {}, 0 },
        { "past the count of instants", 0.0, 1.0e6, 0.5, false, circling.get(), m_target.get(), true,
            Result::TooManyObservations, {}, 0, 0, {}, 0 },
        { "coinciding at the third instant", 0.0, 150.0, 60.0, false, crossing.get(), m_target.get(), true,
            Result::CoincidingBodies, { 0.0, 60.0 }, 0, 0, { { 0, 1 }, { 60, 61 } }, 2 },
        // Nothing to place the outline with: empty records, but instants and windows all the same.
        { "no source", 0.0, 150.0, 60.0, false, nullptr, m_target.get(), true, Result::Computed, { 0.0, 60.0, 120.0 },
            0, 0, { { 0, 1 }, { 60, 61 }, { 120, 121 } }, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The windows are kept on the sensor and not on the observations, so each case needs a new
        // sensor to start with an empty list.
        CountedPtr<SpiceSensor> sensor = makeSensor(kRectangle, c.source, c.target);
        // The sensor is made even for the case without one, so that its windows can still be read
        // below and found empty.
        auto observations = observe(c.withSensor ? sensor.get() : nullptr);
        observations->setDisplayOnCelestialSphere(c.onSky);
        EXPECT_EQ(observations->computeObservations(c.start, c.end, c.rate), c.result);
        std::vector<double> times;
        for (const FootprintRecord& footprint : observations->footprints()) {
            times.push_back(footprint.time);
            // The rectangle's outline has 4 edges of 125 points. Without a source the footprint is
            // still stored, with its time but no points.
            EXPECT_EQ(footprint.points.size(), c.source ? 500u : 0u);
        }
        EXPECT_EQ(times, c.footprints);
        EXPECT_EQ(observations->swaths().size(), c.swaths);
        EXPECT_EQ(observations->skyOutlines().size(), c.skyOutlines);
        EXPECT_EQ(sensor->observationWindows(), c.windows);
        EXPECT_EQ(observations->observationCount(), c.count);
    }
}

// Covers the number of outline points for each shape, the values that mean "not yet set", and the
// limits put on the two division settings.
TEST_F(StoredObservations, OutlinesHaveTheirCountsAndSummariesStartUnset)
{
    auto source = passingSource();
    struct Case {
        int instrument;
        std::size_t points;
    };
    // Polygons get 125 points an edge, so 4 * 125 = 500 and 5 * 125 = 625; the round shapes have
    // 500 in all.
    const Case cases[] = { { kCircle, 500 }, { kEllipse, 500 }, { kRectangle, 500 }, { kPentagon, 625 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instrument);
        CountedPtr<SpiceSensor> sensor = makeSensor(c.instrument, source.get(), m_target.get());
        auto footprints = observe(sensor.get());
        // The minimum altitude and the earliest time use -1 for "none yet". The first observation
        // has to replace that value: the smaller of -1 and 2000 would stay at -1, and the check
        // after computeFootprint would fail.
        EXPECT_EQ(footprints->minimumSourceAltitude(), -1.0);
        EXPECT_EQ(footprints->maximumSourceAltitude(), 0.0);
        EXPECT_EQ(footprints->earliestTime(), -1.0);
        EXPECT_FALSE(footprints->labelAnchorSet());
        ASSERT_EQ(footprints->computeFootprint(0.0), 0);
        EXPECT_EQ(footprints->footprints().at(0).points.size(), c.points);
        // Straight above the centre: 2000 km above the surface.
        EXPECT_DOUBLE_EQ(footprints->minimumSourceAltitude(), 2000.0);
        EXPECT_TRUE(footprints->labelAnchorSet());

        // New observations are used for the sky, so that the altitude read at the end can't come
        // from the footprint above.
        auto sky = observe(sensor.get());
        sky->setDisplayOnCelestialSphere(true);
        ASSERT_EQ(sky->computeSkyOutline(10.0), 0);
        ASSERT_EQ(sky->skyOutlines().at(0).directions.size(), c.points);
        for (const Eigen::Vector3d& direction : sky->skyOutlines()[0].directions) {
            EXPECT_NEAR(direction.norm(), 1.0, 1e-15);
            // The widest direction is the rectangle's corner (0.1, 0.05, -1). Scaled to unit
            // length its z is -1 / sqrt(1.0125), about -0.9938, so the limit of -0.99 holds for
            // all four shapes.
            EXPECT_LT(direction.z(), -0.99);
        }
        EXPECT_EQ(sky->earliestTime(), 10.0);
        // An outline on the sky records its time but no altitude, so the minimum still has its
        // unset value.
        EXPECT_EQ(sky->minimumSourceAltitude(), -1.0);
    }

    auto observations = makeCounted<StoredSensorObservations>();
    EXPECT_TRUE(observations->isOpaque());
    observations->setShowResWithColor(true);
    EXPECT_FALSE(observations->isOpaque());
    // Colouring by resolution is switched off again, so that the opacity of 0.5 alone accounts for
    // the next result.
    observations->setShowResWithColor(false);
    observations->setFillOpacity(0.5f);
    EXPECT_FALSE(observations->isOpaque());
    // The number of colours that new observations start with, before a scheme is set.
    EXPECT_EQ(observations->colorScheme().colorCount(), 11);

    // Divisions as a catalog may give them, unchecked there.
    struct Divisions {
        int given;
        int alongTrack;
        int side;
    };
    // Along the track the value is held between 2 and 100000, at the sides between 1 and 1000. So
    // 1 becomes 2 along the track but stays 1 at the sides, and 5000 is kept along the track but
    // cut to 1000 at the sides. The largest value given still fits a 32-bit int.
    const Divisions divisions[] = { { -1, 2, 1 }, { 0, 2, 1 }, { 1, 2, 1 }, { 2, 2, 2 }, { 999, 999, 999 },
        { 5000, 5000, 1000 }, { 2000000000, 100000, 1000 } };
    for (const Divisions& d : divisions) {
        observations->setAlongTrackDivisions(d.given);
        observations->setSideDivisions(d.given);
        EXPECT_EQ(observations->alongTrackDivisions(), d.alongTrack) << d.given;
        EXPECT_EQ(observations->sideDivisions(), d.side) << d.given;
    }
}

TEST_F(StoredObservations, RaysThatMissStopAtTheRangeOrTheCentreDistance)
{
    // Looking down −z from 3000 km over the target's centre, but turned to look up, away from it.
    auto source = passingSource(Eigen::Vector3d::Zero());
    struct Case {
        double range;
        bool tracking;
        double depth;
    };
    // A ray that misses ends at the range or at the distance of the target's centre, whichever is
    // less: 500 for a range of 500, and 3000 for a range of 1e6. With range tracking the range of
    // 10 has no say and the depth is 3000 again.
    const Case cases[] = { { 500.0, false, 500.0 }, { 1.0e6, false, 3000.0 }, { 10.0, true, 3000.0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        CountedPtr<SpiceSensor> sensor = makeSensor(kRectangle, source.get(), m_target.get());
        // Half a turn about x takes the boresight from -z to +z, so no ray can meet the target
        // below.
        sensor->setOrientation(Eigen::Quaterniond(Eigen::AngleAxisd(kPi, Eigen::Vector3d::UnitX())));
        sensor->setRange(c.range);
        sensor->setRangeTracking(c.tracking);
        auto observations = observe(sensor.get());
        ASSERT_EQ(observations->computeFootprint(0.0), 0);
        // Built with the divisions that the observations use, since the points are compared with
        // it index by index.
        const std::vector<Eigen::Vector3d> outline = tavril::fieldOfViewOutline(
            sensor->frustumShape(), sensor->boresight(), sensor->fovBounds(), observations->sideDivisions());
        const std::vector<Eigen::Vector3d>& points = observations->footprints().at(0).points;
        ASSERT_EQ(points.size(), outline.size());
        // Ten of the 500 points are compared, spread over all four edges.
        for (std::size_t i = 0; i < points.size(); i += 50) {
            const Eigen::Vector3d up = sensor->orientation() * outline[i];
            EXPECT_TRUE(vectorsNear(points[i], Eigen::Vector3d(0.0, 0.0, 3000.0) + c.depth * up, 1e-9)) << i;
        }
    }

    // Where the source or the target has no position (its data fail)
    // nothing is observed, and the one without is named with the instant.
    auto lost = testsupport::makeFixedEntity("lost", Eigen::Vector3d(std::nan(""), 0.0, 3000.0));
    // One coordinate that is not a number is enough for a body to count as having no position.
    auto lostTarget = testsupport::makeFixedBody("lost target", Eigen::Vector3d(0.0, std::nan(""), 0.0),
        tavril::makeCounted<testsupport::EllipsoidGeometry>(Eigen::Vector3d::Constant(kTargetRadius)));
    struct Lost {
        tavril::Entity* source;
        tavril::Entity* target;
        const char* unplaced;
    };
    // Where both bodies have no position, the source is the one expected to be named, so its check
    // has to come first.
    for (const Lost& c : { Lost { lost.get(), m_target.get(), "lost" },
             Lost { source.get(), lostTarget.get(), "lost target" }, Lost { lost.get(), lostTarget.get(), "lost" } }) {
        SCOPED_TRACE(c.unplaced);
        // The sensor is a temporary released at the end of this line, so the test counts on the
        // observations to hold it for computeFootprint.
        auto blind = observe(makeSensor(kCircle, c.source, c.target).get());
        EXPECT_EQ(blind->computeFootprint(25.0), StoredSensorObservations::NoPosition);
        EXPECT_TRUE(blind->footprints().empty());
        EXPECT_EQ(blind->unplacedBodyName(), c.unplaced);
        EXPECT_EQ(blind->unplacedTime(), 25.0);
    }

    // A ray that meets the target ends just above it.
    auto sensor = makeSensor(kCircle, source.get(), m_target.get());
    auto observations = observe(sensor.get());
    ASSERT_EQ(observations->computeFootprint(0.0), 0);
    for (const Eigen::Vector3d& point : observations->footprints().at(0).points) {
        const Eigen::Vector3d ray = point - Eigen::Vector3d(0.0, 0.0, 3000.0);
        // Stored points end at 0.9999 of the ray's length, so dividing by that gives the surface
        // point back. For a ray of 2000 km the point lies 0.2 km short of the surface.
        const Eigen::Vector3d onSurface = Eigen::Vector3d(0.0, 0.0, 3000.0) + ray / 0.9999;
        EXPECT_NEAR(onSurface.norm(), kTargetRadius, 1e-9);
    }
}

// Axes that are no numbers (the target's or the sensor's turn with a body
// that does not exist then) are no pointing: nothing is stored from them,
// not a point, a reference orientation or a label anchor, and the body
// without axes is named with the body it misses. A sensor shown on the
// sky that does not exist then points nowhere either.
TEST_F(StoredObservations, AxesThatAreNoNumbersStoreNothingAndNameWhatIsMissing)
{
    // Exists from 1e4 to 2e4 s, while the groups below run from 0 to 100 s. Whatever takes its
    // axes from this body has none during them.
    auto ghost = testsupport::makeFixedEntity("ghost", Eigen::Vector3d(0.0, 0.0, 0.0));
    testsupport::setLifetime(*ghost, 1.0e4, 2.0e4);
    auto shade = testsupport::makeFixedBody("shade", Eigen::Vector3d::Zero(),
        makeCounted<testsupport::EllipsoidGeometry>(Eigen::Vector3d::Constant(kTargetRadius)));
    // The shade has a position and a shape at all times used here; its turn alone depends on the
    // ghost.
    testsupport::arcOf(*shade)->setBodyFrame(makeCounted<tavril::BodyFixedFrame>(ghost));
    auto source = passingSource();
    auto turned = passingSource();
    // The sensor's axes follow its source, so the failure passes from the ghost through the
    // source's body frame to the sensor.
    testsupport::arcOf(*turned)->setBodyFrame(makeCounted<tavril::BodyFixedFrame>(ghost));
    auto late = passingSource();
    // Here the source itself does not exist yet, and no second body is to blame.
    testsupport::setLifetime(*late, 1.0e4, 2.0e4);
    struct Case {
        const char* what;
        tavril::Entity* source;
        tavril::Entity* target;
        double rate;
        bool onSky;
        const char* unplaced;
        // The body that the axes depend on; empty where the unplaced body itself is the one that
        // does not exist.
        const char* missing;
    };
    const Case cases[] = {
        { "footprints on a target without axes", source.get(), shade.get(), 10.0, false, "shade", "ghost" },
        { "a swath on it", source.get(), shade.get(), 0.0, false, "shade", "ghost" },
        { "footprints of a sensor without axes", turned.get(), m_target.get(), 10.0, false, "source", "ghost" },
        { "its outlines on the sky", turned.get(), m_target.get(), 10.0, true, "source", "ghost" },
        { "outlines of a sensor that does not exist", late.get(), m_target.get(), 10.0, true, "source", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CountedPtr<SpiceSensor> sensor = makeSensor(kCircle, c.source, c.target);
        auto observations = observe(sensor.get());
        observations->setDisplayOnCelestialSphere(c.onSky);
        EXPECT_EQ(observations->computeObservations(0.0, 100.0, c.rate), StoredSensorObservations::NoAxes);
        EXPECT_TRUE(observations->footprints().empty());
        EXPECT_TRUE(observations->swaths().empty());
        EXPECT_TRUE(observations->skyOutlines().empty());
        // A swath's group counts its window whatever its result.
        EXPECT_EQ(observations->observationCount(), c.rate == 0.0 ? 1 : 0);
        EXPECT_FALSE(observations->labelAnchorSet());
        // The anchor and the two reference orientations must hold usable numbers even when nothing
        // was stored, because NaN left in them would spread into whatever is computed from them.
        EXPECT_TRUE(observations->labelAnchor().allFinite());
        EXPECT_TRUE(tavril::hasAxes(observations->footprintReferenceOrientation()));
        EXPECT_TRUE(tavril::hasAxes(observations->swathReferenceOrientation()));
        EXPECT_EQ(observations->unplacedBodyName(), c.unplaced);
        EXPECT_EQ(observations->missingBodyName(), c.missing);
        EXPECT_FALSE(observations->missingBodyExists());
        // The group stops at its first instant, so the time reported is the start of the interval.
        EXPECT_EQ(observations->unplacedTime(), 0.0);
    }
}

// An ellipsoid with exactly one semi-axis of zero is treated as a filled ellipse in the plane of
// the other two. With none or two of them zero there is no such ellipse, and the function reports
// no hit.
TEST(StoredObservationGeometry, FlatEllipsesAreCrossedInTheirPlane)
{
    // A disc of radius 2 in the plane z = 0.
    const Eigen::Vector3d ring(2.0, 2.0, 0.0);
    struct Case {
        const char* name;
        Eigen::Vector3d origin;
        Eigen::Vector3d direction;
        Eigen::Vector3d semiAxes;
        bool hit;
        double distance;
    };
    // The distance is a length, whatever the length of the direction: from z = 3 along (0, 0, -2)
    // it is 3, not 1.5. The slanted ray meets the plane at x = 4 * 0.3 = 1.2, inside the disc,
    // after hypot(1.2, 4). The rim counts as a hit, and so does a disc behind the origin, with a
    // positive distance. A negative semi-axis is taken like a zero one.
    const Case cases[] = {
        { "inside the disc", { 1.0, 0.0, 3.0 }, { 0.0, 0.0, -2.0 }, ring, true, 3.0 },
        { "slanted", { 0.0, 0.0, 4.0 }, { 0.3, 0.0, -1.0 }, ring, true, std::hypot(1.2, 4.0) },
        { "on the rim", { 2.0, 0.0, 1.0 }, { 0.0, 0.0, -1.0 }, ring, true, 1.0 },
        { "outside", { 2.5, 0.0, 3.0 }, { 0.0, 0.0, -1.0 }, ring, false, 0.0 },
        { "parallel", { 0.0, 0.0, 1.0 }, { 1.0, 0.0, 0.0 }, ring, false, 0.0 },
        { "behind the origin", { 0.0, 1.0, 3.0 }, { 0.0, 0.0, 1.0 }, ring, true, 3.0 },
        { "flat along y", { 0.5, 5.0, 0.0 }, { 0.0, -1.0, 0.0 }, { 2.0, 0.0, 1.0 }, true, 5.0 },
        { "flat along x", { -4.0, 0.0, 0.5 }, { 1.0, 0.0, 0.0 }, { -1.0, 1.0, 1.0 }, true, 4.0 },
        { "two zero axes", { 0.0, 0.0, 3.0 }, { 0.0, 0.0, -1.0 }, { 2.0, 0.0, 0.0 }, false, 0.0 },
        { "no zero axis", { 0.0, 0.0, 3.0 }, { 0.0, 0.0, -1.0 }, { 2.0, 2.0, 2.0 }, false, 0.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No distance is negative, so this value shows below whether a miss left the output
        // untouched.
        double distance = -1.0;
        EXPECT_EQ(testRayFlatEllipsoidIntersection(c.origin, c.direction, c.semiAxes, &distance), c.hit);
        if (c.hit) {
            EXPECT_NEAR(distance, c.distance, 1e-12);
        } else {
            EXPECT_EQ(distance, -1.0);
        }
    }
}

TEST(StoredObservationGeometry, SphericalCoordinatesOfAxesAndPoles)
{
    struct Case {
        Eigen::Vector3d p;
        double latitude;
        double longitude;
        double radius;
    };
    // The origin and both poles have longitude 0 by convention. The case with negative zeros
    // matters because atan2(-0.0, -0.0) is -pi, so a plain atan2 would put the pole at a longitude
    // of -180 degrees. For the last point the radius is sqrt(1 + 1 + 2) = 2 and the sine of the
    // latitude is sqrt(2) / 2.
    const Case cases[] = {
        { { 0.0, 0.0, 0.0 }, 0.0, 0.0, 0.0 },
        { { 0.0, 0.0, 5.0 }, kHalfPi, 0.0, 5.0 },
        { { 0.0, 0.0, -2.0 }, -kHalfPi, 0.0, 2.0 },
        { { -0.0, -0.0, 3.0 }, kHalfPi, 0.0, 3.0 },
        { { -1.0, 0.0, 0.0 }, 0.0, kPi, 1.0 },
        { { 0.0, 2.0, 0.0 }, 0.0, kHalfPi, 2.0 },
        { { 1.0, -1.0, std::sqrt(2.0) }, kPi / 4.0, -kPi / 4.0, 2.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.p.transpose());
        const SphericalCoordinates s = sphericalCoordinates(c.p);
        EXPECT_NEAR(s.latitude, c.latitude, 1e-15);
        EXPECT_NEAR(s.longitude, c.longitude, 1e-15);
        EXPECT_NEAR(s.radius, c.radius, 1e-15);
    }
}

// Flies each instrument over the target from x = -500 to x = 500. A swath consists of two side
// edges, traced by the outermost vertices as they move, and two caps, which are parts of the
// outline at the first and last instant.
TEST_F(StoredObservations, SwathsTraceTheirEdgesAndCaps)
{
    auto source = passingSource();
    struct Case {
        const char* name;
        int instrument;
        int divisions;
        // One less than the divisions: the steps between start and end, whose own outlines are the
        // caps.
        std::size_t edgePoints;
        // A cap edge has 125 + 1 points, as it includes both its corners. The pentagon's outermost
        // vertices lie at x = 0.031, a little ahead of the middle, so three edges fall to the
        // start cap and two to the end cap. The round shapes are split into halves of 250.
        std::size_t startCapPoints;
        std::size_t endCapPoints;
    };
    // Both side vertices of the rectangle are at the rear: the start cap is
    // its rear edge, the end cap the three others; edges share their ends.
    const Case cases[] = {
        { "rectangle, 1000 steps", kRectangle, 1000, 999, 126, 3 * 126 },
        { "rectangle, 2 steps", kRectangle, 2, 1, 126, 3 * 126 },
        { "circle", kCircle, 1000, 999, 250, 250 },
        { "ellipse", kEllipse, 10, 9, 250, 250 },
        { "pentagon", kPentagon, 10, 9, 3 * 126, 2 * 126 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountedPtr<SpiceSensor> sensor = makeSensor(c.instrument, source.get(), m_target.get());
        auto observations = observe(sensor.get());
        // The divisions are read while the swath is computed, so they have to be set first.
        observations->setAlongTrackDivisions(c.divisions);
        ASSERT_EQ(observations->computeObservations(-50.0, 50.0, 0.0), 0);
        ASSERT_EQ(observations->swaths().size(), 1u);
        const SwathRecord& swath = observations->swaths()[0];
        EXPECT_EQ(swath.startTime, -50.0);
        EXPECT_EQ(swath.endTime, 50.0);
        EXPECT_EQ(swath.stepTimes.size(), c.edgePoints);
        EXPECT_EQ(swath.maxSideEdge.size(), c.edgePoints);
        EXPECT_EQ(swath.minSideEdge.size(), c.edgePoints);
        EXPECT_EQ(swath.stepColors.size(), c.edgePoints);
        EXPECT_EQ(swath.colorRunStarts.front(), 0);
        // Here the colour runs begin at the first step and the last one begins at the last step.
        // With 2 divisions there is a single step, and both values are 0.
        EXPECT_EQ(swath.colorRunStarts.back(), int(c.edgePoints) - 1);
        EXPECT_EQ(swath.startCap.size(), c.startCapPoints);
        EXPECT_EQ(swath.endCap.size(), c.endCapPoints);
        // With 1000 divisions the first step is at -49.9, with 2 it is at 0.
        EXPECT_DOUBLE_EQ(swath.stepTimes.front(), -50.0 + 100.0 / c.divisions);
        // The edges run at the sides of the track y = 0, over the target and moving with the source.
        for (std::size_t k = 0; k < swath.maxSideEdge.size(); ++k) {
            EXPECT_GT(swath.maxSideEdge[k].y(), 0.0);
            EXPECT_LT(swath.minSideEdge[k].y(), 0.0);
            // The points lie above the surface by a ten-thousandth of the ray, which is about 0.2
            // km for rays a little over 2000 km long, so 0.5 leaves room for it.
            EXPECT_NEAR(swath.maxSideEdge[k].norm(), kTargetRadius, 0.5);
        }
        // The start cap runs behind the field of view, the end cap ahead of it.
        EXPECT_GT(swath.startCap.front().y(), 0.0);
        // The start cap goes from the +y side to the -y side and the end cap comes back. Start
        // cap, minimum edge, end cap and the maximum edge read backwards therefore make one closed
        // loop; turning either cap round would cross it.
        EXPECT_LT(swath.startCap.back().y(), 0.0);
        EXPECT_LT(swath.endCap.front().y(), 0.0);
        EXPECT_GT(swath.endCap.back().y(), 0.0);
        EXPECT_EQ(observations->earliestTime(), -50.0);
        EXPECT_EQ(observations->latestTime(), 50.0);
        // The boresight at ±500 km from the centre.
        EXPECT_NEAR(swath.startLatitude, std::acos(0.5), 1e-12);
        // At t = -50 the boresight meets the sphere at x = -500, y = 0, z = 866, which is latitude
        // 60 degrees at longitude 180. At t = 50 it meets it at x = 500, hence longitude 0.
        EXPECT_NEAR(swath.startLongitude, kPi, 1e-12);
        EXPECT_NEAR(swath.endLongitude, 0.0, 1e-12);
        // The altitude is measured along the boresight: 3000 - 866 = 2134 km. The source's height
        // above the nearest surface point would be about 2041 km, so the two can't be confused
        // here.
        EXPECT_NEAR(swath.startAltitude, 3000.0 - kTargetRadius * std::sin(std::acos(0.5)), 1e-9);
        EXPECT_NEAR(swath.endRadius, kTargetRadius, 1e-9);
    }

    // With two sides parallel to the track, the vertex further back wins on both sides.
    CountedPtr<SpiceSensor> rectangle = makeSensor(kRectangle, source.get(), m_target.get());
    auto observations = observe(rectangle.get());
    ASSERT_EQ(observations->computeSwath(-50.0, 50.0), 0);
    const SwathRecord& swath = observations->swaths().at(0);
    // The side vertices are indices into the sensor's bounds. The corners at x = 0.1 and x = -0.1
    // are equally far to the side, and with motion along +x the one at -0.1 is further back.
    EXPECT_TRUE(vectorsNear(rectangle->fovBounds().at(std::size_t(swath.maxSideVertex)), { -0.1, 0.05, -1.0 }, 1e-15));
    EXPECT_TRUE(vectorsNear(rectangle->fovBounds().at(std::size_t(swath.minSideVertex)), { -0.1, -0.05, -1.0 }, 1e-15));
}

TEST_F(StoredObservations, SwathEndsColoursAndMotionAlongTheBoresight)
{
    // The boresight leaves the target at 100 s, 1000 km past its centre.
    auto source = passingSource();
    CountedPtr<SpiceSensor> sensor = makeSensor(kRectangle, source.get(), m_target.get());
    auto missing = observe(sensor.get());
    // Set low to keep the swath short; the test reads the two ends, which don't depend on the
    // steps between them.
    missing->setAlongTrackDivisions(10);
    ASSERT_EQ(missing->computeSwath(-50.0, 150.0), 0);
    const SwathRecord& ends = missing->swaths().at(0);
    EXPECT_GT(ends.startAltitude, 0.0);
    // All four values of an end are zero when the boresight misses. The radius is the one that
    // tells this from a hit, since latitude 0 and longitude 0 also name a real point.
    EXPECT_EQ(ends.endLatitude, 0.0);
    EXPECT_EQ(ends.endLongitude, 0.0);
    EXPECT_EQ(ends.endAltitude, 0.0);
    EXPECT_EQ(ends.endRadius, 0.0);

    // Filled and coloured by resolution with a single colour: one run.
    tavril::ColorScheme single;
    single.addColor(tavril::Spectrum(1.0f, 0.0f, 0.0f));
    struct Case {
        bool byResolution;
        bool filled;
        // Ten divisions give nine steps. They shrink to one entry where steps of equal colour are
        // joined into a run.
        std::size_t entries;
    };
    // Runs are joined only when the swath is both filled and coloured by resolution; with one of
    // the two alone, each of the nine steps keeps an entry.
    const Case cases[] = { { true, true, 1 }, { true, false, 9 }, { false, true, 9 } };
    for (const Case& c : cases) {
        auto observations = observe(sensor.get());
        observations->setColorScheme(single);
        observations->setShowResWithColor(c.byResolution);
        observations->setFillInObservations(c.filled);
        observations->setAlongTrackDivisions(10);
        ASSERT_EQ(observations->computeSwath(-50.0, 50.0), 0);
        const SwathRecord& swath = observations->swaths().at(0);
        EXPECT_EQ(swath.stepColors.size(), c.entries);
        EXPECT_EQ(swath.colorRunStarts.size(), c.entries);
        EXPECT_EQ(swath.colorRunStarts.at(0), 0);
        // Without colouring by resolution the steps are white, even though a colour scheme has
        // been set.
        EXPECT_EQ(swath.stepColors.at(0), c.byResolution ? single.colorAt(0) : tavril::Spectrum::White());
        // Filled points lie twice as far out, so that their volumes reach above the surface.
        EXPECT_NEAR(swath.maxSideEdge.at(0).norm(), (c.filled ? 2.0 : 1.0) * kTargetRadius, 1.0);
    }

    // Falling straight down the boresight: no track to follow, but a strip all the same.
    auto falling = passingSource(Eigen::Vector3d(0.0, 0.0, -1.0));
    // The motion has no part across the field of view, so there is no direction by which to choose
    // the side vertices. Scaling that zero vector to unit length would give NaN, which is why the
    // points are checked to be finite for straight and round outlines alike.
    for (int instrument : { kRectangle, kCircle, kEllipse }) {
        CountedPtr<SpiceSensor> down = makeSensor(instrument, falling.get(), m_target.get());
        auto observations = observe(down.get());
        observations->setAlongTrackDivisions(4);
        ASSERT_EQ(observations->computeSwath(0.0, 100.0), 0) << instrument;
        const SwathRecord& swath = observations->swaths().at(0);
        for (const auto* points : { &swath.startCap, &swath.endCap, &swath.maxSideEdge, &swath.minSideEdge }) {
            ASSERT_FALSE(points->empty()) << instrument;
            for (const Eigen::Vector3d& point : *points) {
                EXPECT_TRUE(point.allFinite()) << instrument;
            }
        }
    }

    // Coinciding at a step: nothing stored, the times recorded.
    auto crossing = testsupport::makeEntity("crossing",
        makeCounted<testsupport::LinearTrajectory>(Eigen::Vector3d(-500.0, 0.0, 0.0), Eigen::Vector3d(10.0, 0.0, 0.0)));
    CountedPtr<SpiceSensor> through = makeSensor(kRectangle, crossing.get(), m_target.get());
    auto observations = observe(through.get());
    // Four divisions of 100 s put steps at 25, 50 and 75 s, and the source reaches the centre at
    // exactly 50 s. With three divisions the steps would fall at 33.3 and 66.7 s and miss it.
    observations->setAlongTrackDivisions(4);
    EXPECT_EQ(observations->computeObservations(0.0, 100.0, 0.0), 1);
    EXPECT_TRUE(observations->swaths().empty());
    // The window and the count stay although the swath was dropped. With separate instants the
    // failing one is not counted.
    EXPECT_EQ(through->observationWindows(), Windows({ { 0.0, 100.0 } }));
    EXPECT_EQ(observations->observationCount(), 1);
}

namespace {

// Works out the expected points by its own vector arithmetic and direct SPICE calls, so that an
// error in the stored observations can't be repeated in the values they are compared with.
class ObservationsOnMission : public testsupport::SyntheticMission {
protected:
    // The near root along a unit direction of |origin + s u| = R.
    static double groundDistance(const Eigen::Vector3d& origin, const Eigen::Vector3d& unit)
    {
        // Squaring gives s * s + 2 * half * s + c = 0 for a unit direction. From (0, 0, 3) along
        // -z with R = 1, half is -3 and c is 8, so the roots are 2 and 4 and the near one is 2.
        const double half = origin.dot(unit);
        const double c = origin.squaredNorm() - EarthRadius * EarthRadius;
        // A line that misses the sphere makes the root's argument negative and the result NaN, so
        // this is meant for rays that reach the ground.
        return -half - std::sqrt(half * half - c);
    }

    // The spacecraft's position about the Earth, J2000.
    static Eigen::Vector3d spacecraftAt(double et)
    {
        // spkgeo_c fills in the position and then the velocity; the first three numbers are what
        // is needed. The state is geometric, with no correction for light time.
        double state[6];
        double lightTime = 0.0;
        spkgeo_c(SpacecraftId, et, "J2000", 399, state, &lightTime);
        return Eigen::Vector3d(state[0], state[1], state[2]);
    }

    // The distance of a point of the plane one unit along the boresight from the field of view's outline.
    static double offOutline(const Eigen::Vector3d& p, const std::vector<Eigen::Vector3d>& corners)
    {
        // Stays infinite for an outline without corners, so an empty one fails the comparison with
        // a small limit.
        double nearest = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < corners.size(); ++k) {
            const Eigen::Vector3d& a = corners[k];
            // The remainder joins the last corner to the first, closing the outline.
            const Eigen::Vector3d edge = corners[(k + 1) % corners.size()] - a;
            // Holds the foot of the perpendicular between the two corners. Without the limits a
            // point far off along an edge's line would seem to lie on the outline. Neighbouring
            // corners must differ, or this divides zero by zero.
            const double along = std::clamp((p - a).dot(edge) / edge.squaredNorm(), 0.0, 1.0);
            nearest = std::min(nearest, (a + along * edge - p).norm());
        }
        return nearest;
    }
};

} // namespace

TEST_F(ObservationsOnMission, StoredPointsFollowTheKernelsChain)
{
    testsupport::SyntheticMissionBodies bodies = testsupport::makeSyntheticMissionBodies();
    const CountedPtr<SpiceSensor> sensor = testsupport::makeSyntheticMissionCamera(bodies);
    ASSERT_TRUE(sensor);
    auto observations = makeCounted<StoredSensorObservations>();
    observations->setSensor(sensor.get());
    // Both ends are included, so 600 / 60 + 1 = 11 footprints. The second call adds its swath to
    // them instead of replacing them, and the later checks need both groups in this order.
    ASSERT_EQ(observations->computeObservations(0.0, 600.0, 60.0), 0);
    ASSERT_EQ(observations->computeObservations(600.0, 1200.0, 0.0), 0);

    // The test's own outline, 125 points an edge.
    const CameraOutline outline = cameraOutline(125);
    ASSERT_FALSE(outline.points.empty()) << takeError().longMessage;
    const std::vector<Eigen::Vector3d>& directions = outline.points;
    const std::vector<Eigen::Vector3d>& plane = outline.corners;
    const Eigen::Vector3d& b = outline.boresight;
    const char* const frame = CameraOutline::Frame;

    // Footprints: the ray's ground point just above the surface, into the
    // Earth's axes at its instant and back to J2000 at the first footprint's.
    const Eigen::Matrix3d footprintReference = rotation("IAU_EARTH", "J2000", 0.0);
    ASSERT_EQ(observations->footprints().size(), 11u);
    for (const FootprintRecord& footprint : observations->footprints()) {
        SCOPED_TRACE(footprint.time);
        // The spacecraft, the camera and the Earth are all evaluated anew at the footprint's own
        // time, since all of them move between instants.
        const Eigen::Vector3d origin = spacecraftAt(footprint.time);
        const Eigen::Matrix3d cameraToJ2000 = rotation(frame, "J2000", footprint.time);
        const Eigen::Matrix3d toEarth = rotation("J2000", "IAU_EARTH", footprint.time);
        ASSERT_EQ(footprint.points.size(), directions.size());
        for (std::size_t i = 0; i < directions.size(); ++i) {
            const Eigen::Vector3d w = cameraToJ2000 * directions[i];
            const Eigen::Vector3d v = 0.9999 * groundDistance(origin, w.normalized()) * w.normalized() + origin;
            // The point is fixed to the turning Earth at its own time and then brought back with
            // the single rotation of time 0. All footprints thus share one set of axes and stay in
            // place against each other on the ground; using each footprint's own rotation would
            // shift them by the Earth's turn in between.
            EXPECT_LT((footprint.points[i] - footprintReference * toEarth * v).norm(), 1e-6) << "point " << i;
            // The label's anchor is the first point of the first footprint. It is kept in the
            // Earth's axes, without the step back to J2000.
            if (footprint.time == 0.0 && i == 0) {
                EXPECT_TRUE(vectorsNear(observations->labelAnchor(), toEarth * v, 1e-6));
            }
        }
    }
    EXPECT_EQ(observations->labelAnchorTime(), 0.0);

    // The swath: each point, taken back from the swath's reference axes to
    // J2000 at its instant, lies on the field of view's outline just above the surface.
    ASSERT_EQ(observations->swaths().size(), 1u);
    const SwathRecord& swath = observations->swaths()[0];
    const Eigen::Matrix3d swathReference = rotation("IAU_EARTH", "J2000", 600.0);
    // Runs the chain backwards, using transposes as the inverses of the rotations. It returns the
    // point scaled onto the plane one unit along the boresight, where the caller can compare it
    // with a corner of the field of view.
    auto expectOnOutline = [&](const Eigen::Vector3d& stored, double et) -> Eigen::Vector3d {
        const Eigen::Vector3d origin = spacecraftAt(et);
        const Eigen::Matrix3d cameraToJ2000 = rotation(frame, "J2000", et);
        const Eigen::Matrix3d toEarth = rotation("J2000", "IAU_EARTH", et);
        const Eigen::Vector3d ray = toEarth.transpose() * swathReference.transpose() * stored - origin;
        const Eigen::Vector3d inCamera = cameraToJ2000.transpose() * ray;
        // The scaling removes the ray's length, so this checks the direction alone; the next check
        // covers the length.
        EXPECT_LT(offOutline(inCamera / inCamera.dot(b), plane), 1e-9) << et;
        EXPECT_NEAR(ray.norm(), 0.9999 * groundDistance(origin, ray.normalized()), 1e-6) << et;
        return inCamera / inCamera.dot(b);
    };
    // One less than 1000, the number of divisions here, as the test sets none itself.
    ASSERT_EQ(swath.stepTimes.size(), 999u);
    for (const Eigen::Vector3d& point : swath.startCap) {
        expectOnOutline(point, 600.0);
    }
    for (const Eigen::Vector3d& point : swath.endCap) {
        expectOnOutline(point, 1200.0);
    }
    // The edges follow two corners.
    const Eigen::Vector3d maxCorner = sensor->fovBounds().at(std::size_t(swath.maxSideVertex));
    const Eigen::Vector3d minCorner = sensor->fovBounds().at(std::size_t(swath.minSideVertex));
    // Checks 143 of the 999 steps, from the first up to k = 994.
    for (std::size_t k = 0; k < swath.stepTimes.size(); k += 7) {
        // The step is 600 s / 1000 = 0.6 s. Index 0 is therefore at 600.6 and the last index at
        // 1199.4, with the two ends left to the caps.
        EXPECT_DOUBLE_EQ(swath.stepTimes[k], 600.0 + 0.6 * double(k + 1));
        EXPECT_TRUE(vectorsNear(expectOnOutline(swath.maxSideEdge[k], swath.stepTimes[k]), maxCorner, 1e-9));
        EXPECT_TRUE(vectorsNear(expectOnOutline(swath.minSideEdge[k], swath.stepTimes[k]), minCorner, 1e-9));
    }
    // The caps together cover all four edges, with 126 points each because corners are repeated.
    // The sum holds however the edges are shared out between the two caps.
    EXPECT_EQ(swath.startCap.size() + swath.endCap.size(), 4u * 126u);

    // The boresight falls on the sub-spacecraft point of the equatorial orbit.
    const double altitude = OrbitRadius - EarthRadius;
    struct End {
        double et;
        double latitude;
        double longitude;
        double altitude;
        double radius;
    };
    const End ends[] = { { 600.0, swath.startLatitude, swath.startLongitude, swath.startAltitude, swath.startRadius },
        { 1200.0, swath.endLatitude, swath.endLongitude, swath.endAltitude, swath.endRadius } };
    for (const End& end : ends) {
        SCOPED_TRACE(end.et);
        // The spacecraft's angle in J2000 less the angle of the Earth's prime meridian. The
        // meridian's rate is per day, hence the 86400. Its angle is counted from a node 90 degrees
        // on from the pole's right ascension, hence the 90.
        const double expectedLongitude
            = meanMotion() * end.et - (MeridianAtEpoch + MeridianRate * end.et / 86400.0 + 90.0) * kRadiansPerDegree;
        EXPECT_NEAR(end.latitude, 0.0, 1e-9);
        // The remainder brings the difference to between -pi and pi, so two longitudes a whole
        // turn apart count as equal.
        EXPECT_NEAR(std::remainder(end.longitude - expectedLongitude, kTwoPi), 0.0, 1e-9);
        EXPECT_NEAR(end.altitude, altitude, 1e-6);
        EXPECT_NEAR(end.radius, EarthRadius, 1e-6);
    }

    // The orbit is circular, so the smallest and the largest altitude are the same, for the
    // footprints and the swath together.
    EXPECT_NEAR(observations->minimumSourceAltitude(), altitude, 1e-6);
    EXPECT_NEAR(observations->maximumSourceAltitude(), altitude, 1e-6);
    EXPECT_EQ(observations->earliestTime(), 0.0);
    EXPECT_EQ(observations->latestTime(), 1200.0);
    // Eleven instants and one swath, which counts once whatever its length.
    EXPECT_EQ(observations->observationCount(), 12);
    EXPECT_EQ(sensor->observationWindows().size(), 12u);
    EXPECT_EQ(sensor->observationWindows().back(), std::make_pair(600.0, 1200.0));

    // The data page reads the summary and each swath's ends.
    auto scan = makeCounted<tavril::Body>();
    // The angle brackets make the page show whether it escapes the name; put in raw, they would be
    // read as a tag.
    scan->setName("Scan <1>");
    scan->setGeometry(observations);
    UniverseCatalog catalog;
    const HelpCatalog help(&catalog);
    const QString page = help.observationDataPage(scan.get());
    // Builds the expected rows with the page's own formatting function, so the test fixes their
    // content and order and not the table's markup.
    const auto row = [](const char* label, const QString& value) { return helpTableRow(QLatin1String(label), value); };
    EXPECT_TRUE(page.startsWith("<h1>Scan &lt;1&gt;</h1>Observation" + row("Earliest Observation Time", "0")
        + row("Latest Observation Time", "1200") + row("Duration", "1200")))
        << page.toStdString();
    EXPECT_TRUE(page.contains(row("Minimum Source Altitude", QString::number(altitude, 'g', 6))));
    EXPECT_TRUE(page.contains(row("Observation Count", "12") + row("", "") + row("<b>Scan &lt;1&gt; SWATH 1</b>", "")
        + row("Starting Altitude", QStringLiteral("%1 km").arg(swath.startAltitude))));
    // Angles are stored in radians and shown in degrees, so the expected text has to convert them.
    EXPECT_TRUE(page.contains(row("Ending Longitude", QStringLiteral("%1 Degrees").arg(swath.endLongitude * kDegreesPerRadian))
        + row("Ending Radius", QStringLiteral("%1 km").arg(swath.endRadius)) + row("", "")));
    // The footprints add no section of their own: they appear in the count and the summary, while
    // the single swath is listed with its ends.
    EXPECT_EQ(page.count("SWATH"), 1);
}

// Without its clock the bus's C-kernel gives no pointing: nothing is stored
// from the orientation the camera's frame falls back to, and the frame is named.
TEST_F(ObservationsOnMission, NothingIsStoredWhereThePointingCannotBeComputed)
{
    testsupport::SyntheticMissionBodies bodies = testsupport::makeSyntheticMissionBodies();
    const CountedPtr<SpiceSensor> sensor = testsupport::makeSyntheticMissionCamera(bodies);
    ASSERT_TRUE(sensor);
    // Done once the camera has been made, so that making it still works with the full set of
    // kernels. A C-kernel is indexed by clock ticks, and without the clock kernel a time can't be
    // turned into ticks.
    unloadClock();
    struct Case {
        const char* name;
        double rate;
        bool onSky;
    };
    const Case cases[] = { { "footprints", 60.0, false }, { "swath", 0.0, false }, { "sky outlines", 60.0, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto observations = makeCounted<StoredSensorObservations>();
        observations->setSensor(sensor.get());
        observations->setDisplayOnCelestialSphere(c.onSky);
        EXPECT_EQ(observations->computeObservations(120.0, 600.0, c.rate), StoredSensorObservations::NoOrientation);
        // The error must be cleared again by the computation itself. In SPICE's return mode a
        // pending error makes later routines return at once, which would spoil whatever comes
        // next.
        EXPECT_FALSE(failed_c());
        EXPECT_EQ(observations->unorientedFrameName(), CameraOutline::Frame);
        // The first instant asked for, as the group stops there.
        EXPECT_EQ(observations->unplacedTime(), 120.0);
        EXPECT_TRUE(observations->footprints().empty());
        EXPECT_TRUE(observations->swaths().empty());
        EXPECT_TRUE(observations->skyOutlines().empty());
        EXPECT_FALSE(observations->labelAnchorSet());
    }
    // The error record is a single shared object that outlives this test, so the failures provoked
    // here are removed from it at the end.
    SpiceError::instance()->clearLog();
    SpiceError::instance()->clearFailures();
}
