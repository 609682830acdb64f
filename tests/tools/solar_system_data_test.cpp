// The hand-written files of the data directory: the solar-system catalogs,
// the start viewpoints, the gallery list and the orientation kernel, checked
// against each other, against SPICE and against the files the set-up makes.

#include "common/constants.h"
#include "tests/tools/data_tool.h"

#include "app/ephemeris/simple_rotation_model.h"
#include "spice/SpiceUsr.h"
#include "tests/support/spice_toolkit_fixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace {

QString dataPath(const QString& name)
{
    return QDir(QStringLiteral(ORRELIS_DATA_DIR)).filePath(name);
}

QJsonDocument readJson(const QString& name)
{
    QFile file(dataPath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << name.toStdString() << ": " << error.errorString().toStdString();
    return document;
}

QJsonArray items(const QString& catalog)
{
    return readJson(catalog).object().value(QStringLiteral("items")).toArray();
}

// Every data file a catalog names: kernels, textures (a tiled map's local
// level-0 tiles), ring textures and atmosphere tables.
QStringList namedFiles(const QString& catalog)
{
    QStringList files;
    const QJsonObject root = readJson(catalog).object();
    for (const QJsonValue& kernel : root.value(QStringLiteral("spiceKernels")).toArray())
        files << kernel.toString();
    for (const QJsonValue& value : root.value(QStringLiteral("items")).toArray()) {
        const QJsonObject geometry = value.toObject().value(QStringLiteral("geometry")).toObject();
        for (const char* key : { "baseMap", "cloudMap", "atmosphere" }) {
            const QJsonValue map = geometry.value(QLatin1String(key));
            if (map.isString())
                files << map.toString();
            const QString top = map.toObject().value(QStringLiteral("topLayer")).toString();
            if (!top.isEmpty())
                files << top.arg(0).arg(0).arg(0) << top.arg(0).arg(1).arg(0);
        }
        if (geometry.value(QStringLiteral("type")).toString() == QLatin1String("Rings"))
            files << geometry.value(QStringLiteral("texture")).toString();
    }
    return files;
}

class SolarSystemDataInSpice : public testsupport::SpiceToolkitFixture {
};

} // namespace

// Both catalogs list the same bodies in the same order, each centre defined
// before the bodies that use it, with the same shapes and looks.
TEST(SolarSystemData, CatalogsAgreeOnBodiesCentresAndGeometry)
{
    const QJsonArray spice = items(QStringLiteral("solarsys.json"));
    const QJsonArray builtIn = items(QStringLiteral("solarsys_nospice.json"));
    ASSERT_EQ(spice.size(), builtIn.size());
    ASSERT_GE(spice.size(), 25);
    std::set<QString> defined { QStringLiteral("SSB") };
    for (int i = 0; i < spice.size(); ++i) {
        const QJsonObject a = spice[i].toObject(), b = builtIn[i].toObject();
        const QString name = a.value(QStringLiteral("name")).toString();
        EXPECT_EQ(name, b.value(QStringLiteral("name")).toString());
        EXPECT_EQ(a.value(QStringLiteral("geometry")), b.value(QStringLiteral("geometry"))) << name.toStdString();
        EXPECT_EQ(a.value(QStringLiteral("center")), b.value(QStringLiteral("center"))) << name.toStdString();
        EXPECT_TRUE(defined.count(a.value(QStringLiteral("center")).toString())) << name.toStdString();
        defined.insert(name);
        // Parts of a body ("_" names, checked below) ride fixed on it.
        const QString trajectory = b.value(QStringLiteral("trajectory")).toObject().value(QStringLiteral("type")).toString();
        if (!name.startsWith(QLatin1Char('_')))
            EXPECT_EQ(trajectory, QStringLiteral("Builtin")) << name.toStdString();
    }
    for (const char* body : { "Sun", "Mercury", "Venus", "Earth", "Moon", "Mars", "Jupiter", "Saturn", "Uranus",
             "Neptune", "Pluto", "Io", "Europa", "Ganymede", "Callisto", "Titan" })
        EXPECT_TRUE(defined.count(QLatin1String(body))) << body;

    const QJsonArray viewpoints = items(QStringLiteral("start-viewpoints.json"));
    bool defaultStart = false;
    for (const QJsonValue& v : viewpoints) {
        const QJsonObject viewpoint = v.toObject();
        defaultStart |= viewpoint.value(QStringLiteral("name")).toString() == QLatin1String("Default Start");
        EXPECT_TRUE(defined.count(viewpoint.value(QStringLiteral("center")).toString()));
        EXPECT_TRUE(defined.count(viewpoint.value(QStringLiteral("reference")).toString()));
    }
    EXPECT_TRUE(defaultStart);

    for (const QJsonValue& v : readJson(QStringLiteral("gallery/gallery.json")).array())
        EXPECT_TRUE(defined.count(v.toObject().value(QStringLiteral("name")).toString()));
}

// Rings are items of their own, riding on their planet and turning with it:
// a ring system inside the planet's globe could neither shadow the globe nor
// be shadowed by it.
TEST(SolarSystemData, RingsAreItemsOfTheirOwnOnTheirPlanet)
{
    for (const char* catalog : { "solarsys.json", "solarsys_nospice.json" }) {
        SCOPED_TRACE(catalog);
        std::map<QString, QJsonObject> byName;
        QStringList ringed;
        for (const QJsonValue& value : items(QLatin1String(catalog))) {
            const QJsonObject item = value.toObject();
            const QString name = item.value(QStringLiteral("name")).toString();
            const QJsonObject geometry = item.value(QStringLiteral("geometry")).toObject();
            EXPECT_FALSE(geometry.contains(QStringLiteral("ringSystem"))) << name.toStdString();
            byName[name] = item;
            if (geometry.value(QStringLiteral("type")).toString() != QLatin1String("Rings"))
                continue;
            const QString planet = item.value(QStringLiteral("center")).toString();
            ringed << planet;
            ASSERT_TRUE(byName.count(planet)) << name.toStdString();
            EXPECT_EQ(item.value(QStringLiteral("rotationModel")), byName[planet].value(QStringLiteral("rotationModel")))
                << name.toStdString();
            EXPECT_EQ(item.value(QStringLiteral("trajectory")),
                QJsonObject({ { "type", "FixedPoint" }, { "position", QJsonArray { 0.0, 0.0, 0.0 } } }))
                << name.toStdString();
            // No label of their own over the planet's.
            EXPECT_TRUE(name.startsWith(QLatin1Char('_'))) << name.toStdString();
        }
        EXPECT_EQ(ringed, QStringList { QStringLiteral("Saturn") });
    }
}

// No globe of either catalog is drawn as a plain white ball: each names a
// map file or a tiled map (the files are checked below), but the Sun and
// Iapetus, whose only maps in the set-up's packages are another program's
// sample data.
TEST(SolarSystemData, EveryGlobeHasAMap)
{
    const std::set<QString> plainGlobes = { QStringLiteral("Sun"), QStringLiteral("Iapetus") };
    for (const char* catalog : { "solarsys.json", "solarsys_nospice.json" }) {
        SCOPED_TRACE(catalog);
        int globes = 0;
        for (const QJsonValue& value : items(QLatin1String(catalog))) {
            const QJsonObject item = value.toObject();
            const QJsonObject geometry = item.value(QStringLiteral("geometry")).toObject();
            if (geometry.value(QStringLiteral("type")).toString() != QLatin1String("Globe"))
                continue;
            ++globes;
            const QString name = item.value(QStringLiteral("name")).toString();
            const QJsonValue map = geometry.value(QStringLiteral("baseMap"));
            const bool hasMap = (map.isString() && !map.toString().isEmpty()) || map.isObject();
            EXPECT_EQ(hasMap, plainGlobes.count(name) == 0) << name.toStdString();
        }
        EXPECT_GE(globes, 30);
    }
}

// Every kernel, map and table a catalog or the gallery names exists once the
// set-up has run; the view's own images too.
TEST(SolarSystemData, PreparedFilesIncludeEverythingTheCatalogsName)
{
    if (datatest::dataDirectoryFile(QStringLiteral("textures/milkyway.jpg")).isEmpty())
        GTEST_SKIP() << "scripts/prepare-data.sh has not made the textures";
    QStringList files = namedFiles(QStringLiteral("solarsys.json")) + namedFiles(QStringLiteral("solarsys_nospice.json"));
    files << QStringLiteral("textures/flare.png") << QStringLiteral("textures/milkyway.jpg");
    for (int month = 1; month <= 12; ++month)
        for (int column : { 0, 1 })
            files << QStringLiteral("textures/earth/bmng-%1_0_%2_0.jpg").arg(month, 2, 10, QLatin1Char('0')).arg(column);
    for (const QJsonValue& v : readJson(QStringLiteral("gallery/gallery.json")).array())
        files << QStringLiteral("gallery/") + v.toObject().value(QStringLiteral("image")).toString();
    for (const QString& file : files)
        EXPECT_TRUE(QFile::exists(dataPath(file))) << file.toStdString();
}

// Every map file a globe names decodes as a whole-globe map: twice as wide
// as it is high, 360 degrees of longitude by 180 of latitude.
TEST(SolarSystemData, PreparedGlobeMapsDecodeAsWholeGlobeMaps)
{
    if (datatest::dataDirectoryFile(QStringLiteral("textures/milkyway.jpg")).isEmpty())
        GTEST_SKIP() << "scripts/prepare-data.sh has not made the textures";
    std::set<QString> maps;
    for (const char* catalog : { "solarsys.json", "solarsys_nospice.json" }) {
        for (const QJsonValue& value : items(QLatin1String(catalog))) {
            const QJsonObject geometry = value.toObject().value(QStringLiteral("geometry")).toObject();
            if (geometry.value(QStringLiteral("type")).toString() == QLatin1String("Globe")
                && geometry.value(QStringLiteral("baseMap")).isString())
                maps.insert(geometry.value(QStringLiteral("baseMap")).toString());
        }
    }
    for (const QString& map : maps) {
        QImageReader reader(dataPath(map));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << map.toStdString() << ": " << reader.errorString().toStdString();
        EXPECT_EQ(image.width(), 2 * image.height()) << map.toStdString();
    }
}

// The orientation kernel loads, and every body-fixed frame the SPICE catalog
// names agrees with the program's uniform rotation model built from the
// built-in catalog's item (both from the same IAU elements, typed apart).
TEST_F(SolarSystemDataInSpice, OrientationKernelAgreesWithTheBuiltInRotations)
{
    ASSERT_TRUE(load(dataPath(QStringLiteral("kernels/iau_rotation_2009.tpc")).toStdString()));
    const QJsonArray spice = items(QStringLiteral("solarsys.json"));
    const QJsonArray builtIn = items(QStringLiteral("solarsys_nospice.json"));
    int compared = 0;
    for (int i = 0; i < spice.size(); ++i) {
        const QJsonObject spiceModel = spice[i].toObject().value(QStringLiteral("rotationModel")).toObject();
        const QJsonObject uniform = builtIn[i].toObject().value(QStringLiteral("rotationModel")).toObject();
        if (spiceModel.value(QStringLiteral("type")) != QLatin1String("Spice"))
            continue;
        const QString name = spice[i].toObject().value(QStringLiteral("name")).toString();
        ASSERT_EQ(uniform.value(QStringLiteral("type")).toString(), QStringLiteral("Uniform")) << name.toStdString();
        // The program's model of a "Uniform" item: angles in degrees, period in days.
        const double period = uniform.value(QStringLiteral("period")).toDouble() * 86400.0;
        const SimpleRotationModel model(uniform.value(QStringLiteral("inclination")).toDouble() * kRadiansPerDegree,
            uniform.value(QStringLiteral("ascendingNode")).toDouble() * kRadiansPerDegree,
            360.0 * kRadiansPerDegree / period,
            uniform.value(QStringLiteral("meridianAngle")).toDouble() * kRadiansPerDegree, 0.0);
        const QByteArray frame = spiceModel.value(QStringLiteral("fromFrame")).toString().toLatin1();
        // At J2000.0 and a day later, when the meridian has turned.
        for (double t : { 0.0, 86400.0 }) {
            const Eigen::Quaterniond fromSpice(rotation(frame.constData(), "J2000", t));
            EXPECT_LT(Eigen::AngleAxisd(fromSpice * model.orientation(t).conjugate()).angle(), 0.02 * kRadiansPerDegree)
                << name.toStdString() << " at " << t << " s";
        }
        ++compared;
    }
    // Ten bodies, and Saturn's rings turning with Saturn.
    EXPECT_EQ(compared, 11);
}

// With the prepared planetary kernel, every SPICE trajectory of the catalog
// resolves across the kernel's span.
TEST_F(SolarSystemDataInSpice, PreparedKernelsServeEveryTrajectoryOfTheSpiceCatalog)
{
    const QString kernel = datatest::dataDirectoryFile(QStringLiteral("kernels/planets_1800-2100.bsp"));
    if (kernel.isEmpty())
        GTEST_SKIP() << "scripts/prepare-data.sh has not made the planetary kernel";
    for (const QJsonValue& name : readJson(QStringLiteral("solarsys.json")).object().value(QStringLiteral("spiceKernels")).toArray())
        ASSERT_TRUE(load(dataPath(name.toString()).toStdString())) << name.toString().toStdString();
    for (const QJsonValue& value : items(QStringLiteral("solarsys.json"))) {
        const QJsonObject trajectory = value.toObject().value(QStringLiteral("trajectory")).toObject();
        if (trajectory.value(QStringLiteral("type")) != QLatin1String("Spice"))
            continue;
        for (double year : { -199.9, 0.0, 100.9 }) {
            SpiceInt target = 0, center = 0;
            SpiceBoolean found = SPICEFALSE;
            bodn2c_c(trajectory.value(QStringLiteral("target")).toString().toLatin1().constData(), &target, &found);
            ASSERT_TRUE(found);
            bodn2c_c(trajectory.value(QStringLiteral("center")).toString().toLatin1().constData(), &center, &found);
            ASSERT_TRUE(found);
            SpiceDouble state[6], lightTime;
            spkgeo_c(target, year * 365.25 * 86400.0, "J2000", center, state, &lightTime);
            ASSERT_FALSE(failed_c()) << trajectory.value(QStringLiteral("target")).toString().toStdString() << " in "
                                     << 2000 + year;
        }
    }
}
