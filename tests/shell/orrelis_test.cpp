#include "app/shell/orrelis.h"

#include "app/catalog/catalog_values.h"
#include "app/catalog/universe_catalog.h"
#include "app/catalog/viewpoint.h"
#include "app/shell/loaded_catalog.h"
#include "app/shell/scripting_api.h"
#include "app/textures/network_texture_loader.h"
#include "app/view/gallery_overlay.h"
#include "app/view/overlay_text.h"
#include "app/view/universe_view.h"
#include "tavril/geometry/star_catalog.h"
#include "tavril/render/texture_map.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/observer.h"
#include "tavril/scene/universe.h"
#include "tavril/visualizers/sky_label_layer.h"
#include "tests/shell/program_run.h"
#include "tests/shell/startup_data.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/view_fixture.h"

#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using programrun::fileNames;
using programrun::kernelUses;
using programrun::RecordingPrompts;
using programrun::runProgram;
using testsupport::ScratchDirectory;

namespace {

constexpr double kSunRadius = 696000.0; // km, as the solar-system catalog gives it

// Half the length of the lit run through the pixel, along its row.
double litHalfWidth(const QImage& image, int x, int y)
{
    auto lit = [&](int column) { return qGray(image.pixel(column, y)) > 128; };
    int first = x;
    int last = x;
    while (first > 0 && lit(first - 1)) {
        --first;
    }
    while (last + 1 < image.width() && lit(last + 1)) {
        ++last;
    }
    return lit(x) ? (last - first + 1) / 2.0 : 0.0;
}

TEST(OrrelisStart, WithoutDataDirectoryPromptsAndEndsWithStatusOne)
{
    ScratchDirectory scratch;
    QDir(scratch.path(QString())).mkpath(QStringLiteral("root/bin"));
    RecordingPrompts prompts;
    bool started = false;
    const int status = runProgram(scratch.path(QStringLiteral("root/bin")), {}, [](Orrelis&) {}, nullptr, &started);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(started);
    ASSERT_EQ(prompts.warnings.size(), 1u);
    EXPECT_EQ(prompts.warnings[0].title, QStringLiteral("Missing data"));
    EXPECT_EQ(prompts.warnings[0].text, QStringLiteral("Data files not found!"));
}

// A data directory with small catalogs whose bodies need no ephemeris files.
class OrrelisCatalogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        programrun::useUserDirectories(m_scratch.path(QStringLiteral("user")));
        programrun::writeSettingsFile("[General]\nspiceBodies=true\n");
        QDir top(m_scratch.path(QString()));
        top.mkpath(QStringLiteral("work/extra"));
        top.mkpath(QStringLiteral("root/bin/extra"));
        top.mkpath(QStringLiteral("root/data/kernels"));
        top.mkpath(QStringLiteral("root/data/extra"));
        top.mkpath(QStringLiteral("root/data/gallery"));
        QFile::copy(QStringLiteral(ORRELIS_DATA_DIR "/kernels/iau_rotation_2009.tpc"),
            m_scratch.path(QStringLiteral("root/data/kernels/iau_rotation_2009.tpc")));
        m_scratch.write(QStringLiteral("root/data/solarsys.json"), R"({"name": "Test system", "version": "1.0",
            "spiceKernels": ["kernels/iau_rotation_2009.tpc"],
            "items": [
              {"name": "Sun", "class": "star", "center": "SSB",
               "trajectory": {"type": "FixedPoint", "position": [0, 0, 0]}},
              {"name": "Earth", "class": "planet", "center": "Sun",
               "trajectory": {"type": "FixedPoint", "position": [0, 149597870.7, 0]}}]})");
        m_scratch.write(QStringLiteral("root/data/gallery/gallery.json"),
            R"([{"name": "Mars", "image": "mars.jpg"}, {"name": "Earth", "image": "earth.png"}])");
        m_scratch.write(QStringLiteral("root/data/start-viewpoints.json"), R"({"name": "Views", "version": "1.0",
            "items": [{"type": "Viewpoint", "name": "Default Start", "center": "Sun", "reference": "Earth",
                       "altitude": 5e6, "azimuth": 0, "elevation": 0, "up": "EclipticNorth"}]})");
        for (const char* name : { "a", "b", "c" }) {
            m_scratch.write(QStringLiteral("work/extra/%1.json").arg(QLatin1String(name)),
                QStringLiteral(R"({"name": "%1", "version": "1.0", "items": [{"name": "Probe %1", "center": "Earth",
                    "trajectory": {"type": "FixedPoint", "position": [7000, 0, 0]}}]})")
                    .arg(QLatin1String(name))
                    .toUtf8());
        }
        // The same name beside the program or in the data directory must not
        // be the one a relative argument finds.
        m_scratch.write(QStringLiteral("root/bin/extra/a.json"), "{ not a catalog");
        m_scratch.write(QStringLiteral("root/data/extra/a.json"), "{ not a catalog");
        m_scratch.write(QStringLiteral("root/data/failing.json"),
            R"({"name": "Broken", "version": "1.0", "items": [{"name": "Nowhere", "center": "Sun",
                "trajectory": {"type": "Warp"}}]})");
        m_scratch.write(QStringLiteral("root/data/probe.json"),
            R"({"name": "Probe", "version": "1.0", "spiceKernels": ["kernels/iau_rotation_2009.tpc"],
                "items": [{"name": "Lander", "center": "Earth",
                           "trajectory": {"type": "FixedPoint", "position": [6400, 0, 0]}}]})");
    }

    QString programDirectory() const { return m_scratch.path(QStringLiteral("root/bin")); }
    // The folder the program is started in, apart from the program and its data.
    QString workDirectory() const { return QDir::cleanPath(m_scratch.path(QStringLiteral("work"))); }
    QString dataDirectory() const { return QDir::cleanPath(m_scratch.path(QStringLiteral("root/data"))); }

    ScratchDirectory m_scratch;
    RecordingPrompts m_prompts;
};

TEST_F(OrrelisCatalogs, StartUpLoadsTheSolarSystemViewpointsAndCommandLineCatalogs)
{
    int readyCount = 0;
    ASSERT_TRUE(QDir::setCurrent(workDirectory()));
    const int status = runProgram(programDirectory(),
        { QStringLiteral("extra/a.json"), QStringLiteral("-x"), QStringLiteral("extra/b.json"),
            QStringLiteral("extra/c.json"), QStringLiteral("-u") },
        [this](Orrelis& window) {
            EXPECT_EQ(QDir::currentPath(), dataDirectory());
            EXPECT_EQ(fileNames(window.baseCatalogs()), QStringList { "solarsys.json" });
            EXPECT_EQ(fileNames(window.loadedCatalogs()), (QStringList { "start-viewpoints.json", "a.json", "c.json" }));
            // A relative argument names a file below the folder the program was started in.
            EXPECT_EQ(window.loadedCatalogs()[1]->path(), QDir(workDirectory()).filePath("extra/a.json"));
            EXPECT_TRUE(window.universe()->findEntity("Probe a"));
            EXPECT_FALSE(window.universe()->findEntity("Probe b"));
            EXPECT_EQ(window.baseCatalogs()[0]->bodyNames(), (QStringList { "Sun", "Earth" }));
            EXPECT_EQ(kernelUses(QStringLiteral("iau_rotation_2009.tpc")), 1);
            EXPECT_TRUE(m_prompts.warnings.empty());
            EXPECT_TRUE(m_prompts.logs.isEmpty()) << m_prompts.logs.join('\n').toStdString();

            // The gallery's tiles, in list order, with their pictures from the list's directory.
            const GalleryOverlay* gallery = window.view()->gallery();
            ASSERT_EQ(gallery->tileCount(), 2);
            EXPECT_EQ(gallery->tileName(0), "Mars");
            EXPECT_EQ(gallery->tileName(1), "Earth");
            ASSERT_TRUE(gallery->tilePicture(0));
            // Requested through the loader's search path, the data directory.
            EXPECT_EQ(gallery->tilePicture(0)->name(), "./gallery/mars.jpg");

            // "Default Start": 5e6 km from the Sun toward the Earth (on +y), looking at the Sun.
            tavril::Entity* sun = window.catalog()->find(QStringLiteral("Sun"), UniverseCatalog::ExactMatch);
            ASSERT_TRUE(sun);
            EXPECT_EQ(window.universe()->findEntity("Sun"), sun);
            const tavril::Observer* observer = window.view()->observer();
            EXPECT_EQ(observer->center(), sun);
            EXPECT_EQ(window.view()->selectedEntity(), sun);
            EXPECT_LT((observer->position() - Eigen::Vector3d(0.0, 5e6, 0.0)).norm(), 1e-3);
            EXPECT_LT((observer->orientation() * -Eigen::Vector3d::UnitZ() - -Eigen::Vector3d::UnitY()).norm(), 1e-12);
        },
        &readyCount);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readyCount, 1);
    // Closing the window unloads the kernels its catalogs held.
    EXPECT_EQ(kernelUses(QStringLiteral("iau_rotation_2009.tpc")), 0);
}

// A command-line catalog that cannot be opened is named with the reason on
// the terminal, where command-line catalogs report, as well as in the prompt;
// the arguments after it still load.
TEST_F(OrrelisCatalogs, CommandLineCatalogsThatCannotBeOpenedAreToldOnTheTerminal)
{
    ASSERT_TRUE(QDir::setCurrent(workDirectory()));
    const QString missing = QDir(workDirectory()).filePath(QStringLiteral("missing.json"));
    const QString folder = QDir(workDirectory()).filePath(QStringLiteral("extra"));
    testing::internal::CaptureStdout();
    const int status = runProgram(programDirectory(),
        { QStringLiteral("missing.json"), QStringLiteral("extra"), QStringLiteral("extra/c.json") },
        [&](Orrelis& window) {
            EXPECT_EQ(fileNames(window.loadedCatalogs()), (QStringList { "start-viewpoints.json", "c.json" }));
            ASSERT_EQ(m_prompts.warnings.size(), 2u);
            EXPECT_EQ(m_prompts.warnings[0].title, QStringLiteral("Solar System File Error"));
            EXPECT_EQ(m_prompts.warnings[0].text, QStringLiteral("Could not open file '%1'.").arg(missing));
            EXPECT_EQ(m_prompts.warnings[1].text, QStringLiteral("Could not open file '%1'.").arg(folder));
            EXPECT_TRUE(m_prompts.logs.isEmpty()) << m_prompts.logs.join('\n').toStdString();
        });
    const std::string terminal = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    for (const QString& line : { QStringLiteral("Could not open file '%1': No such file or directory\n").arg(missing),
             QStringLiteral("Could not open file '%1': it is a directory\n").arg(folder) }) {
        EXPECT_NE(terminal.find(line.toStdString()), std::string::npos) << terminal;
    }
}

TEST_F(OrrelisCatalogs, LoadingRecordsReadableCatalogsThatBringSomethingOnce)
{
    const int status = runProgram(programDirectory(), {}, [this](Orrelis& window) {
        const int records = window.loadedCatalogs().size();
        m_prompts.logs.clear();

        window.loadCatalogFile(QStringLiteral("missing.json"));
        ASSERT_EQ(m_prompts.warnings.size(), 1u);
        EXPECT_EQ(m_prompts.warnings[0].title, QStringLiteral("Solar System File Error"));
        EXPECT_EQ(m_prompts.warnings[0].text, QStringLiteral("Could not open file 'missing.json'."));
        EXPECT_EQ(window.loadedCatalogs().size(), records);
        EXPECT_TRUE(m_prompts.logs.isEmpty());

        window.loadCatalogFile(QStringLiteral("failing.json"));
        ASSERT_EQ(m_prompts.logs.size(), 1);
        EXPECT_TRUE(m_prompts.logs[0].contains(QStringLiteral("Item 'Nowhere'"))) << m_prompts.logs[0].toStdString();
        EXPECT_EQ(window.loadedCatalogs().size(), records);
        EXPECT_FALSE(window.universe()->findEntity("Nowhere"));

        for (int load = 0; load < 2; ++load) {
            window.loadCatalogFile(QStringLiteral("probe.json"));
            EXPECT_EQ(window.loadedCatalogs().size(), records + 1);
            EXPECT_EQ(window.loadedCatalogs().last()->path(), QDir(dataDirectory()).filePath("probe.json"));
            EXPECT_EQ(window.loadedCatalogs().last()->bodyNames(), QStringList { "Lander" });
            // The solar system's use and this catalog's one.
            EXPECT_EQ(kernelUses(QStringLiteral("iau_rotation_2009.tpc")), 2);
        }
        EXPECT_TRUE(window.universe()->findEntity("Lander"));
        EXPECT_EQ(m_prompts.warnings.size(), 1u);
    });
    EXPECT_EQ(status, 0);
}

// The program on a data directory like the real one: the committed catalogs
// with a planetary file and kernel over the run date, fonts and a few hundred
// stars. A command-line catalog looks at the Sun from the Earth's side.
// The texture loader reads files after the catalog that named them has
// loaded; what it refuses, and the models whose textures it holds back,
// still reach the catalog message log, one log for the lines that arrive
// together.
TEST_F(OrrelisCatalogs, TextureRefusalsReachTheCatalogMessageLog)
{
    const int status = runProgram(programDirectory(), {}, [this](Orrelis& window) {
        m_prompts.logs.clear();
        NetworkTextureLoader* textures = window.view()->textureLoader();
        emit textures->textureRefused(
            QStringLiteral("/data/textures/mars.png"), QStringLiteral("Unsupported image format"), QString());
        // A texture names the item that asked for it.
        emit textures->textureRefused(QStringLiteral("/data/textures/moon.dds"), QStringLiteral("The file is empty"),
            QStringLiteral("Moon Globe"));
        EXPECT_TRUE(m_prompts.logs.isEmpty());
        // The test's data directory has no flare texture: the scene's own refusal may join these.
        const auto waitForLog = [this](const QString& line) {
            for (int i = 0; i < 600 && !m_prompts.logs.join(QString()).contains(line); ++i) {
                QTest::qWait(100);
            }
            for (const QString& log : m_prompts.logs) {
                if (log.contains(line)) {
                    return log;
                }
            }
            return QString();
        };
        const QString mars = QStringLiteral("Error loading texture file /data/textures/mars.png: Unsupported image format\n");
        const QString moon = QStringLiteral(
            "Error loading texture file /data/textures/moon.dds for 'Moon Globe': The file is empty\n");
        const QString together = waitForLog(mars);
        EXPECT_TRUE(together.contains(mars + moon)) << together.toStdString();

        // Textures held back for want of texture memory name their model once.
        const QString ship = QStringLiteral("Some textures of /data/models/ship.3ds are not shown: the textures in "
                                            "view need more than the 150 MiB of texture memory\n");
        emit textures->texturesHeldBack(QStringLiteral("/data/models/ship.3ds"));
        EXPECT_EQ(waitForLog(ship).toStdString(), ship.toStdString());
        // A "%2" in the model's name is the name's, not the budget's place.
        const QString percent = QStringLiteral("Some textures of /data/models/probe %2.3ds are not shown: the textures "
                                               "in view need more than the 150 MiB of texture memory\n");
        emit textures->texturesHeldBack(QStringLiteral("/data/models/probe %2.3ds"));
        EXPECT_EQ(waitForLog(percent).toStdString(), percent.toStdString());

        // A later refusal is a log of its own.
        const int shown = m_prompts.logs.size();
        const QString earth = QStringLiteral("Error loading texture file /data/textures/earth.jpg: File not found\n");
        emit textures->textureRefused(
            QStringLiteral("/data/textures/earth.jpg"), QStringLiteral("File not found"), QString());
        EXPECT_EQ(waitForLog(earth).toStdString(), earth.toStdString());
        EXPECT_EQ(m_prompts.logs.size(), shown + 1);

        // One that comes while a log is open waits for it to close, and
        // follows in a log of its own rather than over it.
        const QString venus = QStringLiteral("Error loading texture file /data/textures/venus.jpg: File not found\n");
        bool nested = false;
        bool opened = false;
        m_prompts.whileLogOpen = [&] {
            if (opened) {
                return;
            }
            opened = true;
            const int open = m_prompts.logs.size();
            emit textures->textureRefused(
                QStringLiteral("/data/textures/venus.jpg"), QStringLiteral("File not found"), QString());
            QTest::qWait(3 * Orrelis::kLateMessageGatherMs);
            nested = m_prompts.logs.size() != open;
        };
        emit textures->textureRefused(
            QStringLiteral("/data/textures/earth.jpg"), QStringLiteral("File not found"), QString());
        EXPECT_EQ(waitForLog(venus).toStdString(), venus.toStdString());
        EXPECT_FALSE(nested);
        EXPECT_EQ(m_prompts.logs.size(), shown + 3);
        m_prompts.whileLogOpen = nullptr;
    });
    EXPECT_EQ(status, 0);
}

// The Sun and Earth program with the program's texture fonts, for its overlay's texts.
class OrrelisStartUrl : public programrun::SunEarthProgramTest {
protected:
    void SetUp() override
    {
        SunEarthProgramTest::SetUp();
        QProcess tool;
        tool.start(QStringLiteral(ORRELIS_TOOL_DIR "/make_texture_fonts"),
            { "--font", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", m_scratch.path(QStringLiteral("root/data")) });
        ASSERT_TRUE(tool.waitForFinished(60000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }
};

// A state URL refused at start-up ("-u") can be read once the scene is in:
// it comes in with the overlay's text under the lifting veil and shows in
// full for the time to read it after the veil is gone (its show time but
// the last 1.25 s of fading), whatever frames the start drew under it. The
// view's clock is the test's.
TEST_F(OrrelisStartUrl, ARefusalOfTheCommandLineUrlIsReadOnceTheSceneIsIn)
{
    const QString refusal = QStringLiteral("Central body \"Nowhere\" from URL not found in catalog");
    const int status = runProgram(
        programDirectory(), { QStringLiteral("-u"), QStringLiteral("orrel:Nowhere?jd=2451545&qw=1") },
        [&](Orrelis& window) {
            UniverseView* view = window.view();
            ASSERT_EQ(view->tickRealTime(), 0.0);
            // The strongest green in the middle of the top message lines:
            // only the messages' highlight colour (0.75) reaches it there.
            const auto messageGreen = [&](double tickTime, const char* shot) {
                view->tick(tickTime - view->tickRealTime());
                const QImage frame = view->grabFrame();
                frame.save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/%1.png").arg(QLatin1String(shot)));
                const int lines = 3 * int(view->textFont(2)->maxAscent() + view->textFont(2)->maxDescent());
                int green = 0;
                for (int y = 0; y < lines; ++y) {
                    for (int x = frame.width() / 2 - 60; x < frame.width() / 2 + 60; ++x) {
                        green = std::max(green, qGreen(frame.pixel(x, y)));
                    }
                }
                EXPECT_EQ(view->statusMessage(), refusal) << tickTime;
                return green;
            };
            EXPECT_EQ(messageGreen(2.0, "start_url_refusal_2s"), 0);
            // Under the veil, a tenth of black at 4.5 s.
            EXPECT_NEAR(messageGreen(4.5, "start_url_refusal_4s"), 0.9 * 0.75 * 255, 3.0);
            EXPECT_NEAR(messageGreen(5.0, "start_url_refusal_5s"), 0.75 * 255, 3.0);
            const double gone = 5.0 + messageShowTime(int(refusal.size()));
            EXPECT_GT(gone, 9.0);
            EXPECT_NEAR(messageGreen(gone - 1.3, "start_url_refusal_read"), 0.75 * 255, 3.0);
            EXPECT_EQ(messageGreen(gone + 0.1, "start_url_refusal_gone"), 0);
        },
        nullptr, nullptr, [](Orrelis& window) { window.view()->setUpdateInterval(1000000); });
    EXPECT_EQ(status, 0);
}

TEST(OrrelisProgram, StartsOnItsDataDirectoryAndShowsTheSunFromTheEarthSide)
{
    ScratchDirectory scratch;
    programrun::useUserDirectories(scratch.path(QStringLiteral("user")));
    programrun::writeSettingsFile("[General]\nspiceBodies=true\n");
    ASSERT_TRUE(startupdata::makeProgramRoot(scratch.path(QStringLiteral("root"))));
    // The viewpoint's altitude is above the Sun's surface.
    constexpr double kDistance = 3e7 + kSunRadius; // km from the Sun's centre
    scratch.write(QStringLiteral("root/bin/view.json"), R"({"name": "View", "version": "1.0",
        "items": [{"type": "Viewpoint", "name": "Default Start", "center": "Sun", "reference": "Earth",
                   "altitude": 3e7, "azimuth": 0, "elevation": 0, "up": "EclipticNorth"}]})");
    // Names for the first star of the file's lattice and for one it lacks.
    scratch.write(QStringLiteral("root/data/starnames.json"),
        R"([{"tychoId": 1000, "name": "First"}, {"tychoId": 7, "name": "Absent"}])");

    RecordingPrompts prompts;
    int readyCount = 0;
    // Started from the program's folder, which holds the catalog.
    ASSERT_TRUE(QDir::setCurrent(scratch.path(QStringLiteral("root/bin"))));
    const int status = runProgram(
        scratch.path(QStringLiteral("root/bin")), { QStringLiteral("view.json") },
        [&](Orrelis& window) {
            // The start pose is set once, on the Earth's direction when the
            // view became ready; the Earth moves on while the checks below
            // run, as long as the machine takes for them.
            const double readyTime = window.view()->simulationTime();
            EXPECT_TRUE(prompts.warnings.empty());
            EXPECT_EQ(fileNames(window.baseCatalogs()), QStringList { "solarsys.json" });
            EXPECT_EQ(kernelUses(QStringLiteral("kernels/planets_1800-2100.bsp")), 1);
            const tavril::StarCatalog* stars = window.universe()->starCatalog();
            ASSERT_TRUE(stars);
            EXPECT_EQ(stars->stars().size(), std::size_t(startupdata::kStarCount));
            EXPECT_TRUE(stars->findStar(1000 + startupdata::kStarCount - 1));
            auto* names = dynamic_cast<tavril::SkyLabelLayer*>(window.universe()->layer("star names"));
            ASSERT_TRUE(names);
            EXPECT_FALSE(names->isVisible());
            EXPECT_EQ(names->font(), window.view()->textFont(0));
            ASSERT_EQ(names->labels().size(), 1u);
            EXPECT_EQ(names->labels()[0].text, " First");

            UniverseView* view = window.view();
            // The panels' engine loads only the program's own files.
            QNetworkReply* reply = view->engine()->networkAccessManager()->get(
                QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:9/picture.png"))));
            QSignalSpy finished(reply, &QNetworkReply::finished);
            EXPECT_TRUE(finished.wait(60000));
            EXPECT_EQ(reply->error(), QNetworkReply::ContentAccessDenied);
            delete reply;

            testsupport::passStartUpFade(*view);
            ASSERT_TRUE(programrun::uncoverScene(view));
            const QImage frame = view->grabFrame();
            frame.save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/orrelis_start.png"));
            ASSERT_FALSE(frame.isNull());

            tavril::Entity* sun = window.catalog()->find(QStringLiteral("Sun"), UniverseCatalog::ExactMatch);
            ASSERT_TRUE(sun);
            EXPECT_TRUE(prompts.logs.isEmpty()) << prompts.logs.join('\n').toStdString();
            EXPECT_EQ(fileNames(window.loadedCatalogs()), (QStringList { "start-viewpoints.json", "view.json" }));
            // The viewpoints catalog brings the surface features along.
            for (const char* labelled : { "Moon", "Mars" }) {
                tavril::Entity* body = window.catalog()->find(QLatin1String(labelled), UniverseCatalog::ExactMatch);
                EXPECT_TRUE(body && body->visualizer("surface features")) << labelled;
            }
            tavril::Entity* earth = window.catalog()->find(QStringLiteral("Earth"), UniverseCatalog::ExactMatch);
            ASSERT_TRUE(earth);
            const tavril::Observer* observer = view->observer();
            EXPECT_EQ(observer->center(), sun);
            EXPECT_EQ(view->selectedEntity(), sun);
            const Eigen::Vector3d towardEarth
                = (earth->position(readyTime) - sun->position(readyTime)).normalized();
            EXPECT_NEAR(observer->position().norm(), kDistance, 1e-3);
            EXPECT_GT(observer->position().normalized().dot(towardEarth), 1.0 - 1e-12);

            // The disc at the centre of the view, its radius by the pinhole projection.
            const double focal = 0.5 * frame.height() / std::tan(0.5 * view->fovY());
            const double expectedRadius = focal * std::tan(std::asin(kSunRadius / kDistance));
            const double radius = litHalfWidth(frame, frame.width() / 2, frame.height() / 2);
            EXPECT_NEAR(radius, expectedRadius, 2.0);
            ASSERT_TRUE(window.universe()->layer("stars"));
            int litOutside = 0;
            for (int y = 0; y < frame.height(); ++y) {
                for (int x = 0; x < frame.width(); ++x) {
                    const double r = std::hypot(x - frame.width() / 2.0, y - frame.height() / 2.0);
                    if (r > 3.0 * expectedRadius && qGray(frame.pixel(x, y)) > 40) {
                        ++litOutside;
                    }
                }
            }
            EXPECT_GT(litOutside, 0) << "no stars around the Sun";
        },
        &readyCount);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readyCount, 1);
}

// The viewpoints of the default data, reached from the Camera menu and from
// the scripting object by name; both place the camera as the viewpoint does.
TEST(OrrelisProgram, ViewpointsOfTheDefaultDataAreAppliedByMenuAndByName)
{
    ScratchDirectory scratch;
    programrun::useUserDirectories(scratch.path(QStringLiteral("user")));
    programrun::writeSettingsFile("[General]\nspiceBodies=true\n");
    ASSERT_TRUE(startupdata::makeProgramRoot(scratch.path(QStringLiteral("root"))));

    const int status = runProgram(scratch.path(QStringLiteral("root/bin")), {}, [&](Orrelis& window) {
        UniverseView* view = window.view();
        // The clock stands still, so that both placements are for one time.
        window.settings()->setPauseState(true);
        const double t = view->simulationTime();
        QMenu* menu = nullptr;
        for (QAction* top : window.menuBar()->actions()) {
            for (QAction* entry : top->menu()->actions()) {
                if (entry->menu() && entry->text() == QLatin1String("&Viewpoints")) {
                    menu = entry->menu();
                }
            }
        }
        ASSERT_NE(menu, nullptr);
        const auto entries = [menu] {
            QStringList texts;
            for (const QAction* action : menu->actions()) {
                texts.append(action->text());
            }
            return texts;
        };
        EXPECT_EQ(entries(), (QStringList { "Default Start", "Earth and Moon", "Outer Planets" }));
        EXPECT_TRUE(menu->isEnabled());

        Viewpoint* outerPlanets = window.catalog()->findViewpoint(QStringLiteral("Outer Planets"));
        ASSERT_NE(outerPlanets, nullptr);
        const auto reference = tavril::makeCounted<tavril::Observer>(tavril::CountedPtr<tavril::Entity>(nullptr));
        outerPlanets->apply(reference.get(), t);
        const tavril::Observer& expected = *reference;
        tavril::Observer* observer = view->observer();
        const auto expectPlacedByOuterPlanets = [&] {
            EXPECT_EQ(observer->center(), expected.center());
            EXPECT_EQ(observer->positionFrame(), expected.positionFrame());
            EXPECT_EQ(observer->pointingFrame(), expected.pointingFrame());
            EXPECT_EQ(observer->position(), expected.position());
            EXPECT_EQ(observer->orientation().coeffs(), expected.orientation().coeffs());
            EXPECT_EQ(view->selectedEntity(), expected.center());
        };
        ASSERT_NE(expected.center(), nullptr);
        EXPECT_NE(observer->position(), expected.position()) << "the start is not already there";

        for (QAction* action : menu->actions()) {
            if (action->text() == QLatin1String("Outer Planets")) {
                action->trigger();
            }
        }
        expectPlacedByOuterPlanets();

        auto* api = window.findChild<ScriptingApi*>(QStringLiteral("scriptingApi"));
        ASSERT_NE(api, nullptr);
        EXPECT_TRUE(api->setViewpoint(QStringLiteral("Earth and Moon")));
        EXPECT_EQ(QString::fromStdString(observer->center()->name()), QStringLiteral("Earth"));
        EXPECT_TRUE(api->setViewpoint(QStringLiteral("Outer Planets")));
        expectPlacedByOuterPlanets();

        // Names count letter case; an unknown one says so and moves nothing.
        EXPECT_FALSE(api->setViewpoint(QStringLiteral("outer planets")));
        EXPECT_EQ(view->statusMessage(), QStringLiteral("No viewpoint named \"outer planets\""));
        expectPlacedByOuterPlanets();

        ASSERT_TRUE(window.unloadCatalog(QStringLiteral("start-viewpoints.json"), false));
        EXPECT_TRUE(entries().isEmpty());
        EXPECT_FALSE(menu->isEnabled());
        EXPECT_FALSE(api->setViewpoint(QStringLiteral("Outer Planets")));
        expectPlacedByOuterPlanets();
    });
    EXPECT_EQ(status, 0);
}

} // namespace
