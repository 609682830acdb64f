#pragma once

#include "app/shell/prompts.h"
#include "tests/support/scratch_directory.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

class LoadedCatalog;
class Orrelis;
class QMenu;
class QPoint;
class UniverseView;

namespace programrun {

// Answers the shell's prompts without dialogs and records them. The file
// dialog answers with `chosenFile` and records its start directory.
class RecordingPrompts : public Prompts {
public:
    struct Message {
        QString title;
        QString text;
    };
    std::vector<Message> warnings;
    std::vector<Message> informations;
    QStringList logs;
    QString chosenFile;
    QStringList fileDialogDirectories;
    struct FileDialog {
        QString caption;
        QString directory;
        QString filter;
        QString defaultSuffix;
    };
    std::vector<FileDialog> saveDialogs;
    // Answers a dialog run through the prompts (it may read or edit it first);
    // without one every dialog is rejected.
    std::function<int(QDialog*)> dialogAnswer;
    // Runs while a catalog message log is "open", after it was recorded.
    std::function<void()> whileLogOpen;

    RecordingPrompts();
    ~RecordingPrompts() override;
    void warning(QWidget*, const QString& title, const QString& text) override;
    void information(QWidget*, const QString& title, const QString& text) override;
    QString openFileName(QWidget*, const QString& caption, const QString& directory, const QString& filter) override;
    QString saveFileName(QWidget*, const QString& caption, const QString& directory, const QString& filter,
        const QString& defaultSuffix) override;
    void catalogMessageLog(QWidget*, const QString& log) override;
    int runDialog(QDialog* dialog) override;
};

// Runs the program on the program directory with the arguments after the
// program path. The check runs in the event loop once the view has become
// ready (and the first-frame load is done); then the window is closed.
// Returns the program's exit status; readyCount gets the readyToDisplay count.
// The starting function gets the window before the event loop runs.
int runProgram(const QString& programDirectory, const QStringList& arguments,
    const std::function<void(Orrelis&)>& check, int* readyCount = nullptr, bool* started = nullptr,
    const std::function<void(Orrelis&)>& starting = {});

// Points HOME and XDG_CONFIG_HOME below the directory, so that the process's
// stored settings and documents folder are the test's own. Call before the
// first use of QSettings or QStandardPaths in the process.
void useUserDirectories(const QString& directory);
// The program's settings file under the current XDG_CONFIG_HOME.
QString settingsFilePath();
// Replaces the program's settings file by the INI text.
void writeSettingsFile(const QByteArray& text);

// A program directory "root/bin" beside a data directory "root/data" in the
// scratch directory, whose solar-system catalog has a Sun (an emissive globe
// of 696000 km) at the origin and
// an Earth 1 AU along +y (no ephemeris files needed), an empty gallery, and
// "Default Start" 5e6 km from the Sun toward the Earth. The user directories
// are the scratch directory's own, with bodies driven by SPICE stored. Returns
// the program directory.
QString makeSunEarthProgram(testsupport::ScratchDirectory& scratch);

// Tests on the program of makeSunEarthProgram, its prompts recorded.
class SunEarthProgramTest : public ::testing::Test {
protected:
    void SetUp() override { m_programDirectory = makeSunEarthProgram(m_scratch); }

    QString programDirectory() const { return m_programDirectory; }

    testsupport::ScratchDirectory m_scratch;
    RecordingPrompts m_prompts;
    QString m_programDirectory;
};

QStringList fileNames(const QList<LoadedCatalog*>& records);

// Input through the X server (XTest), as the keyboard and the mouse give it:
// the server's layout maps keys and its one keyboard focus decides who gets
// them, so the tests that use it run alone.
void runXdotool(const QStringList& arguments);
// A key combination in xdotool's names ("ctrl+bracketleft", "Left").
void pressKeys(const char* keys);
// Clicks a point of the screen, as the user does with the pointer.
void clickAt(const QPoint& globalPosition);
// Opens the menu of the menu bar's title (its text with "&") with a click on
// the title, and waits until it shows; null when the bar has no such menu.
QMenu* clickMenuTitle(Orrelis& window, const QString& title);
// Lets events arrive until the condition holds (at most 60 s), then 100 ms
// more for anything else they would do.
bool waitUntil(const std::function<bool()>& condition);
// Leaves the scene uncovered for frames read back: closes the left-hand panel
// (the first run opens the help) and waits for the introduction to fade.
bool uncoverScene(UniverseView* view);
// Uses of the kernels whose names end with the suffix.
int kernelUses(const QString& kernelSuffix);

} // namespace programrun
