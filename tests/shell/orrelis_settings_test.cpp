/*
 * Runs the whole program on a settings file of its own and checks how stored values are read,
 * applied, corrected and written back, and how a save that fails is reported. Most tests follow
 * one path: write the file, start the program through run(), look at or change the open window,
 * then read the file again after the program has ended, because much is stored only at exit. The
 * second half ends the program by Unix signals and checks that it saves as Quit does, stops at
 * once on a second signal, and leaves an ignored signal ignored. Signal dispositions belong to the
 * whole process, so they are set for a scope and put back. Recorded prompts and captured Qt
 * messages stand for message windows and terminal.
 */
#include "app/shell/orrelis.h"

#include "app/units/measurement_units.h"
#include "app/view/simulation_settings.h"
#include "app/view/universe_view.h"
#include "tests/shell/program_run.h"
#include "tests/support/qt_message_capture.h"
#include "tests/support/scratch_directory.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using programrun::RecordingPrompts;
using programrun::runProgram;
using testsupport::QtMessageCapture;
using testsupport::ScratchDirectory;

namespace {

// The defaults of the numeric settings, shared by the first run and the run on unusable values.
// Exact comparison is right here, as the values are set and not computed. The month counts from 0,
// so 1 is February.
void expectDefaultNumbers(const SimulationSettings& settings)
{
    EXPECT_EQ(settings.starStyle(), SimulationSettings::Gaussian);
    EXPECT_EQ(settings.earthMapMonth(), 1);
    EXPECT_EQ(settings.limitingMagnitude(), 8.0);
    EXPECT_EQ(settings.ambientLightMagnitude(), 0.15);
    EXPECT_EQ(settings.gotoObjectTime(), 6.0);
    EXPECT_EQ(settings.vectorScaleFactor(), 1.0f);
}

// The program on an empty data directory (its catalogs are missing, which
// the recorded prompts absorb) with the test's own settings store.
class OrrelisSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        programrun::useUserDirectories(m_scratch.path(QStringLiteral("user")));
        QDir top(m_scratch.path(QString()));
        top.mkpath(QStringLiteral("root/bin"));
        top.mkpath(QStringLiteral("root/data"));
    }

    // `starting` gets the window before the event loop runs.
    int run(const std::function<void(Orrelis&)>& check, const std::function<void(Orrelis&)>& starting = {})
    {
        // Returns after the program has ended, so what it stores at exit can be read as soon as
        // this call is over.
        return runProgram(m_scratch.path(QStringLiteral("root/bin")), {}, check, nullptr, nullptr, starting);
    }

    // The store as another program would read it: every value as text.
    static QString storedText(const QString& key)
    {
        // A new object for each call reads the file by its path, without the application's names.
        // A key that is not there gives an empty text, which differs from the values the tests
        // expect.
        return QSettings(programrun::settingsFilePath(), QSettings::IniFormat).value(key).toString();
    }

    // Declared first, so the folder is removed only after the prompts are gone.
    ScratchDirectory m_scratch;
    RecordingPrompts m_prompts;
};

TEST_F(OrrelisSettings, FirstRunAppliesTheDefaultsAndSignalsOnlyChanges)
{
    const int status = run([](Orrelis& window) {
        const SimulationSettings* settings = window.settings();
        const std::vector<std::pair<const char*, bool>> switches = {
            { "milkyWay", settings->milkyWayVisibility() },
            { "clouds", !settings->cloudsVisibility() },
            { "atmospheres", !settings->atmospheresVisibility() },
            { "eclipseShadows", !settings->eclipseShadowsVisibility() },
            { "generalShadows", settings->shadowsVisibility() },
            { "reflections", settings->reflectionsVisibility() },
            { "sunGlare", !settings->sunGlareVisibility() },
            { "labels", !settings->labelsVisibility() },
            { "latLongLabels", !settings->latLongLabelsVisibility() },
            { "surfaceFeatureLabels", settings->surfaceLabelsVisibility() },
            { "observationFeatureLabels", settings->observationLabelsVisibility() },
            { "planetOrbits", !settings->planetOrbitsVisibility() },
            { "centerIndicator", !settings->centerIndicatorVisibility() },
            { "equatorialGrid", settings->equatorialGridVisibility() },
            { "ecliptic", settings->eclipticVisibility() },
            { "constellationFigures", settings->constellationFiguresVisibility() },
            { "constellationNames", settings->constellationNamesVisibility() },
            { "starNames", settings->starNamesVisibility() },
            { "spiceBodies", settings->bodiesSpiceDriven() },
            { "infoText", !settings->infoTextVisibility() },
            { "statusMessages", !settings->statusMessagesVisibility() },
            { "spiceMessages", !settings->spiceMessagesVisibility() },
            { "hideToolBar", window.hideToolBar() },
            { "autoHideToolBar", window.autoHideToolBar() },
        };
        // Each entry is written so that true means "not at its default": clouds are on by default
        // and so are negated above, while the Milky Way is off and is taken as it is. A failure
        // names the stored key.
        for (const auto& offDefault : switches) {
            EXPECT_FALSE(offDefault.second) << offDefault.first << " is not at its default";
        }
        expectDefaultNumbers(*settings);
        EXPECT_EQ(measurementSystem(), MeasurementSystem::Metric);
        EXPECT_EQ(window.videoSize(), QStringLiteral("720p"));
        EXPECT_FALSE(window.isFullScreen());

        // Read again: only values that differ from the current ones signal.
        QSignalSpy videoSizes(&window, &Orrelis::videoSizeChanged);
        // Both spies are made after the start, so signals sent while the settings were first
        // applied do not count.
        QSignalSpy systems(&window, &Orrelis::measurementSystemChanged);
        struct Case {
            const char* videoSize;
            const char* system;
            int videoSignals;
            int systemSignals;
            MeasurementSystem expectedSystem;
        };
        // The counts add up over the rows, since the spies are not cleared. "720p" and "metric"
        // are already in use and signal nothing. "furlongs" is no system and falls back to metric,
        // again no change, while "1080p" signals once. The third row adds the change to imperial,
        // and the fourth repeats it without a signal.
        const Case cases[] = {
            { "720p", "metric", 0, 0, MeasurementSystem::Metric },
            { "1080p", "furlongs", 1, 0, MeasurementSystem::Metric },
            { "1080p", "imperial", 1, 1, MeasurementSystem::Imperial },
            { "1080p", "imperial", 1, 1, MeasurementSystem::Imperial },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.videoSize) + " " + c.system);
            // Without arguments QSettings opens the running program's own store, and values set
            // through it are seen at once by other QSettings objects in the process.
            QSettings store;
            store.setValue(QStringLiteral("videoSize"), QLatin1String(c.videoSize));
            store.setValue(QStringLiteral("ui/measurementSystem"), QLatin1String(c.system));
            window.loadSettings();
            EXPECT_EQ(videoSizes.count(), c.videoSignals);
            EXPECT_EQ(systems.count(), c.systemSignals);
            EXPECT_EQ(measurementSystem(), c.expectedSystem);
        }
        // value(0) gives an empty entry when there is no such signal, so a wrong count above leads
        // to a failed comparison here and not to a crash.
        EXPECT_EQ(videoSizes.value(0).value(0).toString(), QStringLiteral("1080p"));
        EXPECT_EQ(systems.value(0).value(0).value<MeasurementSystem>(), MeasurementSystem::Imperial);
        // The Full Screen entry's check mark is what is stored.
        EXPECT_FALSE(window.fullScreenAction()->isChecked());
        // setChecked() emits toggled() but not triggered(), so this changes the mark without
        // choosing the entry.
        window.fullScreenAction()->setChecked(true);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(storedText(QStringLiteral("ui/fullscreen")), QStringLiteral("true"));
    EXPECT_EQ(storedText(QStringLiteral("previouslyRun")), QStringLiteral("true"));
    // The clouds were never changed in this run, so finding the key shows that defaults are
    // written out too.
    EXPECT_EQ(storedText(QStringLiteral("clouds")), QStringLiteral("true"));
    EXPECT_EQ(storedText(QStringLiteral("videoSize")), QStringLiteral("1080p"));
    EXPECT_EQ(storedText(QStringLiteral("ui/measurementSystem")), QStringLiteral("imperial"));
}

TEST_F(OrrelisSettings, EveryStoredValueComesBackAsItWasStored)
{
    struct Stored {
        const char* key;
        const char* text;
    };
    // Each differs from its key's default.
    const std::vector<Stored> stored = {
        { "milkyWay", "true" },
        { "clouds", "false" },
        { "atmospheres", "false" },
        { "eclipseShadows", "false" },
        { "generalShadows", "true" },
        { "reflections", "true" },
        { "sunGlare", "false" },
        { "starStyle", "2" },
        { "earthMapMonth", "7" },
        { "limitingMagnitude", "6.35" },
        { "ambientLight", "0.275" },
        { "labels", "false" },
        { "latLongLabels", "false" },
        { "surfaceFeatureLabels", "true" },
        { "observationFeatureLabels", "true" },
        { "planetOrbits", "false" },
        { "centerIndicator", "false" },
        { "equatorialGrid", "true" },
        { "ecliptic", "true" },
        { "constellationFigures", "true" },
        { "constellationNames", "true" },
        { "starNames", "true" },
        { "spiceBodies", "true" },
        { "infoText", "false" },
        { "statusMessages", "false" },
        { "spiceMessages", "false" },
        { "videoSize", "1080p" },
        { "ui/gotoObjectTime", "3.25" },
        { "ui/vectorScaleFactor", "0.1" },
        { "ui/hideToolBar", "true" },
        { "ui/autoHideToolBar", "true" },
        { "ui/measurementSystem", "imperial" },
    };
    // In an INI file the part of a key before the slash is its section, and keys without a slash
    // belong to General. The two sections are collected separately and joined below.
    QByteArray general = "[General]\n";
    QByteArray ui = "[ui]\n";
    for (const Stored& value : stored) {
        const QByteArray key(value.key);
        if (key.startsWith("ui/")) {
            // Drops the three characters of "ui/", so "ui/hideToolBar" becomes the line
            // "hideToolBar=true" under [ui].
            ui += key.mid(3) + '=' + value.text + '\n';
        } else {
            general += key + '=' + value.text + '\n';
        }
    }
    programrun::writeSettingsFile(general + ui);

    QtMessageCapture messages;
    const int status = run([](Orrelis& window) {
        // A few values are checked in the window as well. The file alone would also look right if
        // the program had neither read nor written it.
        EXPECT_EQ(window.settings()->starStyle(), SimulationSettings::GaussianWithSpikes);
        EXPECT_EQ(window.settings()->limitingMagnitude(), 6.35);
        EXPECT_EQ(window.settings()->vectorScaleFactor(), 0.1f);
        EXPECT_TRUE(window.hideToolBar());
        EXPECT_EQ(measurementSystem(), MeasurementSystem::Imperial);
    });
    EXPECT_EQ(status, 0);
    for (const Stored& value : stored) {
        const QString text = storedText(QLatin1String(value.key));
        bool isNumber = false;
        // Texts such as "true" do not convert and leave isNumber false, which sends them to the
        // plain text comparison.
        const double number = QString(QLatin1String(value.text)).toDouble(&isNumber);
        // Numbers are compared by value, since the program may write the same number with other
        // digits. The std::string makes this a comparison of the key's text and not of two
        // pointers.
        if (isNumber && value.key != std::string("ui/vectorScaleFactor")) {
            EXPECT_EQ(text.toDouble(), number) << value.key << " came back as " << text.toStdString();
        } else if (isNumber) {
            // This setting is a float, and 0.1 as a float is not the double 0.1, so both sides are
            // rounded to float first.
            EXPECT_EQ(text.toFloat(), float(number)) << value.key << " came back as " << text.toStdString();
        } else {
            EXPECT_EQ(text, QLatin1String(value.text)) << value.key;
        }
    }
    // Neither a complaint about a stored value nor one about saving may appear, since all values
    // are usable and the file can be written.
    for (const char* unexpected : { "Stored setting", "Could not save the settings" }) {
        EXPECT_FALSE(messages.messages().join('\n').contains(QLatin1String(unexpected)))
            << messages.messages().join('\n').toStdString();
    }
}

// A settings file that cannot be written (here its folder is a file, which
// stops root too) loses no change silently: what the open window stores says
// so on the status line and the terminal, and what is stored at exit on the
// terminal, each time naming the file and the reason.
TEST_F(OrrelisSettings, SettingsThatCannotBeWrittenAreReportedWithTheirFile)
{
    m_scratch.write(QStringLiteral("user/config/Halvorn"), QByteArray());
    const QString failure
        = QStringLiteral("Could not save the settings to %1: Not a directory").arg(programrun::settingsFilePath());
    QtMessageCapture messages;
    const int status = run([&](Orrelis& window) {
        UniverseView* view = window.view();
        // The path the prompts give when a command asks for a file. No such file is made here,
        // because only the storing that goes with the choice is checked.
        m_prompts.chosenFile = m_scratch.path(QStringLiteral("user/home/Documents/chosen.json"));
        struct Case {
            const char* command;
            std::function<void()> run;
        };
        const Case cases[] = {
            { "Open Catalog", [&] { window.loadCatalog(); } },
            { "Load Script", [&] { window.runScript(); } },
            { "Anti-aliasing", [&] { window.settings()->setAntialiasingSamples(4); } },
        };
        for (const Case& c : cases) {
            // Status line and messages are emptied before each command, so the report found
            // afterwards belongs to that command alone.
            view->setStatusMessage(QString());
            messages.clear();
            c.run();
            EXPECT_EQ(view->statusMessage().toStdString(), failure.toStdString()) << c.command;
            // One failed save gives one line on the terminal, not one for each value that was to
            // be stored.
            EXPECT_EQ(messages.messages(QtWarningMsg).count(failure), 1) << c.command;
        }
        // Leaves only what is reported after the check, so the single line counted below is the
        // one from the exit.
        messages.clear();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(messages.messages(QtWarningMsg).count(failure), 1) << messages.messages().join('\n').toStdString();
}

// When the settings cannot be saved at Quit, a message window (through the
// prompts) names the file and the system's reason, after the window has
// closed and before the program ends; when they can, nothing opens. The
// cases are ones that stop root too.
struct QuitSave {
    // Also becomes the last part of the test's name.
    const char* name;
    const char* blocker; // in the way of the file, relative to the user folder; null for none
    bool blockerIsFolder; // else an empty file
    const char* reason; // null when the save works
};

// GoogleTest finds this overload by the type of its argument and prints the case by name, where it
// would otherwise print the bytes of the struct.
void PrintTo(const QuitSave& c, std::ostream* out)
{
    *out << c.name;
}

class OrrelisSaveAtQuit : public OrrelisSettings, public ::testing::WithParamInterface<QuitSave> {};

TEST_P(OrrelisSaveAtQuit, AFailedSaveIsShownInAMessageWindowBeforeTheProgramEnds)
{
    const QuitSave& c = GetParam();
    // The obstacle is put in place before the program starts: a folder with the settings file's
    // own name, or an empty file where the folder should be. With no blocker the save can go
    // through.
    if (c.blocker && c.blockerIsFolder) {
        QDir().mkpath(m_scratch.path(QStringLiteral("user/") + QLatin1String(c.blocker)));
    } else if (c.blocker) {
        m_scratch.write(QStringLiteral("user/") + QLatin1String(c.blocker), QByteArray());
    }
    // The missing catalogs already raise warnings at the start, so the number seen while the
    // window is open marks where those of the exit begin.
    std::size_t warningsWhileOpen = 0;
    QtMessageCapture messages;
    const int status = run([&](Orrelis& window) {
        warningsWhileOpen = m_prompts.warnings.size();
        // Off by default, so a stored "true" shows that this change was saved.
        window.settings()->setMilkyWayVisibility(true);
    });
    EXPECT_EQ(status, 0);
    // Copies the tail of the list: with two warnings while the window was open and three in the
    // end, it holds just the third.
    const std::vector<RecordingPrompts::Message> atQuit(
        m_prompts.warnings.begin() + std::ptrdiff_t(warningsWhileOpen), m_prompts.warnings.end());
    if (!c.reason) {
        // The streamed text is evaluated only when the expectation fails, that is when there is an
        // entry, so front() is not called on an empty list.
        EXPECT_TRUE(atQuit.empty()) << atQuit.front().text.toStdString();
        EXPECT_EQ(storedText(QStringLiteral("milkyWay")), QStringLiteral("true"));
        return;
    }
    const QString failure = QStringLiteral("Could not save the settings to %1: %2")
                                .arg(programrun::settingsFilePath(), QLatin1String(c.reason));
    // Must hold before front() is used below.
    ASSERT_EQ(atQuit.size(), 1u);
    EXPECT_EQ(atQuit.front().title, QStringLiteral("Settings Not Saved"));
    EXPECT_EQ(atQuit.front().text, failure);
    // The message window does not replace the line on the terminal; the same text must be there
    // once.
    EXPECT_EQ(messages.messages(QtWarningMsg).count(failure), 1) << messages.messages().join('\n').toStdString();
}

// The function at the end names the cases. GoogleTest accepts only unique names made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stores, OrrelisSaveAtQuit,
    ::testing::Values(QuitSave { "FolderInTheFilesPlace", "config/Halvorn/Orrelis.conf", true, "Is a directory" },
        QuitSave { "FileInTheFoldersPlace", "config/Halvorn", false, "Not a directory" },
        QuitSave { "Writable", nullptr, false, nullptr }),
    [](const ::testing::TestParamInfo<QuitSave>& info) { return std::string(info.param.name); });

// SIGTERM (a desktop session ending) and SIGINT (Ctrl+C at the terminal) end
// the program as Quit does, its settings saved, also while a dialog waits for
// an answer; a save that fails then is told on the terminal, with no window,
// since no one may be there to close one.
struct SignalEnd {
    const char* name;
    int signalNumber;
    bool dialogOpen;
    bool saveFails;
    // Differs from the default of 720p in each case, so finding it in the file proves that the
    // session was saved.
    const char* videoSize; // chosen in the session
};

void PrintTo(const SignalEnd& c, std::ostream* out)
{
    *out << c.name;
}

// Gives a signal a disposition for the scope, as the one who starts the
// program does: tests run from a script in the background start with SIGINT
// ignored.
class ScopedSignalDisposition {
public:
    // Installs the disposition and keeps the one it replaces, which the destructor puts back. The
    // object has to live longer than the run it is meant for.
    ScopedSignalDisposition(int signalNumber, void (*disposition)(int))
        : m_signalNumber(signalNumber)
    {
        // Starts from zero, so no flags are set. Without SA_SIGINFO the system uses sa_handler,
        // the member filled in below.
        struct sigaction action = {};
        action.sa_handler = disposition;
        sigemptyset(&action.sa_mask);
        // An EXPECT, because a fatal assertion returns from its function and cannot be used in a
        // constructor.
        EXPECT_EQ(::sigaction(signalNumber, &action, &m_previous), 0);
    }
    ~ScopedSignalDisposition() { ::sigaction(m_signalNumber, &m_previous, nullptr); }
    // A copy would put the old disposition back a second time, perhaps after someone else had set
    // a new one.
    ScopedSignalDisposition(const ScopedSignalDisposition&) = delete;
    ScopedSignalDisposition& operator=(const ScopedSignalDisposition&) = delete;

private:
    int m_signalNumber;
    struct sigaction m_previous = {};
};

// Asks without changing anything, as a null new action makes sigaction() only report the current
// one. A failed call counts as not ignored.
bool signalIgnored(int signalNumber)
{
    struct sigaction current = {};
    // sa_handler may share its storage with sa_sigaction, so it means something only when
    // SA_SIGINFO is not set.
    return ::sigaction(signalNumber, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO)
        && current.sa_handler == SIG_IGN;
}

class OrrelisEndBySignal : public OrrelisSettings, public ::testing::WithParamInterface<SignalEnd> {};

TEST_P(OrrelisEndBySignal, SavesTheSettingsAsQuitDoes)
{
    const SignalEnd& c = GetParam();
    // Needed before the program starts: a signal that is ignored at that moment stays ignored, as
    // OrrelisIgnoredSignal checks, and would never end the program.
    const ScopedSignalDisposition byDefault(c.signalNumber, SIG_DFL);
    if (c.saveFails) {
        m_scratch.write(QStringLiteral("user/config/Halvorn"), QByteArray());
    }
    // As at Quit, warnings from the start are counted first, so that one more at the end can be
    // noticed.
    std::size_t warningsWhileOpen = 0;
    bool ended = false;
    QtMessageCapture messages;
    const int status = run([&](Orrelis& window) {
        warningsWhileOpen = m_prompts.warnings.size();
        // Changed in the window only, so the value has to reach the file through the save at the
        // end.
        window.setVideoSize(QLatin1String(c.videoSize));
        if (c.dialogOpen) {
            QDialog dialog(&window);
            // exec() runs a loop of its own, and the timer fires in it, so the signal comes while
            // the dialog is really waiting. Raised before exec(), it would meet no open dialog.
            QTimer::singleShot(0, [&c] { std::raise(c.signalNumber); });
            // Rejected means that the dialog was closed without an answer. If the signal did not
            // close it, exec() would not return.
            EXPECT_EQ(dialog.exec(), int(QDialog::Rejected));
        } else {
            std::raise(c.signalNumber);
        }
        // raise() comes back as soon as the signal has been handled, while the program is closed
        // later from the event loop. Waiting here lets that loop run and records whether the
        // window went away.
        ended = programrun::waitUntil([&window] { return !window.isVisible(); });
    });
    EXPECT_TRUE(ended) << "the window stayed open";
    EXPECT_EQ(status, 0);
    // Holds for the failing save too, unlike at Quit, where the same failure opens a message
    // window.
    EXPECT_EQ(m_prompts.warnings.size(), warningsWhileOpen) << "a window opened at the end";
    if (!c.saveFails) {
        EXPECT_EQ(storedText(QStringLiteral("videoSize")), QLatin1String(c.videoSize));
        return;
    }
    const QString failure = QStringLiteral("Could not save the settings to %1: Not a directory")
                                .arg(programrun::settingsFilePath());
    // The terminal is the one place where this failure is told, so the line must be there, and
    // only once.
    EXPECT_EQ(messages.messages(QtWarningMsg).count(failure), 1) << messages.messages().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, OrrelisEndBySignal,
    ::testing::Values(SignalEnd { "Term", SIGTERM, false, false, "1080p" },
        SignalEnd { "InterruptWhileADialogIsOpen", SIGINT, true, false, "wqhd" },
        SignalEnd { "TermWithAStoreThatCannotBeWritten", SIGTERM, false, true, "vga" }),
    [](const ::testing::TestParamInfo<SignalEnd>& info) { return std::string(info.param.name); });

// A second signal while the first waits for the event loop ends the program
// at once, by the signal's default action, as Ctrl+C twice ends a terminal
// program that hangs: here the loop is busy with the test itself, or not yet
// running while the window is built. The settings stored before stay whole;
// nothing of the session is saved.
struct SecondSignal {
    const char* name;
    int first;
    int second;
    // Chooses which argument of run() raises the signals: the one called before the event loop, or
    // the check called in it.
    bool whileTheWindowIsBuilt;
};

void PrintTo(const SecondSignal& c, std::ostream* out)
{
    *out << c.name;
}

class OrrelisSecondSignal : public OrrelisSettings, public ::testing::WithParamInterface<SecondSignal> {};

TEST_P(OrrelisSecondSignal, EndsTheBusyProgramAtOnce)
{
    const SecondSignal& c = GetParam();
    const ScopedSignalDisposition firstByDefault(c.first, SIG_DFL);
    // When both signals are the same, this object remembers the default set by the one before it.
    // They are destroyed in reverse order, so the disposition from before the test comes back
    // last.
    const ScopedSignalDisposition secondByDefault(c.second, SIG_DFL);
    // The value that has to survive. The session below changes it to "vga", so reading "1080p"
    // afterwards shows that nothing was saved on the way out.
    programrun::writeSettingsFile("[General]\nvideoSize=1080p\n");
    // The two signals follow each other without a turn of the event loop, so the quit asked for by
    // the first is still waiting when the second comes.
    const auto twoSignals = [&c](Orrelis& window) {
        window.setVideoSize(QStringLiteral("vga"));
        std::raise(c.first);
        std::raise(c.second);
    };
    // The statement runs in a child process, since it is expected to die by a signal. The parent
    // goes on and reads the file the child left in the shared scratch directory. A child that
    // survives both signals leaves through _Exit(0), which runs no destructors and does not count
    // as killed, so the test fails.
    EXPECT_EXIT(
        {
            if (c.whileTheWindowIsBuilt) {
                // The signals are raised before the loop runs, and the check has nothing left to
                // do.
                run([](Orrelis&) { }, twoSignals);
            } else {
                run(twoSignals);
            }
            // Ended by the quit the first asked for, not by the second.
            std::_Exit(0);
        },
        ::testing::KilledBySignal(c.second), "");
    // Read in the parent, after the child has died.
    EXPECT_EQ(storedText(QStringLiteral("videoSize")).toStdString(), "1080p");
}

// TermThenInterrupt expects the child to die of SIGINT, the second signal, so the first one must
// open the way for the other kind as well as for its own.
INSTANTIATE_TEST_SUITE_P(Signals, OrrelisSecondSignal,
    ::testing::Values(SecondSignal { "InterruptTwice", SIGINT, SIGINT, false },
        SecondSignal { "TermThenInterrupt", SIGTERM, SIGINT, false },
        SecondSignal { "TermTwiceWhileTheWindowIsBuilt", SIGTERM, SIGTERM, true }),
    [](const ::testing::TestParamInfo<SecondSignal>& info) { return std::string(info.param.name); });

// Started with a signal ignored (SIGINT, by a script that runs the program in
// the background), the program leaves it ignored while it runs and after.
class OrrelisIgnoredSignal : public OrrelisSettings, public ::testing::WithParamInterface<int> {};

TEST_P(OrrelisIgnoredSignal, StaysIgnored)
{
    const int signalNumber = GetParam();
    // Set before the program starts and kept until after the last expectation.
    const ScopedSignalDisposition ignored(signalNumber, SIG_IGN);
    bool ignoredWhileOpen = false;
    bool openAfterTheSignal = false;
    const int status = run([&](Orrelis& window) {
        // Asked while the program is running, because a handler that was installed and later
        // removed would not show at the end.
        ignoredWhileOpen = signalIgnored(signalNumber);
        std::raise(signalNumber);
        // Whatever the signal had sent to the loop is delivered here.
        QCoreApplication::processEvents();
        // The second call delivers events that were posted while the first was at work.
        QCoreApplication::processEvents();
        openAfterTheSignal = window.isVisible();
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(ignoredWhileOpen);
    EXPECT_TRUE(openAfterTheSignal) << "the signal ended the program";
    // The object above puts the old disposition back only at the end of the scope, so this still
    // sees what the program left behind.
    EXPECT_TRUE(signalIgnored(signalNumber));
}

// The values are plain numbers, so the names are made here. SIGINT becomes "Interrupt", the other
// one "Term".
INSTANTIATE_TEST_SUITE_P(Signals, OrrelisIgnoredSignal, ::testing::Values(SIGINT, SIGTERM),
    [](const ::testing::TestParamInfo<int>& info) { return std::string(info.param == SIGINT ? "Interrupt" : "Term"); });

TEST_F(OrrelisSettings, UnusableStoredValuesTakeTheirDefaultsWithOneLineEach)
{
    // The lines fail in different ways: words that are no switch or number, broken @Variant texts,
    // a style that does not exist, values that are not finite, one too large for a float, and a 2
    // where only true or false will do.
    programrun::writeSettingsFile("[General]\n"
                                  "clouds=maybe\n"
                                  "labels=@Variant(broken\n"
                                  "planetOrbits=@Variant(abc)\n"
                                  "starStyle=7\n"
                                  "earthMapMonth=abc\n"
                                  "limitingMagnitude=nan\n"
                                  "ambientLight=inf\n"
                                  "[ui]\n"
                                  "gotoObjectTime=-inf\n"
                                  "vectorScaleFactor=1e300\n"
                                  "hideToolBar=2\n");
    QtMessageCapture messages;
    QStringList startLines;
    const int status = run([&](Orrelis& window) {
        // Copied first of all, so that only the lines written during the start are counted below.
        startLines = messages.messages();
        const SimulationSettings* settings = window.settings();
        EXPECT_TRUE(settings->cloudsVisibility());
        EXPECT_TRUE(settings->labelsVisibility());
        EXPECT_TRUE(settings->planetOrbitsVisibility());
        expectDefaultNumbers(*settings);
        EXPECT_FALSE(window.hideToolBar());
    });
    EXPECT_EQ(status, 0);
    for (const char* key : { "clouds", "labels", "planetOrbits", "starStyle", "earthMapMonth", "limitingMagnitude",
             "ambientLight", "ui/gotoObjectTime", "ui/vectorScaleFactor", "ui/hideToolBar" }) {
        // The quotes belong to the search, so a key is not found inside a longer one: without them
        // "clouds" would also match any key that contains the word.
        const QString quoted = QStringLiteral("\"%1\"").arg(QLatin1String(key));
        int count = 0;
        for (const QString& line : startLines) {
            count += line.startsWith(QStringLiteral("Stored setting ")) && line.contains(quoted) ? 1 : 0;
        }
        EXPECT_EQ(count, 1) << key;
    }
    // What the run stored reads back as the defaults it applied.
    EXPECT_EQ(storedText(QStringLiteral("limitingMagnitude")).toDouble(), 8.0);
    // The text "maybe" has been replaced in the file by the default, so the next start has nothing
    // to complain about.
    EXPECT_EQ(storedText(QStringLiteral("clouds")), QStringLiteral("true"));
}

// The Earth's month that the store falls back to, and writes for a month set
// outside the year, is the one the settings start with: February, the month
// of a first run.
TEST_F(OrrelisSettings, TheEarthMapMonthFallsBackToTheMonthTheSettingsStartWith)
{
    constexpr int february = 1; // months count from 0
    // Settings made without any store, which is the value the other two checks must agree with.
    EXPECT_EQ(SimulationSettings().earthMapMonth(), february);
    // 12 is the first number past December, since the months run from 0 to 11.
    programrun::writeSettingsFile("[General]\nearthMapMonth=12\n");
    const int status = run([&](Orrelis& window) {
        EXPECT_EQ(window.settings()->earthMapMonth(), february);
        // Out of range at the other end, and set in the session and not in the file. It must not
        // be written, so the file holds February again after the run.
        window.settings()->setEarthMapMonth(-1);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(storedText(QStringLiteral("earthMapMonth")), QString::number(february));
}

// A stored number outside what its control reaches (the star-limit keys, the
// settings panel's sliders and choices, the Earth's twelve monthly maps)
// takes the key's default with the message of an unusable value; the ends of
// each range are kept.
TEST_F(OrrelisSettings, StoredValuesOutsideTheirControlsRangeTakeTheirDefaults)
{
    // This key is checked once, for the start: by the samples in use and by the line looked up in
    // startLines after the run. The other keys go through loadSettings() in the table below.
    programrun::writeSettingsFile("[General]\nAntialiasingSamples=1e300\n");
    QtMessageCapture messages;
    QStringList startLines;
    const int status = run([&](Orrelis& window) {
        startLines = messages.messages();
        SimulationSettings* settings = window.settings();
        EXPECT_EQ(settings->antialiasingSamples(), 1);

        using Applied = double (*)(Orrelis&);
        // Lambdas without captures convert to plain function pointers. All of them return double,
        // so one table can hold settings of different types.
        const Applied limitingMagnitude = [](Orrelis& w) { return w.settings()->limitingMagnitude(); };
        const Applied ambientLight = [](Orrelis& w) { return w.settings()->ambientLightMagnitude(); };
        const Applied gotoTime = [](Orrelis& w) { return w.settings()->gotoObjectTime(); };
        const Applied vectorScale = [](Orrelis& w) { return double(w.settings()->vectorScaleFactor()); };
        const Applied starStyle = [](Orrelis& w) { return double(w.settings()->starStyle()); };
        const Applied earthMapMonth = [](Orrelis& w) { return double(w.settings()->earthMapMonth()); };
        // A size is compared by its width: 720p gives 1280 and xga gives 1024.
        const Applied videoSize = [](Orrelis& w) { return double(videoSizeFromName(w.videoSize()).width()); };
        struct Case {
            const char* key;
            const char* text;
            Applied applied;
            double expected;
            bool reported;
        };
        // Each range is tried just outside and exactly at its ends: 2.99 and 13.01 fall back to 8,
        // while 3 and 13 are kept. 3e38 still fits in a float, so it is refused for its range and
        // not for overflow, and a style of 2.5 is refused, not cut down to 2. Rows marked as
        // reported expect the default.
        const Case cases[] = {
            { "limitingMagnitude", "30", limitingMagnitude, 8.0, true },
            { "limitingMagnitude", "1e300", limitingMagnitude, 8.0, true },
            { "limitingMagnitude", "-1e300", limitingMagnitude, 8.0, true },
            { "limitingMagnitude", "2.99", limitingMagnitude, 8.0, true },
            { "limitingMagnitude", "13.01", limitingMagnitude, 8.0, true },
            { "limitingMagnitude", "-nan", limitingMagnitude, 8.0, true },
            { "limitingMagnitude", "3", limitingMagnitude, 3.0, false },
            { "limitingMagnitude", "13", limitingMagnitude, 13.0, false },
            { "ambientLight", "0.6", ambientLight, 0.15, true },
            { "ambientLight", "-0.01", ambientLight, 0.15, true },
            { "ambientLight", "1e300", ambientLight, 0.15, true },
            { "ambientLight", "0", ambientLight, 0.0, false },
            { "ambientLight", "0.5", ambientLight, 0.5, false },
            { "ui/gotoObjectTime", "0", gotoTime, 6.0, true },
            { "ui/gotoObjectTime", "-5", gotoTime, 6.0, true },
            { "ui/gotoObjectTime", "1e9", gotoTime, 6.0, true },
            { "ui/gotoObjectTime", "1", gotoTime, 1.0, false },
            { "ui/gotoObjectTime", "20", gotoTime, 20.0, false },
            { "ui/vectorScaleFactor", "1.5", vectorScale, 1.0, true },
            { "ui/vectorScaleFactor", "-0.5", vectorScale, 1.0, true },
            { "ui/vectorScaleFactor", "3e38", vectorScale, 1.0, true },
            { "ui/vectorScaleFactor", "0", vectorScale, 0.0, false },
            { "starStyle", "3", starStyle, 1.0, true },
            { "starStyle", "-1", starStyle, 1.0, true },
            { "starStyle", "2.5", starStyle, 1.0, true },
            { "starStyle", "0", starStyle, 0.0, false },
            { "earthMapMonth", "1e300", earthMapMonth, 1.0, true },
            { "earthMapMonth", "12", earthMapMonth, 1.0, true },
            { "earthMapMonth", "14", earthMapMonth, 1.0, true },
            { "earthMapMonth", "-3", earthMapMonth, 1.0, true },
            { "earthMapMonth", "0", earthMapMonth, 0.0, false },
            { "earthMapMonth", "11", earthMapMonth, 11.0, false },
            { "videoSize", "bogus", videoSize, 1280.0, true },
            { "videoSize", "", videoSize, 1280.0, true },
            { "videoSize", "xga", videoSize, 1024.0, false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.key) + " = " + c.text);
            // Written to the running program's store, which loadSettings() then reads without a
            // restart.
            QSettings().setValue(QLatin1String(c.key), QLatin1String(c.text));
            // Cleared just before the load, so the count below belongs to this row.
            messages.clear();
            window.loadSettings();
            EXPECT_EQ(c.applied(window), c.expected);
            const QString line
                = QStringLiteral("Stored setting \"%1\" has the unusable value \"%2\"; using its default")
                      .arg(QLatin1String(c.key), QLatin1String(c.text));
            // The whole line is compared, with key and value as stored, and a usable value must
            // not produce it.
            EXPECT_EQ(messages.messages().count(line), c.reported ? 1 : 0)
                << messages.messages().join('\n').toStdString();
            // Takes the value away again, or the loads of later rows would report it once more.
            QSettings().remove(QLatin1String(c.key));
        }

        // Values set since, past every control, are not written back.
        settings->setLimitingMagnitude(1e300);
        // These setters get numbers that the table shows to be refused when read. What they leave
        // in the window is not checked, only what reaches the file.
        settings->setAmbientLightMagnitude(-1.0);
        settings->setGotoObjectTime(std::nan(""));
        settings->setVectorScaleFactor(std::numeric_limits<float>::infinity());
        // The cast gets the setter a number that the table refuses as a stored style.
        settings->setStarStyle(SimulationSettings::StarStyle(3));
        settings->setEarthMapMonth(40);
    });
    EXPECT_EQ(status, 0);
    // Counts the complete line among those from the start, so the report must come exactly once.
    EXPECT_EQ(startLines.count(QStringLiteral(
                  "Stored setting \"AntialiasingSamples\" has the unusable value \"1e300\"; using its default")),
        1);
    // The defaults again, as what must be in the file in place of the values set last.
    struct Written {
        const char* key;
        double value;
    };
    const Written written[] = {
        { "limitingMagnitude", 8.0 },
        { "ambientLight", 0.15 },
        { "ui/gotoObjectTime", 6.0 },
        { "ui/vectorScaleFactor", 1.0 },
        { "starStyle", 1.0 },
        { "earthMapMonth", 1.0 },
    };
    for (const Written& w : written) {
        bool isNumber = false;
        const QString text = storedText(QLatin1String(w.key));
        // Sets isNumber for the next line. A text that is no number converts to 0, which is none
        // of the expected values, so it fails here too, and the message shows what was written.
        EXPECT_EQ(text.toDouble(&isNumber), w.value) << w.key << " was written as " << text.toStdString();
        EXPECT_TRUE(isNumber) << w.key;
    }
}

} // namespace
