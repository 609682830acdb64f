#include "app/view/overlay_text.h"

#include "app/catalog/annotation_script.h"
#include "app/ephemeris/chebyshev_poly_trajectory.h"
#include "app/ephemeris/spice_trajectory.h"
#include "app/units/measurement_units.h"
#include "common/constants.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body.h"
#include "tavril/scene/calendar_date.h"
#include "tavril/scene/fixed_rotation_model.h"
#include "tavril/scene/planetographic.h"
#include "tavril/scene/visualizer.h"
#include "tavril/visualizers/trajectory_geometry.h"
#include "tests/support/ellipsoid_geometry.h"
#include "tests/support/resting_spk_kernel.h"
#include "tests/support/scene_builders.h"
#include "tests/support/spice_error_fixture.h"
#include "tests/support/sphere_geometry.h"

#include "SpiceUsr.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

using tavril::CalendarDate;
using tavril::TimeScale;

namespace {

// The tests' C locale groups thousands with commas.
TEST(OverlayText, CalendarDatesAndRatesInTheCLocale)
{
    EXPECT_EQ(formatCalendarDate(CalendarDate(2016, 12, 31, 23, 59, 60, 500000, TimeScale::UTC)),
        QLatin1String("2016-Dec-31 23:59:60 UTC"));
    EXPECT_EQ(formatCalendarDate(CalendarDate(1969, 7, 20, 20, 17, 40, 0, TimeScale::TDB)),
        QLatin1String("1969-Jul-20 20:17:40 TDB"));
    EXPECT_EQ(formatCalendarDate(CalendarDate(2000, 1, 1, 11, 58, 55, 816000, TimeScale::TAI)),
        QLatin1String("2000-Jan-01 11:58:55 TAI"));

    struct Case {
        double rate;
        bool paused;
        const char* text;
    };
    const Case cases[] = {
        { 0.5, false, "0.5x time" },
        { 1234.5, true, "1,235x time (paused)" },
        { -3600.0, false, "-3,600x time" },
        { 100.0, false, "100x time" },
        { 1.0 / 3.0, false, "0.333333x time" },
        { 86400.0 * 365.25, false, "31,557,600x time" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(timeRateText(c.rate, c.paused), QLatin1String(c.text)) << c.rate;
    }
}

TEST(OverlayText, MessagesFadeOverTheSecondHalfOfTheirTime)
{
    struct Case {
        double elapsed;
        double duration;
        float alpha;
    };
    const Case cases[] = {
        { 0.0, 2.5, 1.0f },
        { 1.25, 2.5, 1.0f },
        { 1.875, 2.5, 0.5f },
        { 2.5, 2.5, 0.0f },
        { 10.0, 2.5, 0.0f },
        { 0.0, 0.0, 0.0f },
        { 1.0, -1.0, 0.0f },
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(messageAlpha(c.elapsed, c.duration), c.alpha) << c.elapsed << " of " << c.duration;
    }
}

// A status or SPICE message is at full strength while it is read at 15
// characters a second, then fades over 1.25 s; a short one shows 2.5 s as
// always, a very long one 30 s at most.
TEST(OverlayText, MessagesStayTheTimeToReadThem)
{
    struct Case {
        int characters;
        double showTime;
    };
    const Case cases[] = {
        { 0, 2.5 },
        { 15, 2.5 }, // a second to read, and the floor
        { 30, 3.25 }, // two seconds to read, then the fade
        { 150, 11.25 },
        { 600, 30.0 }, // forty seconds to read: the ceiling
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(messageShowTime(c.characters), c.showTime) << c.characters;
    }
    struct AlphaCase {
        double elapsed;
        int characters;
        float alpha;
    };
    const AlphaCase alphas[] = {
        { 0.0, 150, 1.0f },
        { 9.99, 150, 1.0f }, // read at 15 characters a second
        { 10.625, 150, 0.5f },
        { 11.25, 150, 0.0f },
        { 1.25, 10, 1.0f }, // a short message as always
        { 1.875, 10, 0.5f },
        { 2.5, 10, 0.0f },
        { 29.0, 1000, 0.8f },
        { std::nan(""), 150, 0.0f },
    };
    for (const AlphaCase& c : alphas) {
        EXPECT_FLOAT_EQ(readMessageAlpha(c.elapsed, c.characters), c.alpha) << c.elapsed << " of " << c.characters;
    }
}

TEST(OverlayText, AnnotationsWithoutALineCountOnPastTheHighest)
{
    const auto lines = [](std::vector<int> indices, int highest) {
        std::vector<AnnotationText> texts(indices.size());
        std::vector<const AnnotationText*> entries;
        for (std::size_t i = 0; i < indices.size(); ++i) {
            texts[i].lineIndex = indices[i];
            entries.push_back(&texts[i]);
        }
        return annotationLines(entries, highest);
    };
    EXPECT_EQ(lines({ -1, -1, 3 }, 3), (std::vector<int> { 4, 5, 3 }));
    EXPECT_EQ(lines({ -1, -1 }, -1), (std::vector<int> { 0, 1 }));
    EXPECT_EQ(lines({ 2, -1, 0 }, 2), (std::vector<int> { 2, 3, 0 }));
    EXPECT_TRUE(lines({}, 5).empty());
}

TEST(OverlayText, ReticleRingsFadeByTheirShareOfTheField)
{
    const double degree = kRadiansPerDegree;
    const double expected[8] = { 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 2.0 / 3.0, 0.0 };
    const char* labels[8] = { "90\u00b0", "30\u00b0", "10\u00b0", "3\u00b0", "1\u00b0", "20'", "5'", "1'" };
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(reticleRingOpacity(ReticleRingSizes[i] * degree, degree, 1.0), expected[i], 1e-12) << i;
        EXPECT_EQ(reticleRingLabel(ReticleRingSizes[i]), QString::fromUtf8(labels[i]));
    }
    // A wide window: the horizontal field (about 2°) decides, so the 1° ring is half of it.
    EXPECT_NEAR(reticleRingOpacity(2.2 * degree, degree, 2.0), (1.1 - 2.2 / 1.99996) * 10.0, 1e-3);

    // 256 × 256 at a 15° field: the 1° ring, 8.53 px in radius, is a third
    // visible and narrower than its label; it is all gap, with finite points.
    const double radius = 128.0 * 1.0 / 15.0;
    EXPECT_NEAR(reticleRingOpacity(degree, 15.0 * degree, 1.0), 1.0 / 3.0, 1e-12);
    const double gap = reticleGapAngle(radius);
    EXPECT_DOUBLE_EQ(gap, kPi);
    for (const Eigen::Vector2f& point :
        arcPoints(kHalfPi + gap, 5.0 * kHalfPi - gap, radius, { 128.0f, 128.0f }, 100)) {
        EXPECT_TRUE(point.allFinite());
    }
    // A wider ring keeps a gap of twice the angle its label's half width spans.
    EXPECT_NEAR(reticleGapAngle(85.0 + 1.0 / 3.0), 2.0 * std::asin(12.0 / (85.0 + 1.0 / 3.0)), 1e-15);
}

TEST(OverlayText, ArcPointsRunFromStartToEnd)
{
    const std::vector<Eigen::Vector2f> points = arcPoints(0.0, kPi, 10.0, { 5.0f, 5.0f }, 4);
    ASSERT_EQ(points.size(), 5u);
    EXPECT_NEAR(points[0].x(), 15.0f, 1e-5);
    EXPECT_NEAR(points[2].y(), 15.0f, 1e-5);
    EXPECT_NEAR(points[4].x(), -5.0f, 1e-5);
    EXPECT_NEAR(points[4].y(), 5.0f, 1e-5);
}

TEST(OverlayText, SelectedBodyFactsByGeometryAndDistance)
{
    const Eigen::Vector3d camera(0.0, 0.0, 4000.0);
    struct Case {
        const char* name;
        tavril::CountedPtr<tavril::Geometry> geometry;
        const char* distance;
        const char* radius;
        bool coordinates;
    };
    const Case cases[] = {
        { "sphere", tavril::makeCounted<testsupport::EllipsoidGeometry>(Eigen::Vector3d::Constant(1000.0)),
            "Distance: 3,000.00 km", "Radius: 1,000 km", true },
        { "oblate", tavril::makeCounted<testsupport::EllipsoidGeometry>(Eigen::Vector3d(1000.0, 1000.0, 800.0)),
            "Distance: 3,200.00 km", "Radii: [ 1,000  1,000  800.0 ] km", true },
        // Beyond five radii no place is given.
        { "far sphere", tavril::makeCounted<testsupport::EllipsoidGeometry>(Eigen::Vector3d::Constant(600.0)),
            "Distance: 3,400.00 km", "Radius: 600.0 km", false },
        // A camera below the surface reads as on it, never at a negative height.
        { "enclosing sphere", tavril::makeCounted<testsupport::EllipsoidGeometry>(Eigen::Vector3d::Constant(4500.0)),
            "Distance: 0.00 m", "Radius: 4,500 km", true },
        { "mesh", tavril::makeCounted<testsupport::SphereGeometry>(2.5), "Distance: 4,000.00 km",
            "Bounding Radius: 2.50 km", false },
        { "point", tavril::makeCounted<testsupport::SphereGeometry>(0.005), "Distance: 4,000.00 km", "", false },
        { "no geometry", nullptr, "Distance: 4,000.00 km", "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto body = testsupport::makeFixedBody(std::string("Sol/") + c.name, Eigen::Vector3d::Zero(), c.geometry);
        const SelectedBodyFacts facts = selectedBodyFacts(*body, camera, 0.0);
        EXPECT_EQ(facts.name, QLatin1String(c.name));
        EXPECT_EQ(facts.distance, QLatin1String(c.distance));
        EXPECT_EQ(facts.radius, QLatin1String(c.radius));
        EXPECT_EQ(!facts.coordinates.isEmpty(), c.coordinates);
        EXPECT_TRUE(facts.arcName.isEmpty());
    }

}

// The equator and the prime meridian lie in no hemisphere: a latitude or
// longitude that shows as 0.000 (or, counted west or east to 360, as
// 360.000) has no letter, whatever its sign or the side it rounds from.
TEST(OverlayText, ZeroLatitudesAndLongitudesHaveNoHemisphere)
{
    struct Case {
        const char* body;
        double latitude; // degrees, of the camera over a sphere
        double longitude; // degrees east
        const char* coordinates;
    };
    const Case cases[] = {
        { "Earth", 0.0, 0.0, " (0.000\u00b0, 0.000\u00b0)" },
        { "Earth", -0.0, -0.0, " (0.000\u00b0, 0.000\u00b0)" },
        { "Earth", -0.0001, -0.0001, " (0.000\u00b0, 0.000\u00b0)" },
        { "Earth", 0.0004, 0.0004, " (0.000\u00b0, 0.000\u00b0)" },
        { "Earth", -0.0006, -0.0006, " (0.001\u00b0 S, 0.001\u00b0 W)" },
        { "Earth", 10.0, -120.0, " (10.000\u00b0 N, 120.000\u00b0 W)" },
        { "Earth", -10.0, 120.0, " (10.000\u00b0 S, 120.000\u00b0 E)" },
        { "Earth", -89.99, 179.99, " (89.990\u00b0 S, 179.990\u00b0 E)" },
        // East longitudes 0 to 360: just west of the meridian is 359.9999.
        { "Mars", 90.0, 0.0, " (90.000\u00b0 N, 0.000\u00b0)" },
        { "Mars", 0.0, -90.0, " (0.000\u00b0, 270.000\u00b0 E)" },
        { "Mars", 20.0, -0.0001, " (20.000\u00b0 N, 0.000\u00b0)" },
        // West longitudes 0 to 360: the meridian itself is 360 − 0.
        { "Venus", 0.0, 0.0, " (0.000\u00b0, 0.000\u00b0)" },
        { "Venus", 0.0, 0.0001, " (0.000\u00b0, 0.000\u00b0)" },
        { "Venus", -45.0, 30.0, " (45.000\u00b0 S, 330.000\u00b0 W)" },
    };
    const Eigen::Vector3d sphere = Eigen::Vector3d::Constant(3000.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.body) + " " + std::to_string(c.latitude) + " " + std::to_string(c.longitude));
        auto body = testsupport::makeFixedBody(
            c.body, Eigen::Vector3d::Zero(), tavril::makeCounted<testsupport::EllipsoidGeometry>(sphere));
        const Eigen::Vector3d camera = tavril::planetographicToCartesian(
            sphere, c.latitude * kRadiansPerDegree, c.longitude * kRadiansPerDegree, 2000.0);
        EXPECT_EQ(selectedBodyFacts(*body, camera, 0.0).coordinates, QString::fromUtf8(c.coordinates));
    }
}

// Beyond its chronology a body is drawn nowhere and its evaluation gives
// the origin: the overlay names it and says it does not exist then, with no
// distance, place, radius or arc. Both ends of the span count as inside.
TEST(OverlayText, ABodyOutsideItsLifetimeHasNoFacts)
{
    auto saturn = testsupport::makeFixedBody("Saturn", Eigen::Vector3d(1.4e9, 0.0, 0.0),
        tavril::makeCounted<testsupport::EllipsoidGeometry>(Eigen::Vector3d(60268.0, 60268.0, 54364.0)));
    testsupport::arcOf(*saturn)->setName("orbit");
    constexpr double start = testsupport::kArcBeginning;
    constexpr double end = testsupport::kArcBeginning + testsupport::kArcDuration;
    const Eigen::Vector3d camera(1.4e9 + 120810.0, 0.0, 0.0);

    struct Case {
        double t;
        bool exists;
    };
    const Case cases[] = {
        { start - 1.0, false },
        { start, true },
        { 0.0, true },
        { end, true },
        { end + 1.0, false },
        { 3.3e10, false }, // the year 3045
        { std::numeric_limits<double>::quiet_NaN(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        const SelectedBodyFacts facts = selectedBodyFacts(*saturn, camera, c.t);
        EXPECT_EQ(facts.name, QLatin1String("Saturn"));
        if (c.exists) {
            EXPECT_EQ(facts.distance, QLatin1String("Distance: 60,542.0 km"));
            EXPECT_FALSE(facts.radius.isEmpty());
            EXPECT_EQ(facts.arcName, QLatin1String("orbit"));
        } else {
            EXPECT_EQ(facts.distance, QLatin1String("Does not exist at this time"));
            EXPECT_TRUE(facts.coordinates.isEmpty());
            EXPECT_TRUE(facts.radius.isEmpty());
            EXPECT_TRUE(facts.arcName.isEmpty());
        }
    }
    // Nor does a body without arcs, at any time.
    auto bare = tavril::makeCounted<tavril::Body>();
    bare->setName("Bare");
    EXPECT_EQ(selectedBodyFacts(*bare, camera, 0.0).distance, QLatin1String("Does not exist at this time"));
}

namespace {

using OverlayFactsOfSpiceBodies = testsupport::SpiceErrorFixture;

} // namespace

// Where a body's position cannot be computed (past its SPICE kernel, about a
// centre past its kernel, an orbit that overflowed) it is drawn nowhere: the
// overlay names it and says it has no position then, and nothing else.
TEST_F(OverlayFactsOfSpiceBodies, ABodyWithoutAPositionHasNoFacts)
{
    constexpr double dataEnd = 1e6;
    ASSERT_TRUE(load(writeFile(
        "resting.bsp", testsupport::restingSpkKernel(5, 10, Eigen::Vector3d(7.4e8, 0.0, 0.0), -dataEnd, dataEnd))));
    const auto globe = [](double radius) {
        return tavril::makeCounted<testsupport::EllipsoidGeometry>(Eigen::Vector3d::Constant(radius));
    };
    const auto planet
        = testsupport::makeBody("Jupiter", tavril::makeCounted<SpiceTrajectory>(5, 10, "J2000"), globe(71492.0));
    const auto moon = testsupport::makeFixedBody("Io", Eigen::Vector3d(421700.0, 0.0, 0.0), globe(1821.5), planet);
    testsupport::arcOf(*moon)->setName("orbit");
    const auto lost = testsupport::makeFixedBody(
        "Lost", Eigen::Vector3d(std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0), globe(1000.0));
    const Eigen::Vector3d camera(7.4e8 + 421700.0, 0.0, 10000.0);
    struct Case {
        const tavril::Entity* body;
        double t;
        const char* distance;
    };
    const Case cases[] = {
        { planet.get(), 0.0, "Distance: 350,327 km" },
        { moon.get(), 0.0, "Distance: 8,178.50 km" },
        { planet.get(), 2.0 * dataEnd, "Has no position at this time" },
        // The moon's own data hold: the planet it moves about is named.
        { moon.get(), 2.0 * dataEnd, "Has no position at this time (it moves about Jupiter, which has no position at "
                                     "this time)" },
        { moon.get(), -2.0 * dataEnd, "Has no position at this time (it moves about Jupiter, which has no position "
                                      "at this time)" },
        { lost.get(), 0.0, "Has no position at this time" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body->name() + " at " + std::to_string(c.t));
        const SelectedBodyFacts facts = selectedBodyFacts(*c.body, camera, c.t);
        EXPECT_EQ(facts.name, QString::fromStdString(c.body->name()));
        EXPECT_EQ(facts.distance, QLatin1String(c.distance));
        const bool placed = QString(c.distance).startsWith("Distance");
        EXPECT_EQ(facts.radius.isEmpty(), !placed);
        EXPECT_EQ(facts.arcName.isEmpty(), !placed || c.body != moon.get());
        EXPECT_EQ(facts.coordinates.isEmpty(), !placed);
    }
}

// Past the end of its data (or before their start) a body stands at the
// end's position: the overlay still gives the model's figures, and says
// that the position is held, with the date in the time line's form. A moon
// about such a body is carried by it and names it; a body whose trajectory
// computes any time, or inside its data, says nothing more.
TEST(OverlayText, APositionHeldAtTheEndOfItsDataIsSaid)
{
    const double dataStart = CalendarDate(1995, 3, 1, 6, 30, 0, 500000, TimeScale::UTC).toTdbSeconds();
    const double dataEnd = CalendarDate(2020, 7, 14, 12, 0, 0, 500000, TimeScale::UTC).toTdbSeconds();
    // x = 7.4e8 + 1e6·T1 km over the data: Jupiter moving along x.
    const double coefficients[] = { 7.4e8, 1e6, 0.0, 0.0, 0.0, 0.0 };
    const auto globe = [](double radius) {
        return tavril::makeCounted<testsupport::EllipsoidGeometry>(Eigen::Vector3d::Constant(radius));
    };
    const auto data = tavril::makeCounted<ChebyshevPolyTrajectory>(coefficients, 1u, 1, dataStart, dataEnd - dataStart);
    const auto planet = testsupport::makeBody("Jupiter", data, globe(71492.0));
    const auto moon = testsupport::makeFixedBody("Io", Eigen::Vector3d(421700.0, 0.0, 0.0), globe(1821.5), planet);
    const auto free = testsupport::makeFixedBody("Far", Eigen::Vector3d(7.4e8, 0.0, 0.0), globe(1000.0));
    const Eigen::Vector3d camera(7.4e8 + 1e6 + 421700.0, 0.0, 10000.0);
    struct Case {
        const char* what;
        const tavril::Entity* body;
        double t;
        const char* hold;
    };
    const Case cases[] = {
        { "inside the data", planet.get(), 0.0, "" },
        { "at the end", planet.get(), data->segmentEnd(), "" },
        { "after the end", planet.get(), dataEnd + 1e8,
            "Has its position held at the end of its data (2020 Jul 14, 12:00:00 UTC)" },
        { "before the start", planet.get(), dataStart - 1e8,
            "Has its position held at the start of its data (1995 Mar 01, 06:30:00 UTC)" },
        { "about a held body", moon.get(), dataEnd + 1e8,
            "Follows Jupiter, whose position is held at the end of its data (2020 Jul 14, 12:00:00 UTC)" },
        { "about it inside the data", moon.get(), 0.0, "" },
        { "no range", free.get(), dataEnd + 1e8, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SelectedBodyFacts facts = selectedBodyFacts(*c.body, camera, c.t);
        EXPECT_EQ(facts.hold, QString::fromUtf8(c.hold));
        EXPECT_TRUE(facts.distance.startsWith(QLatin1String("Distance: "))) << facts.distance.toStdString();
        EXPECT_FALSE(facts.radius.isEmpty());
    }
    // Held, the model's state at the end stands: the distance of the end.
    EXPECT_EQ(selectedBodyFacts(*moon, camera, dataEnd + 1e8).distance,
        selectedBodyFacts(*moon, camera, dataEnd).distance);
}

// A body 1e300 km away, or one whose rotation overflowed, has no distance to
// show: a dash, and no place on a globe.
TEST(OverlayText, DistancesWithoutAFigureReadAsADash)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto globe = [] {
        return tavril::makeCounted<testsupport::EllipsoidGeometry>(Eigen::Vector3d::Constant(1000.0));
    };
    struct Case {
        const char* name;
        tavril::CountedPtr<tavril::Entity> body;
    };
    const Case cases[] = {
        { "far point", testsupport::makeFixedBody("Far", Eigen::Vector3d(1e300, 0.0, 0.0), nullptr) },
        { "far globe", testsupport::makeFixedBody("Far", Eigen::Vector3d(0.0, -1e300, 0.0), globe()) },
        { "tumbling globe", [&] {
             auto body = testsupport::makeFixedBody("Tumbling", Eigen::Vector3d::Zero(), globe());
             testsupport::arcOf(*body)->setRotationModel(
                 tavril::makeCounted<tavril::FixedRotationModel>(Eigen::Quaterniond(nan, 0.0, 0.0, 1.0)));
             return tavril::CountedPtr<tavril::Entity>(body);
         }() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SelectedBodyFacts facts = selectedBodyFacts(*c.body, Eigen::Vector3d(0.0, 0.0, 4000.0), 0.0);
        EXPECT_EQ(facts.distance, QLatin1String("Distance: -"));
        EXPECT_TRUE(facts.coordinates.isEmpty()) << facts.coordinates.toStdString();
    }
}

TEST(OverlayText, ArcNamesTakeTheColourOfTheirPlot)
{
    auto center = testsupport::makeFixedEntity("Earth", Eigen::Vector3d::Zero());
    auto probe = testsupport::makeFixedEntity("Probe", Eigen::Vector3d(7000.0, 0.0, 0.0), center);
    EXPECT_TRUE(selectedBodyFacts(*probe, Eigen::Vector3d::Zero(), 0.0).arcName.isEmpty());
    testsupport::arcOf(*probe)->setName("cruise");
    SelectedBodyFacts facts = selectedBodyFacts(*probe, Eigen::Vector3d::Zero(), 0.0);
    EXPECT_EQ(facts.arcName, QLatin1String("cruise"));
    EXPECT_FALSE(facts.arcColored);

    auto plot = tavril::makeCounted<tavril::TrajectoryGeometry>();
    plot->setColor(tavril::Spectrum(0.2f, 0.9f, 0.4f));
    center->setVisualizer("arc-Probe-Earth-cruise", tavril::makeCounted<tavril::Visualizer>(plot));
    facts = selectedBodyFacts(*probe, Eigen::Vector3d::Zero(), 0.0);
    ASSERT_TRUE(facts.arcColored);
    EXPECT_FLOAT_EQ(facts.arcColor.green(), 0.9f);
}

// Time lines through the toolkit and through the program's own UTC.
class OverlayTimeText : public testsupport::SpiceErrorFixture {
protected:
    void TearDown() override
    {
        setZone(nullptr);
        SpiceErrorFixture::TearDown();
    }

    static void setZone(const char* zone)
    {
        if (zone) {
            qputenv("TZ", zone);
        } else {
            qputenv("TZ", "UTC");
        }
        tzset();
    }

    static std::string leapSecondsKernel() { return testsupport::spiceDataFile("imap_processing/naif0012.tls"); }

    static double utc(int year, int month, int day, int hour, int minute, int second, int microsecond = 500000)
    {
        return CalendarDate(year, month, day, hour, minute, second, microsecond, TimeScale::UTC).toTdbSeconds();
    }

    // The instants of the comparison: half seconds around each year's turn and
    // middle from 1972 to 2030, and inside leap seconds.
    static std::vector<double> instants()
    {
        std::vector<double> times;
        for (int year = 1972; year <= 2030; ++year) {
            times.push_back(utc(year, 1, 1, 0, 0, 0));
            times.push_back(utc(year, 6, 30, 23, 59, 59));
            times.push_back(utc(year, 7, 1, 0, 0, 0));
            times.push_back(utc(year, 12, 31, 23, 59, 58));
            times.push_back(utc(year, 3, 17, 13, 47, 21));
        }
        for (const auto& [year, month, day] : { std::tuple(1972, 6, 30), std::tuple(1979, 12, 31),
                 std::tuple(1998, 12, 31), std::tuple(2012, 6, 30), std::tuple(2016, 12, 31) }) {
            times.push_back(utc(year, month, day, 23, 59, 60));
        }
        return times;
    }
};

TEST_F(OverlayTimeText, UtcLinesAgreeWithAndWithoutLeapSeconds)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    const std::vector<double> times = instants();
    std::vector<QString> fallback;
    for (const double t : times) {
        fallback.push_back(utcTimeText(t));
        ASSERT_FALSE(failed_c());
    }
    EXPECT_EQ(fallback.back(), QLatin1String("2016 Dec 31, 23:59:60 UTC"));

    ASSERT_TRUE(load(leapSecondsKernel()));
    for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_EQ(utcTimeText(times[i]), fallback[i]) << i;
    }
    EXPECT_FALSE(failed_c());
    EXPECT_EQ(logSize(), 0);
}

TEST_F(OverlayTimeText, WithoutReturnOnErrorsTheProgramsUtcServes)
{
    // Left at the toolkit's default a failing call would end the process.
    erract_c("SET", 0, const_cast<char*>("DEFAULT"));
    EXPECT_EQ(utcTimeText(utc(2016, 12, 31, 23, 59, 60)), QLatin1String("2016 Dec 31, 23:59:60 UTC"));
    erract_c("SET", 0, const_cast<char*>("RETURN"));
    EXPECT_FALSE(failed_c());
}

TEST_F(OverlayTimeText, LocalTimeByTheZoneOfTheInstant)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    ASSERT_TRUE(load(leapSecondsKernel()));
    struct Case {
        const char* zone;
        double t;
        const char* text;
    };
    const Case cases[] = {
        // +05:30 through the toolkit, a leap second carried into the next day.
        { "Asia/Kolkata", utc(2016, 12, 31, 23, 59, 60), "2017 Jan 01, 05:29:60 IST" },
        { "Asia/Kolkata", utc(2020, 7, 4, 12, 0, 0), "2020 Jul 04, 17:30:00 IST" },
        // New Zealand's summer time, +13:00, is beyond the toolkit's zones.
        { "Pacific/Auckland", utc(2020, 1, 15, 10, 20, 30), "2020 Jan 15, 23:20:30 NZDT" },
        { "Pacific/Auckland", utc(2020, 1, 15, 11, 0, 1), "2020 Jan 16, 00:00:01 NZDT" },
        { "America/New_York", utc(2020, 1, 1, 2, 0, 0), "2019 Dec 31, 21:00:00 EST" },
    };
    for (const Case& c : cases) {
        setZone(c.zone);
        EXPECT_EQ(localTimeText(c.t), QLatin1String(c.text)) << c.zone;
        EXPECT_FALSE(failed_c());
    }
    EXPECT_EQ(logSize(), 0);
}

TEST_F(OverlayTimeText, MultipleTimesGiveUtcTtAndTheJulianDate)
{
    const QStringList lines = multipleTimeTexts(0.0);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QLatin1String("2000-Jan-01 11:58:55 UTC"));
    EXPECT_EQ(lines[1], QLatin1String("2000-Jan-01 12:00:00 TT"));
    EXPECT_EQ(lines[2], QLatin1String("JD 2451545.000000 TT"));
}

} // namespace
