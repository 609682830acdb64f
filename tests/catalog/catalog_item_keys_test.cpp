#include "app/catalog/catalog_item_keys.h"

#include "app/catalog/catalog_contents.h"
#include "app/catalog/catalog_loader.h"
#include "app/catalog/universe_catalog.h"
#include "tests/catalog/json_items.h"

#include "spice/SpiceUsr.h"
#include "tavril/scene/universe.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::jsonItem;

// A body about the origin with the given keys after its name; it loads
// without a message when they are right.
std::string probe(const std::string& keys)
{
    return R"({"name": "Probe", "center": "SSB", )" + keys + "}";
}

const char* const kOrbit = R"("type": "Keplerian", "semiMajorAxis": 7000, "period": 0.1)";

TEST(CatalogItemKeys, KeysNoReaderTakesAreWarnedWithTheItemAndWhereTheySit)
{
    struct Case {
        std::string catalog;
        std::string log;
        bool probeLoads;
    };
    const auto catalog = [](const std::string& items) { return R"({"version": "1.0", "items": [)" + items + "]}"; };
    const std::string prefix = "Warning Item 'Probe': ";
    const Case cases[] = {
        { catalog(probe(R"("trajectory": {)" + std::string(kOrbit) + R"(, "eccentricty": 0.3})")),
            prefix
                + "Unknown key \"eccentricty\" in the Keplerian trajectory; it is ignored (did you mean "
                  "\"eccentricity\"?).\n",
            true },
        { catalog(probe(R"("trajectory": {)" + std::string(kOrbit) + R"(, "Eccentricity": 0.3})")),
            prefix
                + "Unknown key \"Eccentricity\" in the Keplerian trajectory; it is ignored (did you mean "
                  "\"eccentricity\"?).\n",
            true },
        // A key of a rotation model, which a Keplerian orbit does not take.
        { catalog(probe(R"("trajectory": {)" + std::string(kOrbit) + R"(, "meridianAngle": 10})")),
            prefix + "Unknown key \"meridianAngle\" in the Keplerian trajectory; it is ignored.\n", true },
        { catalog(probe(R"("massa": "850 kg", "colour": "red")")),
            prefix + "Unknown key \"colour\" in the item; it is ignored.\n" + prefix
                + "Unknown key \"massa\" in the item; it is ignored (did you mean \"mass\"?).\n",
            true },
        { catalog(R"({"name": "Probe", "startTime": "1990-01-01", "arcs": [
                {"center": "SSB", "endTime": "2000-01-01", "startTime": "1995-01-01"},
                {"center": "SSB", "arcPlot": {"colour": "red"},
                 "bodyFrame": {"type": "TwoVector", "primaryAxis": "x", "secondaryAxis": "y",
                     "primary": {"type": "ConstantVector", "direction": [1, 0, 0]},
                     "secondary": {"type": "ConstantVector", "direction": [0, 1, 0], "frmae": "EclipticJ2000"}}}],
              "trajectory": {"type": "FixedPoint", "position": [1, 0, 0]}})"),
            "Warning Item 'Probe' in arc 1: Unknown key \"startTime\" in the arc; it is ignored.\n"
            "Warning Item 'Probe' in arc 2: Unknown key \"colour\" in the arcPlot; it is ignored (did you mean "
            "\"color\"?).\n"
            "Warning Item 'Probe' in arc 2: Unknown key \"frmae\" in the ConstantVector secondary of the TwoVector "
            "bodyFrame; it is ignored (did you mean \"frame\"?).\n"
                + prefix + "Key \"trajectory\" in the item is not read beside \"arcs\"; it is ignored.\n",
            true },
        { catalog(probe(R"("trajectory": {"type": "LinearCombination", "weights": [1, 1], "trajectories": [
                {"type": "FixedPoint", "position": [1, 0, 0]},
                {"type": "FixedPoint", "position": [0, 1, 0], "positon": [0, 2, 0]}]})")),
            prefix
                + "Unknown key \"positon\" in FixedPoint trajectory 2 of the LinearCombination trajectory; it is "
                  "ignored (did you mean \"position\"?).\n",
            true },
        { catalog(probe(R"("geometry": {"type": "ParticleSystem", "emitters": [
                {"lifetime": 10, "spawnRate": 5, "endTime": 2451546.0, "generator": {"type": "Point", "speed": [1, 0, 0]}}]})")),
            prefix
                + "Unknown key \"speed\" in the Point generator of emitter 1 of the ParticleSystem geometry; it is "
                  "ignored.\n",
            true },
        { catalog(probe("\"label\": {\"showtext\": false}") + R"(, {"type": "Visualizer", "tag": "axes",
                "body": "Probe", "style": {"type": "BodyAxes", "sise": 2}})"),
            // A visualizer is named by its tag, as its other messages name it.
            prefix + "Unknown key \"showtext\" in the label; it is ignored (did you mean \"showText\"?).\n"
                + "Warning Item 'Visualizer axes': Unknown key \"sise\" in the BodyAxes style; it is ignored (did you "
                  "mean \"size\"?).\n",
            true },
        // The catalog's own keys, with no item to name.
        { R"({"version": "1.0", "itmes": [], "items": [)" + probe(R"("visible": true)") + "]}",
            "Unknown key \"itmes\" in the catalog; it is ignored (did you mean \"items\"?).\n", true },
        // A type no reader knows is the reader's to tell: nothing of it is warned of.
        { catalog(probe(R"("trajectory": {"type": "Keplerain", "eccentricty": 0.3})")),
            "Error Item 'Probe': Unknown trajectory type 'Keplerain'\nError Item 'Probe': Invalid Trajectory\n"
            "Error Item 'Probe': Skipping body 'Probe' because of errors.\n",
            false },
        { catalog(R"({"type": "Body", "name": "Probe", "center": "SSB", "eccentricty": 0.3})"), "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.catalog);
        CatalogLoader loader(tavril::makeCounted<tavril::Universe>());
        UniverseCatalog universeCatalog;
        const auto contents = loader.loadCatalog(jsonItem(c.catalog), &universeCatalog, 1);
        EXPECT_EQ(loader.messageLog().toStdString(), c.log);
        EXPECT_EQ(contents->bodyNames.contains(QStringLiteral("Probe")), c.probeLoads);
    }
}

// Keys and names from a catalog are quoted on one line and cut: a line break
// in one writes no line of its own in the message log, and a long one does
// not fill it.
TEST(CatalogItemKeys, KeysAndNamesInMessagesAreCutAndEscaped)
{
    const std::string longKey(1 << 20, 'k');
    const std::string catalog = R"({"version": "1.0", "items": [
        {"name": "Probe", "center": "SSB", ")"
        + longKey + R"(": 1, "forged\nError Item 'Earth': x": 2},
        {"name": "Earth\nError Item 'Moon': forged", "center": "SSB", "mass": "heavy"},
        {"name": ")"
        + std::string(100, 'N') + R"(", "center": "SSB", "masss": 1}]})";
    CatalogLoader loader(tavril::makeCounted<tavril::Universe>());
    UniverseCatalog universeCatalog;
    const auto contents = loader.loadCatalog(jsonItem(catalog), &universeCatalog, 1);
    EXPECT_EQ(loader.messageLog().toStdString(),
        "Warning Item 'Probe': Unknown key \"forged\\nError Item 'Earth': x\" in the item; it is ignored.\n"
        "Warning Item 'Probe': Unknown key \""
            + std::string(60, 'k')
            + "...\" in the item; it is ignored.\n"
              "Warning Item 'Earth\\nError Item 'Moon': forged': Bad value given for mass; the body is loaded without "
              "a "
              "mass\n"
              "Warning Item '"
            + std::string(60, 'N')
            + "...': Unknown key \"masss\" in the item; it is ignored (did you "
              "mean \"mass\"?).\n");
    EXPECT_EQ(contents->bodyNames.size(), 3);
}

// A reader reads an object through the keys of its kind, the keys the
// warnings know: any other key reads as absent, as its warning says it is
// ignored, and a reader that asks for one stops a debug build.
TEST(CatalogObject, GivesTheKeysItsKindTakesAndNoOther)
{
    const char* const notListed = "which the keys of its kind do not list";
    const CatalogObject body(CatalogFamily::Item, jsonItem(R"({"name": "Probe", "center": "SSB", "massa": 1,
        "trajectory": {"type": "Keplerian", "period": "2 h", "position": [1, 0, 0]}})"));
    EXPECT_EQ(body.value(QStringLiteral("name")), QStringLiteral("Probe"));
    EXPECT_DEBUG_DEATH(EXPECT_FALSE(body.value(QStringLiteral("massa")).isValid()), notListed);
    // A body without arcs is its own arc.
    const CatalogObject arc = body.inlined();
    EXPECT_EQ(arc.value(QStringLiteral("center")), QStringLiteral("SSB"));
    EXPECT_DEBUG_DEATH(EXPECT_FALSE(body.contains(QStringLiteral("center"))), notListed);
    const CatalogObject orbit = arc.object(QStringLiteral("trajectory"));
    EXPECT_EQ(durationValue(orbit, QStringLiteral("period"), DurationUnit::Day, 0.0, nullptr), 7200.0);
    // A key of a FixedPoint trajectory, through the readings of catalog values too.
    EXPECT_DEBUG_DEATH(EXPECT_EQ(vectorValue(orbit, QStringLiteral("position"), Eigen::Vector3d::Zero(), nullptr),
                           Eigen::Vector3d::Zero()),
        notListed);
    EXPECT_DEBUG_DEATH(EXPECT_FALSE(isPresent(orbit, QStringLiteral("position"))), notListed);
    // The keys of an object are asked for as the table holds them: an object, not a list.
    EXPECT_DEBUG_DEATH(EXPECT_TRUE(arc.element(QStringLiteral("trajectory"), QVariant(), 1).isEmpty()), notListed);

    // Beside its arcs, a body's own arc keys are not read.
    const CatalogObject withArcs(CatalogFamily::Item,
        jsonItem(R"({"name": "Probe", "center": "SSB", "arcs": [{"center": "Earth", "endTime": 2451545.0}]})"));
    EXPECT_FALSE(withArcs.inlined().value(QStringLiteral("center")).isValid());
    const QVariantList arcs = withArcs.value(QStringLiteral("arcs")).toList();
    EXPECT_EQ(withArcs.element(QStringLiteral("arcs"), arcs.front(), 1).value(QStringLiteral("center")),
        QStringLiteral("Earth"));

    // An object of a type no reader knows holds all it has, for its reader to refuse.
    const CatalogObject unknown(
        CatalogFamily::Trajectory, jsonItem(R"({"type": "Keplerain", "eccentricty": 0.3, "period": 1})"));
    EXPECT_EQ(unknown.value(QStringLiteral("eccentricty")), 0.3);
}

// A key is named by the keys that lead to it from its item, or from the list
// element it is in, and that element by its word and number (from 1).
TEST(CatalogObject, NamesAKeyByWhereItSits)
{
    const CatalogObject body(CatalogFamily::Item, jsonItem(R"({"name": "Probe", "center": "SSB",
        "arcPlot": {"color": "red"}, "label": {"color": "red"}, "radiation": {"type": "Interpolated",
        "colorScheme": {"type": "Custom", "intervals": [{"color": "red"}, {"color": "blue"}]}}})"));
    const CatalogObject withArcs(
        CatalogFamily::Item, jsonItem(R"({"name": "Probe", "arcs": [{"center": "SSB", "arcPlot": {}}]})"));
    const CatalogObject scheme = body.object(QStringLiteral("radiation")).object(QStringLiteral("colorScheme"));
    const QVariantList intervals = scheme.value(QStringLiteral("intervals")).toList();
    const QVariantList arcs = withArcs.value(QStringLiteral("arcs")).toList();
    const CatalogObject secondArc = withArcs.element(QStringLiteral("arcs"), arcs.front(), 2);
    const struct {
        CatalogObject object;
        const char* key;
        const char* path;
        const char* element;
    } cases[] = {
        { body, "parent", "parent", "" },
        { body.object(QStringLiteral("label")), "color", "label.color", "" },
        { body.inlined().object(QStringLiteral("arcPlot")), "color", "arcPlot.color", "" },
        { secondArc, "endTime", "endTime", "arc 2" },
        { secondArc.object(QStringLiteral("arcPlot")), "color", "arcPlot.color", "arc 2" },
        { scheme, "startValue", "radiation.colorScheme.startValue", "" },
        { scheme.element(QStringLiteral("intervals"), intervals.back(), 2), "color", "color",
            "interval 2 of radiation.colorScheme" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.object.keyPath(QLatin1String(c.key)), QLatin1String(c.path)) << c.path;
        EXPECT_EQ(c.object.element(), QLatin1String(c.element)) << c.path;
    }
}

// The catalogs the program ships load without a warning of a key: every key
// they write is one a reader takes.
TEST(CatalogItemKeys, DataDirectoryCatalogsUseOnlyKeysTheReadersTake)
{
    int catalogs = 0;
    QDirIterator files(
        QStringLiteral(ORRELIS_DATA_DIR), { QStringLiteral("*.json") }, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        if (!file.readAll().contains("\"version\"")) {
            continue; // not a catalog: the gallery list, the star names
        }
        ++catalogs;
        CatalogLoader loader(tavril::makeCounted<tavril::Universe>());
        UniverseCatalog universeCatalog;
        const auto contents = loader.loadCatalogFile(path, &universeCatalog);
        loader.unloadSpiceKernels(contents->spiceKernels);
        for (const QString& line : loader.messageLog().split(QLatin1Char('\n'))) {
            EXPECT_FALSE(line.contains(QLatin1String(" key \"")) || line.contains(QLatin1String("Key \"")))
                << path.toStdString() << ": " << line.toStdString();
        }
    }
    EXPECT_GE(catalogs, 10);
}

} // namespace
