/*
 * Runs the whole program on a scratch directory and takes its SPICE error log dialog through one
 * session: open, report, clear, close, report, open again. The log belongs to the shared
 * SpiceError instance, so it goes on filling while the dialog is closed. Expected text is read
 * back from that log by logBytes(), not written out here. Each step starts from the state the one
 * before it left, so their order matters.
 */
#include "app/shell/spice_log_dialog.h"

#include "app/ephemeris/spice_error.h"
#include "app/shell/orrelis.h"
#include "tests/shell/program_run.h"
#include "tests/support/scratch_directory.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QIODevice>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <SpiceUsr.h>

#include <gtest/gtest.h>

using testsupport::ScratchDirectory;

namespace {

// A real toolkit failure, reported the way the SPICE-backed models do.
void failToLoadKernel()
{
    // The missing file's name is itself markup, so the report carries a tag into the log. The
    // toolkit's default error action would end the process in this call; the lines below need it
    // to return with the failure set.
    furnsh_c("<img src=x>.bsp");
    ASSERT_TRUE(failed_c());
    // The report must be taken before reset_c(), which wipes the toolkit's failure state and its
    // messages.
    SpiceError::instance()->checkError();
    reset_c();
}

QByteArray logBytes()
{
    // The device is shared, so it is open only for the length of this read.
    QIODevice* log = SpiceError::instance()->log();
    log->open(QIODevice::ReadOnly);
    const QByteArray bytes = log->readAll();
    log->close();
    return bytes;
}

TEST(SpiceLogDialog, FollowsTheLogWhileOpenAndShowsItAsPlainText)
{
    ScratchDirectory scratch;
    programrun::useUserDirectories(scratch.path(QStringLiteral("user")));
    QDir(scratch.path(QString())).mkpath(QStringLiteral("root/bin"));
    QDir(scratch.path(QString())).mkpath(QStringLiteral("root/data"));
    programrun::RecordingPrompts prompts;

    const int status = programrun::runProgram(scratch.path(QStringLiteral("root/bin")), {}, [](Orrelis& window) {
        SpiceError* error = SpiceError::instance();
        // Start-up may have reported something already; the count of 1 below needs an empty log.
        error->clearLog();
        SpiceLogDialog* dialog = window.spiceLogDialog();
        QTextBrowser* console = dialog->findChild<QTextBrowser*>(QStringLiteral("console"));
        auto* clear = dialog->findChild<QPushButton*>(QStringLiteral("pushButton"));
        ASSERT_TRUE(console && clear);

        EXPECT_EQ(dialog->objectName(), QStringLiteral("SpiceLogDialog"));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Spice Error Log (100 message max)"));
        EXPECT_EQ(dialog->size(), QSize(693, 428));
        EXPECT_EQ(dialog->parentWidget(), &window);
        auto* vertical = dialog->findChild<QVBoxLayout*>(QStringLiteral("verticalLayout_3"));
        ASSERT_TRUE(vertical);
        EXPECT_EQ(vertical->contentsMargins(), QMargins(0, 20, 0, 8));
        auto* horizontal = dialog->findChild<QHBoxLayout*>(QStringLiteral("horizontalLayout_2"));
        ASSERT_TRUE(horizontal);
        EXPECT_EQ(horizontal->contentsMargins().left(), 0);
        EXPECT_EQ(horizontal->contentsMargins().top(), 0);
        EXPECT_EQ(horizontal->contentsMargins().right(), 0);
        EXPECT_EQ(clear->text(), QStringLiteral("Clear"));
        EXPECT_EQ(clear->minimumSize(), QSize(150, 32));

        window.openSpiceLogDialog();
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_FALSE(dialog->isModal());
        EXPECT_TRUE(console->toPlainText().isEmpty());

        // A report written while the dialog is open shows once the event loop turns.
        failToLoadKernel();
        QTest::qWait(50);
        const QByteArray bytes = logBytes();
        ASSERT_TRUE(bytes.contains("<img src=x>.bsp")) << bytes.toStdString();
        // Read as HTML, the tag would turn into an image and its text would be missing here.
        EXPECT_EQ(console->toPlainText(), QString::fromUtf8(bytes));
        EXPECT_EQ(error->reportCount(), 1);
        dialog->grab().save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/spice_log_dialog.png"));

        QTest::mouseClick(clear, Qt::LeftButton);
        // The click is delivered before mouseClick() returns, so the log and the console are
        // checked without a wait.
        EXPECT_EQ(error->reportCount(), 0);
        EXPECT_TRUE(logBytes().isEmpty());
        EXPECT_TRUE(console->toPlainText().isEmpty());

        // Ctrl+W closes it; closed, it no longer follows the log.
        QApplication::setActiveWindow(dialog);
        // The key press works as a shortcut only in the active window, so a missing activation
        // stops the test here.
        ASSERT_EQ(QApplication::activeWindow(), dialog);
        QTest::keyClick(dialog, Qt::Key_W, Qt::ControlModifier);
        EXPECT_FALSE(dialog->isVisible());
        failToLoadKernel();
        QTest::qWait(50);
        // Shows that the second report did reach the log; without it the empty console would prove
        // nothing.
        EXPECT_FALSE(logBytes().isEmpty());
        EXPECT_TRUE(console->toPlainText().isEmpty());

        // Opened again, it shows the log as it stands.
        window.openSpiceLogDialog();
        // No wait here: opening must fill the console by itself.
        EXPECT_EQ(console->toPlainText(), QString::fromUtf8(logBytes()));
        dialog->close();
        error->clearLog();
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(prompts.informations.empty());
}

} // namespace
