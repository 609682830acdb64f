/*
 * Loads small catalogs written as JSON text, and the data directory's own, through a CatalogLoader
 * and checks both what they say and what they build. In the typical test items go into a scratch
 * catalog file, the loader reads it into the fixture's catalog, and the message log is compared
 * with the expected lines before the bodies, arcs, frames and trajectories are looked at. The
 * catalog lives through repeated loads of one test while the log is emptied before each load
 * through the fixture, so a test can build on earlier bodies and still compare the messages of its
 * last load alone. Most log checks are exact, so an extra message fails a test as surely as a lost
 * one, and the order of the messages counts. Tests with SPICE data make tiny kernels of a resting
 * body, and one test runs on prepared data and is skipped without it.
 */
#include "app/catalog/catalog_loader.h"

#include "app/catalog/annotation_script.h"
#include "app/catalog/body_info.h"
#include "app/catalog/catalog_keys.h"
#include "app/catalog/catalog_values.h"
#include "app/catalog/json_reader.h"
#include "app/catalog/universe_catalog.h"
#include "app/catalog/viewpoint.h"
#include "app/ephemeris/spice_error.h"
#include "app/ephemeris/spice_trajectory.h"
#include "app/shell/builtin_ephemerides.h"
#include "app/textures/path_relative_texture_loader.h"
#include "common/constants.h"
#include "tavril/geometry/planetary_rings.h"
#include "tavril/geometry/world_geometry.h"
#include "tests/support/atm_scat_file.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/marker_visualizer.h"
#include "tests/support/qt_message_capture.h"
#include "tests/support/resting_spk_kernel.h"
#include "tests/support/scratch_directory.h"

#include "tavril/scene/arc.h"
#include "tavril/scene/body.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/fixed_point_trajectory.h"
#include "tavril/scene/fixed_rotation_model.h"
#include "tavril/scene/frame_axes.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/trajectory.h"
#include "tavril/scene/universe.h"
#include "tavril/visualizers/local_visualizer.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using tavril::Body;
using tavril::CountedPtr;

// 31557600 s. The default span of an arc is expressed in these years: -2000 of them is
// -63115200000 s from J2000.0.
constexpr double kSecondsPerJulianYear = 365.25 * 86400.0;

// Gives each test a universe, loader, catalog and scratch directory of its own, so bodies,
// settings and messages do not pass from one test to the next through them.
class CatalogLoaderBodiesTest : public ::testing::Test {
protected:
    // Takes the items as bare JSON objects separated by commas and puts the version and the items
    // array around them. Each call overwrites the same catalog file, but bodies of earlier calls
    // stay in the catalog: a later item may name them as its centre, and an item of the same name
    // redefines them.
    std::unique_ptr<CatalogContents> load(const std::string& items)
    {
        files.write("catalog.json", QByteArray::fromStdString(R"({"version": "1.0", "items": [)" + items + "]}"));
        // Cleared before the load and not after it, so that log() can be read at leisure and holds
        // the messages of the last load alone.
        loader.clearMessageLog();
        return loader.loadCatalogFile(files.path("catalog.json"), &catalog);
    }

    // The whole log as one text, each message ending in a newline. The empty string means the load
    // had nothing to say.
    std::string log() const { return loader.messageLog().toStdString(); }

    // Null both when the catalog has nothing of exactly this name and when what it has is not a
    // Body, so a test of the pointer shows whether a body was loaded.
    Body* body(const char* name) const { return dynamic_cast<Body*>(catalog.find(name, UniverseCatalog::ExactMatch)); }

    // Declared before the loader, whose initializer reads it: members are initialized in the order
    // of their declaration.
    CountedPtr<tavril::Universe> universe { new tavril::Universe };
    CatalogLoader loader { universe };
    UniverseCatalog catalog;
    testsupport::ScratchDirectory files;
};

// The messages of an item given up for the reason, which the arc gives when one is named ("arc 2").
std::string skipped(const std::string& name, const std::string& reason, const std::string& arc = "")
{
    // The reason's line names the arc, the closing line does not. For "Twice", a reason R and "arc
    // 2" the result is "Error Item 'Twice' in arc 2: R", then "Error Item 'Twice': Skipping body
    // 'Twice' because of errors.", each with its newline.
    const std::string item = "Error Item '" + name + "'";
    return item + (arc.empty() ? "" : " in " + arc) + ": " + reason + "\n" + item + ": Skipping body '" + name
        + "' because of errors.\n";
}

// Checks what an item gets when it leaves out its times or names a centre that is not there: the
// default span, and a null centre, which stands for the origin.
TEST_F(CatalogLoaderBodiesTest, DefaultSpanAndUnknownCenter)
{
    // Kept about the origin, which is not where the author meant it: a warning
    // says so, unless the origin is what the item names.
    const auto contents = load(R"({"name": "Probe", "center": "Nowhere", "visible": false},
        {"name": "Sun", "center": "SSB"}, {"name": "Orbiter", "arcs": [{"center": "Sun", "endTime": 2451545.0},
        {"center": "Marz"}]})");
    // Sun names "SSB", the origin itself, and so is not warned of although its centre comes out
    // null as well. Orbiter's first arc finds the Sun because that item comes earlier in the same
    // list.
    EXPECT_EQ(log(),
        "Warning Item 'Probe': Unknown center 'Nowhere'\n"
        "Warning Item 'Orbiter' in arc 2: Unknown center 'Marz'\n");
    ASSERT_TRUE(body("Orbiter"));
    // Arcs are counted from 0 here and from 1 in the messages: arc(1) is the log's "arc 2".
    EXPECT_EQ(body("Orbiter")->chronology()->arc(1)->center(), nullptr);
    EXPECT_EQ(body("Sun")->chronology()->firstArc()->center(), nullptr);
    ASSERT_TRUE(body("Probe"));
    const tavril::Chronology* chronology = body("Probe")->chronology();
    ASSERT_EQ(chronology->arcCount(), 1);
    // Times are TDB seconds from J2000.0. The default span runs from 2000 Julian years before it
    // to 1000 after it, 3000 years in all; the literal seconds below pin the same figures without
    // the constant.
    EXPECT_EQ(chronology->beginning(), -2000.0 * kSecondsPerJulianYear);
    EXPECT_EQ(chronology->beginning(), -63115200000.0);
    EXPECT_EQ(chronology->beginning() + chronology->duration(), 31557600000.0);
    EXPECT_EQ(chronology->firstArc()->center(), nullptr);
    EXPECT_FALSE(body("Probe")->isVisible());
    EXPECT_EQ(body("Probe")->name(), "Probe");
    EXPECT_EQ(contents->bodyNames, QStringList({ "Probe", "Sun", "Orbiter" }));
}

// A body "Kestrel" about the Sun (loaded before) with one arc for each text of keys, a day
// each from J2000.0.
std::string kestrel(const std::vector<std::string>& arcKeys)
{
    // Builds the arcs one after another, with a comma before each but the first. Arc i ends at
    // Julian date 2451546 + i, so arc 0 runs from 2451545.0 to 2451546.0 and arc 1 to 2451547.0.
    std::string arcs;
    for (std::size_t i = 0; i < arcKeys.size(); ++i) {
        // The ".0" is needed: the catalog refuses a whole number as a Julian date. Keys of an
        // empty text add nothing, not even a comma, so the arc stays valid JSON with its centre
        // and end alone.
        arcs += std::string(i == 0 ? "" : ", ") + R"({"center": "Sun", "endTime": )"
            + std::to_string(2451546 + int(i)) + ".0" + (arcKeys[i].empty() ? "" : ", " + arcKeys[i]) + "}";
    }
    return R"({"name": "Kestrel", "startTime": 2451545.0, "arcs": [)" + arcs + "]}";
}

// Arcs are written alike (a mission's arcs repeat its spacecraft's attitude):
// a message they share is said once, naming the arcs it comes from, and a
// message of one arc names that arc.
TEST_F(CatalogLoaderBodiesTest, MessagesOfArcsWrittenAlikeAreSaidOnceNamingTheirArcs)
{
    // No SPICE frame has this misspelt name, so each arc that carries the text gives the same
    // message, which is what the merging of messages needs.
    const std::string attitude = R"("rotationModel": {"type": "Spice", "fromFrame": "KESTREL_BUSS"})";
    const std::string noFrame = "rotationModel.fromFrame 'KESTREL_BUSS' of the SPICE rotation model names no frame";
    const std::string galactic = R"("bodyFrame": "Galactic")";
    const std::string prefix = "Warning Item 'Kestrel'";
    struct Case {
        // One text for each arc, in order. An empty one makes an arc with nothing to complain of,
        // which breaks a run of numbers: arcs 1, 2, 4 and 6 to 8 are those left when 3 and 5 are
        // empty.
        std::vector<std::string> arcKeys;
        // The beginning of each line of the log.
        std::vector<std::string> lines;
    } cases[] = {
        { std::vector<std::string>(8, attitude), { prefix + " in arcs 1 to 8: " + noFrame } },
        { { "", attitude, attitude, attitude, attitude, attitude, attitude, attitude },
            { prefix + " in arcs 2 to 8: " + noFrame } },
        { { attitude, R"("arcName": "cruise", "rotationModel": {"type": "Spinning"})", attitude, "" },
            { prefix + " in arcs 1 and 3: " + noFrame,
                prefix + " in arc 2 'cruise': Unknown rotation model type 'Spinning'",
                prefix + " in arc 2 'cruise': Invalid rotationModel. Defaulting to a fixed orientation." } },
        { { galactic, galactic, "", galactic, "", galactic, galactic, galactic },
            { prefix + " in arcs 1, 2, 4 and 6 to 8: Unknown inertial frame: 'Galactic'",
                prefix + " in arcs 1, 2, 4 and 6 to 8: Invalid Inertial Frame for bodyFrame or intermediateFrame." } },
        // Keys no reader takes are told before what is read, as each arc's are.
        { { R"("arcPlot": {"colour": "red"}, "endTme": 1)", R"("arcPlot": {"colour": "red"})",
              R"("arcPlot": {"colour": "red", "sampleCount": 10})" },
            { prefix + " in arcs 1 to 3: Unknown key \"colour\" in the arcPlot; it is ignored (did you mean "
                       "\"color\"?).",
                prefix + " in arc 1: Unknown key \"endTme\" in the arc; it is ignored (did you mean \"endTime\"?).",
                prefix + " in arc 3: arcPlot.sampleCount '10' is outside 100 to 50000; using 100." } },
    };
    // Loaded once, ahead of the loop: the catalog keeps the Sun through the cases, so its name
    // resolves as the arcs' centre and no message about the centre mixes with those expected.
    load(R"({"name": "Sun", "center": "SSB"})");
    for (const Case& c : cases) {
        SCOPED_TRACE(kestrel(c.arcKeys));
        // Without this the second case would redefine the first one's body, and the warning that
        // the item already existed would stand as an extra first line.
        catalog.removeBody("Kestrel");
        load(kestrel(c.arcKeys));
        // The log ends in a newline, after which a plain split would give one more, empty, part
        // and put the count off by one.
        const QStringList lines = loader.messageLog().split('\n', Qt::SkipEmptyParts);
        // Fatal on purpose: the loop below indexes the lines by the expected count and would run
        // past the end of a shorter log.
        ASSERT_EQ(lines.size(), int(c.lines.size())) << log();
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            // Only the beginning is compared because a message may go on with what the arc gets
            // instead, as "Defaulting to ICRF." follows the invalid frame.
            EXPECT_TRUE(lines[int(i)].startsWith(QString::fromStdString(c.lines[i]))) << lines[int(i)].toStdString();
        }
        // These messages are all warnings: the body is kept, with an arc for each text, including
        // those whose frame or model was refused.
        ASSERT_TRUE(body("Kestrel"));
        EXPECT_EQ(body("Kestrel")->chronology()->arcCount(), int(c.arcKeys.size()));
    }
}

// Checks that an arc starts where the one before it ends, and that an item with one bad arc, time
// or trajectory is given up as a whole while its neighbours in the list still load.
TEST_F(CatalogLoaderBodiesTest, ArcsFollowOneAnotherAndTwoWithoutEndTimeFail)
{
    // Only Sun and Craft are sound. In Twice the first arc, having no endTime, runs to the default
    // end, where the second then both starts and ends, which leaves it no length. Ancient ends
    // 100.5 days before its start, 1721100.5 against 1721000.5.
    load(R"({"name": "Sun", "center": "SSB"},
        {"name": "Craft", "center": "Sun", "startTime": 2451545.0, "arcs": [
            {"center": "Sun", "arcName": "cruise", "endTime": 2451546.0,
             "trajectory": {"type": "FixedPoint", "position": [1, 2, 3]}},
            {"center": "SSB", "endTime": 2451547.5}]},
        {"name": "Twice", "center": "Sun", "arcs": [{"center": "Sun"}, {"center": "Sun"}]},
        {"name": "NotList", "arcs": {"center": "Sun"}},
        {"name": "BadArc", "arcs": [{"center": "Sun"}, 5]},
        {"name": "BadStart", "center": "Sun", "startTime": "yesterday"},
        {"name": "BadEnd", "center": "Sun", "endTime": [1]},
        {"name": "BadTrajectory", "center": "Sun", "trajectory": {"type": "Warp"}},
        {"name": "Ancient", "center": "Sun", "startTime": 1721100.5, "endTime": 1721000.5})");
    // A centre beside the arcs is not read: each arc has its own.
    EXPECT_EQ(log(),
        "Warning Item 'Craft': Key \"center\" in the item is not read beside \"arcs\"; it is ignored.\n"
        "Warning Item 'Twice': Key \"center\" in the item is not read beside \"arcs\"; it is ignored.\n"
            + skipped("Twice",
                "End time must be after the start time: the end without an endTime, 3000-01-08 11:58:50 UTC, is not "
                "after the arc's start, the end of arc 1, which has no endTime and is taken to end at the default, "
                "3000-01-08 11:58:50 UTC.",
                "arc 2")
            + skipped("NotList", "Arcs must be an array") + skipped("BadArc", "Invalid arc in arcs list.", "arc 2")
            + skipped("BadStart",
                "Invalid startTime specified. Cannot read startTime 'yesterday' as a date (yyyy-mm-dd hh:mm, ISO 8601 "
                "or a Julian date).")
            + skipped("BadEnd",
                "Invalid endTime specified. Cannot read endTime '[1]' as a date (yyyy-mm-dd hh:mm, ISO 8601 or a "
                "Julian date).")
            + "Error Item 'BadTrajectory': Unknown trajectory type 'Warp'\n"
            + skipped("BadTrajectory", "Invalid Trajectory")
            // A start in 1 BC, the year 0 (0000-02-13 00:00 TDB in the Julian calendar), is named as a date too.
            + skipped("Ancient",
                "End time must be after the start time: endTime '1721000.5' is not after the arc's start, 0000-02-12 "
                "23:59:17 UTC."));
    // The two items that passed. The names do not come in the order of loading: the Sun was loaded
    // first.
    EXPECT_EQ(catalog.names(), QStringList({ "Craft", "Sun" }));

    const tavril::Chronology* chronology = body("Craft")->chronology();
    ASSERT_EQ(chronology->arcCount(), 2);
    // Julian date 2451545.0 is J2000.0, the zero of the time scale.
    EXPECT_EQ(chronology->beginning(), 0.0);
    EXPECT_EQ(chronology->arc(0)->duration(), 86400.0);
    // From 2451546.0, the end of the first arc, to 2451547.5: 1.5 days of 86400 s.
    EXPECT_EQ(chronology->arc(1)->duration(), 129600.0);
    EXPECT_EQ(chronology->arc(0)->name(), "cruise");
    EXPECT_EQ(chronology->arc(0)->center(), body("Sun"));
    EXPECT_EQ(chronology->arc(1)->center(), nullptr);
    // The catalog gives the fixed point no times of its own; its trajectory answers with the span
    // of the arc, 0 to 86400 s.
    EXPECT_EQ(chronology->arc(0)->trajectory()->startTime(), 0.0);
    EXPECT_EQ(chronology->arc(0)->trajectory()->endTime(), 86400.0);
    // Time 100 s lies in the first arc, about the Sun, which rests at the origin and so adds
    // nothing to the fixed point.
    EXPECT_TRUE(testsupport::vectorsNear(body("Craft")->position(100.0), Eigen::Vector3d(1, 2, 3), 1e-12));
}

// An arc that does not end after its start is named, and so is the arc
// before it whose end is its start: one without an endTime ends at the
// default end, a thousand years on.
TEST_F(CatalogLoaderBodiesTest, ArcsThatDoNotEndAfterTheirStartNameTheArcBefore)
{
    // Stays in the catalog for all cases below. Its own load has its messages cleared by the next
    // one.
    load(R"({"name": "Sun", "center": "SSB"})");
    struct Case {
        // The objects of the arcs array without its brackets. Every case starts at 2463250.5, the
        // startTime put in front of them in the loop.
        std::string arcs;
        // How the messages name the arc: its place counted from 1, and its arcName in quotes when
        // it has one. It goes to skipped() as it stands.
        std::string arc;
        // Has to tell which kind of start was missed. For an end 2463252.5 after an arc that ended
        // at 2463255.5 it is the earlier arc's endTime; for a first arc ending at 2463240.5 it is
        // the item's own start, and no other arc is named.
        std::string reason;
    } cases[] = {
        { R"({"arcName": "launch", "center": "Sun", "endTime": 2463251.5}, {"arcName": "cruise", "center": "Sun"},
            {"arcName": "descent", "center": "Sun", "endTime": 2463260.75})",
            "arc 3 'descent'",
            "End time must be after the start time: endTime '2463260.75' is not after the arc's start, the end of arc "
            "2 'cruise', which has no endTime and is taken to end at the default, 3000-01-08 11:58:50 UTC." },
        // JD 2463255.5 TDB is 2032-01-23 23:58:50.816 UTC (ERFA), shown to the whole second.
        { R"({"arcName": "launch", "center": "Sun", "endTime": 2463255.5}, {"center": "Sun", "endTime": 2463252.5})",
            "arc 2",
            "End time must be after the start time: endTime '2463252.5' is not after the arc's start, 2032-01-23 "
            "23:58:50 UTC, the endTime of arc 1 'launch'." },
        { R"({"center": "Sun", "endTime": 2463240.5})", "arc 1",
            "End time must be after the start time: endTime '2463240.5' is not after the arc's start, 2032-01-18 "
            "23:58:50 UTC." },
        // A whole number is no Julian date for the catalog: the message says how to write one.
        { R"({"center": "Sun", "endTime": 2463251.5}, {"arcName": "cruise", "center": "Sun", "endTime": 2463268})",
            "arc 2 'cruise'",
            "Invalid endTime specified. Cannot read endTime '2463268' as a date (yyyy-mm-dd hh:mm, ISO 8601 or a "
            "Julian date); write a Julian date with a decimal point: 2463268.0." },
    };
    for (const Case& c : cases) {
        // Each case is meant to leave no Probe behind. Should one load after all, this keeps the
        // next case from failing too, over a warning that the item already existed.
        catalog.removeBody("Probe");
        load(R"({"name": "Probe", "startTime": 2463250.5, "arcs": [)" + c.arcs + "]}");
        // Compared whole, so the log holds the reason and the closing line and nothing else.
        EXPECT_EQ(log(), skipped("Probe", c.reason, c.arc)) << c.arcs;
        EXPECT_FALSE(body("Probe")) << c.arcs;
    }
}

// Checks the two outcomes of an item whose name is taken. A failed one leaves the body, its info
// and its arcs untouched; a good one refills the same Body object with new arcs and keeps the
// visualizers attached to it.
TEST_F(CatalogLoaderBodiesTest, FailedRedefinitionKeepsTheOldBodyAndRedefinitionKeepsVisualizers)
{
    load(R"({"name": "Sun", "center": "SSB"},
        {"name": "Earth", "center": "Sun", "class": "planet", "description": "old"})");
    ASSERT_EQ(log(), "");
    // Counted pointers, not plain ones, hold the body, its info and its arc. Were the loader to
    // replace one, the old object would live on, its address could not be used again for the new
    // one, and the comparisons below would still tell them apart.
    const CountedPtr<Body> earth = body("Earth");
    const CountedPtr<BodyInfo> info = catalog.findInfo("Earth");
    const CountedPtr<tavril::Arc> arc = earth->chronology()->firstArc();
    const CountedPtr<tavril::Visualizer> label = tavril::makeCounted<testsupport::MarkerVisualizer>(4.0f);
    // Attached from outside the catalog, as no item defines it, so neither redefinition has
    // anything to rebuild it from.
    earth->setVisualizer("label", label);

    load(R"({"name": "Earth", "center": "Sun", "description": "new", "geometry": {"type": "Mesh", "size": 6378}})");
    // The warning about replacing comes before the item is known to be sound, so it is in the log
    // although nothing was replaced in the end.
    EXPECT_EQ(log(),
        "Warning Item 'Earth': Item already existed. Replacing with new item.\n"
            + skipped("Earth", "Invalid geometry for body."));
    EXPECT_EQ(body("Earth"), earth.get());
    EXPECT_EQ(catalog.findInfo("Earth"), info.get());
    // The description is read from the info held since the first load: the refused item must not
    // have written even this before its geometry failed.
    EXPECT_EQ(info->description, "old");
    ASSERT_EQ(earth->chronology()->arcCount(), 1);
    EXPECT_EQ(earth->chronology()->firstArc(), arc.get());
    EXPECT_EQ(earth->visualizer("label"), label.get());

    load(R"({"name": "Earth", "center": "Earth Barycenter", "description": "new"})");
    EXPECT_EQ(log(),
        "Warning Item 'Earth': Item already existed. Replacing with new item.\n"
        "Warning Item 'Earth': Unknown center 'Earth Barycenter'\n");
    // Still the same object, so whatever points at the body stays good through a redefinition.
    // Only what the item describes is new.
    EXPECT_EQ(body("Earth"), earth.get());
    EXPECT_EQ(catalog.findInfo("Earth")->description, "new");
    ASSERT_EQ(earth->chronology()->arcCount(), 1);
    // The arc held above is still alive, so a different address does mean a different arc. The
    // unknown centre gives a warning, not a refusal, and the new arc is about the origin.
    EXPECT_NE(earth->chronology()->firstArc(), arc.get());
    EXPECT_EQ(earth->chronology()->firstArc()->center(), nullptr);
    EXPECT_EQ(earth->visualizer("label"), label.get());
}

// A trajectory and a rotation model are checked over their arc's span: one
// that overflows over the default span of 3000 years may follow a day.
TEST_F(CatalogLoaderBodiesTest, ModelsAreCheckedOverTheirArcsSpan)
{
    // Chosen to overflow over one span and not the other. The orbit's period of 1e-302 days is
    // 8.64e-298 s, a rate of about 7.3e297 radians a second: a day gives 6e302, which a double
    // holds, but the 2000 years before J2000.0, 6.3e10 s, give 4.6e308, above its limit of
    // 1.8e308.
    const std::string models = R"("trajectory": {"type": "Keplerian", "semiMajorAxis": 7000, "period": 1e-302},
        "rotationModel": {"type": "Uniform", "period": 1e-302})";
    load(R"({"name": "Brief", "startTime": 2451545.0, "endTime": 2451546.0, "center": "SSB", )" + models + R"(},
        {"name": "Lasting", "center": "SSB", )" + models + R"(},
        {"name": "Spinning", "center": "SSB", "rotationModel": {"type": "Uniform", "period": 1e-302}})");
    const std::string rotation = "Uniform rotation cannot be followed over its time span: the period is too short "
                                 "for the time from the epoch.";
    const std::string orbit = "Keplerian orbit cannot be followed over its time span: the period is too short for "
                              "the time from the epoch.";
    const std::string fixed = "Invalid rotationModel. Defaulting to a fixed orientation.\n";
    // The rotation model is told before the trajectory although it is written after it. A refused
    // rotation model is replaced by a fixed orientation and the body stays; a refused trajectory
    // costs the body, so Lasting is gone and Spinning is kept.
    EXPECT_EQ(log(),
        "Warning Item 'Lasting': " + rotation + "\nWarning Item 'Lasting': " + fixed + "Error Item 'Lasting': " + orbit
            + "\n" + skipped("Lasting", "Invalid Trajectory") + "Warning Item 'Spinning': " + rotation
            + "\nWarning Item 'Spinning': " + fixed);
    EXPECT_EQ(catalog.names(), QStringList({ "Brief", "Spinning" }));
    // The start, middle and end of Brief's single day. The ends matter most, as the angle is
    // largest at the time farthest from the epoch.
    for (double t : { 0.0, 43200.0, 86400.0 }) {
        EXPECT_TRUE(body("Brief")->state(t).position.allFinite()) << t;
        EXPECT_TRUE(tavril::hasAxes(body("Brief")->orientation(t))) << t;
    }
    // Without its refused model the body keeps the identity rotation.
    EXPECT_EQ(body("Spinning")->orientation(1e9).coeffs(), Eigen::Quaterniond::Identity().coeffs());
}

// Checks which frames may stand together in an arc. A SPICE model or trajectory in J2000 goes with
// ICRF, the default; one in another SPICE frame needs an arc frame of type Spice with the same
// name; a body-fixed frame is refused. The rotation model is held against bodyFrame or
// intermediateFrame, the trajectory against trajectoryFrame.
TEST_F(CatalogLoaderBodiesTest, SpiceFramesMustPairWithTheArcFrames)
{
    // The Earth, 399, at rest about the Sun, 10, for the first day after J2000.0. The arcs below
    // run over the whole default span, and the good ones are still expected to load with an empty
    // log.
    const testsupport::LoadedRestingKernel earth(399, 10, Eigen::Vector3d::UnitX(), 0.0, 86400.0);
    ASSERT_TRUE(earth.loaded());
    load(R"({"name": "Sun", "center": "SSB"})");
    // An inertial frame with a SPICE frame: both named, and what to write.
    const std::string rotationInertial = "Spice rotation model can be used with inertial frame if and only if the "
                                         "inertial frame is ICRF and the spice toFrame is J2000: the SPICE rotation "
                                         "model of the arc is in SPICE frame ";
    // Both sentences end where the frame's name begins, so each case adds only the two frames it
    // pairs and the advice for them.
    const std::string trajectoryInertial = "Spice trajectory frame can be used with inertial Trajectoryframe if and "
                                           "only if the inertial Trajectoryframe is ICRF and the spice trajectory "
                                           "frame is J2000: the SPICE trajectory of the arc is in SPICE frame ";
    struct Case {
        // The frame keys under test, put after the name and centre of body X in the loop.
        std::string keys;
        std::string reason; // empty: the body loads
    } cases[] = {
        { R"("rotationModel": {"type": "Spice", "fromFrame": "IAU_EARTH"}, "bodyFrame": "EquatorJ2000")",
            rotationInertial
                + "'J2000' and its bodyFrame is 'EquatorJ2000'. Write \"bodyFrame\": \"ICRF\" in the arc, or leave "
                  "it out." },
        { R"("rotationModel": {"type": "Spice", "fromFrame": "IAU_EARTH"}, "bodyFrame": "ICRF")", "" },
        { R"("rotationModel": {"type": "Spice", "fromFrame": "IAU_EARTH", "toFrame": "ECLIPJ2000"})",
            rotationInertial
                + "'ECLIPJ2000' and its bodyFrame is ICRF, the default. Write \"bodyFrame\": {\"type\": \"Spice\", "
                  "\"name\": \"ECLIPJ2000\"} in the arc, or \"toFrame\": \"J2000\" in the SPICE rotation model." },
        { R"("rotationModel": {"type": "Spice", "fromFrame": "IAU_EARTH", "toFrame": "ECLIPJ2000"},
            "intermediateFrame": {"type": "Spice", "name": "ECLIPJ2000"})",
            "" },
        { R"("rotationModel": {"type": "Spice", "fromFrame": "IAU_EARTH"},
            "bodyFrame": {"type": "Spice", "name": "ECLIPJ2000"})",
            "Spice frame mismatch between intermediateFrame or bodyFrame and Spice rotation model toFrame" },
        { R"("rotationModel": {"type": "Spice", "fromFrame": "IAU_EARTH"},
            "bodyFrame": {"type": "BodyFixed", "body": "Sun"})",
            "Spice rotation model must be used with the inertial ICRF frame or a spice frame as the "
            "intermediateFrame or bodyFrame" },
        { R"("trajectory": {"type": "Spice", "target": 399, "center": 10})", "" },
        { R"("trajectory": {"type": "Spice", "target": 399, "center": 10}, "trajectoryFrame": "EclipticJ2000")",
            trajectoryInertial
                + "'J2000' and its trajectoryFrame is 'EclipticJ2000'. Write \"trajectoryFrame\": \"ICRF\" in the "
                  "arc, or leave it out." },
        { R"("trajectory": {"type": "Spice", "target": 399, "center": 10, "frame": "ECLIPJ2000"})",
            trajectoryInertial
                + "'ECLIPJ2000' and its trajectoryFrame is ICRF, the default. Write \"trajectoryFrame\": {\"type\": "
                  "\"Spice\", \"name\": \"ECLIPJ2000\"} in the arc, or \"frame\": \"J2000\" in the SPICE "
                  "trajectory." },
        { R"("trajectory": {"type": "Spice", "target": 399, "center": 10, "frame": "ECLIPJ2000"},
            "trajectoryFrame": {"type": "Spice", "name": "ECLIPJ2000"})",
            "" },
        { R"("trajectory": {"type": "Spice", "target": 399, "center": 10},
            "trajectoryFrame": {"type": "Spice", "name": "ECLIPJ2000"})",
            "Spice frame mismatch between trajectoryFrame and spice trajectory frame" },
        { R"("trajectory": {"type": "Spice", "target": 399, "center": 10},
            "trajectoryFrame": {"type": "BodyFixed", "body": "Sun"})",
            "Spice trajectory frame must be used with the inertial ICRF TrajectoryFrame or a spice frame" },
        // A frame the toolkit does not know is named as the cause.
        { R"("trajectory": {"type": "Spice", "target": 399, "center": 10, "frame": "J2001"})",
            "Unknown SPICE frame 'J2001' for SPICE trajectory." },
        { R"("rotationModel": {"type": "Spice", "fromFrame": "IAU_EARTH", "toFrame": "J2001"})",
            "Unknown SPICE frame 'J2001' for toFrame of SPICE rotation model." },
    };
    for (const Case& c : cases) {
        // A good case leaves X in the catalog, and the next one would then start its log with the
        // warning about an existing item.
        catalog.removeBody("X");
        load(R"({"name": "X", "center": "Sun", )" + c.keys + "}");
        EXPECT_EQ(log(), c.reason.empty() ? "" : skipped("X", c.reason)) << c.keys;
        // A pair of frames is either taken without a word or costs the body; there is no warning
        // with a fallback here.
        EXPECT_EQ(body("X") != nullptr, c.reason.empty()) << c.keys;
    }

    // An arc of a list is named by its place and its arcName.
    load(R"({"name": "Y", "arcs": [{"center": "Sun", "endTime": 2451545.5}, {"center": "Sun", "arcName": "orbit",
        "trajectory": {"type": "Spice", "target": 399, "center": 10, "frame": "ECLIPJ2000"}}]})");
    // The reason is word for word that of a body without a list of arcs. Only the place differs:
    // "in arc 2 'orbit'" goes after the item's name in the first line.
    EXPECT_EQ(log(),
        skipped("Y",
            "Spice trajectory frame can be used with inertial Trajectoryframe if and only if the inertial "
            "Trajectoryframe is ICRF and the spice trajectory frame is J2000: the SPICE trajectory of the arc is in "
            "SPICE frame 'ECLIPJ2000' and its trajectoryFrame is ICRF, the default. Write \"trajectoryFrame\": "
            "{\"type\": \"Spice\", \"name\": \"ECLIPJ2000\"} in the arc, or \"frame\": \"J2000\" in the SPICE "
            "trajectory.",
            "arc 2 'orbit'"));
}

// Checks that a frame which does not read is no reason to drop the body: it is told in two
// messages, the cause and then the default taken instead.
TEST_F(CatalogLoaderBodiesTest, FrameKeysWarnAndFallBack)
{
    load(R"({"name": "Sun", "center": "SSB"},
        {"name": "A", "center": "Sun", "bodyFrame": "EquatorJ2000", "intermediateFrame": "Galactic"},
        {"name": "B", "center": "Sun", "bodyFrame": {"type": "Nowhere"}, "trajectoryFrame": "Nowhere"})");
    // The order is the loader's, not the catalog's: B writes bodyFrame first, yet its
    // trajectoryFrame is told first. A frame given as text is looked up as an inertial frame, one
    // given as an object by its type, hence the two wordings for "Nowhere".
    EXPECT_EQ(log(),
        "Warning Item 'A': Both bodyFrame and intermediateFrame keywords defined. Using data from intermediateFrame.\n"
        "Warning Item 'A': intermediateFrame defined without a rotationModel. Intermediate and body fixed frames "
        "will be identical.\n"
        "Warning Item 'A': Unknown inertial frame: 'Galactic'\n"
        "Warning Item 'A': Invalid Inertial Frame for bodyFrame or intermediateFrame. Defaulting to ICRF.\n"
        "Warning Item 'B': Unknown inertial frame: 'Nowhere'\n"
        "Warning Item 'B': Invalid Frame for trajectoryFrame. Defaulting to ICRF.\n"
        "Warning Item 'B': Unknown frame type 'Nowhere'\n"
        "Warning Item 'B': Invalid Frame for bodyFrame or intermediateFrame. Defaulting to ICRF.\n");
    // A falls back to ICRF and not to its bodyFrame, although EquatorJ2000 is a good name: once
    // intermediateFrame is present, bodyFrame is no longer consulted.
    EXPECT_EQ(body("A")->chronology()->firstArc()->bodyFrame(), tavril::InertialFrame::icrf());
    EXPECT_EQ(body("B")->chronology()->firstArc()->trajectoryFrame(), tavril::InertialFrame::icrf());
}

// A body kept with a default for a value that does not read is warned of,
// with what it gets instead: "Error" is said only of what is left out.
TEST_F(CatalogLoaderBodiesTest, ValuesReplacedByDefaultsAreWarningsThatNameTheDefault)
{
    // Serves as both primary and secondary vector. What gets the frame refused is its axes, x and
    // -x, which lie along one line and cannot be orthogonal.
    const std::string constant = R"({"type": "ConstantVector", "direction": [1, 0, 0]})";
    struct Case {
        std::string keys;
        // The bare messages, without the "Warning Item" part the loop puts before each. Each must
        // end in a newline, the last one included, since the loop cuts the text at the newlines.
        std::string log;
    } cases[] = {
        { R"("trajectoryFrame": "eclipticJ2000")",
            "Unknown inertial frame: 'eclipticJ2000'\nInvalid Frame for trajectoryFrame. Defaulting to ICRF.\n" },
        { R"("bodyFrame": {"type": "TwoVector", "primaryAxis": "x", "secondaryAxis": "-x", "primary": )" + constant
                + R"(, "secondary": )" + constant + "}",
            "Bad two vector frame. Primary and secondary axes must be orthogonal\n"
            "Invalid Frame for bodyFrame or intermediateFrame. Defaulting to ICRF.\n" },
        { R"("rotationModel": {"type": "Spinning"})",
            "Unknown rotation model type 'Spinning'\nInvalid rotationModel. Defaulting to a fixed orientation.\n" },
        { R"("mass": "heavy")", "Bad value given for mass; the body is loaded without a mass\n" },
        { R"("density": [1])", "Bad value given for density; the body is loaded without a density\n" },
        { R"("radiation": {"type": "Measured"})",
            "Unknown Radiation Model type 'Measured'\nThe body is loaded without a radiation model.\n" },
        { R"("geometry": {"type": "Globe", "radius": 100, "ringSystem": {"innerRadius": 200}})",
            "outerRadius missing for ring system\n"
            "Error in definition of ringSystem; the globe is loaded without rings\n" },
        { R"("geometry": {"type": "Globe", "radius": 100, "ringSystem": true})",
            "Error in definition of ringSystem; the globe is loaded without rings\n" },
        { R"("geometry": {"type": "TimeSwitched", "sequence": [3, {"startTime": 2451545.0,
              "geometry": {"type": "Axes"}}]})",
            "Invalid entry in time switched geometry sequence; the entry is left out\n" },
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // A new name for each case, P1, P2 and so on, so that only the Sun, which is written in
        // every load, is ever redefined.
        const std::string name = "P" + std::to_string(++index);
        load(R"({"name": "Sun", "center": "SSB"}, {"name": ")" + name + R"(", "center": "Sun", )" + c.keys + "}");
        std::string expected = "Warning Item 'Sun': Item already existed. Replacing with new item.\n";
        // Walks the text line by line. For "a\nb\n" the pieces run from 0 to 2 and from 2 to 4,
        // where the loop stops. Without a final newline find would give npos, adding 1 would wrap
        // to 0, and the loop would never end.
        for (std::size_t start = 0; start < c.log.size();) {
            const std::size_t end = c.log.find('\n', start) + 1;
            expected += "Warning Item '" + name + "': " + c.log.substr(start, end - start);
            start = end;
        }
        // In the first load the Sun is new and there is no warning about it, so the first line of
        // the expected text is cut off. From the second case on it stands.
        EXPECT_EQ(log(), index == 1 ? expected.substr(expected.find('\n') + 1) : expected);
        EXPECT_NE(body(name.c_str()), nullptr);
    }
}

// Checks that a parent is looked up when its child is loaded and not again afterwards. A parent
// that comes later in the list leaves the child without one, and nothing is said about it.
TEST_F(CatalogLoaderBodiesTest, ParentsLinkOnlyWhenLoadedBefore)
{
    load(R"({"name": "Craft", "center": "SSB", "class": "spacecraft"},
        {"name": "Camera", "center": "Craft", "class": "sensor", "parent": "Craft"},
        {"name": "Early", "center": "Craft", "class": "sensor", "parent": "Later"},
        {"name": "Later", "center": "SSB", "class": "spacecraft"})");
    EXPECT_EQ(log(), "");
    std::vector<Body*> children;
    catalog.findInfo("Craft")->childrenOfClass(BodyClass::Sensor, &children);
    EXPECT_EQ(children, std::vector<Body*>({ body("Camera") }));
    // Emptied so that the Camera found for Craft cannot pass for a child of Later.
    children.clear();
    catalog.findInfo("Later")->childrenOfClass(BodyClass::Sensor, &children);
    EXPECT_TRUE(children.empty());
}

// A file that requires itself is read again and again until the depth limit stops it. Each pass
// defines body A once more, so the passes can be counted by its name.
TEST_F(CatalogLoaderBodiesTest, SelfRequiringCatalogRedefinesItsBodiesOnEveryPass)
{
    files.write("self.json", R"({"version": "1.0", "require": ["self.json"], "items": [{"name": "A", "center": "B"}]})");
    const auto contents = loader.loadCatalogFile(files.path("self.json"), &catalog);
    // The file asked for, and one more reading for each level of requiring the limit allows.
    const int passes = int(CatalogLoader::MaxRequireDepth) + 1;
    EXPECT_EQ(contents->bodyNames, QStringList(QVector<QString>(passes, "A").toList()));
    // Counted, not compared whole, because the log has other lines too: the centre "B" is unknown
    // on every pass. The first pass creates A and the others replace it, hence one warning less
    // than there are passes.
    EXPECT_EQ(loader.messageLog().count("Warning Item 'A': Item already existed. Replacing with new item.\n"),
        passes - 1);
    // Each pass replaces the arcs of the one before it. Were they added up, there would be as many
    // arcs as passes.
    EXPECT_EQ(body("A")->chronology()->arcCount(), 1);
}

// Checks that no body can come to depend on itself, be it through its own name, through a frame
// fixed to it, or through a chain of centres closed by a later redefinition. Following such a
// chain for a position would have no end.
TEST_F(CatalogLoaderBodiesTest, ReferenceCyclesAreRefused)
{
    // A, B and C form a plain chain down to the Sun and load without a message; they are there for
    // the redefinition below. The other three refer to themselves, Fixed by its bodyFrame and Dun
    // by its intermediateFrame.
    load(R"({"name": "Sun", "center": "SSB"},
        {"name": "Self", "center": "Self"},
        {"name": "A", "center": "Sun"},
        {"name": "B", "center": "A"},
        {"name": "C", "center": "B"},
        {"name": "Fixed", "center": "Sun", "bodyFrame": {"type": "BodyFixed", "body": "Fixed"}},
        {"name": "Dun", "center": "Sun", "rotationModel": {"type": "Uniform", "period": 1},
            "intermediateFrame": {"type": "BodyFixed", "body": "Dun", "compatibility": "dunmerra"}})");
    EXPECT_EQ(log(),
        skipped("Self", "Circular center 'Self' for body.")
            + skipped("Fixed", "Body frame refers to the body itself.")
            + skipped("Dun", "Body frame refers to the body itself."));
    EXPECT_FALSE(body("Self"));
    EXPECT_FALSE(body("Fixed"));

    // Redefining A on C would close A -> C -> B -> A.
    load(R"({"name": "A", "arcs": [{"center": "Sun", "endTime": 2451545.0}, {"center": "C"}]})");
    // The first arc, about the Sun, is sound, but one circular arc is enough to refuse the item.
    // The message names it as arc 2.
    EXPECT_EQ(log(),
        "Warning Item 'A': Item already existed. Replacing with new item.\n"
            + skipped("A", "Circular center 'C' for body.", "arc 2"));
    // The definition from the first load is still in force, with its single arc about the Sun. The
    // sound first arc of the refused item has not been taken over either.
    ASSERT_EQ(body("A")->chronology()->arcCount(), 1);
    EXPECT_EQ(body("A")->chronology()->firstArc()->center(), body("Sun"));
}

// Checks that a geometry which cannot be built costs its body, whatever the cause, and that an arc
// plot is left out without a message where the arc has no centre body.
TEST_F(CatalogLoaderBodiesTest, GeometryDispatchAndArcPlots)
{
    // Set up before the load so that Qt messages sent during it are caught. The cause for a
    // geometry without a type is told there and not in the loader's log.
    testsupport::QtMessageCapture messages;
    load(R"({"name": "Sun", "center": "SSB", "arcPlot": {"duration": 1}},
        {"name": "Mesh", "center": "Sun", "geometry": {"type": "Mesh"}},
        {"name": "Odd", "center": "Sun", "geometry": {"type": "Teapot"}},
        {"name": "Untyped", "center": "Sun", "geometry": {"radius": 1}},
        {"name": "NotMap", "center": "Sun", "geometry": "Globe"})");
    // The Sun's arc has no centre body, so its arc plot has nowhere to go.
    EXPECT_EQ(log(),
        skipped("Mesh", "Invalid geometry for body.") + "Error Item 'Odd': Unknown type 'Teapot' for geometry.\n"
            + skipped("Odd", "Invalid geometry for body.") + skipped("Untyped", "Invalid geometry for body.")
            + skipped("NotMap", "Invalid geometry for body."));
    // Looked for at debug level: in the loader's log Untyped and NotMap show only the general
    // "Invalid geometry for body.".
    EXPECT_TRUE(messages.messages(QtDebugMsg).contains("Bad or missing type for geometry."));
    ASSERT_TRUE(body("Sun"));
    EXPECT_FALSE(body("Sun")->hasVisualizers());
    EXPECT_EQ(catalog.names(), QStringList({ "Sun" }));
}

// A SPICE trajectory of a body's arc stands for that body: where its query
// fails, the body's name is what the failure shows, not the code.
TEST_F(CatalogLoaderBodiesTest, SpiceTrajectoriesOfArcsAreNamedForTheirBody)
{
    // This test loads no kernel for -992 or -993. The bodies are expected all the same, since a
    // trajectory is built from its codes and data is needed only once a position is asked for.
    load(R"({"name": "Sun", "center": "SSB"},
        {"name": "Jumper", "center": "Sun", "trajectory": {"type": "Spice", "target": -992, "center": 10}},
        {"name": "Hopper", "arcs": [
            {"center": "Sun", "endTime": 2451545.0, "trajectory": {"type": "Spice", "target": -993, "center": 10}},
            {"center": "Sun", "trajectory": {"type": "Spice", "target": -992, "center": 10}}]})");
    struct Case {
        const char* body;
        // Counted from 0. Hopper has both its arcs checked because they have different targets,
        // and the name must be the body's in each.
        int arc;
    } cases[] = { { "Jumper", 0 }, { "Hopper", 0 }, { "Hopper", 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.body << " arc " << c.arc);
        ASSERT_TRUE(body(c.body));
        // The arc hands out the general Trajectory, and only SpiceTrajectory has bodyName(). A
        // failed cast gives null, which the check below reports as another type of trajectory.
        const auto* trajectory
            = dynamic_cast<const SpiceTrajectory*>(body(c.body)->chronology()->arc(c.arc)->trajectory());
        ASSERT_TRUE(trajectory);
        EXPECT_EQ(trajectory->bodyName(), c.body);
    }
}

// A Spice trajectory's positions are about its own centre, which must be the
// body its arc is about; a centre of the arc that SPICE knows by no code is
// left alone.
TEST_F(CatalogLoaderBodiesTest, SpiceCentresOtherThanTheArcsAreTold)
{
    std::vector<std::unique_ptr<testsupport::LoadedRestingKernel>> kernels;
    // The craft -77 about the Sun, 10; Jupiter's barycentre, 5, about the Sun; and Jupiter, 599,
    // about its barycentre. Together they link each centre the Probe's trajectories name: -77
    // about 599 goes by way of 10 and 5.
    for (const auto& [target, center] : std::vector<std::pair<int, int>> { { -77, 10 }, { 5, 10 }, { 599, 5 } }) {
        kernels.push_back(
            std::make_unique<testsupport::LoadedRestingKernel>(target, center, Eigen::Vector3d::UnitX(), 0.0, 1e6));
        ASSERT_TRUE(kernels.back()->loaded());
    }
    // Arc 1 agrees but for the case of the letters. Arcs 3 and 4 both agree with Jupiter, one by
    // the target of that body's own trajectory, 5, and the other by its name. Arc 5 is about
    // Station, a name without a SPICE code. That leaves arcs 2 and 6 of the Probe, and Lander.
    load(R"({"name": "Sun", "center": "SSB"},
        {"name": "Mars", "center": "Sun"},
        {"name": "Jupiter", "center": "Sun", "trajectory": {"type": "Spice", "target": "JUPITER BARYCENTER",
         "center": "SUN"}},
        {"name": "Station", "center": "Sun"},
        {"name": "Probe", "arcs": [
            {"center": "Sun", "endTime": 2451545.1, "trajectory": {"type": "Spice", "target": -77, "center": "SUN"}},
            {"center": "Mars", "arcName": "Mars approach", "endTime": 2451545.2,
             "trajectory": {"type": "Spice", "target": -77, "center": "SUN"}},
            {"center": "Jupiter", "endTime": 2451545.3, "trajectory": {"type": "Spice", "target": -77, "center": 5}},
            {"center": "Jupiter", "endTime": 2451545.4,
             "trajectory": {"type": "Spice", "target": -77, "center": "JUPITER"}},
            {"center": "Station", "endTime": 2451545.5, "trajectory": {"type": "Spice", "target": -77, "center": 10}},
            {"center": "SSB", "trajectory": {"type": "Spice", "target": -77, "center": 10}}]},
        {"name": "Lander", "center": "Mars", "trajectory": {"type": "Spice", "target": -77, "center": "Sun"}})");
    const std::string drawn
        = "the kernels' positions about the one are drawn about the other. Name the same body in both.\n";
    // The centre is quoted as the catalog writes it, 'SUN', '10' or 'Sun'. A body without a list
    // of arcs is told of "the body's center" instead of the arc's.
    EXPECT_EQ(log(),
        "Warning Item 'Probe' in arc 2 'Mars approach': trajectory.center 'SUN' of the Spice trajectory names another "
        "body than the arc's center 'Mars': "
            + drawn
            + "Warning Item 'Probe' in arc 6: trajectory.center '10' of the Spice trajectory names another body than "
              "the arc's center 'SSB': "
            + drawn
            + "Warning Item 'Lander': trajectory.center 'Sun' of the Spice trajectory names another body than the "
              "body's center 'Mars': "
            + drawn);
    // Told, and loaded as written.
    ASSERT_TRUE(body("Probe"));
    EXPECT_EQ(body("Probe")->chronology()->arcCount(), 6);
    EXPECT_TRUE(body("Lander"));
}

// An arc whose end, written as a Julian date, rounds a few microseconds past
// the last instant of its kernel is evaluated at its end with no SPICE error
// (its plot samples it there as it loads); one that truly runs past its
// kernel still fails there, and is logged.
TEST_F(CatalogLoaderBodiesTest, ArcsEndingAtTheirKernelsLastInstantAreEvaluatedThere)
{
    // The kernel's span, TDB seconds: 2032-02-05 19:18:55.205 TDB is its last instant.
    const double first = 1012000000.0;
    // 893535.205 s after the first instant, a little over ten days. The fraction of a second is
    // what a Julian date cannot hit exactly.
    const double last = 1012893535.205;
    const testsupport::LoadedRestingKernel craft(-77, 10, Eigen::Vector3d(1.0e6, 0.0, 0.0), first, last);
    ASSERT_TRUE(craft.loaded());
    // The Julian dates nearest past the kernel's ends, as a table of Julian dates would give them.
    const auto julianDatePast = [](double seconds, double direction) {
        // Rounds to the nearest double, which may fall on either side of the wanted instant.
        double jd = kJ2000JulianDate + seconds / 86400.0;
        // Steps to the next double until the date, turned back into seconds, lies strictly beyond
        // the instant. The factor is 1 for later and -1 for earlier, so one comparison serves both
        // ends. Near 2463000 neighbouring doubles are 2^-31 day apart, about 40 microseconds, so
        // the overshoot stays of that order.
        while (direction * ((jd - kJ2000JulianDate) * 86400.0 - seconds) <= 0.0) {
            jd = std::nextafter(jd, direction * HUGE_VAL);
        }
        return jd;
    };
    const double endDate = julianDatePast(last, 1.0);
    const double startDate = julianDatePast(first, -1.0);
    // The premise of the test: if the date did not fall past the kernel's last instant, the checks
    // below would pass without showing anything.
    ASSERT_GT((endDate - kJ2000JulianDate) * 86400.0, last);
    char dates[160];
    // 17 significant digits carry a double through text unchanged, so the loader reads the very
    // dates found above. The text stops inside the first arc's object, after a comma; the string
    // it is joined to goes on with the trajectory and closes it.
    std::snprintf(
        dates, sizeof dates, R"("startTime": %.17g, "arcs": [{"center": "Sun", "endTime": %.17g,)", startDate, endDate);
    // One object shared by the whole program, so reports from earlier tests are cleared before any
    // are counted.
    SpiceError* spiceError = SpiceError::instance();
    spiceError->clearLog();
    load(std::string(R"({"name": "Sun", "center": "SSB"},
        {"name": "Kestrel", )")
        + dates + R"(
          "trajectory": {"type": "Spice", "target": -77, "center": 10}, "arcPlot": {"sampleCount": 100}},
         {"center": "Sun", "trajectory": {"type": "FixedPoint", "position": [1000000, 0, 0]}}]},
        {"name": "Overrun", "startTime": "2032-02-01 00:00", "arcs": [{"center": "Sun",
          "endTime": "2032-02-05 19:18:56.205", "trajectory": {"type": "Spice", "target": -77, "center": 10}}]})");
    EXPECT_EQ(log(), "");
    // Kestrel's plot has sampled its arc up to the end by now, and without an error. Overrun has
    // no arcPlot, and nothing has asked for its end yet.
    EXPECT_EQ(spiceError->reportCount(), 0);

    ASSERT_TRUE(body("Kestrel"));
    const tavril::Chronology* chronology = body("Kestrel")->chronology();
    const tavril::Trajectory* trajectory = chronology->arc(0)->trajectory();
    const double arcStart = chronology->beginning();
    // The end as the arc has it, with the rounding of the date, and so slightly later than the
    // kernel's last instant. This is the time that has to be answered.
    const double arcEnd = arcStart + chronology->arc(0)->duration();
    for (double t : { arcStart, arcEnd }) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(testsupport::vectorsNear(trajectory->state(t).position, Eigen::Vector3d(1.0e6, 0.0, 0.0), 1e-6));
    }
    // Within the rounding of the dates, the body is where the kernel leaves it.
    EXPECT_EQ(trajectory->endTime(), last);
    // The trajectory's span has been brought back to the kernel's exactly, while the arc keeps its
    // rounded dates. A time between the two is answered with the position at the nearer end.
    EXPECT_EQ(trajectory->startTime(), first);
    EXPECT_EQ(spiceError->reportCount(), 0);

    // A second past its data is no rounding: there the body has no position, and the log says why.
    ASSERT_TRUE(body("Overrun"));
    const tavril::Trajectory* overrun = body("Overrun")->chronology()->arc(0)->trajectory();
    EXPECT_GT(overrun->endTime(), last + 0.5);
    // This single request is what produces the one report counted next. A failed query gives a
    // position that is not finite, so it cannot pass for a real place.
    EXPECT_FALSE(overrun->state(overrun->endTime()).position.allFinite());
    EXPECT_EQ(spiceError->reportCount(), 1);
    // Leaves the shared object as other tests expect to find it, with both its log and its
    // failures emptied.
    spiceError->clearLog();
    spiceError->clearFailures();
}

// Ecliptic to equatorial axes with the published obliquity of J2000.0.
Eigen::Vector3d eclipticToEquatorial(const Eigen::Vector3d& v)
{
    // A positive turn about x takes ecliptic components to equatorial ones. The ecliptic pole (0,
    // 0, 1) becomes (0, -0.398, 0.917).
    const double obliquity = 23.4392911 * kPi / 180.0;
    return Eigen::AngleAxisd(obliquity, Eigen::Vector3d::UnitX()) * v;
}

// Position on a circular orbit in the xy plane, with the time in seconds from J2000.0 and the
// period in days. It is at +x at time 0 and at +y a quarter of a period later, which is where a
// Keplerian item with only an axis and a period is expected.
Eigen::Vector3d circle(double radius, double periodDays, double t)
{
    const double angle = 2.0 * kPi * t / (periodDays * 86400.0);
    return radius * Eigen::Vector3d(std::cos(angle), std::sin(angle), 0.0);
}

// Loads bodies, a viewpoint and annotations from one list and compares the Moon with a position
// worked out by hand. Each item names only those before it, as the loader looks names up while it
// goes down the list.
TEST_F(CatalogLoaderBodiesTest, SmallSystemLoadsInItemOrder)
{
    const auto contents = load(R"(
        {"name": "Sun", "center": "SSB", "class": "star",
         "trajectory": {"type": "FixedPoint", "position": [0, 0, 0]},
         "rotationModel": {"type": "Uniform", "period": 25.38, "inclination": 7.25}},
        {"name": "Planet", "center": "Sun", "class": "planet", "trajectoryFrame": "EclipticJ2000",
         "trajectory": {"type": "Keplerian", "semiMajorAxis": "1 au", "period": 365.25},
         "bodyFrame": "EquatorJ2000", "rotationModel": {"type": "Uniform", "period": 1}},
        {"name": "Moon", "center": "Planet", "class": "satellite", "parent": "Planet",
         "trajectoryFrame": "EclipticJ2000",
         "trajectory": {"type": "Keplerian", "semiMajorAxis": 384400, "period": 27.3},
         "bodyFrame": {"type": "TwoVector",
             "primary": {"type": "RelativePosition", "observer": "Planet", "target": "Sun"}, "primaryAxis": "x",
             "secondary": {"type": "ConstantVector", "direction": [0, 0, 1], "frame": "EclipticJ2000"},
             "secondaryAxis": "z"}},
        {"type": "Viewpoint", "name": "Moon View", "center": "Moon", "reference": "Planet", "altitude": 5000},
        {"type": "AnnotationScript", "name": "Notes", "script": [
            {"startTime": 2451545.0, "duration": "1 d", "text": "first day"}]})");
    EXPECT_EQ(log(), "");
    EXPECT_EQ(contents->bodyNames, QStringList({ "Sun", "Planet", "Moon" }));
    EXPECT_EQ(contents->viewpointNames, QStringList({ "Moon View" }));
    EXPECT_EQ(contents->annotationScriptNames, QStringList({ "Notes" }));
    ASSERT_TRUE(catalog.findViewpoint("Moon View"));
    EXPECT_EQ(catalog.findViewpoint("Moon View")->center(), body("Moon"));
    ASSERT_TRUE(catalog.findAnnotationScript("Notes"));
    // Half a day after J2000.0 falls inside the only entry, which starts there and lasts a day.
    EXPECT_EQ(catalog.findAnnotationScript("Notes")->activeEntries(43200.0).size(), 1u);
    std::vector<Body*> satellites;
    catalog.findInfo("Planet")->childrenOfClass(BodyClass::Satellite, &satellites);
    EXPECT_EQ(satellites, std::vector<Body*>({ body("Moon") }));

    const double t = 1.0e7;
    const double au = 149597870.7;
    // The Moon's position is the planet's about the Sun plus its own about the planet. Both orbits
    // are given in the ecliptic frame, so they can be added first and turned to equatorial axes
    // once.
    const Eigen::Vector3d expected = eclipticToEquatorial(circle(au, 365.25, t) + circle(384400.0, 27.3, t));
    // ICRF and the mean equator of J2000.0 differ by the 23 mas frame bias.
    const double frameBias = 23e-3 / 3600.0 * kPi / 180.0;
    // 23 mas is 1.1e-7 radians, which over 1 au comes to about 17 km. The expected value leaves
    // the bias out, so the tolerance has to allow for it; the last 1e-3 km covers rounding.
    EXPECT_TRUE(testsupport::vectorsNear(body("Moon")->position(t), expected, expected.norm() * frameBias + 1e-3));

    // The moon's x axis points from the planet to the Sun.
    const Eigen::Vector3d toSun = (body("Sun")->position(t) - body("Planet")->position(t)).normalized();
    // Held to a much closer tolerance than the position: the primary axis of a two-vector frame
    // lies exactly along its vector, and both sides come from the same bodies.
    EXPECT_TRUE(testsupport::vectorsNear(body("Moon")->orientation(t) * Eigen::Vector3d::UnitX(), toSun, 1e-9));
}

} // namespace

namespace {

// Every `name` of a "Builtin" object anywhere below the value.
void collectBuiltinNames(const QVariant& value, const QString& key, QMap<QString, QString>* names)
{
    if (isMap(value)) {
        const QVariantMap map = value.toMap();
        if (map.value(QStringLiteral("type")).toString() == QLatin1String("Builtin")) {
            // Stores the key the object stands under, which tells a trajectory from a rotation
            // model. The map has one entry for a name, so one met twice is registered once, under
            // the key met last.
            names->insert(map.value(QStringLiteral("name")).toString(), key);
        }
        // Goes on below an object that matched as well, and passes down each value's own key as
        // the one it stands under.
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            collectBuiltinNames(it.value(), it.key(), names);
        }
    } else if (isList(value)) {
        for (const QVariant& element : value.toList()) {
            // An element of a list has no key of its own and takes the list's.
            collectBuiltinNames(element, key, names);
        }
    }
}

// The target and centre codes of every "Spice" trajectory in a catalog value.
void collectSpiceBodies(const QVariant& value, std::vector<std::pair<int, int>>* pairs)
{
    if (isMap(value)) {
        const QVariantMap map = value.toMap();
        int target = 0;
        int center = 0;
        // A pair is added only when both codes parse. The type alone does not decide, since
        // rotation models and frames are of type "Spice" too and name frames instead of a target
        // and centre.
        if (map.value(QStringLiteral("type")).toString() == QLatin1String("Spice")
            && parseSpiceId(map.value(QStringLiteral("target")), &target)
            && parseSpiceId(map.value(QStringLiteral("center")), &center)) {
            pairs->emplace_back(target, center);
        }
        for (const QVariant& element : map) {
            collectSpiceBodies(element, pairs);
        }
    } else if (isList(value)) {
        for (const QVariant& element : value.toList()) {
            collectSpiceBodies(element, pairs);
        }
    }
}

// The data directory's catalogs load without a message once their kernels
// and built-in models are set aside: the program registers the built-in
// models, and the kernels, made at set-up, stand in as one segment a body, as
// a small table stands in for the atmosphere table made at set-up. Without a
// texture loader the globes have no maps.
TEST_F(CatalogLoaderBodiesTest, DataDirectoryCatalogsLoadWithoutMessages)
{
    // The scratch directory starts out without this folder, and the file below is written into it.
    QDir(files.path("")).mkpath(QStringLiteral("atmospheres"));
    files.write("atmospheres/earth.atmscat", QByteArray::fromStdString(testsupport::AtmScatFile().bytes()));
    for (const char* name : { "solarsys.json", "solarsys_nospice.json" }) {
        // A new catalog for each file. Both describe the same solar system, and in a shared one
        // the second would warn of every body that already existed.
        UniverseCatalog dataCatalog;
        QFile file(QDir(QStringLiteral(ORRELIS_DATA_DIR)).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        QVariant parsed;
        JsonError error;
        ASSERT_TRUE(parseJson(file.readAll(), &parsed, &error)) << name;
        QVariantMap contents = parsed.toMap();
        // Taken out because the real kernels need not be there. The ones made below, from the
        // targets and centres the items name, answer in their place.
        contents.remove(QStringLiteral("spiceKernels"));
        QVariantList items;
        for (const QVariant& item : contents.value(QStringLiteral("items")).toList()) {
            items << item;
        }
        contents.insert(QStringLiteral("items"), items);

        std::vector<std::pair<int, int>> spiceBodies;
        // Has to come before the load, as the kernels must be in place by the time the
        // trajectories are built.
        collectSpiceBodies(items, &spiceBodies);
        std::vector<std::unique_ptr<testsupport::LoadedRestingKernel>> kernels;
        for (const auto& [target, center] : spiceBodies) {
            kernels.push_back(std::make_unique<testsupport::LoadedRestingKernel>(
                target, center, Eigen::Vector3d::UnitX(), 0.0, 86400.0));
            ASSERT_TRUE(kernels.back()->loaded()) << target << " " << center;
        }
        QMap<QString, QString> builtins;
        collectBuiltinNames(items, QString(), &builtins);
        for (auto it = builtins.constBegin(); it != builtins.constEnd(); ++it) {
            // Whatever stands under another key is registered as a rotation model. The models rest
            // at the origin or keep the identity rotation, which is enough for the names to be
            // found without a message.
            if (it.value() == QLatin1String("trajectory")) {
                loader.addBuiltinTrajectory(
                    it.key(), tavril::makeCounted<tavril::FixedPointTrajectory>(Eigen::Vector3d::Zero()).get());
            } else {
                loader.addBuiltinRotationModel(it.key(),
                    tavril::makeCounted<tavril::FixedRotationModel>(Eigen::Quaterniond::Identity()).get());
            }
        }
        // The atmosphere table is then found under the scratch directory, and the data directory
        // need not have one.
        loader.setDataSearchPath(files.path(""));
        loader.clearMessageLog();
        const auto loaded = loader.loadCatalog(contents, &dataCatalog, 1);
        EXPECT_EQ(log(), "") << name;
        // Every item of these catalogs is expected to give a body. An item dropped, or of another
        // kind, would make the count fall short.
        EXPECT_EQ(loaded->bodyNames.size(), items.size()) << name;

        QFile viewpoints(QDir(QStringLiteral(ORRELIS_DATA_DIR)).filePath("start-viewpoints.json"));
        ASSERT_TRUE(viewpoints.open(QIODevice::ReadOnly));
        ASSERT_TRUE(parseJson(viewpoints.readAll(), &parsed, &error));
        // It requires the surface-feature catalogs the set-up makes: without
        // them it says so and loads its viewpoints all the same.
        loader.setDataSearchPath(files.path(""));
        loader.clearMessageLog();
        const auto views = loader.loadCatalog(parsed.toMap(), &dataCatalog, 1);
        // These two lines concern the catalog as a whole and carry no "Warning Item". The paths in
        // them are full ones, joined to the search path, and so differ from run to run.
        EXPECT_EQ(log(),
            "Cannot open required file " + files.path("features/moon.json").toStdString()
                + "\nCannot open required file " + files.path("features/mars.json").toStdString() + "\n")
            << name;
        EXPECT_TRUE(views->viewpointNames.contains("Default Start"));
        // The viewpoints are loaded into the catalog that already has the bodies, so the centre
        // must be this catalog's Sun, not one of an earlier pass.
        EXPECT_EQ(dataCatalog.findViewpoint("Default Start")->center(), dataCatalog.find("Sun", UniverseCatalog::ExactMatch));
    }
}

// Stands in for the program's texture loader: names only, no GL.
class NamingTextureLoader : public PathRelativeTextureLoader {
public:
    // Left empty because the tests have no GL context. Textures are created and named but never
    // made resident.
    void handleMakeResident(tavril::TextureMap* /*texture*/) override { }
    // Joins the search path and the name without looking for the file, so a wrong name goes
    // unnoticed here.
    std::string resolveName(const std::string& name) override { return m_path + "/" + name; }
    std::string searchPath() const override { return m_path; }
    void setSearchPath(const std::string& path) override { m_path = path; }

private:
    std::string m_path;
};

// With the files scripts/prepare-data.sh makes, every catalog of the data
// directory loads as it is, kernels, maps, atmosphere and the built-in
// models the program registers at start-up included.
TEST_F(CatalogLoaderBodiesTest, PreparedDataDirectoryCatalogsLoadAsTheyAre)
{
    const QDir data(QStringLiteral(ORRELIS_DATA_DIR));
    // Three of the files the script makes stand for the whole set. Where one is absent the test is
    // skipped, not failed, so a plain checkout still passes.
    if (!data.exists(QStringLiteral("kernels/planets_1800-2100.bsp"))
        || !data.exists(QStringLiteral("de406_1800-2100.dat"))
        || !data.exists(QStringLiteral("atmospheres/earth.atmscat"))) {
        GTEST_SKIP() << "no prepared data directory: run scripts/prepare-data.sh";
    }
    // All the settings are made before the first load: models, maps and tables are looked up while
    // the items are read, so a path set later would come too late for them.
    loader.setDataSearchPath(data.path());
    loader.setTextureLoader(tavril::makeCounted<NamingTextureLoader>());
    loader.setTextureSearchPath(data.filePath(QStringLiteral("textures")));
    registerBuiltinEphemerides(&loader, data.filePath(QStringLiteral("de406_1800-2100.dat")));
    for (const char* name : { "solarsys.json", "solarsys_nospice.json" }) {
        SCOPED_TRACE(name);
        QFile file(data.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QVariant parsed;
        JsonError error;
        ASSERT_TRUE(parseJson(file.readAll(), &parsed, &error));
        // Fresh for each of the two files, which name the same bodies; the loader with its paths
        // and built-in models is shared.
        UniverseCatalog dataCatalog;
        loader.clearMessageLog();
        const auto loaded = loader.loadCatalogFile(data.filePath(name), &dataCatalog);
        // An empty log means each kernel, table and model the catalog names was found.
        EXPECT_EQ(log(), "");
        auto* earth = dynamic_cast<Body*>(dataCatalog.find("Earth", UniverseCatalog::ExactMatch));
        ASSERT_TRUE(earth);
        auto* globe = dynamic_cast<tavril::WorldGeometry*>(earth->geometry());
        ASSERT_TRUE(globe);
        EXPECT_TRUE(globe->atmosphere());
        EXPECT_TRUE(globe->tiledBaseMap());
        auto* saturn = dynamic_cast<Body*>(dataCatalog.find("Saturn", UniverseCatalog::ExactMatch));
        ASSERT_TRUE(saturn);
        auto* saturnGlobe = dynamic_cast<tavril::WorldGeometry*>(saturn->geometry());
        ASSERT_TRUE(saturnGlobe);
        // The rings must not be part of the globe as well as a body of their own, or they would be
        // there twice.
        EXPECT_FALSE(saturnGlobe->ringSystem());
        // The rings ride on Saturn and turn with it, as a body of their own
        // that casts and takes eclipse shadows.
        auto* rings = dynamic_cast<Body*>(dataCatalog.find("_Saturn Rings", UniverseCatalog::ExactMatch));
        ASSERT_TRUE(rings);
        auto* ringGeometry = dynamic_cast<tavril::PlanetaryRings*>(rings->geometry());
        ASSERT_TRUE(ringGeometry && ringGeometry->texture());
        EXPECT_TRUE(ringGeometry->isShadowCaster());
        // J2000.0 and nearly 16 years later. A difference in the motion or spin of the two bodies
        // that happens to vanish at the epoch would show by then.
        for (double t : { 0.0, 5.0e8 }) {
            EXPECT_LT((rings->position(t) - saturn->position(t)).norm(), 1e-6);
            EXPECT_LT(rings->orientation(t).angularDistance(saturn->orientation(t)), 1e-9);
        }
        // The Earth where it was: 0.98333 au from the Sun at J2000.0.
        auto* sun = dataCatalog.find("Sun", UniverseCatalog::ExactMatch);
        ASSERT_TRUE(sun);
        // About 147.1 million km. The tolerance of 20000 km is 0.00013 au, which is wider than the
        // rounding of the published figure and still narrow enough to catch a wrong orbit or
        // centre.
        EXPECT_NEAR((earth->position(0.0) - sun->position(0.0)).norm(), 0.98333 * kKilometersPerAu, 2e4);

        // After the bodies, since the viewpoints and the surface features need those of this
        // catalog to attach to. The log was empty before, so the check that follows sees only what
        // this load says.
        const auto views = loader.loadCatalogFile(data.filePath(QStringLiteral("start-viewpoints.json")), &dataCatalog);
        EXPECT_EQ(log(), "");
        EXPECT_TRUE(views->viewpointNames.contains("Default Start"));
        // With the surface features of the Moon and Mars, which it requires.
        for (const char* labelled : { "Moon", "Mars" }) {
            auto* body = dataCatalog.find(QLatin1String(labelled), UniverseCatalog::ExactMatch);
            ASSERT_TRUE(body) << labelled;
            // The visualizers are listed by the pair of their own name and the body's. The next
            // check makes sure the body really has it attached, and that it is of the expected
            // type.
            EXPECT_TRUE(views->visualizers.contains(qMakePair(QStringLiteral("surface features"), QString(labelled))));
            EXPECT_TRUE(dynamic_cast<tavril::LocalVisualizer*>(body->visualizer("surface features"))) << labelled;
        }
        // The kernels would otherwise stay loaded into the next pass, and solarsys_nospice.json
        // could lean on them without anyone noticing.
        loader.unloadSpiceKernels(loaded->spiceKernels);
    }
}

} // namespace
