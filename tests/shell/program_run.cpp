/*
 * Runs the whole program inside the test process and drives it as a user would. RecordingPrompts
 * stands in for the modal prompts, recording what was asked and answering from values the test
 * sets. runProgram starts the application, waits for its view to be ready, hands the window to the
 * test's check and then closes it. The directory and settings helpers go before a run, since they
 * prepare the environment variables and files it reads. The input helpers act during a run, by
 * sending real X events through xdotool and letting waitUntil turn the event loop until the effect
 * shows.
 */
#include "tests/shell/program_run.h"

#include "app/catalog/catalog_values.h"
#include "app/shell/loaded_catalog.h"
#include "app/shell/orrelis.h"
#include "app/shell/orrelis_main.h"
#include "app/view/universe_view.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/software_driver.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace programrun {

namespace {

// Nothing here reads the value; initialising it is what makes the call.
const bool kSoftwareDriverKept = testsupport::keepSoftwareDriverLoaded();

// A run that has not ended by then has hung.
constexpr int kRunLimitMs = 300000;

} // namespace

RecordingPrompts::RecordingPrompts()
{
    Prompts::setCurrent(this);
}

// Leaves no prompts current instead of restoring earlier ones, so the lifetimes of two recorders
// must not overlap.
RecordingPrompts::~RecordingPrompts()
{
    Prompts::setCurrent(nullptr);
}

void RecordingPrompts::warning(QWidget*, const QString& title, const QString& text)
{
    warnings.push_back({ title, text });
}

void RecordingPrompts::information(QWidget*, const QString& title, const QString& text)
{
    informations.push_back({ title, text });
}

QString RecordingPrompts::openFileName(QWidget*, const QString&, const QString& directory, const QString&)
{
    fileDialogDirectories.append(directory);
    return chosenFile;
}

QString RecordingPrompts::saveFileName(
    QWidget*, const QString& caption, const QString& directory, const QString& filter, const QString& defaultSuffix)
{
    saveDialogs.push_back({ caption, directory, filter, defaultSuffix });
    return chosenFile;
}

// Without a dialogAnswer the dialog is never executed and counts as rejected, so a run cannot
// block on it.
int RecordingPrompts::runDialog(QDialog* dialog)
{
    return dialogAnswer ? dialogAnswer(dialog) : int(QDialog::Rejected);
}

// The log is stored before whileLogOpen runs, so the callback can already look at it, and the
// caller is held until the callback returns.
void RecordingPrompts::catalogMessageLog(QWidget*, const QString& log)
{
    logs.append(log);
    if (whileLogOpen) {
        whileLogOpen();
    }
}

// Returns what orrelisMain returns. started and readyCount may be null, and keep their old values
// if the run never gets far enough to set them.
int runProgram(const QString& programDirectory, const QStringList& arguments,
    const std::function<void(Orrelis&)>& check, int* readyCount, bool* started,
    const std::function<void(Orrelis&)>& starting)
{
    // argv points into these arrays, so they must outlive orrelisMain, and the pointers are taken
    // only once all are added. Two arguments give an argc of 3 and four pointers, the last one
    // null.
    std::vector<QByteArray> storage { QByteArrayLiteral("orrelis") };
    for (const QString& argument : arguments) {
        storage.push_back(argument.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& argument : storage) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int argc = int(storage.size());
    return orrelisMain(argc, argv.data(), programDirectory, [&](Orrelis& window) {
        if (started) {
            *started = true;
        }
        if (starting) {
            starting(window);
        }
        // The spy exists before the timer below fires, so a signal sent in between is not missed.
        // The shared pointer keeps it alive after this callback has returned.
        auto ready = std::make_shared<QSignalSpy>(window.view(), &UniverseView::readyToDisplay);
        QTimer::singleShot(0, &window, [&window, ready, check, readyCount] {
            if (ready->isEmpty()) {
                EXPECT_TRUE(ready->wait(60000)) << "the view never became ready";
            }
            // The first-frame load is queued behind the signal.
            QCoreApplication::sendPostedEvents(&window, QEvent::MetaCall);
            // After a timeout the failure is already recorded; check is skipped but the window is
            // still closed.
            if (!ready->isEmpty()) {
                check(window);
            }
            // Later frames must not make the view ready again.
            QTest::qWait(200);
            if (readyCount) {
                *readyCount = ready->count();
            }
            window.close();
        });
        // Tied to the application and not the window, so the limit still holds once the window is
        // gone.
        QTimer::singleShot(kRunLimitMs, QCoreApplication::instance(), [] { QCoreApplication::exit(3); });
    });
}

// Changes the environment of the whole process and does not put it back, so call it before
// anything looks up the settings or home directory.
void useUserDirectories(const QString& directory)
{
    QDir(directory).mkpath(QStringLiteral("home/Documents"));
    QDir(directory).mkpath(QStringLiteral("config"));
    qputenv("HOME", QFile::encodeName(QDir(directory).filePath(QStringLiteral("home"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(QDir(directory).filePath(QStringLiteral("config"))));
}

// Reads the variable at each call, so the path follows the latest useUserDirectories.
QString settingsFilePath()
{
    return QDir(QFile::decodeName(qgetenv("XDG_CONFIG_HOME"))).filePath(QStringLiteral("Halvorn/Orrelis.conf"));
}

// Replaces the whole file. A failed open ends only this function, and the caller goes on with the
// failure recorded.
void writeSettingsFile(const QByteArray& text)
{
    const QString path = settingsFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(text);
}

// The user directories come first because writeSettingsFile takes its path from them. The result
// is the bin directory, with the data directory beside it.
QString makeSunEarthProgram(testsupport::ScratchDirectory& scratch)
{
    useUserDirectories(scratch.path(QStringLiteral("user")));
    writeSettingsFile("[General]\nspiceBodies=true\n");
    QDir top(scratch.path(QString()));
    top.mkpath(QStringLiteral("root/bin"));
    top.mkpath(QStringLiteral("root/data/gallery"));
    scratch.write(QStringLiteral("root/data/solarsys.json"), R"({"name": "Test system", "version": "1.0",
        "items": [
          {"name": "Sun", "class": "star", "center": "SSB",
           "trajectory": {"type": "FixedPoint", "position": [0, 0, 0]},
           "geometry": {"type": "Globe", "radius": 696000.0, "emissive": true}},
          {"name": "Earth", "class": "planet", "center": "Sun",
           "trajectory": {"type": "FixedPoint", "position": [0, 149597870.7, 0]}}]})");
    scratch.write(QStringLiteral("root/data/gallery/gallery.json"), "[]");
    scratch.write(QStringLiteral("root/data/start-viewpoints.json"), R"({"name": "Views", "version": "1.0",
        "items": [{"type": "Viewpoint", "name": "Default Start", "center": "Sun", "reference": "Earth",
                   "altitude": 5e6, "azimuth": 0, "elevation": 0, "up": "EclipticNorth"}]})");
    return scratch.path(QStringLiteral("root/bin"));
}

QStringList fileNames(const QList<LoadedCatalog*>& records)
{
    QStringList names;
    for (const LoadedCatalog* record : records) {
        names.append(record->fileName());
    }
    return names;
}

// Matches by suffix, so the directory does not matter: "/a/x.bsp" used 2 times and "/b/x.bsp" used
// once give 3 for "x.bsp".
int kernelUses(const QString& kernelSuffix)
{
    int uses = 0;
    for (const auto& use : spiceKernelUseList()) {
        if (use.first.endsWith(kernelSuffix)) {
            uses += use.second;
        }
    }
    return uses;
}

// Blocks without turning the Qt event loop, so the window has not yet handled the input on return;
// follow it with waitUntil.
void runXdotool(const QStringList& arguments)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(xdotool.waitForFinished(60000)) << arguments.join(' ').toStdString();
    ASSERT_EQ(xdotool.exitCode(), 0) << arguments.join(' ').toStdString() << ": "
                                     << xdotool.readAllStandardError().toStdString();
}

void pressKeys(const char* keys)
{
    runXdotool({ QStringLiteral("key"), QLatin1String(keys) });
}

void clickAt(const QPoint& globalPosition)
{
    runXdotool({ QStringLiteral("mousemove"), QString::number(globalPosition.x()),
        QString::number(globalPosition.y()), QStringLiteral("click"), QStringLiteral("1") });
}

// The title must equal the action's text, including any "&". Returns null if no such menu exists
// or it does not pop up in time.
QMenu* clickMenuTitle(Orrelis& window, const QString& title)
{
    QMenuBar* bar = window.menuBar();
    for (QAction* action : bar->actions()) {
        if (action->text() == title && action->menu()) {
            clickAt(bar->mapToGlobal(bar->actionGeometry(action).center()));
            QMenu* menu = action->menu();
            return waitUntil([menu] { return QApplication::activePopupWidget() == menu; }) ? menu : nullptr;
        }
    }
    return nullptr;
}

// Tests the condition first, then every 20 ms or so for up to a minute. The last 100 ms let events
// that follow from it be handled; the condition is not tested again after them.
bool waitUntil(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 60000) {
            return false;
        }
        QTest::qWait(20);
    }
    QTest::qWait(100);
    return true;
}

bool uncoverScene(UniverseView* view)
{
    QQuickItem* intro = view->rootObject()->findChild<QQuickItem*>(QStringLiteral("intro"));
    if (!intro) {
        return false;
    }
    QVariant ignored;
    QMetaObject::invokeMethod(
        view->rootObject(), "setActivePanel", Q_RETURN_ARG(QVariant, ignored), Q_ARG(QVariant, QString()));
    // The state changes before a fade is over, so the opacity must reach zero too.
    return waitUntil([intro] { return intro->state().isEmpty() && intro->opacity() == 0.0; });
}

} // namespace programrun
