// What the README tells a user, held to the program: its mouse and key tables
// say what the help page says, its table of shortcuts is the menus' own, and
// its worked example catalog loads, as it says, without a message.

#include "app/catalog/universe_catalog.h"
#include "app/ephemeris/spice_error.h"
#include "app/shell/orrelis.h"
#include "app/view/universe_view.h"
#include "common/constants.h"
#include "tavril/scene/calendar_date.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/visualizer.h"
#include "tavril/visualizers/trajectory_geometry.h"
#include "tests/shell/program_run.h"
#include "tests/shell/startup_data.h"
#include "tests/support/scratch_directory.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

using programrun::fileNames;
using programrun::RecordingPrompts;
using programrun::runProgram;
using testsupport::ScratchDirectory;

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

QString readText(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// The first and second cells of the rows of the Markdown table under the
// heading line, without its header and rule rows.
Rows readmeTable(const QString& heading)
{
    const QStringList lines = readText(QStringLiteral(ORRELIS_SOURCE_DIR "/README.md")).split(QLatin1Char('\n'));
    const int headingLine = lines.indexOf(heading);
    EXPECT_GE(headingLine, 0) << heading.toStdString();
    Rows rows;
    int tableLine = 0;
    for (int i = headingLine + 1; headingLine >= 0 && i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (!line.startsWith(QLatin1Char('|'))) {
            if (tableLine > 0) {
                break;
            }
            continue;
        }
        if (tableLine++ < 2) {
            continue;
        }
        const QStringList cells = line.mid(1, line.size() - 2).split(QStringLiteral(" | "));
        EXPECT_EQ(cells.size(), 2) << line.toStdString();
        rows.emplace_back(cells.value(0).trimmed().toStdString(), cells.value(1).trimmed().toStdString());
    }
    return rows;
}

QString plainText(QString html)
{
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    html.replace(QLatin1String("&quot;"), QLatin1String("\""));
    html.replace(QLatin1String("&lt;"), QLatin1String("<"));
    html.replace(QLatin1String("&gt;"), QLatin1String(">"));
    html.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return html.trimmed();
}

// The first and last cells of the rows of the help page's table under the
// third-level heading.
Rows helpTable(const QString& heading)
{
    const QString page = readText(QStringLiteral(ORRELIS_DATA_DIR "/help/help.html"));
    const int start = page.indexOf(QStringLiteral("<h3>%1</h3>").arg(heading));
    EXPECT_GE(start, 0) << heading.toStdString();
    const QString table = page.mid(start, page.indexOf(QLatin1String("</table>"), start) - start);
    Rows rows;
    const QRegularExpression row(QStringLiteral("<tr>(.*?)</tr>"));
    const QRegularExpression cell(QStringLiteral("<td>(.*?)</td>"));
    for (auto rowMatch = row.globalMatch(table); rowMatch.hasNext();) {
        QStringList cells;
        for (auto cellMatch = cell.globalMatch(rowMatch.next().captured(1)); cellMatch.hasNext();) {
            cells << plainText(cellMatch.next().captured(1));
        }
        rows.emplace_back(cells.value(0).toStdString(), cells.value(cells.size() - 1).toStdString());
    }
    return rows;
}

QString withoutMnemonics(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// Every shortcut of the menus (shortcut to "Menu > Entry"), then those of the
// window's own actions that no menu holds.
void collectShortcuts(const QMenu* menu, const QString& path, std::map<std::string, std::string>* shortcuts)
{
    for (const QAction* action : menu->actions()) {
        QString entry = path + QStringLiteral(" > ") + withoutMnemonics(action->text());
        // The entry names the catalog it would unload.
        entry.replace(QRegularExpression(QStringLiteral("^(File > Unload Catalog) .*$")), QStringLiteral("\\1"));
        if (action->menu()) {
            collectShortcuts(action->menu(), entry, shortcuts);
        } else if (!action->shortcut().isEmpty()) {
            shortcuts->emplace(action->shortcut().toString(QKeySequence::PortableText).toStdString(), entry.toStdString());
        }
    }
}

Rows sorted(const std::map<std::string, std::string>& map)
{
    return Rows(map.begin(), map.end());
}

// Km from the focus of an orbit of the semi-major axis and eccentricity, the
// mean anomaly `meanAnomaly` radians past periapsis.
double keplerRadius(double semiMajorAxis, double eccentricity, double meanAnomaly)
{
    double eccentricAnomaly = meanAnomaly;
    for (int i = 0; i < 50; ++i) {
        eccentricAnomaly -= (eccentricAnomaly - eccentricity * std::sin(eccentricAnomaly) - meanAnomaly)
            / (1.0 - eccentricity * std::cos(eccentricAnomaly));
    }
    return semiMajorAxis * (1.0 - eccentricity * std::cos(eccentricAnomaly));
}

QAction* menuEntry(const Orrelis& window, const QString& menuTitle, const QString& prefix)
{
    for (const QAction* menu : window.menuBar()->actions()) {
        if (menu->text() != menuTitle) {
            continue;
        }
        for (QAction* action : menu->menu()->actions()) {
            if (action->text().startsWith(prefix)) {
                return action;
            }
        }
    }
    return nullptr;
}

} // namespace

TEST(UserGuide, ReadmeMouseAndKeyTablesAreTheHelpPages)
{
    for (const char* heading : { "Mouse", "Keys" }) {
        SCOPED_TRACE(heading);
        const Rows help = helpTable(QLatin1String(heading));
        EXPECT_GE(help.size(), 6u);
        EXPECT_EQ(readmeTable(QStringLiteral("### %1").arg(QLatin1String(heading))), help);
    }
}

class UserGuideMenus : public programrun::SunEarthProgramTest {};

TEST_F(UserGuideMenus, ReadmeShortcutTableIsTheMenusOwn)
{
    const int status = runProgram(programDirectory(), {}, [](Orrelis& window) {
        std::map<std::string, std::string> shortcuts;
        for (const QAction* menu : window.menuBar()->actions()) {
            collectShortcuts(menu->menu(), withoutMnemonics(menu->text()), &shortcuts);
        }
        for (const QAction* action : window.actions()) {
            shortcuts.emplace(action->shortcut().toString(QKeySequence::PortableText).toStdString(),
                withoutMnemonics(action->text()).toStdString());
        }
        const Rows readme = readmeTable(QStringLiteral("### Menu shortcuts"));
        std::map<std::string, std::string> listed(readme.begin(), readme.end());
        EXPECT_EQ(listed.size(), readme.size()) << "a shortcut listed twice";
        EXPECT_EQ(sorted(listed), sorted(shortcuts));
    });
    EXPECT_EQ(status, 0);
}

// The README's example on a data directory like the one ./run.sh prepares
// (the planetary kernel around today): from the command line as the README
// writes it, from the repository's top folder, then unloaded and opened again
// through the menu, whose load would show any message in the message log. Its
// orbit is drawn once Guides > Plot Trajectory asks for it, in the catalog's
// style.
TEST(UserGuideExample, LoadsFromTheCommandLineAndTheMenuWithEmptyLogs)
{
    ScratchDirectory scratch;
    programrun::useUserDirectories(scratch.path(QStringLiteral("user")));
    ASSERT_TRUE(startupdata::makeProgramRoot(scratch.path(QStringLiteral("root"))));
    QDir(scratch.path(QString())).mkpath(QStringLiteral("root/data/examples"));
    const QString example = scratch.path(QStringLiteral("root/data/examples/transfer.json"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORRELIS_DATA_DIR "/examples/transfer.json"), example));

    RecordingPrompts prompts;
    ASSERT_TRUE(QDir::setCurrent(scratch.path(QStringLiteral("root"))));
    const QStringList arguments { QStringLiteral("data/examples/transfer.json") };
    const int status = runProgram(scratch.path(QStringLiteral("root/bin")), arguments, [&](Orrelis& window) {
        const auto find = [&](const char* name) {
            return window.catalog()->find(QLatin1String(name), UniverseCatalog::ExactMatch);
        };
        const auto checkBodies = [&] {
            tavril::Entity* sun = find("Sun");
            tavril::Entity* earth = find("Earth");
            tavril::Entity* probe = find("Transfer Probe");
            tavril::Entity* barycenter = find("Earth-Moon Barycenter");
            ASSERT_TRUE(sun && earth && probe && barycenter);
            const double t = window.view()->simulationTime();

            // The example's elements: 1.262 au, e 0.2076, 517.9 d, periapsis at its epoch.
            const double epoch = tavril::CalendarDate(2026, 11, 1, 0, 0, 0, 0, tavril::TimeScale::UTC).toTdbSeconds();
            const double meanAnomaly = kTwoPi * (t - epoch) / (517.9 * kSecondsPerDay);
            const Eigen::Vector3d fromSun = probe->position(t) - sun->position(t);
            EXPECT_NEAR(fromSun.norm(), keplerRadius(1.262 * kKilometersPerAu, 0.2076, meanAnomaly), 1.0);
            // In the plane of the ecliptic (J2000 obliquity 23.4392911 degrees).
            const double obliquity = 23.4392911 * kRadiansPerDegree;
            const Eigen::Vector3d eclipticPole(0.0, -std::sin(obliquity), std::cos(obliquity));
            EXPECT_LT(std::abs(fromSun.normalized().dot(eclipticPole)), 1e-6);

            // The barycentre from the kernel lies 4,300 to 5,000 km from the
            // Earth's centre (the Moon's distance over 82.3 Earth-Moon masses).
            const double offset = (barycenter->position(t) - earth->position(t)).norm();
            EXPECT_GT(offset, 4300.0);
            EXPECT_LT(offset, 5000.0);
        };

        EXPECT_EQ(fileNames(window.loadedCatalogs()), (QStringList { "start-viewpoints.json", "transfer.json" }));
        EXPECT_TRUE(prompts.warnings.empty());
        checkBodies();

        // The catalog's trajectoryPlot styles the plot; the menu draws it.
        tavril::Entity* probe = find("Transfer Probe");
        tavril::Entity* sun = find("Sun");
        ASSERT_TRUE(probe && sun);
        UniverseView* view = window.view();
        EXPECT_FALSE(view->hasTrajectoryPlots(probe));
        view->setSelectedBody(probe);
        QAction* plot = menuEntry(window, QStringLiteral("&Guides"), QStringLiteral("&Plot Trajectory"));
        ASSERT_TRUE(plot);
        plot->trigger();
        EXPECT_TRUE(view->hasTrajectoryPlots(probe));
        const tavril::Visualizer* shown = sun->visualizer("traj - Transfer Probe");
        const auto* orbit = shown ? dynamic_cast<const tavril::TrajectoryGeometry*>(shown->geometry()) : nullptr;
        ASSERT_TRUE(orbit);
        EXPECT_DOUBLE_EQ(orbit->duration(), 517.9 * kSecondsPerDay);
        // Plots are drawn at half the body's colour, #ff8040 here.
        EXPECT_FLOAT_EQ(orbit->color().red(), 0.5f);
        EXPECT_FLOAT_EQ(orbit->color().green(), 0.5f * 0x80 / 255.0f);
        EXPECT_FLOAT_EQ(orbit->color().blue(), 0.5f * 0x40 / 255.0f);

        QAction* unload = menuEntry(window, QStringLiteral("&File"), QStringLiteral("Unload Catalog"));
        ASSERT_TRUE(unload);
        EXPECT_EQ(unload->text(), QStringLiteral("Unload Catalog transfer.json"));
        unload->trigger();
        EXPECT_FALSE(find("Transfer Probe"));
        EXPECT_FALSE(find("Earth-Moon Barycenter"));

        prompts.chosenFile = example;
        QAction* open = menuEntry(window, QStringLiteral("&File"), QStringLiteral("&Open Catalog..."));
        ASSERT_TRUE(open);
        open->trigger();
        EXPECT_TRUE(prompts.logs.isEmpty()) << prompts.logs.join('\n').toStdString();
        EXPECT_TRUE(prompts.warnings.empty());
        EXPECT_EQ(fileNames(window.loadedCatalogs()), (QStringList { "start-viewpoints.json", "transfer.json" }));
        checkBodies();
        EXPECT_EQ(SpiceError::instance()->reportCount(), 0);
    });
    EXPECT_EQ(status, 0);
}
