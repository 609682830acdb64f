/*
 * Drives CatalogLoader with small JSON catalogs and data files written to a scratch directory,
 * then checks the plots, colour schemes and radiation tables it builds and the text of its message
 * log. Catalog tests go through load(), which fills one UniverseCatalog that keeps its bodies from
 * one load to the next within a test; the arc plots are then looked up on the centre body by tag.
 * Colour schemes and radiation models are also loaded straight from a JSON object, with no catalog
 * involved. Most log checks compare the whole text, so a change in the wording, number or order of
 * messages fails them.
 */
#include "app/catalog/catalog_loader.h"

#include "app/catalog/body_info.h"
#include "app/catalog/radiation_exposure_table.h"
#include "app/catalog/universe_catalog.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/trajectory.h"
#include "tavril/scene/visualizer.h"
#include "tavril/scene/universe.h"
#include "tavril/visualizers/color_scheme.h"
#include "tavril/visualizers/trajectory_geometry.h"
#include "tests/catalog/json_items.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/qt_message_capture.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tavril::Body;
using tavril::CountedPtr;
using tavril::Spectrum;
using tavril::TrajectoryGeometry;
using testsupport::jsonItem;
using testsupport::jsonObject;

// GoogleTest builds a new fixture for each TEST_F, so nothing loaded in one test reaches another.
// Within a test the universe, loader, catalog and files persist, which the tests that load twice
// rely on.
class CatalogLoaderPlotsTest : public ::testing::Test {
protected:
    // Takes the items as comma-separated JSON objects without the enclosing brackets and wraps
    // them in a catalog. The callers drop the returned contents and look at the catalog member
    // instead.
    std::unique_ptr<CatalogContents> load(const std::string& items)
    {
        files.write("catalog.json", QByteArray::fromStdString(R"({"version": "1.0", "items": [)" + items + "]}"));
        // Cleared before every load, so a comparison with log() after it sees the messages of that
        // load alone, however many came before.
        loader.clearMessageLog();
        return loader.loadCatalogFile(files.path("catalog.json"), &catalog);
    }

    std::string log() const { return loader.messageLog().toStdString(); }
    // Null when the object found under the name is not a Body, so callers assert on the result
    // where a missing body would otherwise be dereferenced.
    Body* body(const char* name) const { return dynamic_cast<Body*>(catalog.find(name, UniverseCatalog::ExactMatch)); }

    // An arc's plot hangs on the body it is drawn around, not on the one that moves. Its tag reads
    // arc-body-centre-arcName and ends in a dash when the arc has no name, as in "arc-Few-Sun-".
    // Null stands for an unknown centre, a missing tag or a geometry of another type, which lets
    // the tests use it as "no plot".
    TrajectoryGeometry* plotOn(const char* centerName, const std::string& tag) const
    {
        Body* center = body(centerName);
        if (!center || !center->visualizer(tag)) {
            return nullptr;
        }
        return dynamic_cast<TrajectoryGeometry*>(center->visualizer(tag)->geometry());
    }

    // Must stay declared before the loader, which is constructed from it: members are initialised
    // in the order of declaration.
    CountedPtr<tavril::Universe> universe { new tavril::Universe };
    CatalogLoader loader { universe };
    UniverseCatalog catalog;
    testsupport::ScratchDirectory files;
};

// Has no trailing comma, so the texts appended to it start with one. It comes first in the lists
// because the other bodies name the Sun as their centre.
const char* const kSun = R"({"name": "Sun", "center": "SSB"})";

// Four bodies take one case each: an empty arcPlot for the defaults, a sample count below the
// range, one above it together with explicit settings, and an arcPlot that is no object at all.
TEST_F(CatalogLoaderPlotsTest, ArcPlotsFollowTheirStyle)
{
    load(std::string(kSun) + R"(,
        {"name": "Planet", "center": "Sun", "arcName": "main",
         "trajectory": {"type": "Keplerian", "semiMajorAxis": "1 au", "period": 365.25}, "arcPlot": {}},
        {"name": "Few", "center": "Sun",
         "trajectory": {"type": "Keplerian", "semiMajorAxis": "2 au", "period": 700}, "arcPlot": {"sampleCount": 10}},
        {"name": "Many", "center": "Sun",
         "trajectory": {"type": "Keplerian", "semiMajorAxis": "3 au", "period": 900},
         "arcPlot": {"sampleCount": 1000000, "color": "#ff0000", "duration": 10, "lead": "2h", "fade": 2}},
        {"name": "NotAMap", "center": "Sun", "trajectory": {"type": "FixedPoint", "position": [1, 0, 0]},
         "arcPlot": 7})");
    // Only the two sample counts are reported. The fade of 2 and the arcPlot given as 7 are
    // handled without a message, so a new warning for either would fail here.
    EXPECT_EQ(log(),
        "Warning Item 'Few': arcPlot.sampleCount '10' is outside 100 to 50000; using 100.\n"
        "Warning Item 'Many': arcPlot.sampleCount '1000000' is outside 100 to 50000; using 50000.\n");

    const TrajectoryGeometry* plot = plotOn("Sun", "arc-Planet-Sun-main");
    ASSERT_TRUE(plot);
    // The automatic duration of this periodic orbit comes to 0.99 of its period: 365.25 days *
    // 0.99 = 361.5975 days, times 86400 for seconds.
    EXPECT_NEAR(plot->duration(), 361.5975 * 86400.0, 1e-6);
    EXPECT_EQ(plot->lead(), 0.0);
    EXPECT_EQ(plot->fade(), 0.0);
    EXPECT_EQ(plot->color(), Spectrum::White());
    EXPECT_EQ(plot->windowMode(), TrajectoryGeometry::UpToNow);
    ASSERT_TRUE(plot->curve());
    // 100 steps over the arc's span: its two ends and 99 times between.
    EXPECT_EQ(plot->curve()->size(), 101u);
    const tavril::Arc* arc = body("Planet")->chronology()->firstArc();
    // The curve starts exactly where the trajectory does, and the plot uses the arc's own frame;
    // samples taken in another frame would be drawn in the wrong place.
    EXPECT_EQ(plot->curve()->front().time, arc->trajectory()->startTime());
    EXPECT_EQ(plot->frame(), arc->trajectoryFrame());

    ASSERT_TRUE(plotOn("Sun", "arc-Few-Sun-"));
    // The 10 asked for was raised to 100 steps, which again gives 101 samples.
    EXPECT_EQ(plotOn("Sun", "arc-Few-Sun-")->curve()->size(), 101u);
    const TrajectoryGeometry* many = plotOn("Sun", "arc-Many-Sun-");
    ASSERT_TRUE(many);
    // The same rule at the upper limit: 1000000 is cut to 50000 steps, and both ends count, so
    // there is one sample more.
    EXPECT_EQ(many->curve()->size(), 50001u);
    EXPECT_EQ(many->color(), Spectrum(1, 0, 0));
    // A bare number is read as days, so 10 becomes 864000 s, while the lead of "2h" carries its
    // own unit and becomes 7200 s.
    EXPECT_EQ(many->duration(), 10.0 * 86400.0);
    EXPECT_EQ(many->lead(), 7200.0);
    // The catalog says 2; the value is held to 1.
    EXPECT_EQ(many->fade(), 1.0);
    // Not periodic: the automatic duration is 0.
    ASSERT_TRUE(plotOn("Sun", "arc-NotAMap-Sun-"));
    EXPECT_EQ(plotOn("Sun", "arc-NotAMap-Sun-")->duration(), 0.0);
}

// A trajectory read from a table is plotted at its own records, whatever sampleCount says. Loading
// the same body, centre and arc name again then has to replace the plot rather than add a second
// one.
TEST_F(CatalogLoaderPlotsTest, TablesOfStatesPlotEachRecordAndTagsReplace)
{
    // Four records half a day apart, each a Julian date, a position and a velocity. The last is
    // 2451546.5 - 2451545.0 = 1.5 days after the first, which is the time expected of the curve's
    // last sample.
    files.write("path.xyzv", "2451545.0 7000 0 0 0 7 0\n2451545.5 0 7000 0 -7 0 0\n2451546.0 -7000 0 0 0 -7 0\n"
                             "2451546.5 0 -7000 0 7 0 0\n");
    load(std::string(kSun) + R"(,
        {"name": "Probe", "center": "Sun", "arcName": "a",
         "trajectory": {"type": "InterpolatedStates", "source": "path.xyzv"}, "arcPlot": {"sampleCount": 5000}})");
    ASSERT_EQ(log(), "");
    const TrajectoryGeometry* first = plotOn("Sun", "arc-Probe-Sun-a");
    ASSERT_TRUE(first);
    // One sample for each record, although the arcPlot asks for 5000.
    EXPECT_EQ(first->curve()->size(), 4u);
    EXPECT_EQ(first->curve()->back().time, 1.5 * 86400.0);

    // The same body, centre and arc name again: one plot, the new one. The
    // first is gone, so its address may well be the second's.
    load(R"({"name": "Probe", "center": "Sun", "arcName": "a",
         "trajectory": {"type": "Keplerian", "semiMajorAxis": 7000, "period": 1}, "arcPlot": {}})");
    const TrajectoryGeometry* second = plotOn("Sun", "arc-Probe-Sun-a");
    ASSERT_TRUE(second);
    // Counts what hangs on the Sun, since a lookup by tag alone could not show a leftover beside
    // the new plot.
    EXPECT_EQ(body("Sun")->visualizers()->size(), 1u);
    // An assertion rather than an expectation, because the loop below reads up to index 100, the
    // last one of 101 samples.
    ASSERT_EQ(second->curve()->size(), 101u);
    // Its samples lie on the new orbit, which parts from the table's states after the start.
    const tavril::Trajectory* orbit = body("Probe")->chronology()->firstArc()->trajectory();
    // Index 0 alone would prove little, since the two curves part only after the start; the later
    // indices tell the new orbit from the old table.
    for (std::size_t i : { std::size_t(0), std::size_t(25), std::size_t(50), std::size_t(100) }) {
        const auto& sample = second->curve()->sample(i);
        // Evaluates the orbit at the sample's own time, so the check holds however the samples are
        // spaced.
        EXPECT_TRUE(testsupport::vectorsNear(sample.position, orbit->state(sample.time).position, 1e-6)) << i;
    }
}

TEST_F(CatalogLoaderPlotsTest, SkippedBodiesLeaveNoPlot)
{
    // "never" is no date, which makes the loader skip Probe's would-be sibling Broken; the Sun in
    // the same catalog still loads.
    load(std::string(kSun) + R"(,
        {"name": "Broken", "center": "Sun", "startTime": "never",
         "trajectory": {"type": "Keplerian", "semiMajorAxis": 7000, "period": 1}, "arcPlot": {}})");
    EXPECT_NE(log().find("Skipping body 'Broken' because of errors."), std::string::npos) << log();
    ASSERT_TRUE(body("Sun"));
    // The plot would have hung on the Sun, so a plot made before the body was refused would show
    // up here.
    EXPECT_FALSE(body("Sun")->hasVisualizers());
}

// A body defined again (its catalog loaded again after an edit) keeps no plot
// of an arc it no longer has, on whichever centre the plot was; a definition
// skipped because of errors leaves the body, and its plot, as they were.
TEST_F(CatalogLoaderPlotsTest, ABodyDefinedAgainKeepsNoPlotOfItsFormerArcs)
{
    // Starts with a comma so that it can follow kSun directly.
    const std::string planet = R"(, {"name": "Planet", "center": "Sun",
        "trajectory": {"type": "Keplerian", "semiMajorAxis": "1 au", "period": 365.25}})";
    // The old plot is looked for on Planet and the new one on the Sun. Of newPlot only null or not
    // null is compared; the tag itself is spelled out in the check, so a row with another tag
    // needs a change there too.
    struct Case {
        const char* name;
        const char* again; // the probe's item the second time
        bool oldPlotStays;
        const char* newPlot; // on the Sun; none when null
    };
    const Case cases[] = {
        { "without arcPlot", R"({"name": "Probe", "center": "Planet", "arcName": "a",
              "trajectory": {"type": "Keplerian", "semiMajorAxis": 7000, "period": 1}})",
            false, nullptr },
        { "about another centre", R"({"name": "Probe", "center": "Sun", "arcName": "a",
              "trajectory": {"type": "Keplerian", "semiMajorAxis": 7000, "period": 1}, "arcPlot": {}})",
            false, "arc-Probe-Sun-a" },
        { "skipped", R"({"name": "Probe", "center": "Sun", "startTime": "never",
              "trajectory": {"type": "Keplerian", "semiMajorAxis": 7000, "period": 1}, "arcPlot": {}})",
            true, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away what the previous row left, so that each row starts with a first definition
        // of all three bodies. On the first pass the catalog is still empty.
        for (const char* name : { "Sun", "Planet", "Probe" }) {
            catalog.removeBody(QLatin1String(name));
        }
        load(std::string(kSun) + planet + R"(, {"name": "Probe", "center": "Planet", "arcName": "a",
            "trajectory": {"type": "Keplerian", "semiMajorAxis": 7000, "period": 1}, "arcPlot": {}})");
        ASSERT_EQ(log(), "");
        // Without the old plot in place, the rows that expect it to be gone would pass for no
        // reason.
        ASSERT_TRUE(plotOn("Planet", "arc-Probe-Planet-a"));

        // Holds the probe's item alone. Its centre, Sun or Planet, is found in the catalog filled
        // by the load before.
        load(c.again);
        EXPECT_EQ(bool(plotOn("Planet", "arc-Probe-Planet-a")), c.oldPlotStays);
        // In the skipped row the item asks for a plot on the Sun, yet none may appear there,
        // because the whole definition was refused.
        EXPECT_EQ(bool(plotOn("Sun", "arc-Probe-Sun-a")), c.newPlot != nullptr);
    }
}

TEST_F(CatalogLoaderPlotsTest, ColorSchemes)
{
    struct Case {
        const char* scheme;
        const char* message; // empty: accepted
    };
    // Custom intervals need a list whose start values rise: 1 then 5 is accepted, 5 then 1 is
    // refused, and so is a first interval without a startValue followed by 5. A missing type gives
    // the same message as an unknown one.
    const Case cases[] = {
        { R"({"type": "Custom", "intervals": [{"color": "red"}, {"color": "blue", "startValue": 5}]})",
            "Error adding non-equal interval\n" },
        { R"({"type": "Custom", "intervals": [{"color": "red", "startValue": 1}, {"color": "blue", "startValue": 5}]})",
            "" },
        { R"({"type": "Custom", "intervals": [{"color": "red", "startValue": 5}, {"color": "blue", "startValue": 1}]})",
            "Error adding non-equal interval\n" },
        { R"({"type": "Custom"})", "Custom intervals are missing or incorrectly defined\n" },
        { R"({"type": "Custom", "intervals": {"color": "red"}})",
            "Custom intervals are missing or incorrectly defined\n" },
        { R"({"type": "Custom", "intervals": [{"color": "red"}, 3]})", "Invalid interval interval list.\n" },
        { R"({"type": "Rainbow"})", "Color scheme type not valid.\n" },
        { R"({"startValue": 1})", "Color scheme type not valid.\n" },
        { R"({"type": "RadiationMap"})", "" },
        { R"({"type": "ResolutionMap"})", "" },
    };
    for (const Case& c : cases) {
        loader.clearMessageLog();
        const std::unique_ptr<tavril::ColorScheme> scheme
            = loader.loadColorScheme(jsonObject(CatalogFamily::ColorScheme, c.scheme));
        EXPECT_EQ(log(), c.message) << c.scheme;
        // A scheme comes back exactly in the rows without a message; a refused one is null rather
        // than a default.
        EXPECT_EQ(bool(scheme), *c.message == '\0') << c.scheme;
    }

    const auto explicitScheme = loader.loadColorScheme(jsonObject(CatalogFamily::ColorScheme,
        R"({"type": "Custom", "intervals": [{"color": "red", "startValue": 1}, {"color": [0, 0, 1], "startValue": 5}]})"));
    ASSERT_TRUE(explicitScheme);
    // An interval includes its start value and runs up to the next one: 4.9 is still red, 5.0 is
    // already blue. The second colour is given as a list of components, so both spellings are
    // covered.
    EXPECT_EQ(explicitScheme->color(4.9), Spectrum(1, 0, 0));
    EXPECT_EQ(explicitScheme->color(5.0), Spectrum(0, 0, 1));

    const auto inverted = loader.loadColorScheme(
        jsonObject(CatalogFamily::ColorScheme, R"({"type": "RadiationMap", "startValue": 10, "endValue": 5})"));
    ASSERT_TRUE(inverted);
    // An end of 5 below a start of 10 makes no range, so neither is kept and the scheme falls back
    // to 0 to 1.
    EXPECT_EQ(inverted->startValue(), 0.0);
    EXPECT_EQ(inverted->endValue(), 1.0);
    EXPECT_EQ(inverted->colorCount(), 12);
    const auto resolution = loader.loadColorScheme(
        jsonObject(CatalogFamily::ColorScheme, R"({"type": "ResolutionMap", "endValue": 22})"));
    ASSERT_TRUE(resolution);
    EXPECT_EQ(resolution->colorCount(), 11);
    // Eleven equal steps from 0 to 22 are 2 wide, so step 1 starts at 2.0 and the last one, from
    // 20 to 22, holds 21.9.
    EXPECT_EQ(resolution->color(21.9), Spectrum(1, 0, 1));
    EXPECT_EQ(resolution->startValueAt(1), 2.0);
}

TEST_F(CatalogLoaderPlotsTest, RadiationTablesFromRadFiles)
{
    // Julian dates 2451545.0 (t = 0) and 2451545 + 10 s.
    files.write("dose.rad", "# JD instant total\n2451545.0 1 0\n"
                            "2451545.000115740740740 1 10 # ten seconds later\n");
    // Six numbers on one line are read as two records, and the extension is accepted in capitals.
    files.write("DOSE.RAD", "2451545.0 1 0 2451546.0 2 86400\n");
    files.write("short.rad", "2451545.0 1 0\n2451546.0 1 5\n2451547.0 1\n");
    files.write("comments.rad", "# nothing but\n# comments\n");
    files.write("empty.rad", "");
    files.write("word.rad", "2451545.0 1 zero\n");
    // 1e999 is beyond the range of a double, so the value cannot be held as a finite number;
    // hugetime.rad has the same in the date.
    files.write("huge.rad", "2451545.0 1 0\n2451546.0 1e999 5\n");
    files.write("hugetime.rad", "1e999 1 0\n");
    // 1e307 does fit a double, but as a date in days it has to become seconds: times 86400 it is
    // about 8.6e311, past the limit of about 1.8e308.
    files.write("farout.rad", "1e307 1 0\n");
    // The content is a valid record, so the refusal can only come from the extension.
    files.write("dose.txt", "2451545.0 1 0\n");
    struct Case {
        const char* item;
        std::string log;
        bool table;
    };
    // Has to come before the cases are built, because their expected messages already contain the
    // paths the loader resolves.
    loader.setDataSearchPath(files.path(""));
    // A table that does not read is refused with its path, the record (from 0) and its line, in the log alone.
    const auto refused = [this](const char* name, const char* message) {
        return (loader.resolveDataFileName(QLatin1String(name)) + ": " + message + "\n").toStdString();
    };
    const Case cases[] = {
        { R"({"type": "Interpolated", "source": "dose.rad"})", "", true },
        { R"({"type": "Interpolated", "source": "DOSE.RAD"})", "", true },
        // A table without a record would show no dose at any time.
        { R"({"type": "Interpolated", "source": "comments.rad"})",
            refused("comments.rad", "Error in rad expsoure file: the file holds no record"), false },
        { R"({"type": "Interpolated", "source": "empty.rad"})",
            refused("empty.rad", "Error in rad expsoure file: the file holds no record"), false },
        { R"({"type": "Interpolated", "source": "short.rad"})",
            refused("short.rad",
                "Error in rad expsoure file, record 2 (line 3): line 3 holds 2 numbers; a record of a .rad "
                "file holds 3"),
            false },
        { R"({"type": "Interpolated", "source": "word.rad"})",
            refused("word.rad", "Error in rad expsoure file, record 0 (line 1): \"zero\" is no number"), false },
        { R"({"type": "Interpolated", "source": "huge.rad"})",
            refused("huge.rad", "Error in rad expsoure file, record 1 (line 2): a value is not finite"), false },
        { R"({"type": "Interpolated", "source": "hugetime.rad"})",
            refused("hugetime.rad", "Error in rad expsoure file, record 0 (line 1): a value is not finite"), false },
        { R"({"type": "Interpolated", "source": "farout.rad"})",
            refused("farout.rad", "Error in rad expsoure file, record 0 (line 1): a value is not finite"), false },
        { R"({"type": "Interpolated", "source": "missing.rad"})",
            "Unable to open radiation exposure file " + loader.resolveDataFileName("missing.rad").toStdString()
                + ": No such file or directory\n",
            false },
        { R"({"type": "Interpolated", "source": "dose.txt"})", "Unknown sampled radiation exposure format.\n", false },
        { R"({"type": "Interpolated"})", "No source file specified for radiation exposure model.\n", false },
        { R"({"type": "Sampled", "source": "dose.rad"})", "Unknown Radiation Model type 'Sampled'\n", false },
        { R"({"source": "dose.rad"})", "Radiation Model definition is missing type.\nUnknown Radiation Model type ''\n",
            false },
    };
    for (const Case& c : cases) {
        loader.clearMessageLog();
        // Set up before the load so that it catches Qt messages printed during it; a refusal that
        // also went to the debug output would fail the last check of the loop.
        testsupport::QtMessageCapture debug;
        const CountedPtr<RadiationExposureTable> table
            = loader.loadRadiationModel(jsonObject(CatalogFamily::Radiation, c.item));
        EXPECT_EQ(log(), c.log) << c.item;
        EXPECT_EQ(bool(table), c.table) << c.item;
        EXPECT_EQ(debug.messages(), QStringList()) << c.item;
    }

    const auto dose = loader.loadRadiationModel(
        jsonObject(CatalogFamily::Radiation, R"({"type": "Interpolated", "source": "dose.rad"})"));
    ASSERT_TRUE(dose);
    ASSERT_EQ(dose->samples().size(), 2u);
    EXPECT_NEAR(dose->instantExposure(5.0), 1.0, 1e-9);
    // Halfway between 0 at t = 0 and 10 at ten seconds, by linear interpolation. A Julian date of
    // this size in a double resolves only about 4e-5 s, so the second record is not at exactly 10
    // s and the result needs a tolerance.
    EXPECT_NEAR(dose->totalExposure(5.0), 5.0, 1e-5);
    // Past the last record the total stays at that record's value instead of being extrapolated to
    // 20.
    EXPECT_EQ(dose->totalExposure(20.0), 10.0);
    EXPECT_EQ(dose->totalExposure(0.0), 0.0);
    EXPECT_FALSE(dose->isTrajectoryColoring());
    // Without an item to name, the file reader gives such a table, empty.
    for (const char* name : { "comments.rad", "empty.rad" }) {
        testsupport::QtMessageCapture debug;
        const auto empty = loadRadiationExposureFile(loader.resolveDataFileName(QLatin1String(name)));
        ASSERT_TRUE(empty) << name;
        EXPECT_TRUE(empty->samples().empty());
        // With no record to interpolate between, the answer is 0.
        EXPECT_EQ(empty->totalExposure(100.0), 0.0);
        EXPECT_EQ(debug.messages(), QStringList());
    }

    // The text "true" is not a JSON boolean and leaves the flag off; only the real boolean below
    // turns it on.
    const auto textFlag = loader.loadRadiationModel(jsonObject(CatalogFamily::Radiation,
        R"({"type": "Interpolated", "source": "dose.rad", "radExposureOnTrajectory": "true"})"));
    EXPECT_FALSE(textFlag->isTrajectoryColoring());
    const auto boolFlag = loader.loadRadiationModel(
        jsonObject(CatalogFamily::Radiation, R"({"type": "Interpolated", "source": "dose.rad",
        "radExposureOnTrajectory": true, "minResExposure": 0, "maxResExposure": 5,
        "colorScheme": {"type": "Custom", "intervals": [{"color": "red", "startValue": 0}, {"color": "blue", "startValue": 3}]}})"));
    ASSERT_TRUE(boolFlag);
    EXPECT_TRUE(boolFlag->isTrajectoryColoring());
    // The two intervals of the item's own scheme replace the default, which has 12 colours.
    EXPECT_EQ(boolFlag->colorScheme().colorCount(), 2);
    // Blue starts at 3, so 5 falls in the second interval and 1 in the first.
    EXPECT_EQ(boolFlag->colorAt(5.0), Spectrum(0, 0, 1));
    EXPECT_EQ(boolFlag->colorAt(1.0), Spectrum(1, 0, 0));
    // A scheme that does not load keeps the default one.
    loader.clearMessageLog();
    // Loaded on its own, this scheme gives null; inside a radiation model it costs only the
    // colours. Both messages are expected, the scheme's own first and then the model's.
    const auto badScheme = loader.loadRadiationModel(jsonObject(CatalogFamily::Radiation,
        R"({"type": "Interpolated", "source": "dose.rad", "colorScheme": {"type": "Rainbow"}})"));
    ASSERT_TRUE(badScheme);
    EXPECT_EQ(log(), "Color scheme type not valid.\nInvalid colorScheme. Using the default one.\n");
    EXPECT_EQ(badScheme->colorScheme().colorCount(), 12);
}

TEST_F(CatalogLoaderPlotsTest, BodiesCarryTheirRadiationTable)
{
    // No data search path is set in this test: the bare file name in the item is found beside
    // catalog.json.
    files.write("dose.rad", "2451545.0 1 0\n2451546.0 1 10\n");
    load(std::string(kSun) + R"(,
        {"name": "Probe", "center": "Sun", "trajectory": {"type": "FixedPoint", "position": [1, 0, 0]},
         "radiation": {"type": "Interpolated", "source": "dose.rad", "radExposureOnTrajectory": true}})");
    EXPECT_EQ(log(), "");
    const BodyInfo* info = catalog.findInfo("Probe");
    ASSERT_TRUE(info);
    ASSERT_TRUE(info->radiationTable);
    EXPECT_TRUE(info->radiationTable->isTrajectoryColoring());
    // 2e5 s lies beyond the second record at 86400 s, so its total is held.
    EXPECT_EQ(info->radiationTable->totalExposure(2e5), 10.0);
}

// A value of an object nested in an item is named by the keys that lead to it
// from the item, and by the list element it lies in, under the item's name:
// "sampleCount" alone would not say which plot's.
TEST_F(CatalogLoaderPlotsTest, KeysOfNestedObjectsAreNamedWhereTheySit)
{
    const std::string asDate = " as a date (yyyy-mm-dd hh:mm, ISO 8601 or a Julian date)";
    // List elements are counted from 1 in these messages, so the second note is "note 2", unlike
    // the records of a .rad file. The rows also fix the severity: an unreadable number or colour
    // is a warning and takes a default, while an unreadable startTime of a note is an error.
    struct Case {
        std::string item;
        std::string log;
    } cases[] = {
        { R"({"name": "Probe", "center": "Sun", "trajectoryPlot": {"sampleCount": "many"}})",
            "Warning Item 'Probe': Cannot read trajectoryPlot.sampleCount 'many' as a number; using the default.\n" },
        { R"({"name": "Probe", "center": "Sun", "trajectoryPlot": {"sampleCount": 10}})",
            "Warning Item 'Probe': trajectoryPlot.sampleCount '10' is outside 100 to 200000; using 100.\n" },
        { R"({"name": "Probe", "center": "Sun", "trajectory": {"type": "FixedPoint", "position": [1, 0, 0]},
              "arcPlot": {"sampleCount": 1000000}})",
            "Warning Item 'Probe': arcPlot.sampleCount '1000000' is outside 100 to 50000; using 50000.\n" },
        { R"({"name": "Probe", "center": "Sun",
              "rotationModel": {"type": "Uniform", "period": 1, "epoch": "soon"}})",
            "Warning Item 'Probe': Invalid epoch for uniform rotation. Cannot read rotationModel.epoch 'soon'" + asDate
                + ".\nWarning Item 'Probe': Invalid rotationModel. Defaulting to a fixed orientation.\n" },
        { R"({"type": "AnnotationScript", "name": "Captions", "script": [
              {"startTime": 2451545.0, "duration": "1 h", "text": "Launch"},
              {"startTime": 2451545.5, "duration": "1 h", "text": "Burn", "color": "orange"}]})",
            "Warning Item 'Captions': Cannot read color 'orange' of note 2 as a colour; using the default.\n" },
        { R"({"type": "AnnotationScript", "name": "Captions", "script": [
              {"startTime": 2451545.0, "duration": "1 h", "text": "Launch"}, {"startTime": "soon", "text": "Burn"}]})",
            "Error Item 'Captions': AnnotationScript:  Invalid startTime specified. Cannot read startTime 'soon' of "
            "note 2" + asDate + ".\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // The Sun is loaded with every row as the probe's centre; it must add nothing to the log,
        // which is compared whole.
        load(std::string(kSun) + ", " + c.item);
        EXPECT_EQ(log(), c.log);
        // Clears the catalog for the next row, so that its Probe is a first definition and not a
        // second one of the same body.
        catalog.removeBody("Probe");
        catalog.removeBody("Sun");
    }
}

// A colour that does not read is named by its key as the reader reaches it,
// since a body, its arcs, plots, styles and schemes each take a "color".
TEST_F(CatalogLoaderPlotsTest, ColoursThatDoNotReadAreNamedByTheirKeys)
{
    files.write("dose.rad", "2451545.0 1 0\n2451546.0 1 10\n");
    // Mixes colours that read with ones that do not: "red" and "#ff8000" must bring no message,
    // while "orange", in either case, and "amber" are names the reader does not know. The
    // visualizers have no name, so the log calls them by their tag.
    load(std::string(kSun) + R"(,
        {"name": "Probe", "startTime": 2451545.0, "label": {"color": "Orange"},
         "trajectoryPlot": {"color": "orange"},
         "radiation": {"type": "Interpolated", "source": "dose.rad", "colorScheme": {"type": "Custom",
             "intervals": [{"color": "red", "startValue": 0}, {"color": "orange", "startValue": 5}]}},
         "arcs": [{"center": "Sun", "endTime": 2451546.0, "arcPlot": {"color": "#ff8000"}},
             {"center": "Sun", "endTime": 2451547.0, "trajectory": {"type": "FixedPoint", "position": [1, 0, 0]},
              "arcPlot": {"color": "orange"}}]},
        {"name": "Lander", "center": "Sun", "trajectory": {"type": "FixedPoint", "position": [2, 0, 0]},
         "arcPlot": {"color": [1, "x", 0]}},
        {"type": "Visualizer", "tag": "to Sun", "body": "Probe",
         "style": {"type": "BodyDirection", "target": "Sun", "color": "orange"}},
        {"type": "Visualizer", "tag": "ecliptic", "body": "Probe", "style": {"type": "Plane", "color": "amber"}},
        {"type": "AnnotationScript", "name": "Notes", "color": "orange", "script": [
            {"startTime": 2451545.0, "endTime": 2451546.0, "text": "Launch"},
            {"startTime": 2451546.0, "endTime": 2451547.0, "text": "Cruise", "color": "orange"}]})");
    const std::string unread = "as a colour; using the default.\n";
    // The order is part of the check: for Probe the label, the trajectory plot, the radiation
    // scheme and then the arcs. An arc is numbered beside the item's name, whereas an interval or
    // a note is numbered after the key. A list value is quoted as compact JSON.
    EXPECT_EQ(log(),
        "Warning Item 'Probe': Cannot read label.color 'Orange' " + unread
            + "Warning Item 'Probe': Cannot read trajectoryPlot.color 'orange' " + unread
            + "Warning Item 'Probe': Cannot read color 'orange' of interval 2 of radiation.colorScheme " + unread
            + "Warning Item 'Probe' in arc 2: Cannot read arcPlot.color 'orange' " + unread
            + "Warning Item 'Lander': Cannot read arcPlot.color '[1,\"x\",0]' " + unread
            + "Warning Item 'Visualizer to Sun': Cannot read style.color 'orange' " + unread
            + "Warning Item 'Visualizer ecliptic': Cannot read style.color 'amber' " + unread
            + "Warning Item 'Notes': Cannot read color 'orange' " + unread
            + "Warning Item 'Notes': Cannot read color 'orange' of note 2 " + unread);
    // Each keeps its default, and the objects load.
    EXPECT_TRUE(plotOn("Sun", "arc-Probe-Sun-"));
    ASSERT_TRUE(catalog.findInfo("Probe"));
    // The unreadable colour in interval 2 must not cost the body its table.
    EXPECT_TRUE(catalog.findInfo("Probe")->radiationTable);
}

} // namespace
