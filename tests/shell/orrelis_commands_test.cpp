/*
 * Runs the whole program with a live main window and checks what its commands leave behind:
 * simulation time and rate, image files, window sizes, plots, dialogs and the viewpoint URL. Apart
 * from the name table test, the tests hand runProgram a callback that drives the window, and then
 * expect exit status 0. Dialogs are answered by the fixture's m_prompts, which a test has to prime
 * before the command and reads afterwards. Folders, settings and environment variables that matter
 * at start-up are prepared before runProgram is called. The URL tests first pass their expected
 * pose through the URL text, because the text rounds it.
 */
#include "app/shell/orrelis.h"

#include "app/catalog/catalog_values.h"
#include "app/catalog/universe_catalog.h"
#include "app/view/simulation_settings.h"
#include "app/view/state_url.h"
#include "app/view/universe_view.h"
#include "tavril/scene/calendar_date.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/observer.h"
#include "tests/shell/program_run.h"
#include "tests/support/scratch_directory.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QImageReader>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using programrun::RecordingPrompts;
using programrun::runProgram;
using tavril::CalendarDate;
using tavril::TimeScale;
using testsupport::ScratchDirectory;

namespace {

// Gives the seconds that simulationTime() uses, which count from J2000.0 in TDB and not in UTC:
// noon UTC on 1 January 2000 comes out as about 64.184, not 0. Leap seconds between two dates are
// therefore part of the difference of their results.
double utc(int year, int month, int day, int hour, int minute, int second)
{
    return CalendarDate(year, month, day, hour, minute, second, 0, TimeScale::UTC).toTdbSeconds();
}

// A data directory with a Sun and an Earth that need no ephemeris files, and
// a "Default Start" 5e6 km from the Sun.
class OrrelisCommands : public programrun::SunEarthProgramTest {};

// One use of Save Screenshot: what comes first, the dialog's answer (empty
// for Cancel), the folder or file the dialog must open at, and the file the
// view's frame must then be saved as (empty for none).
struct SaveDialogStep {
    // Goes into the failure trace, so it should tell the steps of one list apart.
    const char* name;
    // Runs right before the command. What it creates or deletes stays for the steps after it.
    std::function<void()> before;
    QString chosen;
    QString directory;
    QString savedAs;
};

// Plays the steps in order against one window, so a folder made or saved to in one step decides
// where the dialog opens in the next. A failed ASSERT here ends only this function; the calling
// test goes on.
void expectSaveDialogSteps(Orrelis& window, RecordingPrompts& prompts, const std::vector<SaveDialogStep>& steps)
{
    // Taken once for all steps, so no step may resize the window.
    const QSize frameSize = window.view()->grabFrame().size();
    for (const SaveDialogStep& step : steps) {
        SCOPED_TRACE(step.name);
        step.before();
        // Cleared after the step's preparation, so that the count of 1 below covers this one
        // command and entry 0 is its dialog.
        prompts.saveDialogs.clear();
        prompts.chosenFile = step.chosen;
        window.saveScreenShot();
        // Has to stop here on failure: the checks below index entry 0.
        ASSERT_EQ(prompts.saveDialogs.size(), 1u);
        EXPECT_EQ(prompts.saveDialogs[0].caption, QStringLiteral("Save Image As..."));
        EXPECT_EQ(prompts.saveDialogs[0].filter, QStringLiteral("*.png *.jpg"));
        EXPECT_EQ(prompts.saveDialogs[0].defaultSuffix, QStringLiteral("png"));
        // Compared as std::string so that a mismatch prints as readable text.
        EXPECT_EQ(prompts.saveDialogs[0].directory.toStdString(), step.directory.toStdString());
        // An image that is missing or can't be decoded loads as a null QImage of size 0 × 0, so
        // the size check also shows that the file was written.
        if (!step.savedAs.isEmpty()) {
            EXPECT_EQ(QImage(step.savedAs).size(), frameSize);
        }
    }
}

// Names match by exact case, so "wqhd" has a size and "WQHD" has none. An unknown or empty name
// gives a default QSize, which is invalid (-1 × -1) and not 0 × 0.
TEST(VideoSizeFromName, KnowsSevenExactNames)
{
    struct Case {
        const char* name;
        QSize size;
    };
    const Case cases[] = {
        { "wvga", QSize(854, 480) },
        { "vga", QSize(640, 480) },
        { "xga", QSize(1024, 768) },
        { "sxga", QSize(1280, 960) },
        { "720p", QSize(1280, 720) },
        { "1080p", QSize(1920, 1080) },
        { "wqhd", QSize(2560, 1440) },
        { "WQHD", QSize() },
        { "", QSize() },
        { "4k", QSize() },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(videoSizeFromName(QLatin1String(c.name)), c.size) << c.name;
    }
}

// Checks the rate commands from a table, then steps the paused clock by days and years, and last
// sets it through the date dialog.
TEST_F(OrrelisCommands, TimeAndRateCommands)
{
    const int status = runProgram(programDirectory(), {}, [this](Orrelis& window) {
        UniverseView* view = window.view();
        SimulationSettings* settings = window.settings();

        struct RateCase {
            const char* what;
            // A member pointer, so that one loop can call a different command for each row.
            void (Orrelis::*command)();
            double scale;
            double expected;
        };
        // faster multiplies by ten and slower divides by ten, with the size of the rate held
        // between 0.001 and 1e10 and its sign kept: 5e9 would become 5e10 and stops at 1e10, 0.005
        // would become 0.0005 and stops at 0.001. Zero stays zero and isn't lifted to the floor.
        // The faster2 and slower2 rows start so near a limit that the limit, not the factor,
        // decides the result.
        const RateCase rates[] = {
            { "faster", &Orrelis::faster, 2.0, 20.0 },
            { "faster at the top", &Orrelis::faster, 5e9, 1e10 },
            { "faster2 at the bottom", &Orrelis::faster2, -8e9, -1e10 },
            { "slower", &Orrelis::slower, 1.0, 0.1 },
            { "slower to the floor", &Orrelis::slower, 0.005, 0.001 },
            { "slower reversed to the floor", &Orrelis::slower, -0.005, -0.001 },
            { "slower at zero", &Orrelis::slower, 0.0, 0.0 },
            { "slower2", &Orrelis::slower2, 0.0015, 0.001 },
            { "reverse", &Orrelis::reverseTime, 3600.0, -3600.0 },
        };
        for (const RateCase& c : rates) {
            // Set afresh for each row, so that no row depends on the result of the one before.
            settings->setTimeScale(c.scale);
            (window.*c.command)();
            EXPECT_DOUBLE_EQ(settings->timeScale(), c.expected) << c.what;
        }
        // The clock stands still for the time commands.
        settings->setPauseState(true);

        // A leap day, because a year step from it has no matching date to land on.
        const double leapDay = utc(2020, 2, 29, 12, 0, 0);
        view->setSimulationTime(leapDay);
        window.backDay();
        // A day step is exactly 86400 s of simulation time, and a step back followed by a step
        // forward returns to the very same value.
        EXPECT_EQ(view->simulationTime(), leapDay - 86400.0);
        window.forwardDay();
        EXPECT_EQ(view->simulationTime(), leapDay);
        // 29 February doesn't exist in 2021, so the step lands on 1 March. That is 7730 days of
        // 86400 s after J2000.0, or 667872000 s, plus about 69.185 s between UTC and TDB.
        window.forwardYear();
        // ERFA: 2021-03-01 12:00 UTC.
        EXPECT_NEAR(view->simulationTime(), 667872069.1853938, 1e-4);
        // Starts from 1 March 2021 and so arrives at 1 March 2020: unlike the day steps, the two
        // year steps don't cancel out around a leap day.
        window.backYear();
        EXPECT_NEAR(view->simulationTime(), utc(2020, 3, 1, 12, 0, 0), 1e-6);

        // A year step past either end of the range stops there.
        view->setSimulationTime(maximumSimulationTime() - 86400.0 * 100);
        // Only 100 days are left before the end, so a full year would overshoot and the result
        // must be the limit itself.
        window.forwardYear();
        EXPECT_EQ(view->simulationTime(), maximumSimulationTime());
        view->setSimulationTime(minimumSimulationTime() + 86400.0 * 100);
        window.backYear();
        EXPECT_EQ(view->simulationTime(), minimumSimulationTime());

        // The date dialog through the prompts: Cancel changes nothing, OK
        // sets the edited UTC time.
        view->setSimulationTime(leapDay);
        // No dialogAnswer has been set at this point, which the prompts treat as Cancel.
        window.setTime();
        EXPECT_EQ(view->simulationTime(), leapDay);
        // Stands in for the user while the dialog is open: it finds the editor by its type,
        // changes it, and returns the code the dialog is taken to have closed with.
        m_prompts.dialogAnswer = [](QDialog* dialog) {
            auto* editor = dialog->findChild<QDateTimeEdit*>();
            // The editor must start from the current simulation time, shown in UTC down to
            // milliseconds.
            EXPECT_EQ(editor->text(), QStringLiteral("2020-Feb-29 12:00:00.000"));
            editor->setDateTime(QDateTime(QDate(2000, 1, 1), QTime(12, 0), Qt::UTC));
            return int(QDialog::Accepted);
        };
        window.setTime();
        // Noon UTC on 1 January 2000 is 64.184 s after J2000.0.
        EXPECT_NEAR(view->simulationTime(), 64.184, 1e-3);
    });
    EXPECT_EQ(status, 0);
}

// Brings the view to a picture that no longer changes, compares a PNG and a JPEG of it pixel by
// pixel, tries a suffix that can't be written, and then follows the folder the save dialog opens
// at.
TEST_F(OrrelisCommands, ScreenshotsSaveTheViewsFrameOrSayWhyNot)
{
    const int status = runProgram(programDirectory(), {}, [this](Orrelis& window) {
        UniverseView* view = window.view();
        SimulationSettings* settings = window.settings();
        // A still frame: no clock, no frame counter, no fading texts.
        settings->setPauseState(true);
        settings->setInfoTextVisibility(false);
        settings->setStatusMessagesVisibility(false);
        view->setStatusMessage(QString());
        // No panel over it: the introduction gone, the first run's help closed.
        ASSERT_TRUE(programrun::uncoverScene(view));
        // Textures arrive over the first frames, as fast as the machine lets
        // them: wait for two equal ones.
        QImage frame = view->grabFrame().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // qWait keeps the event loop running, so that textures can go on loading between
                // the two grabs.
                QTest::qWait(100);
                // Converted like the first grab, because QImage equality also compares the pixel
                // format.
                const QImage next = view->grabFrame().convertToFormat(QImage::Format_RGB32);
                const bool settled = next == frame;
                // Kept even when the two differ, so the next call compares against the latest
                // grab. Once the wait succeeds, frame is the settled picture that the saved files
                // are measured against.
                frame = next;
                return settled;
            },
            60000))
            << "the frame never settled";
        ASSERT_FALSE(frame.isNull());
        // The widget's size is in logical pixels and the grabbed frame's in device pixels.
        EXPECT_EQ(frame.size(), view->size() * view->devicePixelRatio());

        // Pixels inside flat regions (the Sun's disc, the sky): JPEG's losses
        // sit in the 8 × 8 blocks that hold an edge.
        constexpr int kReach = 8;
        // True when the 17 × 17 pixels around (x, y) differ from the centre by at most 2 in each
        // channel. An 8 × 8 block that holds the pixel reaches at most 7 pixels away from it, so
        // that block is flat as a whole. The caller must keep kReach pixels away from the borders,
        // or the lookups would leave the image.
        auto flatAround = [&frame](int x, int y) {
            const QRgb centre = frame.pixel(x, y);
            for (int dy = -kReach; dy <= kReach; ++dy) {
                for (int dx = -kReach; dx <= kReach; ++dx) {
                    const QRgb p = frame.pixel(x + dx, y + dy);
                    if (std::abs(qRed(p) - qRed(centre)) > 2 || std::abs(qGreen(p) - qGreen(centre)) > 2
                        || std::abs(qBlue(p) - qBlue(centre)) > 2) {
                        return false;
                    }
                }
            }
            return true;
        };
        struct Case {
            const char* name;
            // Limits the comparison to pixels that flatAround accepts.
            bool interiorOnly;
            int tolerance; // per channel, of 255
        };
        // PNG is lossless, so every compared pixel must match exactly. JPEG may be off by up to 8
        // of 255, and only its flat regions are looked at.
        const Case cases[] = { { "shot.png", false, 0 }, { "shot.jpg", true, 8 } };
        for (const Case& c : cases) {
            const QString file = m_scratch.path(QLatin1String(c.name));
            window.saveScreenShotToFile(file);
            const QImage saved = QImage(file).convertToFormat(QImage::Format_RGB32);
            // Must stop here on a mismatch, because the loops read both images at the same
            // coordinates.
            ASSERT_EQ(saved.size(), frame.size()) << c.name;
            // The largest difference in any one channel over the compared pixels, so a single bad
            // pixel is enough to fail.
            int worst = 0;
            // Counts compared pixels with a grey value above 128. Without it, two images that are
            // dark all over would pass.
            int litCompared = 0;
            int compared = 0;
            // The margin is what flatAround needs for its neighbours; the PNG is compared inside
            // the same margin.
            for (int y = kReach; y < frame.height() - kReach; ++y) {
                for (int x = kReach; x < frame.width() - kReach; ++x) {
                    if (c.interiorOnly && !flatAround(x, y)) {
                        continue;
                    }
                    const QRgb a = frame.pixel(x, y);
                    const QRgb b = saved.pixel(x, y);
                    worst = std::max({ worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                        std::abs(qBlue(a) - qBlue(b)) });
                    ++compared;
                    litCompared += qGray(a) > 128 ? 1 : 0;
                }
            }
            EXPECT_LE(worst, c.tolerance) << c.name;
            // Makes sure the flatness filter hasn't skipped so much that the tolerance check says
            // little: over half of the frame must have been compared.
            EXPECT_GT(compared, frame.width() * frame.height() / 2) << c.name;
            // The Sun's disc, about 7° across at 5e6 km, is among them.
            EXPECT_GT(litCompared, 10000) << c.name;
        }
        // ORRELIS_SCREENSHOT_DIR has to expand to a string literal, since it is joined with the
        // file name at compile time.
        frame.save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/orrelis_screenshot_command.png"));

        // No image can be written as .webm. The command must then leave no file and put the reason
        // in the status message.
        const QString video = m_scratch.path(QStringLiteral("shot.webm"));
        window.saveScreenShotToFile(video);
        EXPECT_FALSE(QFileInfo::exists(video));
        // The text can be read here although status messages were made invisible above: that
        // setting affects their display, not the stored message.
        EXPECT_EQ(view->statusMessage(),
            QStringLiteral("Could not save the screenshot to %1: Unsupported image format").arg(video));

        // The dialog opens where a user keeps pictures, never in the data
        // folder (the current one): the home folder while there is no
        // pictures folder, then that, at its image.png once there is one;
        // after a save, the folder saved to while it is there.
        const QString pictures = QDir::home().filePath(QStringLiteral("Pictures"));
        const QString chosenFolder = m_scratch.path(QStringLiteral("shots"));
        const QString chosen = QDir(chosenFolder).filePath(QStringLiteral("chosen.png"));
        // Created up front, because saving doesn't make missing folders.
        QDir().mkpath(chosenFolder);
        // The order matters. The first step needs a home folder without Pictures, and the next two
        // add that folder and then image.png. The third also saves into "shots", so the fourth
        // opens there although nothing else was prepared. The fifth deletes "shots" and falls back
        // to image.png, which is still there from the third.
        expectSaveDialogSteps(window, m_prompts,
            {
                { "no pictures folder", [] {}, QString(), QDir::homePath(), QString() },
                { "a pictures folder", [&] { QDir().mkpath(pictures); }, QString(), pictures, QString() },
                { "its image.png",
                    [&] { QFile(QDir(pictures).filePath(QStringLiteral("image.png"))).open(QIODevice::WriteOnly); },
                    chosen, QDir(pictures).filePath(QStringLiteral("image.png")), chosen },
                { "after a save", [] {}, QString(), chosenFolder, QString() },
                { "the folder saved to gone", [&] { QDir(chosenFolder).removeRecursively(); }, QString(),
                    QDir(pictures).filePath(QStringLiteral("image.png")), QString() },
            });
    });
    EXPECT_EQ(status, 0);
}

// A name without a suffix is saved as a PNG under the name with ".png", as
// image dialogs do, whether a script or the dialog gave it (and the dialog
// itself is asked to add it); a save that fails says why.
TEST_F(OrrelisCommands, ScreenshotNamesWithoutASuffixAreSavedAsPngAndFailuresSayWhy)
{
    const int status = runProgram(programDirectory(), {}, [this](Orrelis& window) {
        UniverseView* view = window.view();
        const QSize frameSize = view->grabFrame().size();
        ASSERT_FALSE(frameSize.isEmpty());
        struct Case {
            const char* name;
            // Differs from name where a suffix is added: "noext2" becomes "noext2.png".
            const char* savedAs; // empty when the save fails
            const char* format;
            const char* reason; // the end of the status line
        };
        // A trailing dot counts as no suffix and isn't doubled, so "dotted." becomes "dotted.png".
        // The last two fail on the path rather than the format: one has a plain file where a
        // folder is needed, the other a folder that doesn't exist. The reasons are the system's
        // English error texts.
        const Case cases[] = {
            { "noext2", "noext2.png", "png", "" },
            { "dotted.", "dotted.png", "png", "" },
            { "shot.jpg", "shot.jpg", "jpeg", "" },
            { "shot.webm", "", "", ": Unsupported image format" },
            { "a file/inside.png", "", "", ": Not a directory" },
            { "no folder/inside", "", "", ": No such file or directory" },
        };
        // Counts on across both loops, so the six cases take "shots 1" to "shots 6" by script and
        // "shots 7" to "shots 12" by dialog. No save can then be mistaken for a file left by an
        // earlier one.
        int saves = 0;
        for (const bool throughTheDialog : { false, true }) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + (throughTheDialog ? " (dialog)" : " (script)"));
                // A folder of its own for each save, holding a file that is no folder.
                const QDir folder(m_scratch.path(QStringLiteral("shots %1").arg(++saves)));
                QDir().mkpath(folder.path());
                // The plain file that "a file/inside.png" runs into.
                m_scratch.write(QStringLiteral("shots %1/a file").arg(saves), "not a folder");
                // Emptied first, so that an empty message after the save means that nothing went
                // wrong.
                view->setStatusMessage(QString());
                const QString name = folder.filePath(QLatin1String(c.name));
                if (throughTheDialog) {
                    m_prompts.chosenFile = name;
                    window.saveScreenShot();
                } else {
                    window.saveScreenShotToFile(name);
                }
                if (*c.savedAs) {
                    const QString saved = folder.filePath(QLatin1String(c.savedAs));
                    // Checks what was really written, not just the name: the format reported must
                    // fit the suffix and the size must be the view's frame.
                    QImageReader reader(saved);
                    EXPECT_EQ(reader.format(), QByteArray(c.format));
                    EXPECT_EQ(reader.size(), frameSize);
                    EXPECT_EQ(view->statusMessage(), QString());
                } else {
                    const QString message = view->statusMessage();
                    // Only the beginning is compared, which leaves room for an added ".png" after
                    // a name that had no suffix.
                    EXPECT_TRUE(message.startsWith(QStringLiteral("Could not save the screenshot to %1").arg(name)))
                        << message.toStdString();
                    EXPECT_TRUE(message.endsWith(QLatin1String(c.reason))) << message.toStdString();
                    EXPECT_FALSE(QFileInfo::exists(name));
                }
            }
        }
    });
    EXPECT_EQ(status, 0);
}

// The folder a screenshot was saved to is kept with the settings: the dialog
// of a later run opens there while it exists. A stored path that is not
// absolute would open it in the data folder, and is passed over.
TEST_F(OrrelisCommands, SaveScreenshotOpensWhereTheLastRunSaved)
{
    const QString earlier = m_scratch.path(QStringLiteral("earlier shots"));
    const QString later = m_scratch.path(QStringLiteral("later shots"));
    QDir().mkpath(earlier);
    QDir().mkpath(later);
    // Written before the run, so that the program finds it at start-up. QSettings keeps keys
    // without a group under [General] in an INI file, which is why the third step can replace the
    // same value by its bare key.
    programrun::writeSettingsFile("[General]\nspiceBodies=true\nScreenshotDir=" + earlier.toUtf8() + "\n");
    const int status = runProgram(programDirectory(), {}, [&](Orrelis& window) {
        // The first step opens at the stored folder but saves to another, and the second must open
        // at the new one. The third changes the stored value while the program runs, so the folder
        // has to be read for each dialog and not once at start-up. Its fallback is the home folder
        // only while there is no Pictures folder in it.
        expectSaveDialogSteps(window, m_prompts,
            {
                { "the earlier run's folder", [] {}, QDir(later).filePath(QStringLiteral("shot")), earlier,
                    QDir(later).filePath(QStringLiteral("shot.png")) },
                { "the folder saved to now", [] {}, QString(), later, QString() },
                { "a relative path stored",
                    [] { QSettings().setValue(QStringLiteral("ScreenshotDir"), QStringLiteral("shots")); }, QString(),
                    QDir::homePath(), QString() },
            });
    });
    EXPECT_EQ(status, 0);
}

// Sets each property to a value it already has and to a new one, and counts the signals. Listeners
// may rely on a signal meaning a real change. The last part checks that the full-screen action
// follows the window's state.
TEST_F(OrrelisCommands, WindowPropertiesEmitOnlyOnChange)
{
    const int status = runProgram(programDirectory(), {}, [](Orrelis& window) {
        // A spy counts only from its construction, so it has to be in place before the setter is
        // called.
        QSignalSpy videoSizes(&window, &Orrelis::videoSizeChanged);
        window.setVideoSize(window.videoSize());
        EXPECT_EQ(videoSizes.count(), 0);
        window.setVideoSize(QStringLiteral("1080p"));
        ASSERT_EQ(videoSizes.count(), 1);
        // The first index picks the emission, the second its argument.
        EXPECT_EQ(videoSizes[0][0].toString(), QStringLiteral("1080p"));
        EXPECT_EQ(window.videoSize(), QStringLiteral("1080p"));

        QSignalSpy systems(&window, &Orrelis::measurementSystemChanged);
        window.setMeasurementSystem(measurementSystem());
        EXPECT_EQ(systems.count(), 0);
        // The count of 1 below relies on the run starting with a system other than Imperial: this
        // call emits and the repeated one doesn't.
        window.setMeasurementSystem(MeasurementSystem::Imperial);
        EXPECT_EQ(measurementSystem(), MeasurementSystem::Imperial);
        window.setMeasurementSystem(MeasurementSystem::Imperial);
        EXPECT_EQ(systems.count(), 1);
        // The system is read through a free function and not from the window, so it is put back to
        // metric.
        window.setMeasurementSystem(MeasurementSystem::Metric);

        QSignalSpy hide(&window, &Orrelis::hideToolBarChanged);
        QSignalSpy autoHide(&window, &Orrelis::autoHideToolBarChanged);
        // Starting from false, the first true emits, the second is no change and the final false
        // emits again, which makes 2 for each property.
        for (bool flag : { true, true, false }) {
            window.setHideToolBar(flag);
            window.setAutoHideToolBar(flag);
        }
        EXPECT_EQ(hide.count(), 2);
        EXPECT_EQ(autoHide.count(), 2);

        window.setFullScreen(true);
        EXPECT_TRUE(window.fullScreenAction()->isChecked());
        EXPECT_TRUE(window.isFullScreen());
        window.setFullScreen(false);
        EXPECT_FALSE(window.fullScreenAction()->isChecked());
        EXPECT_FALSE(window.isFullScreen());
        // Goes in through the action this time, so that minimize() has a checked action to clear.
        window.fullScreenAction()->setChecked(true);
        window.minimize();
        EXPECT_FALSE(window.fullScreenAction()->isChecked());
        EXPECT_TRUE(window.isMinimized());
        window.showNormal();
    });
    EXPECT_EQ(status, 0);
}

// With a device pixel ratio of 2 the sizes are halved.
TEST_F(OrrelisCommands, WindowSizesAreInDevicePixels)
{
    // Qt reads this while the application object is being set up, so it has to be in place before
    // runProgram. It is removed after the run, or later runs in the same process would be scaled
    // too.
    qputenv("QT_SCALE_FACTOR", "2");
    const int status = runProgram(programDirectory(), {}, [](Orrelis& window) {
        EXPECT_EQ(window.devicePixelRatio(), 2);
        struct Case {
            void (Orrelis::*command)();
            QSize size;
        };
        // Half of the named sizes at a ratio of 2: 1920 × 1080 becomes 960 × 540, and 1280 × 960
        // becomes 640 × 480.
        const Case cases[] = {
            { &Orrelis::resizeTo1080p, QSize(960, 540) },
            { &Orrelis::resizeTo720p, QSize(640, 360) },
            { &Orrelis::resizeToXGA, QSize(512, 384) },
            { &Orrelis::resizeToSXGA, QSize(640, 480) },
        };
        for (const Case& c : cases) {
            (window.*c.command)();
            EXPECT_EQ(window.size(), c.size);
        }
        window.resizeToResolution(QStringLiteral("wvga"));
        EXPECT_EQ(window.size(), QSize(427, 240));
        // videoSizeFromName gives an invalid size for these names, and the window must then keep
        // the 427 × 240 it got from "wvga".
        for (const char* unknown : { "WQHD", "" }) {
            window.resizeToResolution(QLatin1String(unknown));
            EXPECT_EQ(window.size(), QSize(427, 240)) << unknown;
        }
    });
    qunsetenv("QT_SCALE_FACTOR");
    EXPECT_EQ(status, 0);
}

// Calls each plot command three times for a selected Earth, and none may add a plot without a
// selected body. The second half follows the script dialog's starting path from the example script
// to the file chosen last.
TEST_F(OrrelisCommands, PlotCommandsToggleTheSelectedBodysPlotsAndScriptsOnlyKeepAPath)
{
    // mkdir makes one level only, so "root/data" must already be there. The script has to exist
    // before its path is looked up, as a missing one gives an empty path.
    QDir(m_scratch.path(QStringLiteral("root/data"))).mkdir(QStringLiteral("scripting"));
    m_scratch.write(QStringLiteral("root/data/scripting/orrelguide_example.py"), "# example\n");
    const int status = runProgram(programDirectory(), {}, [this](Orrelis& window) {
        UniverseView* view = window.view();
        tavril::Entity* earth = window.catalog()->find(QStringLiteral("Earth"), UniverseCatalog::ExactMatch);
        ASSERT_TRUE(earth);
        // No planet orbits: the Earth starts without a plot.
        window.settings()->setPlanetOrbitsVisibility(false);
        // With nothing selected both plot commands must do nothing, which the empty plot list
        // confirms.
        view->setSelectedBody(static_cast<tavril::Entity*>(nullptr));
        window.plotTrajectory();
        window.plotTrajectoryObserver();
        EXPECT_TRUE(view->trajectoryPlots().empty());

        view->setSelectedBody(earth);
        struct Case {
            void (Orrelis::*command)();
            // The query that belongs to the command, since the two kinds of plot are tracked
            // separately.
            bool (UniverseView::*plotted)(tavril::Entity*) const;
        };
        const Case cases[] = {
            { &Orrelis::plotTrajectory, &UniverseView::hasTrajectoryPlots },
            { &Orrelis::plotTrajectoryObserver, &UniverseView::hasTrajectoryObserverPlots },
        };
        for (const Case& c : cases) {
            // On, off and on again. The first kind ends switched on, so the second command's first
            // call also shows that it isn't misled by the other kind's plot.
            for (bool expected : { true, false, true }) {
                (window.*c.command)();
                EXPECT_EQ((view->*c.plotted)(earth), expected);
            }
        }

        // The example script beside the data is where the script dialog starts.
        const QString example = QDir::current().absoluteFilePath(QStringLiteral("scripting/orrelguide_example.py"));
        // Despite its name, scriptingDirectory returns the full path of the file, or an empty
        // string when the file isn't there.
        EXPECT_EQ(window.scriptingDirectory(QStringLiteral("orrelguide_example.py")), example);
        EXPECT_EQ(window.scriptingDirectory(QStringLiteral("missing.py")), QString());
        m_prompts.chosenFile = m_scratch.path(QStringLiteral("mine.py"));
        // The first call opens at the example and stores the chosen path, and the second must open
        // at that path. The file mine.py is not created by this test, so the path is kept whether
        // or not the file exists.
        window.runScript();
        window.runScript();
        // Guards the two lookups below.
        ASSERT_EQ(m_prompts.fileDialogDirectories.size(), 2);
        EXPECT_EQ(m_prompts.fileDialogDirectories[0], example);
        EXPECT_EQ(m_prompts.fileDialogDirectories[1], m_prompts.chosenFile);
        EXPECT_EQ(QSettings().value(QStringLiteral("ScriptDir")).toString(), m_prompts.chosenFile);
    });
    EXPECT_EQ(status, 0);
}

TEST_F(OrrelisCommands, AboutBoxHasTheVersionLinesAndOneDefaultCloseButton)
{
    const int status = runProgram(programDirectory(), {}, [this](Orrelis& window) {
        int shown = 0;
        // Holds the checks on the box, since the dialog can only be looked at while about() is
        // running.
        m_prompts.dialogAnswer = [&shown](QDialog* dialog) {
            ++shown;
            auto* box = qobject_cast<QMessageBox*>(dialog);
            EXPECT_TRUE(box);
            // The EXPECT above records a failure but carries on, and an ASSERT can't be used in a
            // lambda that returns a value, so a null box needs its own way out.
            if (!box) {
                return int(QDialog::Rejected);
            }
            EXPECT_FALSE(box->parent());
            EXPECT_TRUE(box->text().contains(QStringLiteral("<br>Version 4.0<br>Based on CSPICE V.N0066</p>")))
                << box->text().toStdString();
            EXPECT_TRUE(box->text().contains(QStringLiteral("font-family: arial; font-size: 12px; font-weight: bold")));
            EXPECT_FALSE(box->informativeText().isEmpty());
            EXPECT_EQ(box->buttons().size(), 1);
            EXPECT_TRUE(box->button(QMessageBox::Close));
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Close));
            EXPECT_EQ(box->iconPixmap().size(), QSize(256, 256));
            return int(QMessageBox::Close);
        };
        window.about();
        // Shows that the answer really ran, and only once. Without this the checks inside it could
        // be skipped unnoticed.
        EXPECT_EQ(shown, 1);
        // The program's mark is the window's icon too.
        EXPECT_EQ(window.windowIcon().pixmap(256).size(), QSize(256, 256));
    });
    EXPECT_EQ(status, 0);
}

// A viewpoint: the name of the body the camera is about, the camera's position and orientation,
// and the time in TDB seconds.
struct Pose {
    QString center;
    Eigen::Vector3d position;
    Eigen::Quaterniond orientation;
    double time;
};

// The counterpart of readPose: writing a pose and reading it back gives the rounded pose that the
// program is expected to reach.
QUrl poseUrl(const Pose& pose)
{
    StateUrlRecord record;
    record.center = pose.center;
    record.simulationTime = pose.time;
    record.position = pose.position;
    record.orientation = pose.orientation;
    // Paused, so that the time stays as the URL gives it.
    record.timeScale = 0.0;
    return writeStateUrl(record);
}

// The pose as the URL carries it (six decimals of Julian days and of the
// quaternion's components).
Pose readPose(const QUrl& url)
{
    StateUrlRecord record;
    QString error;
    // An EXPECT, because ASSERT can't be used in a function that returns a value. After a parse
    // error the result is whatever the record then holds.
    EXPECT_TRUE(parseStateUrl(url, &record, &error)) << error.toStdString();
    return { record.center, record.position, record.orientation, record.simulationTime };
}

// Compares the time exactly and the rest very tightly, so the expected pose must come from
// readPose. An unrounded one would miss: six decimals of a Julian day are steps of 0.0864 s.
void expectPose(const Orrelis& window, const Pose& pose)
{
    const tavril::Observer* observer = window.view()->observer();
    // The next line follows this pointer, and the observer may have no centre. A failure ends only
    // this function.
    ASSERT_TRUE(observer->center());
    EXPECT_EQ(QString::fromStdString(observer->center()->name()), pose.center);
    EXPECT_LT((observer->position() - pose.position).norm(), 1e-6) << pose.center.toStdString();
    // An angle in radians. It treats q and -q as equal, as they describe the same rotation.
    EXPECT_LT(observer->orientation().angularDistance(pose.orientation), 1e-12);
    EXPECT_EQ(window.view()->simulationTime(), pose.time);
}

// Far from "Default Start", which is 5e6 km from the Sun, so a URL that was dropped can't pass for
// one that was applied.
const Pose kPlatformPose { QStringLiteral("Earth"), Eigen::Vector3d(0.0, 0.0, 20000.0),
    Eigen::Quaterniond(Eigen::AngleAxisd(0.5, Eigen::Vector3d::UnitX())),
    CalendarDate(2022, 6, 1, 0, 0, 0, 0, TimeScale::UTC).toTdbSeconds() };

// Runs the program with a file-open event delivered during start-up, before
// the window listens for one (the entry's filter keeps it), and checks the
// pose after the first-frame load.
void runWithPlatformUrl(const QString& programDirectory, const QStringList& arguments, const Pose& expected,
    const RecordingPrompts& prompts)
{
    const int status = runProgram(
        programDirectory, arguments,
        [&](Orrelis& window) {
            // A URL that arrives too early to be used must be held quietly, without a log line or
            // a warning.
            EXPECT_TRUE(prompts.logs.isEmpty()) << prompts.logs.join('\n').toStdString();
            EXPECT_TRUE(prompts.warnings.empty());
            expectPose(window, expected);
        },
        nullptr, nullptr,
        [](Orrelis&) {
            // Can live on the stack: sendEvent delivers it before returning and doesn't take
            // ownership.
            QFileOpenEvent event(poseUrl(kPlatformPose));
            QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
        });
    EXPECT_EQ(status, 0);
}

// At entry the catalog is still empty and "Default Start" comes later: the
// URL waits for the first-frame load.
TEST_F(OrrelisCommands, PlatformUrlFromStartUpAppliesAfterTheCatalogs)
{
    // The expected pose makes the same trip through the URL, so both sides carry the same
    // rounding.
    runWithPlatformUrl(programDirectory(), {}, readPose(poseUrl(kPlatformPose)), m_prompts);
}

// Both URLs are present in one run. The poses differ in centre, position, orientation and time, so
// a mixture of the two would fail as well.
TEST_F(OrrelisCommands, CommandLineUrlWinsOverAPlatformUrl)
{
    const Pose commandLine { QStringLiteral("Sun"), Eigen::Vector3d(1e6, 2e5, 0.0),
        Eigen::Quaterniond(Eigen::AngleAxisd(-1.0, Eigen::Vector3d::UnitY())), utc(2023, 1, 1, 0, 0, 0) };
    runWithPlatformUrl(programDirectory(),
        { QStringLiteral("-u"), QString::fromLatin1(poseUrl(commandLine).toEncoded()) }, readPose(poseUrl(commandLine)),
        m_prompts);
}

// Copies a known viewpoint, moves the camera elsewhere and opens the copied text again. It ends
// with a camera that has no centre, where the command must refuse.
TEST_F(OrrelisCommands, ClipboardHoldsTheEncodedStateUrlThatRestoresThePose)
{
    const int status = runProgram(programDirectory(), {}, [](Orrelis& window) {
        UniverseView* view = window.view();
        // Keeps the clock from moving between reading the pose and copying the URL.
        window.settings()->setPauseState(true);
        view->setCentralBody(QStringLiteral("Earth"));
        view->setObserverPosition(Eigen::Vector3d(3000.0, -4000.0, 12000.0));
        view->setObserverOrientation(Eigen::Quaterniond(Eigen::AngleAxisd(0.7, Eigen::Vector3d(1, 2, 3).normalized())));
        view->setSimulationTime(utc(2024, 2, 29, 6, 30, 0));
        // Read back from the view, so that the comparison is with what it really holds.
        const Pose pose { QStringLiteral("Earth"), view->observer()->position(), view->observer()->orientation(),
            view->simulationTime() };

        window.copyStateUrlToClipboard();
        const Pose copiedPose = readPose(QUrl(QApplication::clipboard()->text()));
        EXPECT_EQ(copiedPose.center, pose.center);
        EXPECT_LT((copiedPose.position - pose.position).norm(), 1e-5);
        EXPECT_LT(copiedPose.orientation.angularDistance(pose.orientation), 1e-5);
        // Rounding to six decimals of a day is off by at most half of 0.0864 s, about 0.043 s,
        // which 0.05 just covers.
        EXPECT_NEAR(copiedPose.time, pose.time, 0.05);
        const QString copied = QApplication::clipboard()->text();
        EXPECT_EQ(copied, QString::fromLatin1(view->stateUrl().toEncoded(QUrl::FullyEncoded)));
        EXPECT_EQ(view->statusMessage(), QStringLiteral("Copied viewpoint URL to clipboard"));

        // Changes centre, position and time, so that opening the URL has something to restore.
        view->setCentralBody(QStringLiteral("Sun"));
        view->setObserverPosition(Eigen::Vector3d(1e7, 0.0, 0.0));
        view->setSimulationTime(0.0);
        window.activateOrrelUrl(copied);
        // Checked against the pose read from the URL, not the original one, because the limits in
        // expectPose are tighter than the URL's rounding.
        expectPose(window, copiedPose);

        // About no body (every body it could be about without a position) no
        // URL is copied: one without a centre could not be opened again.
        view->releaseObserverCenter();
        // A marker text: finding it unchanged shows that the refused copy didn't touch or empty
        // the clipboard.
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        window.copyStateUrlToClipboard();
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
        EXPECT_EQ(view->statusMessage(), QStringLiteral("No state URL can be copied while the camera has no center"));
    });
    EXPECT_EQ(status, 0);
}

} // namespace
