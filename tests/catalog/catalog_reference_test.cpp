// The catalog reference for authors (docs/CATALOGS.md), held to the catalog
// reader: every example it shows loads through the real loader, from a file,
// without a message of any kind, and makes each item it names with the
// atmosphere, emitters and observations it asks for; the sample data files it
// shows, and the tables its commands make, are the ones the examples read.

#include "app/catalog/catalog_loader.h"

#include "app/catalog/annotation_script.h"
#include "app/catalog/catalog_contents.h"
#include "app/catalog/catalog_values.h"
#include "app/catalog/universe_catalog.h"
#include "app/catalog/viewpoint.h"
#include "app/ephemeris/iau_lunar_rotation_model.h"
#include "app/ephemeris/mars_sat_orbit.h"
#include "app/ephemeris/spice_error.h"
#include "app/observations/spice_sensor.h"
#include "app/observations/stored_sensor_observations.h"
#include "tavril/geometry/particle_system_geometry.h"
#include "tavril/geometry/world_geometry.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/universe.h"
#include "tavril/visualizers/sensor_frustum_geometry.h"
#include "tests/catalog/json_items.h"
#include "tests/catalog/search_path_texture_loader.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/qt_message_capture.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/synthetic_mission.h"

#include "SpiceUsr.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tavril::CountedPtr;
using testsupport::jsonValue;

// A fenced block of the document: its info string ("json", "ssc",
// "text probe.xyzv"), its text and the line of its opening fence.
struct Block {
    QString info;
    QString text;
    int line = 0;
};

std::vector<Block> fencedBlocks(const QString& document)
{
    std::vector<Block> blocks;
    const QStringList lines = document.split(QLatin1Char('\n'));
    const QString fence = QStringLiteral("```");
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(fence)) {
            continue;
        }
        Block block { lines[i].mid(fence.size()).trimmed(), QString(), i + 1 };
        for (++i; i < lines.size() && !lines[i].startsWith(fence); ++i) {
            block.text += lines[i] + QLatin1Char('\n');
        }
        blocks.push_back(block);
    }
    return blocks;
}

// The example as the loader reads it, without its comments.
QVariantMap parsedExample(const QString& text)
{
    return jsonValue(removeCatalogComments(text).toStdString()).toMap();
}

// Files the examples name that a text block cannot show.
QByteArray chebyshevFile()
{
    QByteArray bytes("CHEBPOLY", 8);
    QDataStream out(&bytes, QIODevice::Append);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    // One segment of degree 1 over a century from J2000.0: a slow drift from 7000 km on x.
    out << quint32(1) << quint32(1) << 0.0 << 36525.0 * 86400.0 << 7000.0 << 10.0 << 0.0 << 100.0 << 0.0 << 0.0;
    return bytes;
}

QByteArray binaryOrbitList()
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Big-endian floats and doubles as they are, the list's layout.
    out.setVersion(QDataStream::Qt_4_5);
    const float elements[][6] = { { 2.5f, 0.1f, 5.0f, 100.0f, 40.0f, 10.0f }, { 2.8f, 0.05f, 12.0f, 200.0f, 90.0f, 300.0f } };
    for (const auto& e : elements) {
        out << e[0] << e[1] << e[2] << e[3] << e[4] << e[5] << 2461465.5 << 2451545.0f;
    }
    return bytes;
}

// The solar system's bodies that the examples name without defining them.
const char* const kWorld = R"({"version": "1.0", "items": [
    {"name": "Sun", "center": "SSB", "geometry": {"type": "Globe", "radius": 696000, "emissive": true}},
    {"name": "Earth", "center": "Sun", "trajectory": {"type": "FixedPoint", "position": [149597870.7, 0, 0]},
     "rotationModel": {"type": "Uniform", "period": "23.9345 h"}, "geometry": {"type": "Globe", "radius": 6378.1366}},
    {"name": "Moon", "center": "Earth", "trajectory": {"type": "FixedPoint", "position": [384400, 0, 0]},
     "geometry": {"type": "Globe", "radius": 1737.4}},
    {"name": "Mars", "center": "Sun", "trajectory": {"type": "FixedPoint", "position": [0, 227900000, 0]},
     "geometry": {"type": "Globe", "radii": [3396.2, 3396.2, 3376.2]}}]})";

// Every kind the reference describes has an example: the type names the
// examples use.
const char* const kExampleKinds[] = { "FixedPoint", "FixedSpherical", "Keplerian", "Builtin", "InterpolatedStates",
    "ChebyshevPoly", "TLE", "LinearCombination", "Composite", "Spice", "Fixed", "FixedEuler", "Uniform",
    "Interpolated", "BodyFixed", "TwoVector", "RelativePosition", "RelativeVelocity", "ConstantVector", "Globe",
    "WMS", "MultiWMS", "NameTemplate", "Mesh", "Axes", "ParticleSystem", "Sensor", "Observations", "KeplerianSwarm",
    "TimeSwitched", "Visualizer", "BodyAxes", "FrameAxes", "BodyDirection", "Plane", "FeatureLabels", "Viewpoint",
    "AnnotationScript", "Custom" };

// The examples read with the kernels of a small Earth observation mission.
class CatalogReference : public testsupport::SyntheticMission {
protected:
    void SetUp() override
    {
        testsupport::SyntheticMission::SetUp();
        QFile document(QStringLiteral(ORRELIS_SOURCE_DIR "/docs/CATALOGS.md"));
        ASSERT_TRUE(document.open(QIODevice::ReadOnly));
        m_blocks = fencedBlocks(QString::fromUtf8(document.readAll()));

        // The mission's kernels, where the mission example names them.
        const QDir kernels(QFileInfo(QString::fromStdString(writeFile("located", ""))).absolutePath());
        ASSERT_TRUE(QDir(m_files.path(QString())).mkpath(QStringLiteral("kernels")));
        for (const char* name : { "earth.tpc", "mission.tsc", "mission.tf", "camera.ti", "orbit.bsp", "bus.bc" }) {
            ASSERT_TRUE(QFile::copy(kernels.filePath(QLatin1String(name)),
                m_files.path(QStringLiteral("kernels/%1").arg(QLatin1String(name)))));
        }
        m_files.write(QStringLiteral("probe.cheb"), chebyshevFile());
        m_files.write(QStringLiteral("belt.bin"), binaryOrbitList());
        for (const Block& block : m_blocks) {
            if (block.info == QLatin1String("sh")) {
                runToolCommands(block);
            }
        }
        // The sample files the document shows, under the names it gives them.
        for (const Block& block : m_blocks) {
            const QStringList words = block.info.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.size() == 2 && words[0] == QLatin1String("text")) {
                m_files.write(words[1], block.text.toUtf8());
            }
        }
    }

    // The document's commands of the program's atmosphere table maker, run
    // as they are written, each table written under its file name into the
    // folder; smaller tables than the tool's defaults, unless the command
    // gives sizes, keep the test quick.
    void runToolCommands(const Block& block)
    {
        for (const QString& line : block.text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.size() < 2 || !words.first().endsWith(QLatin1String("/make_atmosphere_table"))) {
                ADD_FAILURE() << "a command the test does not run, at line " << block.line << ": "
                              << line.toStdString();
                continue;
            }
            words.removeFirst();
            const QString table = m_files.path(QFileInfo(words.takeLast()).fileName());
            const QStringList arguments = QStringList { QStringLiteral("--transmittance-size"), QStringLiteral("32x8"),
                QStringLiteral("--scatter-size"), QStringLiteral("8x16x4") }
                + words + QStringList { table };
            QProcess tool;
            tool.setProcessChannelMode(QProcess::MergedChannels);
            tool.start(QStringLiteral(ORRELIS_TOOL_DIR "/make_atmosphere_table"), arguments);
            ASSERT_TRUE(tool.waitForFinished(120000)) << tool.errorString().toStdString();
            EXPECT_EQ(tool.exitCode(), 0) << line.toStdString() << "\n" << tool.readAll().toStdString();
            EXPECT_TRUE(QFileInfo(table).size() > 0) << table.toStdString();
        }
    }

    // What an item asks of its geometry that a load can leave out without a
    // word: a globe's atmosphere (a table file that is not there), its
    // emitters, and footprints that lie on the target and are drawn there,
    // which takes the observations body turning with the target.
    static void expectGeometryAsWritten(const QVariantMap& item, const tavril::Entity* body)
    {
        const QVariantMap geometry = item.value(QStringLiteral("geometry")).toMap();
        const QString type = geometry.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("Globe") && geometry.contains(QStringLiteral("atmosphere"))) {
            const auto* globe = dynamic_cast<const tavril::WorldGeometry*>(body->geometry());
            EXPECT_TRUE(globe && globe->atmosphere()) << "no atmosphere";
        } else if (type == QLatin1String("ParticleSystem")) {
            const auto* particles = dynamic_cast<const tavril::ParticleSystemGeometry*>(body->geometry());
            ASSERT_TRUE(particles);
            EXPECT_EQ(
                particles->emitters().size(), std::size_t(geometry.value(QStringLiteral("emitters")).toList().size()));
        } else if (type == QLatin1String("Observations")) {
            const auto* observations = dynamic_cast<const StoredSensorObservations*>(body->geometry());
            ASSERT_TRUE(observations && observations->sensor() && observations->sensor()->target());
            EXPECT_FALSE(observations->footprints().empty() && observations->swaths().empty());
            const tavril::Entity* target = observations->sensor()->target();
            const Eigen::Vector3d semiAxes = target->geometry()->ellipsoid().semiAxes();
            int offTarget = 0;
            int turnedAway = 0;
            for (const FootprintRecord& footprint : observations->footprints()) {
                for (const Eigen::Vector3d& point : footprint.points) {
                    offTarget
                        += point.norm() < 0.999 * semiAxes.minCoeff() || point.norm() > 1.001 * semiAxes.maxCoeff();
                }
                const double t = footprint.time;
                turnedAway += body->orientation(t).angularDistance(target->orientation(t)) > 1e-9;
            }
            EXPECT_EQ(offTarget, 0) << "footprint points off the target";
            EXPECT_EQ(turnedAway, 0) << "footprints drawn in axes other than the target's";
        }
    }

    // Loads the example from a file of the folder, on a catalog of the world's
    // bodies that the example does not define itself; the messages of every
    // kind it gave, and the items it names checked against what it made.
    void loadExample(const Block& block)
    {
        const bool ssc = block.info == QLatin1String("ssc");
        QVariantMap catalogMap;
        QString text = block.text;
        if (!ssc) {
            const QVariantMap example = parsedExample(text);
            ASSERT_FALSE(example.isEmpty()) << "not a JSON object";
            // An item is put in a catalog of its own.
            catalogMap = example.contains(QStringLiteral("version"))
                ? example
                : QVariantMap { { QStringLiteral("items"), QVariantList { example } } };
            if (!example.contains(QStringLiteral("version"))) {
                text = QStringLiteral("{\"name\": \"Example\", \"version\": \"1.0\", \"items\": [\n") + text
                    + QStringLiteral("]}\n");
            }
        }
        const QVariantList items = catalogMap.value(QStringLiteral("items")).toList();
        QSet<QString> defined;
        for (const QVariant& item : items) {
            defined.insert(item.toMap().value(QStringLiteral("name")).toString());
        }

        auto universe = tavril::makeCounted<tavril::Universe>();
        CatalogLoader loader(universe);
        auto textureLoader = tavril::makeCounted<testsupport::SearchPathTextureLoader>();
        loader.setTextureLoader(textureLoader);
        loader.addBuiltinTrajectory(QStringLiteral("Deimos"), MarsSatOrbit::create(1).get());
        loader.addBuiltinRotationModel(QStringLiteral("IAU Moon"), tavril::makeCounted<IAULunarRotationModel>().get());
        UniverseCatalog catalog;
        // At the origin over the whole time range, as the program's own.
        auto barycenter = tavril::makeCounted<tavril::Body>();
        barycenter->setName("SSB");
        barycenter->chronology()->setBeginning(minimumSimulationTime());
        const auto always = tavril::makeCounted<tavril::Arc>();
        always->setDuration(maximumSimulationTime() - minimumSimulationTime());
        barycenter->chronology()->addArc(always);
        catalog.addBody(QStringLiteral("SSB"), barycenter.get(), nullptr);
        QVariantMap world = jsonValue(kWorld).toMap();
        QVariantList worldItems;
        for (const QVariant& item : world.value(QStringLiteral("items")).toList()) {
            if (!defined.contains(item.toMap().value(QStringLiteral("name")).toString())) {
                worldItems.append(item);
            }
        }
        world.insert(QStringLiteral("items"), worldItems);
        loader.loadCatalog(world, &catalog, 0);
        ASSERT_EQ(loader.messageLog().toStdString(), "");

        const QString fileName = QStringLiteral("example-%1.%2").arg(block.line).arg(ssc ? "ssc" : "json");
        m_files.write(fileName, text.toUtf8());
        loader.setDataSearchPath(m_files.path(QString()));
        loader.setModelSearchPath(m_files.path(QString()));
        loader.clearMessageLog();
        const int spiceReports = SpiceError::instance()->reportCount();
        std::unique_ptr<CatalogContents> contents;
        QStringList messages;
        std::vector<std::string> debugLines;
        {
            testsupport::QtMessageCapture qtMessages;
            testsupport::DebugLogCapture debugLog;
            contents = loader.loadCatalogFile(fileName, &catalog);
            // Only the lines that say what was read go to the debug output.
            messages = qtMessages.messages().filter(
                QRegularExpression(QStringLiteral("^(?!Loading catalog |.* contains \\d+ objects$)")));
            debugLines = debugLog.messages();
        }
        EXPECT_EQ(loader.messageLog().toStdString(), "");
        EXPECT_EQ(messages.join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_EQ(debugLines, std::vector<std::string>());
        EXPECT_FALSE(failed_c());
        EXPECT_EQ(SpiceError::instance()->reportCount(), spiceReports);

        if (ssc) {
            EXPECT_FALSE(contents->bodyNames.isEmpty());
        }
        for (const QString& name : contents->bodyNames) {
            EXPECT_TRUE(catalog.find(name, UniverseCatalog::ExactMatch)) << name.toStdString();
        }
        for (const QVariant& value : items) {
            const QVariantMap item = value.toMap();
            const QString type = item.value(QStringLiteral("type")).toString();
            const QString name = item.value(QStringLiteral("name")).toString();
            const tavril::Entity* body
                = catalog.find(item.value(QStringLiteral("body")).toString(), UniverseCatalog::ExactMatch);
            SCOPED_TRACE(name.toStdString());
            if (type.isEmpty() || type == QLatin1String("body")) {
                EXPECT_TRUE(contents->bodyNames.contains(name));
                if (const tavril::Entity* made = catalog.find(name, UniverseCatalog::ExactMatch)) {
                    expectGeometryAsWritten(item, made);
                }
            } else if (type == QLatin1String("Visualizer")) {
                EXPECT_TRUE(body && body->visualizer(item.value(QStringLiteral("tag")).toString().toStdString()));
            } else if (type == QLatin1String("FeatureLabels")) {
                EXPECT_TRUE(body && body->visualizer("surface features"));
            } else if (type == QLatin1String("Viewpoint")) {
                EXPECT_TRUE(catalog.findViewpoint(name));
            } else if (type == QLatin1String("AnnotationScript")) {
                EXPECT_TRUE(catalog.findAnnotationScript(name));
            } else {
                ADD_FAILURE() << "an item of a kind the loader skips: " << type.toStdString();
            }
        }

        loader.unloadSpiceKernels(contents->spiceKernels);
        releaseBodies(catalog);
    }

    // Bodies hold each other through their fields of view, frames and
    // visualizers: those references go, so that the bodies can.
    static void releaseBodies(const UniverseCatalog& catalog)
    {
        for (const QString& name : catalog.names()) {
            tavril::Entity* body = catalog.find(name, UniverseCatalog::ExactMatch);
            if (auto* frustum = dynamic_cast<tavril::SensorFrustumGeometry*>(body->geometry())) {
                frustum->setSource(nullptr);
            }
            body->chronology()->clearArcs();
            while (body->visualizers() && !body->visualizers()->empty()) {
                body->removeVisualizer(body->visualizers()->begin()->first);
            }
        }
    }

    testsupport::ScratchDirectory m_files;
    std::vector<Block> m_blocks;
};

TEST_F(CatalogReference, EveryExampleLoadsWithoutAMessageAndMakesItsItems)
{
    QSet<QString> kinds;
    const QRegularExpression typeValue(QStringLiteral("\"type\":\\s*\"([^\"]+)\""));
    for (const Block& block : m_blocks) {
        if (block.info != QLatin1String("json") && block.info != QLatin1String("ssc")) {
            continue;
        }
        SCOPED_TRACE("the example at line " + std::to_string(block.line) + " of docs/CATALOGS.md");
        loadExample(block);
        for (auto match = typeValue.globalMatch(block.text); match.hasNext();) {
            kinds.insert(match.next().captured(1));
        }
    }
    for (const char* kind : kExampleKinds) {
        EXPECT_TRUE(kinds.contains(QLatin1String(kind))) << "no example of " << kind;
    }
}

} // namespace
