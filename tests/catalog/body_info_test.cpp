/*
 * Checks how catalog items become BodyInfo records: defaults, class names, values with units,
 * label and plot styles, and the list of child bodies. The loading tests wrap a piece of JSON in a
 * catalog object of a given family, hand it to the fixture's loader, then compare the record's
 * fields and often the loader's message log. That log grows across loads until it is cleared, so a
 * test either clears it between cases or expects the messages of its whole run. The last two tests
 * use no loader: they fill a record with children directly and watch the order and reference
 * counts.
 */
#include "app/catalog/body_info.h"

#include "app/catalog/catalog_loader.h"
#include "tavril/scene/body.h"
#include "tavril/scene/universe.h"
#include "tests/catalog/json_items.h"

#include <gtest/gtest.h>

namespace {

using testsupport::jsonItem;
using testsupport::jsonObject;

// GoogleTest builds a new fixture for each test, so each one starts with an empty message log and
// no data search path left by another.
class BodyInfoTest : public ::testing::Test {
protected:
    // Must stay declared before the loader: members are initialized in declaration order, and the
    // loader is constructed from this pointer.
    tavril::CountedPtr<tavril::Universe> universe { new tavril::Universe };
    CatalogLoader loader { universe };
};

// The fourth component of a loaded colour is 0, not 1, and the comparisons are exact over all four
// components.
const Eigen::Vector4f kWhite(1.0f, 1.0f, 1.0f, 0.0f);
const Eigen::Vector4f kRed(1.0f, 0.0f, 0.0f, 0.0f);

// Absent keys are not errors: an item with only a name still gives a record, with each field at
// its default and nothing logged.
TEST_F(BodyInfoTest, DefaultsWithoutKeys)
{
    const tavril::CountedPtr<BodyInfo> info
        = loader.loadBodyInfo(jsonObject(CatalogFamily::Item, R"({"name": "Rock"})"));
    // ASSERT rather than EXPECT, since the lines below dereference the pointer and must not run on
    // null.
    ASSERT_TRUE(info);
    EXPECT_EQ(info->bodyClass, BodyClass::Other);
    EXPECT_EQ(info->labelColor, kWhite);
    EXPECT_TRUE(info->labelTextShown);
    EXPECT_EQ(info->labelFadeSize, 0.0);
    EXPECT_EQ(info->plotColor, kWhite);
    EXPECT_EQ(info->plotSampleCount, 100);
    EXPECT_EQ(info->plotOpacity, 1.0f);
    EXPECT_EQ(info->plotLineWidth, 1.0f);
    EXPECT_EQ(info->plotDuration, 0.0);
    EXPECT_EQ(info->plotLead, 0.0);
    EXPECT_EQ(info->plotFade, 0.0);
    EXPECT_EQ(info->mass, 0.0);
    EXPECT_EQ(info->density, 0.0f);
    EXPECT_TRUE(info->description.isEmpty());
    EXPECT_TRUE(info->infoSource.isEmpty());
    EXPECT_EQ(loader.messageLog(), "");
}

TEST_F(BodyInfoTest, ClassesAreExactTexts)
{
    struct Case {
        const char* text;
        BodyClass bodyClass;
    } cases[] = {
        { "planet", BodyClass::Planet },
        { "dwarf planet", BodyClass::DwarfPlanet },
        { "satellite", BodyClass::Satellite },
        { "spacecraft", BodyClass::Spacecraft },
        { "asteroid", BodyClass::Asteroid },
        { "reference point", BodyClass::ReferencePoint },
        { "star", BodyClass::Star },
        { "sensor", BodyClass::Sensor },
        { "observation", BodyClass::Observation },
        { "other", BodyClass::Other },
        { "Planet", BodyClass::Other },
        { "comet", BodyClass::Other },
    };
    // The match is case sensitive, and a text that matches no class gives Other instead of
    // failing: "planet" is Planet, but "Planet" and "comet" are both Other.
    for (const Case& c : cases) {
        EXPECT_EQ(parseBodyClass(c.text), c.bodyClass) << c.text;
    }
    // The same rule seen through the loader, where a class that is a number instead of a text also
    // ends as Other.
    EXPECT_EQ(
        loader.loadBodyInfo(jsonObject(CatalogFamily::Item, R"({"class": "Planet"})"))->bodyClass, BodyClass::Other);
    EXPECT_EQ(loader.loadBodyInfo(jsonObject(CatalogFamily::Item, R"({"class": "star"})"))->bodyClass, BodyClass::Star);
    EXPECT_EQ(loader.loadBodyInfo(jsonObject(CatalogFamily::Item, R"({"class": 1})"))->bodyClass, BodyClass::Other);
}

TEST_F(BodyInfoTest, ValuesAndTheirMessages)
{
    // This path is put before a relative infoSource, so "docs/probe.html" becomes
    // "/catalogs/mission/docs/probe.html". "help:earth" and the absolute "/abs/probe.html" come
    // through unchanged.
    loader.setDataSearchPath("/catalogs/mission");
    struct Case {
        const char* item;
        double mass;
        // Density is a float, so "1e40", which a double could hold, is beyond its range and counts
        // as a bad value. Mass is a double and takes 5.9721986e24, but "1e999 kg" is too large
        // even for that. A null mass reads as absent and gives no message.
        float density;
        const char* infoSource;
        const char* log;
    } cases[] = {
        { R"({"mass": "1 Mearth"})", 5.9721986e24, 0.0f, "", "" },
        { R"({"mass": 1200, "density": 5.5})", 1200.0, 5.5f, "", "" },
        { R"({"mass": "heavy"})", 0.0, 0.0f, "", "Bad value given for mass; the body is loaded without a mass\n" },
        { R"({"mass": "1e999 kg", "density": "dense"})", 0.0, 0.0f, "",
            "Bad value given for mass; the body is loaded without a mass\nBad value given for density; the body is "
            "loaded without a density\n" },
        { R"({"mass": null, "density": "1e40"})", 0.0, 0.0f, "",
            "Bad value given for density; the body is loaded without a density\n" },
        { R"({"infoSource": "help:earth"})", 0.0, 0.0f, "help:earth", "" },
        { R"({"infoSource": "docs/probe.html"})", 0.0, 0.0f, "/catalogs/mission/docs/probe.html", "" },
        { R"({"infoSource": "/abs/probe.html", "description": "A probe"})", 0.0, 0.0f, "/abs/probe.html", "" },
        { R"({"radiation": {"source": "dose.rad"}})", 0.0, 0.0f, "",
            "Radiation Model definition is missing type.\nUnknown Radiation Model type ''\nThe body is loaded without a "
            "radiation model.\n" },
        // A radiation value that is no object is told, with its kind.
        { R"({"radiation": "dose.rad"})", 0.0, 0.0f, "",
            "radiation 'dose.rad' is text, not an object; the body is loaded without a radiation model.\n" },
    };
    for (const Case& c : cases) {
        // Without this, each case would also see the messages of the cases before it, and the
        // exact comparison of the log would fail.
        loader.clearMessageLog();
        const tavril::CountedPtr<BodyInfo> info = loader.loadBodyInfo(jsonObject(CatalogFamily::Item, c.item));
        EXPECT_EQ(info->mass, c.mass) << c.item;
        EXPECT_EQ(info->density, c.density) << c.item;
        EXPECT_EQ(info->infoSource, c.infoSource) << c.item;
        EXPECT_EQ(loader.messageLog(), c.log) << c.item;
    }
    // The table has no column for the description, so it is checked apart.
    EXPECT_EQ(
        loader.loadBodyInfo(jsonObject(CatalogFamily::Item, R"({"description": "A probe"})"))->description, "A probe");
}

// The log is not cleared anywhere in this test: the colour, label and plot steps add to one log,
// compared as a whole at the end. Adding or moving a case therefore also changes the expected
// list.
TEST_F(BodyInfoTest, LabelAndPlotStyles)
{
    struct Case {
        const char* item;
        Eigen::Vector4f labelColor;
        Eigen::Vector4f plotColor;
    } colorCases[] = {
        { R"({"label": {"color": "red"}})", kRed, kRed },
        { R"({"label": {"color": "red"}, "trajectoryPlot": {"color": "#0000ff"}})", kRed, { 0.0f, 0.0f, 1.0f, 0.0f } },
        { R"({"label": {"color": "no colour"}, "trajectoryPlot": {"color": "nor this"}})", kWhite, kWhite },
        { R"({"label": "red"})", kWhite, kWhite },
    };
    // The plot takes the label's colour when it has none of its own: a red label alone gives a red
    // plot, while "#0000ff" in trajectoryPlot overrides it. A colour that cannot be read leaves
    // white.
    for (const Case& c : colorCases) {
        const tavril::CountedPtr<BodyInfo> info = loader.loadBodyInfo(jsonObject(CatalogFamily::Item, c.item));
        EXPECT_EQ(info->labelColor, c.labelColor) << c.item;
        EXPECT_EQ(info->plotColor, c.plotColor) << c.item;
    }

    // One record is loaded twice, which shows that a second style overwrites the first: fadeSize
    // goes from 0 to 2.5, and showText accepts the number 1 as true.
    BodyInfo label;
    loader.loadLabelStyle(&label, jsonObject(CatalogFamily::Label, R"({"fadeSize": "many", "showText": false})"));
    EXPECT_EQ(label.labelFadeSize, 0.0);
    EXPECT_FALSE(label.labelTextShown);
    loader.loadLabelStyle(&label, jsonObject(CatalogFamily::Label, R"({"fadeSize": 2.5, "showText": 1})"));
    EXPECT_EQ(label.labelFadeSize, 2.5);
    EXPECT_TRUE(label.labelTextShown);

    struct PlotCase {
        const char* style;
        int sampleCount;
        float lineWidth;
        double duration;
        double lead;
        double fade;
        float opacity;
    } plotCases[] = {
        { R"({"sampleCount": 1000000, "duration": 2, "lead": "1 h", "fade": 2, "lineWidth": 3, "opacity": 0.5})",
            200000, 3.0f, 172800.0, 3600.0, 1.0, 0.5f },
        // A zero or missing duration keeps the previous one; the others fall back as they read.
        { R"({"sampleCount": 10, "duration": 0, "fade": -1, "lineWidth": "wide", "opacity": "nan"})", 100, 1.0f,
            172800.0, 3600.0, 0.0, 1.0f },
        { R"({"sampleCount": "x", "duration": "3 h", "lead": "soon", "fade": "0.25"})", 100, 1.0f, 10800.0, 0.0,
            0.25, 1.0f },
        { R"({"sampleCount": 1e30, "lineWidth": [2], "opacity": {}})", 200000, 1.0f, 10800.0, 0.0, 0.25, 1.0f },
        { R"({"sampleCount": 150.9, "lineWidth": 2, "opacity": 0.5})", 150, 2.0f, 10800.0, 0.0, 0.25, 0.5f },
        // A value of another kind than a number or a text leaves what is stored.
        { R"({"sampleCount": [300], "lineWidth": [4], "fade": {}, "opacity": [0.1]})", 150, 2.0f, 10800.0, 0.0, 0.25,
            0.5f },
        { R"({"lineWidth": 1e300, "opacity": "-1e39"})", 150, 1.0f, 10800.0, 0.0, 0.25, 1.0f },
    };
    // One record passes through all the rows, so their order matters and a row's expected values
    // can come from an earlier one. The first row's duration of 2 is in days, 2 * 86400 = 172800
    // s, and survives the zero in the second row until "3 h" makes it 10800. Likewise the lead of
    // 3600 stays until "soon" resets it to 0. A fade of 2 is limited to 1 and -1 to 0, and a
    // sampleCount of 150.9 is cut to 150.
    BodyInfo plot;
    for (const PlotCase& c : plotCases) {
        loader.loadTrajectoryPlot(&plot, jsonObject(CatalogFamily::TrajectoryPlot, c.style));
        EXPECT_EQ(plot.plotSampleCount, c.sampleCount) << c.style;
        EXPECT_EQ(plot.plotLineWidth, c.lineWidth) << c.style;
        EXPECT_EQ(plot.plotDuration, c.duration) << c.style;
        EXPECT_EQ(plot.plotLead, c.lead) << c.style;
        EXPECT_EQ(plot.plotFade, c.fade) << c.style;
        EXPECT_EQ(plot.plotOpacity, c.opacity) << c.style;
    }
    // Each value that does not read, or a count outside its range or a style that is no object ("!"), is warned
    // of, naming its key and itself.
    const QStringList unread = {
        "label.color 'no colour' as a colour",
        "trajectoryPlot.color 'nor this' as a colour",
        "!label 'red' is text, not an object; the label keeps its default style.",
        "fadeSize 'many' as a number",
        "!sampleCount '1000000' is outside 100 to 200000; using 200000.",
        "!sampleCount '10' is outside 100 to 200000; using 100.",
        "lineWidth 'wide' as a number",
        "opacity 'nan' as a number",
        "sampleCount 'x' as a number",
        "lead 'soon' as a duration (a plain number, or one with ms, s, m, h, d, y or a)",
        "!sampleCount '1e+30' is outside 100 to 200000; using 200000.",
        "lineWidth '[2]' as a number",
        "opacity '{}' as a number",
        "sampleCount '[300]' as a number",
        "lineWidth '[4]' as a number",
        "fade '{}' as a number",
        "opacity '[0.1]' as a number",
        "lineWidth '1e+300' as a number",
        "opacity '-1e39' as a number",
    };
    // An entry with "!" is the full message; the others are only its middle part, so "fadeSize
    // 'many' as a number" becomes "Cannot read fadeSize 'many' as a number; using the default."
    QString expected;
    for (const QString& what : unread) {
        expected += what.startsWith('!') ? what.mid(1) + "\n" : "Cannot read " + what + "; using the default.\n";
    }
    // The order counts too, by case and then by key within a case. The limited fades and the zero
    // duration have no entry, because they are adjusted without a message.
    EXPECT_EQ(loader.messageLog().toStdString(), expected.toStdString());
}

TEST_F(BodyInfoTest, ChildrenKeepItemOrderWithinAClass)
{
    tavril::CountedPtr<BodyInfo> info(new BodyInfo);
    std::vector<tavril::CountedPtr<tavril::Body>> bodies;
    const BodyClass classes[] = { BodyClass::Sensor, BodyClass::Spacecraft, BodyClass::Sensor, BodyClass::Sensor };
    for (BodyClass bodyClass : classes) {
        bodies.emplace_back(new tavril::Body);
        info->addChild(bodies.back().get(), bodyClass);
    }
    // Starts with the spacecraft already in the list to show that childrenOfClass replaces the
    // contents: if it appended, bodies[1] would still stand first.
    std::vector<tavril::Body*> children { bodies[1].get() };
    info->childrenOfClass(BodyClass::Sensor, &children);
    EXPECT_EQ(children, std::vector<tavril::Body*>({ bodies[0].get(), bodies[2].get(), bodies[3].get() }));
    // A class with no children empties the list instead of leaving the previous result in it.
    info->childrenOfClass(BodyClass::Planet, &children);
    EXPECT_TRUE(children.empty());

    // Children are counted: they live while the record lists them.
    tavril::Body* first = bodies[0].get();
    // Drops the test's own references. From here the raw pointer is valid only because the record
    // still holds the body, which is the single count expected next.
    bodies.clear();
    EXPECT_EQ(first->refCount(), 1);
    info->childrenOfClass(BodyClass::Sensor, &children);
    EXPECT_EQ(children.front(), first);
}

// A child recorded again, as its catalog is loaded again, stays one child in
// its place, or moves with its class; children that pass a test (those that
// left the scene) can be dropped.
TEST_F(BodyInfoTest, AChildRecordedAgainIsListedOnce)
{
    tavril::CountedPtr<BodyInfo> info(new BodyInfo);
    const tavril::CountedPtr<tavril::Body> a(new tavril::Body);
    const tavril::CountedPtr<tavril::Body> b(new tavril::Body);
    // Uses a new vector on each call, so one result cannot leak into the next check.
    const auto childrenOf = [&info](BodyClass bodyClass) {
        std::vector<tavril::Body*> children;
        info->childrenOfClass(bodyClass, &children);
        return children;
    };
    info->addChild(a.get(), BodyClass::Sensor);
    info->addChild(b.get(), BodyClass::Sensor);
    // Recording a again in the same class must change nothing: a second entry would give a, b, a,
    // and moving it to the end would give b, a.
    info->addChild(a.get(), BodyClass::Sensor);
    EXPECT_EQ(childrenOf(BodyClass::Sensor), std::vector<tavril::Body*>({ a.get(), b.get() }));
    // A new class moves the child: b must leave the sensors as well as appear among the
    // spacecraft.
    info->addChild(b.get(), BodyClass::Spacecraft);
    EXPECT_EQ(childrenOf(BodyClass::Sensor), std::vector<tavril::Body*>({ a.get() }));
    EXPECT_EQ(childrenOf(BodyClass::Spacecraft), std::vector<tavril::Body*>({ b.get() }));

    // The test compares addresses, so it picks out a alone, and b must remain in its own class.
    info->removeChildren([&a](const tavril::Entity& entity) { return &entity == a.get(); });
    EXPECT_TRUE(childrenOf(BodyClass::Sensor).empty());
    EXPECT_EQ(childrenOf(BodyClass::Spacecraft), std::vector<tavril::Body*>({ b.get() }));
    // Only the handle in this test is left, so removal gave back the record's reference and
    // recording a twice left no extra count behind.
    EXPECT_EQ(a->refCount(), 1);
}

} // namespace
