/*
 * Tests annotation scripts from two sides: notes added by hand and looked up by time, and scripts
 * read from JSON by a CatalogLoader. The tree tests check how entries split around a node's centre
 * and in which order they come back, with a linear scan over random intervals as the reference.
 * The reader tests share a fixture that holds the loader, and compare loaded fields, note times
 * and exact log messages.
 */
#include "app/catalog/annotation_script.h"

#include "app/catalog/catalog_loader.h"
#include "app/catalog/universe_catalog.h"
#include "tests/catalog/json_items.h"

#include "tavril/scene/universe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using tavril::CountedPtr;
using testsupport::jsonItem;
using testsupport::jsonObject;

// Sets only the text and the line index and leaves the colour fields at their defaults. The
// default of -1 is also what the reader test expects for a note without lineIndex.
AnnotationText note(const QString& text, int lineIndex = -1)
{
    AnnotationText payload;
    payload.text = text;
    payload.lineIndex = lineIndex;
    return payload;
}

std::vector<QString> texts(const std::vector<const AnnotationText*>& payloads)
{
    std::vector<QString> result;
    for (const AnnotationText* payload : payloads) {
        result.push_back(payload->text);
    }
    return result;
}

TEST(AnnotationScript, HandMadeTreeSplitsAtTheCentre)
{
    AnnotationScript script("s");
    // A script without entries, and with no index built yet, must answer a query with an empty
    // list.
    EXPECT_TRUE(script.activeEntries(0.5).empty());
    // The later note goes in first and with its bounds reversed, so the script has to put right
    // both the order of the notes and the order of the two times.
    script.addEntry(note("second"), 10.0, 9.0);
    script.addEntry(note("first"), 0.0, 1.0);
    script.buildIndex();

    EXPECT_TRUE(script.activeEntries(5.0).empty());
    EXPECT_EQ(texts(script.activeEntries(0.5)), std::vector<QString>({ "first" }));
    EXPECT_EQ(texts(script.activeEntries(9.5)), std::vector<QString>({ "second" }));
    // Both bounds belong to a note, also when its times were given the wrong way round.
    EXPECT_EQ(texts(script.activeEntries(9.0)), std::vector<QString>({ "second" }));
    EXPECT_EQ(texts(script.activeEntries(10.0)), std::vector<QString>({ "second" }));
    EXPECT_EQ(texts(script.activeEntries(0.0)), std::vector<QString>({ "first" }));

    std::vector<AnnotationEntry> entries { { 0.0, 1.0, note("a") }, { 9.0, 10.0, note("b") } };
    const auto root = AnnotationIntervalTree::build(entries);
    ASSERT_TRUE(root);
    // Neither interval contains the centre 5.0, so the root keeps no entries: 0 to 1 ends before
    // it and goes left, 9 to 10 starts after it and goes right.
    EXPECT_EQ(root->center, 5.0);
    EXPECT_TRUE(root->entries.empty());
    ASSERT_TRUE(root->left && root->right);
    EXPECT_EQ(root->left->entries.front().payload.text, "a");
    EXPECT_EQ(root->right->entries.front().payload.text, "b");
}

// The documented order: left subtree, then the node's entries by (start, end, text), then the right subtree.
void collectInOrder(const AnnotationIntervalNode* node, double t, std::vector<const AnnotationEntry*>* result)
{
    if (!node) {
        return;
    }
    // The left subtree holds intervals that end before the centre, so none of them can contain a t
    // at or past it. At t equal to the centre neither subtree is visited.
    if (t < node->center) {
        collectInOrder(node->left.get(), t, result);
    }
    // Tests both bounds of each entry and does not stop early, so the walk stays a plain reference
    // whatever shortcut query takes.
    for (const AnnotationEntry& entry : node->entries) {
        if (entry.start <= t && t <= entry.end) {
            result->push_back(&entry);
        }
    }
    if (t > node->center) {
        collectInOrder(node->right.get(), t, result);
    }
}

TEST(AnnotationScript, QueriesMatchABruteForceScan)
{
    // The fixed seed repeats the same intervals on every run with the same standard library.
    std::mt19937 random(24);
    std::uniform_int_distribution<int> grid(0, 400);
    std::uniform_int_distribution<int> shape(0, 9);
    std::vector<AnnotationEntry> entries;
    for (int i = 0; i < 3000; ++i) {
        // Times are multiples of 0.25 from 0 to 100. Binary floating point holds these exactly, so
        // a query time can equal a bound, and many entries share one.
        const double a = grid(random) * 0.25;
        // Of the ten equally likely values, 0 and 1 leave a point, 2 to 7 draw a second grid time,
        // and 8 and 9 give a span of 100.
        const int kind = shape(random);
        double b = a; // a point interval
        if (kind >= 2 && kind < 8) {
            b = grid(random) * 0.25;
        } else if (kind >= 8) {
            b = a + 100.0; // long spans nest the short ones
        }
        // The second grid time may be the smaller one, hence min and max. With 500 texts over 3000
        // entries each text occurs six times, so a text alone does not identify an entry.
        entries.push_back({ std::min(a, b), std::max(a, b), note(QString::number(i % 500)) });
    }
    // Duplicates, equal in all three keys.
    entries.push_back(entries[5]);
    entries.push_back(entries[5]);

    AnnotationScript script("random");
    for (const AnnotationEntry& entry : entries) {
        // The end is passed before the start, so each entry with a length also exercises the
        // swapping of reversed times.
        script.addEntry(entry.payload, entry.end, entry.start);
    }
    script.buildIndex();
    AnnotationIntervalTree tree;
    for (const AnnotationEntry& entry : entries) {
        // A second index over the same entries gives access to the nodes through root, which the
        // ordered walk needs.
        tree.addPending(entry);
    }
    tree.build();

    // Every quarter step hits bounds exactly; the eighths fall between them.
    for (int step = -8; step <= 8 * 100 + 8; ++step) {
        // Runs from -1 to 101, one unit beyond the range of start times on either side. Multiples
        // of 0.125 are exact too, so the comparisons carry no rounding.
        const double t = step * 0.125;
        std::vector<std::tuple<double, double, QString>> expected;
        for (const AnnotationEntry& entry : entries) {
            if (entry.start <= t && t <= entry.end) {
                expected.emplace_back(entry.start, entry.end, entry.payload.text);
            }
        }
        std::vector<std::tuple<double, double, QString>> actual;
        std::vector<const AnnotationText*> payloads;
        tree.query(t, &payloads);
        std::vector<const AnnotationEntry*> ordered;
        collectInOrder(tree.root(), t, &ordered);
        // This has to stop the test on failure, because the loop below indexes payloads by the
        // size of ordered.
        ASSERT_EQ(payloads.size(), ordered.size()) << t;
        for (std::size_t i = 0; i < ordered.size(); ++i) {
            // Compares addresses rather than texts: the query must point into the tree's own
            // entries, in the documented order, and equal texts would hide two entries that
            // changed places.
            EXPECT_EQ(payloads[i], &ordered[i]->payload) << t;
            actual.emplace_back(ordered[i]->start, ordered[i]->end, ordered[i]->payload.text);
        }
        // One list is in insertion order and the other in tree order. Sorting leaves only the
        // contents to compare, and duplicates still count separately.
        std::sort(expected.begin(), expected.end());
        std::sort(actual.begin(), actual.end());
        ASSERT_EQ(actual, expected) << t;
        EXPECT_EQ(script.activeEntries(t).size(), expected.size()) << t;
    }
}

TEST(AnnotationScript, NodesAreSortedByStartEndAndText)
{
    // All four intervals cover 2 to 7 and are expected together in the root. "z" comes first with
    // start 1, "c" next with end 7, and "a" and "b" tie on both times, so the text decides.
    std::vector<AnnotationEntry> entries { { 2.0, 8.0, note("b") }, { 1.0, 9.0, note("z") }, { 2.0, 8.0, note("a") },
        { 2.0, 7.0, note("c") } };
    const auto root = AnnotationIntervalTree::build(entries);
    ASSERT_TRUE(root);
    std::vector<QString> order;
    for (const AnnotationEntry& entry : root->entries) {
        order.push_back(entry.payload.text);
    }
    EXPECT_EQ(order, std::vector<QString>({ "z", "c", "a", "b" }));
    // No entries give a null root, not an empty node.
    EXPECT_FALSE(AnnotationIntervalTree::build({}));
}

class AnnotationScriptReaderTest : public ::testing::Test {
protected:
    // Adds the type that the test texts leave out and calls the script loader directly. The log is
    // cleared first, so that messageLog then holds the messages of this read alone.
    CountedPtr<AnnotationScript> read(const std::string& text)
    {
        loader.clearMessageLog();
        QVariantMap item = jsonItem(text);
        item.insert(QStringLiteral("type"), QStringLiteral("AnnotationScript"));
        return loader.loadAnnotationScript(CatalogObject(CatalogFamily::Item, item));
    }

    // Declared before loader because members are initialised in declaration order and loader's
    // initialiser uses it.
    CountedPtr<tavril::Universe> universe { new tavril::Universe };
    CatalogLoader loader { universe };
};

TEST_F(AnnotationScriptReaderTest, ReadsScriptsAndNotes)
{
    const CountedPtr<AnnotationScript> script = read(R"({"name": "Mission", "color": [0.5, 0.25, 1],
        "textPosition": [0.1, 0.9], "textAlignment": "left", "script": [
        {"startTime": 2451545.0, "endTime": 2451544.0, "text": "swapped", "color": "#ff0000"},
        {"startTime": 2451545.0, "duration": "2 m", "text": "two minutes", "lineIndex": 3}]})");
    ASSERT_TRUE(script);
    EXPECT_EQ(loader.messageLog(), "");
    EXPECT_EQ(script->name(), "Mission");
    EXPECT_EQ(script->color(), Eigen::Vector3f(0.5f, 0.25f, 1.0f));
    EXPECT_FALSE(script->defaultPosition);
    EXPECT_EQ(script->textPosition, Eigen::Vector2f(0.1f, 0.9f));
    EXPECT_EQ(script->textAlignment, AnnotationScript::AlignLeft);
    // Lines count from 1 in the JSON and from 0 in memory, so 3 becomes 2.
    EXPECT_EQ(script->highestLineIndex(), 2);

    // Julian date 2451545.0 is t = 0 and one day is 86400 s. "swapped" therefore runs from -86400
    // to 0 once its times are put in order, and "two minutes" from 0 to 120; both include 0.
    EXPECT_EQ(texts(script->activeEntries(-86400.0)), std::vector<QString>({ "swapped" }));
    const std::vector<const AnnotationText*> both = script->activeEntries(0.0);
    ASSERT_EQ(texts(both), std::vector<QString>({ "swapped", "two minutes" }));
    EXPECT_FALSE(both[0]->usesScriptColor);
    EXPECT_EQ(both[0]->color, Eigen::Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(both[0]->lineIndex, -1);
    EXPECT_TRUE(both[1]->usesScriptColor);
    EXPECT_EQ(both[1]->lineIndex, 2);
    EXPECT_EQ(texts(script->activeEntries(120.0)), std::vector<QString>({ "two minutes" }));
    EXPECT_TRUE(script->activeEntries(120.001).empty());

    // An unreadable colour is not fatal: the script still loads, in white, and the log says so.
    const CountedPtr<AnnotationScript> empty = read(R"({"name": "Empty", "color": "no colour", "script": []})");
    ASSERT_TRUE(empty);
    EXPECT_EQ(loader.messageLog().toStdString(), "Cannot read color 'no colour' as a colour; using the default.\n");
    EXPECT_TRUE(empty->defaultPosition);
    EXPECT_EQ(empty->textAlignment, AnnotationScript::AlignCenter);
    EXPECT_EQ(empty->color(), Eigen::Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(empty->highestLineIndex(), -1);
    EXPECT_TRUE(empty->activeEntries(0.0).empty());
}

TEST_F(AnnotationScriptReaderTest, LineIndicesAreCheckedBeforeNarrowing)
{
    // The refused marker is -2 because -1 already means that a note names no line. The largest
    // accepted value is 10000. The value 4294967297 is 2^32 + 1, which cut to 32 bits would become
    // 1 and pass as a valid line, so the range has to be checked on the wide value.
    struct Case {
        const char* value;
        int lineIndex; // -2: refused
    } cases[] = {
        { "1", 0 },
        { "2", 1 },
        { "\"3\"", 2 },
        { "10000", 9999 },
        { "0", -2 },
        { "-1", -2 },
        { "1.5", -2 },
        { "10001", -2 },
        { "2147483648", -2 },
        { "4294967297", -2 },
        { "\"many\"", -2 },
        { "[1]", -2 },
    };
    for (const Case& c : cases) {
        // The value is pasted into the JSON as it stands, which is why the string cases carry
        // their own quotes.
        const CountedPtr<AnnotationScript> script = read(std::string(R"({"name": "s", "script": [
            {"startTime": 2451545.0, "duration": "1 s", "text": "t", "lineIndex": )")
            + c.value + "}]}");
        if (c.lineIndex == -2) {
            // One bad line index refuses the whole script, not just its note.
            EXPECT_FALSE(script) << c.value;
            EXPECT_EQ(loader.messageLog(), "AnnotationScript 'lineIndex' is not a positive integer\n") << c.value;
            continue;
        }
        ASSERT_TRUE(script) << c.value;
        // Stops here on failure, since front on an empty list is undefined.
        ASSERT_EQ(script->activeEntries(0.0).size(), 1u);
        EXPECT_EQ(script->activeEntries(0.0).front()->lineIndex, c.lineIndex) << c.value;
        EXPECT_EQ(script->highestLineIndex(), c.lineIndex) << c.value;
    }
}

TEST_F(AnnotationScriptReaderTest, RefusedItems)
{
    // Hides the note function within this test. Two cases put this valid entry ahead of a bad one,
    // to show that a good first note does not save the script.
    const std::string note = R"({"startTime": 2451545.0, "duration": "1 s", "text": "t"})";
    struct Case {
        std::string item;
        QString message;
    } cases[] = {
        { R"({"script": []})", "AnnotationScript is missing name" },
        { R"({"name": 5, "script": []})", "AnnotationScript 'name' attribute is not a string" },
        { R"({"name": "s", "textPosition": [1], "script": []})", "AnnotationScript 'textPosition' is not a point" },
        { R"({"name": "s", "textAlignment": "Center", "script": []})",
            "Unrecognized text alignment 'Center' for AnnotationScript" },
        { R"({"name": "s"})", "AnnotationScript is missing 'script' attribute" },
        { R"({"name": "s", "script": {}})", "AnnotationScript 'script' attribute is not a list" },
        { R"({"name": "s", "script": [)" + note + ", 3]}", "AnnotationScript script entry is not a map" },
        { R"({"name": "s", "script": [{"duration": "1 s", "text": "t"}]})", "AnnotationScript:  No startTime specified" },
        { R"({"name": "s", "script": [{"startTime": "soon", "duration": "1 s", "text": "t"}]})",
            "AnnotationScript:  Invalid startTime specified. Cannot read startTime 'soon' of note 1 as a date (yyyy-mm-dd hh:mm, ISO 8601 or a Julian date)." },
        { R"({"name": "s", "script": [{"startTime": 2451545.0, "endTime": "later", "text": "t"}]})",
            "AnnotationScript:  Invalid endTime specified. Cannot read endTime 'later' of note 1 as a date (yyyy-mm-dd hh:mm, ISO 8601 or a Julian date)." },
        { R"({"name": "s", "script": [{"startTime": 2451545.0, "duration": 5, "text": "t"}]})",
            "AnnotationScript:  Invalid duration specified. Cannot read duration '5' of note 1 as a duration (a number "
            "with ms, s, m, h, d, y or a)." },
        { R"({"name": "s", "script": [{"startTime": 2451545.0, "text": "t"}]})",
            "AnnotationScript:  Either endTime or duration must be specified for each annotation" },
        { R"({"name": "s", "script": [)" + note + R"(, {"startTime": 2451545.0, "duration": "1 s", "text": 7}]})",
            "AnnotationScript:  'text' field missing or not a string" },
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(read(c.item)) << c.item;
        // Compares the whole log, so each refusal must leave exactly one message and nothing after
        // its newline.
        EXPECT_EQ(loader.messageLog(), c.message + "\n") << c.item;
    }
}

TEST_F(AnnotationScriptReaderTest, CatalogItemsRegisterScripts)
{
    UniverseCatalog catalog;
    const auto contents = loader.loadCatalog(jsonItem(R"({"version": "1.0", "items": [
        {"type": "AnnotationScript", "name": "B", "script": []},
        {"type": "AnnotationScript", "name": "Broken", "script": [{"text": "t"}]},
        {"type": "AnnotationScript", "name": "A", "script": []}]})"),
        &catalog, 0);
    // The broken item is logged under its name and does not keep the items after it from loading.
    EXPECT_EQ(loader.messageLog(), "Error Item 'Broken': AnnotationScript:  No startTime specified\n");
    // The contents list names in the order of the file, while the catalog returns them sorted.
    EXPECT_EQ(contents->annotationScriptNames, QStringList({ "B", "A" }));
    EXPECT_EQ(catalog.annotationScriptNames(), QStringList({ "A", "B" }));
    EXPECT_FALSE(catalog.findAnnotationScript("Broken"));
    catalog.removeAnnotationScript("A");
    EXPECT_EQ(catalog.annotationScriptNames(), QStringList({ "B" }));
}

} // namespace
