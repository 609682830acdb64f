// The Moon's feature catalog: the tool on small samples in the layout of the
// placemark lists of marble-qt-data, and the catalog scripts/prepare-data.sh
// made from the package itself.

#include "tests/tools/data_tool.h"

#include "app/catalog/catalog_loader.h"
#include "app/catalog/universe_catalog.h"
#include "common/constants.h"
#include "tavril/geometry/world_geometry.h"
#include "tavril/scene/body.h"
#include "tavril/scene/universe.h"
#include "tavril/visualizers/feature_label_set_geometry.h"
#include "tavril/visualizers/local_visualizer.h"
#include "tests/support/scene_builders.h"
#include "tests/support/scratch_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

struct PlacedFeature {
    double latitude; // degrees, planetocentric
    double longitude; // degrees, east-positive
    double diameter; // km
};

// Loads a feature catalog onto a body with the globe data/solarsys.json
// gives it, as the main window loads it after the solar system.
class BodyLoad {
public:
    explicit BodyLoad(const char* name)
        : m_loader(tavril::makeCounted<tavril::Universe>())
    {
        auto globe = tavril::makeCounted<tavril::WorldGeometry>();
        globe->setEllipsoidAxes((2.0 * datatest::solarSystemRadii(QLatin1String(name))).cast<float>());
        m_body = testsupport::makeFixedBody(name, Eigen::Vector3d::Zero(), globe);
        m_catalog.addBody(QLatin1String(name), m_body.get(), nullptr);
    }

    // The loader's message log of the catalog's load.
    QString load(const QString& path)
    {
        m_loader.setDataSearchPath(QFileInfo(path).absolutePath());
        m_loader.clearMessageLog();
        m_loader.loadCatalogFile(path, &m_catalog);
        return m_loader.messageLog();
    }

    // The labels on the body by name, at the latitude and longitude their
    // body-fixed positions point to.
    std::map<QString, PlacedFeature> features() const
    {
        std::map<QString, PlacedFeature> placed;
        auto* visualizer = dynamic_cast<tavril::LocalVisualizer*>(m_body->visualizer("surface features"));
        auto* labels = visualizer ? dynamic_cast<tavril::FeatureLabelSetGeometry*>(visualizer->geometry()) : nullptr;
        if (!labels) {
            ADD_FAILURE() << "no surface features on " << m_body->name();
            return placed;
        }
        for (const auto& feature : labels->features()) {
            const Eigen::Vector3d p = feature.position.cast<double>();
            placed[QString::fromStdString(feature.label)] = { std::atan2(p.z(), p.head<2>().norm()) / kRadiansPerDegree,
                std::atan2(p.y(), p.x()) / kRadiansPerDegree, 2.0 * double(feature.size) };
        }
        return placed;
    }

private:
    CatalogLoader m_loader;
    UniverseCatalog m_catalog;
    tavril::CountedPtr<tavril::Body> m_body;
};

// The tool's run on three lists written here, into files.path("data").
datatest::ToolRun runFeatureTool(testsupport::ScratchDirectory& files, const QByteArray& terrain,
    const QByteArray& sites, const QByteArray& nomenclature)
{
    return datatest::runPythonTool(QStringLiteral("make_feature_labels.py"),
        { QStringLiteral("--moon-terrain"), files.write(QStringLiteral("moonterrain.cache"), terrain),
            QStringLiteral("--moon-landing-sites"), files.write(QStringLiteral("moonlandingsites.cache"), sites),
            QStringLiteral("--nomenclature"), files.write(QStringLiteral("nomenclature.dat"), nomenclature),
            files.path(QStringLiteral("data")) });
}

} // namespace

// Every place a catalog keeps, in list order, with the list's diameter or
// the stated rule's, and the Moon's landings after its features; loaded,
// each label sits where the list puts it (Mars' latitudes are planetocentric
// in the list and planetographic in the catalog).
TEST(MakeFeatureLabels, SamplesBecomeOneItemPerBodyWithTheListsDiametersOrTheRules)
{
    testsupport::ScratchDirectory files;
    const datatest::ToolRun run = runFeatureTool(files, datatest::placemarkList(datatest::moonTerrainSample()),
        datatest::placemarkList(datatest::moonLandingSiteSample()), datatest::nomenclatureSample());
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    struct Expected {
        const char* name;
        double latitude; // planetocentric
        double longitude;
        double diameter;
    };
    const std::vector<Expected> moon = {
        { "Tycho", -43.4, -11.1, 102.0 },
        { "Copernicus", 9.7, -20.1, 93.0 },
        { "Abbot", 5.6, 54.8, 10.0 },
        { "Abbe", -57.3, 175.2, 66.0 },
        { "Mare Tranquillitatis", 8.5, 31.4, 873.0 },
        { "Lacus Mortis", 45.0, 27.2, 151.0 },
        { "Mare Imbrium", 32.8, -15.6, 873.0 }, // unmeasured mare: the largest measured one's
        { "Bench", -3.2, -23.4, 10.0 }, // unmeasured other: the smallest measured feature's
        { "Mons Rümker", 40.8, -58.1, 70.0 },
        // "[Homer]" is left out, so are the pole and the impact of the landing list.
        { "Apollo 11", 0.71, 23.63, 50.0 },
        { "Apollo 12 / Surveyor 3", -3.01, -23.42, 50.0 }, // 3 km apart: one label
        { "Luna 9", 7.13, -64.37, 50.0 }, // written 295.63 in the sample
        { "Luna 17", 38.28, -35.0, 50.0 },
    };
    const std::vector<Expected> mars = {
        { "Olympus Mons", 18.6528, -133.8025, 610.13 },
        { "Gale", -5.3672, 137.811, 154.084 },
        // The albedo feature "Syrtis Major" is left out.
        { "Hellas Planitia", -42.4301, 70.5025, 2299.16 },
        { "Candor Chaos", -6.9367, -72.585, 11.0 }, // unmeasured: the smallest measured feature's
        { "Bohar", 55.35, -106.45, 11.0 }, // listed twice, kept once
    };
    const struct {
        const char* body;
        const char* file;
        const std::vector<Expected>& features;
    } catalogs[] = { { "Moon", "features/moon.json", moon }, { "Mars", "features/mars.json", mars } };
    for (const auto& catalog : catalogs) {
        SCOPED_TRACE(catalog.body);
        const QString path = files.path(QStringLiteral("data/%1").arg(QLatin1String(catalog.file)));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonArray items
            = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("items")).toArray();
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0].toObject().value(QStringLiteral("type")).toString(), QStringLiteral("FeatureLabels"));
        EXPECT_EQ(items[0].toObject().value(QStringLiteral("body")).toString(), QLatin1String(catalog.body));
        const QJsonArray written = items[0].toObject().value(QStringLiteral("features")).toArray();
        ASSERT_EQ(written.size(), int(catalog.features.size()));

        BodyLoad body(catalog.body);
        EXPECT_EQ(body.load(path).toStdString(), "");
        const auto placed = body.features();
        for (int i = 0; i < written.size(); ++i) {
            const Expected& expected = catalog.features[std::size_t(i)];
            SCOPED_TRACE(expected.name);
            const QJsonObject feature = written[i].toObject();
            EXPECT_EQ(feature.value(QStringLiteral("name")).toString(), QString::fromUtf8(expected.name));
            EXPECT_NEAR(feature.value(QStringLiteral("longitude")).toDouble(), expected.longitude, 1e-9);
            EXPECT_NEAR(feature.value(QStringLiteral("diameter")).toDouble(), expected.diameter, 1e-9);
            const auto found = placed.find(QString::fromUtf8(expected.name));
            ASSERT_NE(found, placed.end());
            EXPECT_NEAR(found->second.latitude, expected.latitude, 2e-4);
            EXPECT_NEAR(found->second.longitude, expected.longitude, 2e-4);
            EXPECT_NEAR(found->second.diameter, expected.diameter, 1e-3);
        }
    }
}

// The lists write a backslash before an apostrophe ("D\'Alembert" in
// marble-qt-data's, a C string in the Gazetteer's); the catalogs name each
// feature as a map does.
TEST(MakeFeatureLabels, NamesLoseTheListsBackslashEscapes)
{
    const struct {
        const char* file;
        const char* listed;
        const char* written;
    } cases[] = {
        { "features/moon.json", R"(D\'Alembert)", "D'Alembert" },
        { "features/moon.json", R"(van\'t Hoff)", "van't Hoff" },
        { "features/moon.json", R"(Rima Yangel\')", "Rima Yangel'" },
        { "features/mars.json", R"(Vol\'sk)", "Vol'sk" },
        { "features/mars.json", R"(Ma\'adim Vallis)", "Ma'adim Vallis" },
    };
    std::vector<datatest::Placemark> terrain = datatest::moonTerrainSample();
    QByteArray nomenclature = datatest::nomenclatureSample();
    double longitude = 10.0;
    for (const auto& c : cases) {
        longitude += 10.0;
        if (QLatin1String(c.file) == QLatin1String("features/moon.json")) {
            terrain.push_back({ QString::fromUtf8(c.listed), longitude, 20.0, QStringLiteral("c"), 30000 });
        } else {
            nomenclature += QStringLiteral("Mars\t1\t_(\"%1\",\"crater\")\tAA\t20.0\t%2\t30\n")
                                .arg(QString::fromUtf8(c.listed))
                                .arg(longitude)
                                .toUtf8();
        }
    }
    testsupport::ScratchDirectory files;
    const datatest::ToolRun run = runFeatureTool(files, datatest::placemarkList(terrain),
        datatest::placemarkList(datatest::moonLandingSiteSample()), nomenclature);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    std::map<QString, QStringList> names; // by catalog file
    for (const char* file : { "features/moon.json", "features/mars.json" }) {
        QFile catalog(files.path(QStringLiteral("data/%1").arg(QLatin1String(file))));
        ASSERT_TRUE(catalog.open(QIODevice::ReadOnly)) << file;
        const QJsonArray items
            = QJsonDocument::fromJson(catalog.readAll()).object().value(QStringLiteral("items")).toArray();
        ASSERT_EQ(items.size(), 1);
        for (const QJsonValue& feature : items[0].toObject().value(QStringLiteral("features")).toArray()) {
            const QString name = feature.toObject().value(QStringLiteral("name")).toString();
            EXPECT_FALSE(name.contains(QLatin1Char('\\'))) << file << ": " << name.toStdString();
            names[QLatin1String(file)] << name;
        }
    }
    for (const auto& c : cases) {
        EXPECT_TRUE(names[QLatin1String(c.file)].contains(QString::fromUtf8(c.written))) << c.file << ": " << c.written;
    }
}

// Lists that are not what the packages hold end the tool with a message that
// names the file and what is wrong, before anything is written.
TEST(MakeFeatureLabels, RefusesBrokenListsWithAMessage)
{
    const QByteArray terrain = datatest::placemarkList(datatest::moonTerrainSample());
    const QByteArray sites = datatest::placemarkList(datatest::moonLandingSiteSample());
    const QByteArray nomenclature = datatest::nomenclatureSample();
    QByteArray otherMagic = terrain;
    otherMagic[0] = '\x7f';
    QByteArray otherVersion = terrain;
    otherVersion[7] = '\x0c';
    // A header and a name of three bytes.
    const QByteArray oddName = terrain.left(8) + QByteArray::fromHex("00000003616263");
    const struct {
        const char* name;
        QByteArray terrain;
        QByteArray sites;
        QByteArray nomenclature;
        const char* file;
        const char* message;
    } cases[] = {
        { "magic number", otherMagic, sites, nomenclature, "moonterrain.cache",
            "not a placemark list (magic number 0x7f415926)" },
        { "version", otherVersion, sites, nomenclature, "moonterrain.cache", "placemark list version 12, not 13" },
        { "cut record", terrain.left(terrain.size() - 20), sites, nomenclature, "moonterrain.cache",
            "record 10: ends inside" },
        { "odd name", oddName, sites, nomenclature, "moonterrain.cache", "record 1: the name has an odd byte count" },
        { "latitude", terrain,
            datatest::placemarkList({ { QStringLiteral("Nowhere"), 10.0, 95.0, QStringLiteral("h"), -1 } }),
            nomenclature, "moonlandingsites.cache", "record 1 (Nowhere): coordinates out of range" },
        { "no landing", terrain, datatest::placemarkList({ datatest::moonLandingSiteSample().front() }), nomenclature,
            "moonlandingsites.cache", "holds no landing site" },
        { "empty", terrain, QByteArray(), nomenclature, "moonlandingsites.cache", "not a placemark list (too short)" },
        { "fields", terrain, sites, nomenclature + "Mars\t1\t_(\"Short\")\tAA\t1.0\t2.0\n", "nomenclature.dat",
            ":12: 6 fields, not 7" },
        { "number", terrain, sites, nomenclature + "Mars\t1\t_(\"Odd\")\tAA\tnorth\t2.0\t3\n", "nomenclature.dat",
            ":12: latitude, longitude or size is not a number" },
        { "no Mars", terrain, sites, nomenclature.left(nomenclature.indexOf("Mars\t")), "nomenclature.dat",
            "holds no feature of Mars" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScratchDirectory files;
        const datatest::ToolRun run = runFeatureTool(files, c.terrain, c.sites, c.nomenclature);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.output.contains(QLatin1String(c.file)) && run.output.contains(QLatin1String(c.message)))
            << run.output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(files.path(QStringLiteral("data"))));
    }
}

// The catalogs scripts/prepare-data.sh made from marble-qt-data 22.12 and
// stellarium-data 0.22: they load without a message, and well-known places
// sit within a degree of their published positions.
TEST(FeatureCatalogData, PreparedCatalogsPlaceWellKnownFeaturesWherePublished)
{
    if (datatest::dataDirectoryFile(QStringLiteral("features/moon.json")).isEmpty()) {
        GTEST_SKIP() << "scripts/prepare-data.sh has not made the surface-feature catalogs";
    }
    const char* const gazetteer = "IAU/USGS Gazetteer of Planetary Nomenclature";
    const struct {
        const char* body;
        const char* file;
        std::size_t least; // features at least
        struct Published {
            const char* name;
            double latitude; // degrees north, planetocentric
            double longitude; // degrees east
            const char* source;
        } published[4];
    } catalogs[] = {
        { "Moon", "features/moon.json", 1500,
            { { "Tycho", -43.30, -11.22, gazetteer }, { "Copernicus", 9.62, -20.08, gazetteer },
                { "Mare Tranquillitatis", 8.35, 30.83, gazetteer },
                { "Apollo 11", 0.67408, 23.47297, "NASA, the Apollo 11 lunar module's landing site" } } },
        { "Mars", "features/mars.json", 1500,
            { { "Olympus Mons", 18.65, -133.80, gazetteer }, { "Gale", -5.37, 137.81, gazetteer },
                { "Hellas Planitia", -42.43, 70.50, gazetteer },
                { "Jezero", 18.38, 77.58, "NASA, the Mars 2020 mission's landing crater" } } },
    };
    for (const auto& catalog : catalogs) {
        SCOPED_TRACE(catalog.body);
        const QString path = datatest::dataDirectoryFile(QLatin1String(catalog.file));
        ASSERT_FALSE(path.isEmpty());
        BodyLoad body(catalog.body);
        EXPECT_EQ(body.load(path).toStdString(), "");
        const auto placed = body.features();
        EXPECT_GT(placed.size(), catalog.least);
        for (const auto& p : catalog.published) {
            SCOPED_TRACE(p.name);
            const auto found = placed.find(QLatin1String(p.name));
            ASSERT_NE(found, placed.end());
            EXPECT_LT(
                datatest::separationDegrees(found->second.longitude, found->second.latitude, p.longitude, p.latitude),
                1.0)
                << p.source;
            EXPECT_GT(found->second.diameter, 0.0);
        }
    }
}

// The names the lists escape come out as the Gazetteer writes them, and no
// name of either prepared catalog holds a backslash.
TEST(FeatureCatalogData, PreparedNamesKeepTheirApostrophesWithoutEscapes)
{
    if (datatest::dataDirectoryFile(QStringLiteral("features/moon.json")).isEmpty()) {
        GTEST_SKIP() << "scripts/prepare-data.sh has not made the surface-feature catalogs";
    }
    const struct {
        const char* body;
        const char* file;
        std::vector<const char*> names;
    } catalogs[] = {
        { "Moon", "features/moon.json",
            { "D'Alembert", "D'Arrest", "O'Day", "van't Hoff", "Artem'ev", "Engel'gardt (Engelhardt)",
                "Rima Yangel'" } },
        { "Mars", "features/mars.json", { "Vol'sk", "Ma'adim Vallis", "Hsūanch'eng", "Koval'sky" } },
    };
    for (const auto& catalog : catalogs) {
        SCOPED_TRACE(catalog.body);
        BodyLoad body(catalog.body);
        EXPECT_EQ(body.load(datatest::dataDirectoryFile(QLatin1String(catalog.file))).toStdString(), "");
        const auto placed = body.features();
        for (const char* name : catalog.names) {
            EXPECT_EQ(placed.count(QString::fromUtf8(name)), 1u) << name;
        }
        for (const auto& feature : placed) {
            EXPECT_FALSE(feature.first.contains(QLatin1Char('\\'))) << feature.first.toStdString();
        }
    }
}
