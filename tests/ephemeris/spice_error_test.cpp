/*
 * Checks how SpiceError turns failures of the SPICE toolkit into a log, a report count and lists
 * of failed bodies and frames. The tests share one SpiceError instance, so the fixture puts it
 * into a known state before each of them. Most tests provoke a real toolkit error by loading a
 * kernel that does not exist, have it recorded, reset the toolkit, and then compare log text,
 * counts and lists. The log and the failures are cleared separately, and nested watches follow
 * frame failures on their own.
 */
#include "app/ephemeris/spice_error.h"

#include "SpiceUsr.h"

#include "tests/support/spice_toolkit_fixture.h"

#include <QCoreApplication>
#include <QIODevice>

#include <gtest/gtest.h>

#include <vector>

namespace {

class SpiceErrorTest : public testsupport::SpiceToolkitFixture {
protected:
    void SetUp() override
    {
        SpiceToolkitFixture::SetUp();
        error()->setEnabled(true);
        // clearLog() emits errorLogChanged itself, so the clearing comes before the connection
        // below; the other way round, m_logChanges would not start at 0.
        error()->clearLog();
        error()->clearFailures();
        QObject::connect(error(), &SpiceError::errorLogChanged, &m_receiver, [this] {
            ++m_logChanges;
            m_countsAtSignal.push_back(error()->reportCount());
        });
    }

    static SpiceError* error() { return SpiceError::instance(); }

    // Makes the toolkit fail, lets SpiceError record it and resets the toolkit, as callers do.
    static void failAndCheck()
    {
        furnsh_c(kMissingKernel);
        // A failed assertion leaves this helper only, not the test that called it.
        ASSERT_TRUE(failed_c());
        // Has to run before reset_c(), which wipes the toolkit's messages together with its failed
        // state.
        error()->checkError();
        reset_c();
    }

    static QByteArray logText()
    {
        QIODevice* log = error()->log();
        EXPECT_FALSE(log->isOpen());
        // Opening read-only starts at the first byte, so each call returns the whole log. It is
        // closed again because the next call expects to find it closed.
        log->open(QIODevice::ReadOnly);
        const QByteArray text = log->readAll();
        log->close();
        return text;
    }

    // Reads a setting back from the toolkit itself, not from SpiceError. The error routines share
    // this signature: "GET" makes them write the current value into the buffer, whose length
    // includes the terminating null.
    static std::string toolkitSetting(void (*routine)(ConstSpiceChar*, SpiceInt, SpiceChar*))
    {
        char value[64] = "";
        routine("GET", sizeof value, value);
        return value;
    }

    static constexpr const char* kMissingKernel = "/nonexistent/orrelis/missing.bsp";

    // Context object of the connections: when it is destroyed with the fixture, Qt drops them, so
    // the shared instance does not call into a finished test.
    QObject m_receiver;
    int m_logChanges = 0;
    // The report count each signal's listeners see.
    std::vector<int> m_countsAtSignal;
};

const QByteArray kRule(80, '=');

} // namespace

TEST_F(SpiceErrorTest, SettingsReachTheToolkit)
{
    struct Case {
        void (SpiceError::*setter)(int);
        void (*routine)(ConstSpiceChar*, SpiceInt, SpiceChar*);
        int code;
        const char* expected;
    };
    // The order matters, since each row starts from the setting the row before it left. RETURN
    // precedes code 7, so reading DEFAULT shows that 7 selects it and is not just ignored. The
    // action rows end on RETURN, under which a toolkit error does not end the process. The toolkit
    // lists print kinds in its own order: code 2 adds LONG, which appears before the EXPLAIN
    // selected earlier.
    const Case cases[] = {
        { &SpiceError::setErrorAction, erract_c, 1, "ABORT" },
        { &SpiceError::setErrorAction, erract_c, 2, "REPORT" },
        { &SpiceError::setErrorAction, erract_c, 0, "DEFAULT" },
        { &SpiceError::setErrorAction, erract_c, 4, "RETURN" },
        { &SpiceError::setErrorAction, erract_c, 7, "DEFAULT" },
        { &SpiceError::setErrorAction, erract_c, 3, "RETURN" },
        // The toolkit adds each kind to the selection; NONE clears it.
        { &SpiceError::setErrorPrint, errprt_c, 5, "" },
        { &SpiceError::setErrorPrint, errprt_c, 0, "SHORT" },
        { &SpiceError::setErrorPrint, errprt_c, 1, "SHORT, EXPLAIN" },
        { &SpiceError::setErrorPrint, errprt_c, 2, "SHORT, LONG, EXPLAIN" },
        { &SpiceError::setErrorPrint, errprt_c, 3, "SHORT, LONG, EXPLAIN, TRACEBACK" },
        { &SpiceError::setErrorPrint, errprt_c, 5, "" },
        { &SpiceError::setErrorPrint, errprt_c, 6, "DEFAULT" },
        { &SpiceError::setErrorPrint, errprt_c, 4, "SHORT, LONG, EXPLAIN, TRACEBACK, DEFAULT" },
        { &SpiceError::setErrorPrint, errprt_c, 5, "" },
    };
    for (const Case& c : cases) {
        (error()->*c.setter)(c.code);
        EXPECT_EQ(toolkitSetting(c.routine), c.expected) << c.code;
    }
    error()->setErrorDevice("NULL");
    EXPECT_EQ(error()->errorDevice(), "NULL");
    EXPECT_EQ(toolkitSetting(errdev_c), "NULL");
    EXPECT_FALSE(failed_c());
}

TEST_F(SpiceErrorTest, LogsAHundredReportsAndCountsOn)
{
    char name[] = "orrelis_ephemeris_tests";
    char* argv[] = { name, nullptr };
    int argc = 1;
    QCoreApplication application(argc, argv);
    int writes = 0;
    QObject::connect(error()->log(), &QIODevice::bytesWritten, &m_receiver, [&writes] { ++writes; });

    failAndCheck();
    // Every failure here names the same file, so all reports have this length and the size of the
    // full log can be checked as a multiple of it.
    const QByteArray report = logText();
    EXPECT_EQ(report,
        kRule + "\n\nSPICE(NOSUCHFILE)\n\nThe file '" + kMissingKernel + "' could not be located.\n\nfurnsh_c\n\n"
            + kRule + "\n\n");
    // The buffer announces each report once the event loop runs.
    EXPECT_EQ(writes, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(writes, 1);

    for (int i = 2; i <= 100; ++i) {
        failAndCheck();
    }
    EXPECT_EQ(error()->reportCount(), 100);
    EXPECT_EQ(logText().size(), 100 * report.size());
    EXPECT_EQ(m_logChanges, 100);
    // Listeners see the report already counted (the first one enables the log's menu entry).
    ASSERT_EQ(m_countsAtSignal.size(), 100u);
    EXPECT_EQ(m_countsAtSignal.front(), 1);
    EXPECT_EQ(m_countsAtSignal.back(), 100);

    // The 101st failure counts but adds no text.
    failAndCheck();
    EXPECT_EQ(error()->reportCount(), 101);
    EXPECT_EQ(logText().size(), 100 * report.size());
    EXPECT_EQ(m_logChanges, 100);
    EXPECT_TRUE(error()->hasFailed());
}

TEST_F(SpiceErrorTest, ClearLogEmptiesTheLogButKeepsFailures)
{
    // Goes past the 100 reports the log holds, so clearing is tested on a log that has stopped
    // taking text.
    for (int i = 0; i < 150; ++i) {
        failAndCheck();
    }
    error()->addFailedBody("MARS");
    error()->addFailedFrame("IAU_MARS");
    // Taken after the names are added, so the difference below comes from clearLog() alone.
    const int changes = m_logChanges;

    error()->clearLog();
    EXPECT_EQ(m_logChanges, changes + 1);
    EXPECT_EQ(error()->reportCount(), 0);
    EXPECT_TRUE(logText().isEmpty());
    EXPECT_TRUE(error()->hasFailed());
    EXPECT_EQ(error()->failedBodies(), QStringList { "MARS" });
    EXPECT_EQ(error()->failedFrames(), QStringList { "IAU_MARS" });

    // Clearing makes room again: the count restarts at 1 and the text is written, where a 151st
    // failure without the clearing would have added none.
    failAndCheck();
    EXPECT_EQ(error()->reportCount(), 1);
    EXPECT_TRUE(logText().startsWith(kRule + "\n\nSPICE(NOSUCHFILE)"));
}

TEST_F(SpiceErrorTest, ClearFailuresForgetsWhatWasShown)
{
    failAndCheck();
    error()->addFailedBody("PHOBOS");
    error()->addFailedBody("DEIMOS");
    error()->addFailedBody("PHOBOS");
    error()->addFailedFrame("IAU_PHOBOS");
    // Names keep their order and repetitions.
    EXPECT_EQ(error()->failedBodies(), (QStringList { "PHOBOS", "DEIMOS", "PHOBOS" }));

    error()->clearFailures();
    EXPECT_FALSE(error()->hasFailed());
    EXPECT_TRUE(error()->failedBodies().isEmpty());
    EXPECT_TRUE(error()->failedFrames().isEmpty());
    // The log is left alone: the one report from the start of the test is still counted and
    // readable.
    EXPECT_EQ(error()->reportCount(), 1);
    EXPECT_FALSE(logText().isEmpty());
}

TEST_F(SpiceErrorTest, CaptureOffChangesNothing)
{
    error()->setEnabled(false);
    failAndCheck();
    error()->addFailedBody("MARS");
    error()->addFailedFrame("IAU_MARS");
    EXPECT_FALSE(error()->hasFailed());
    EXPECT_EQ(error()->reportCount(), 0);
    EXPECT_TRUE(logText().isEmpty());
    EXPECT_TRUE(error()->failedBodies().isEmpty());
    EXPECT_TRUE(error()->failedFrames().isEmpty());
    EXPECT_EQ(m_logChanges, 0);

    // What failed while capture was off is not caught up on: after two failures the count is 1.
    error()->setEnabled(true);
    failAndCheck();
    EXPECT_TRUE(error()->hasFailed());
    EXPECT_EQ(error()->reportCount(), 1);
}

TEST_F(SpiceErrorTest, WatchesNoteTheFirstFrameThatFailsWithinThem)
{
    // Fails before any watch exists, so the outer watch must not report it, though the shown list
    // keeps it.
    error()->addFailedFrame("BEFORE");
    {
        const SpiceError::FailureWatch outer;
        EXPECT_FALSE(outer.frameFailed());
        error()->addFailedBody("MARS");
        EXPECT_FALSE(outer.frameFailed());
        {
            const SpiceError::FailureWatch inner;
            // Seen with capture off too, which keeps it from the shown lists.
            error()->setEnabled(false);
            error()->addFailedFrame("IAU_MARS");
            error()->setEnabled(true);
            error()->addFailedFrame("IAU_PHOBOS");
            EXPECT_TRUE(inner.frameFailed());
            EXPECT_EQ(inner.failedFrame(), "IAU_MARS");
        }
        EXPECT_EQ(outer.failedFrame(), "IAU_MARS");
        // Opened while the outer watch already holds a failure, yet starts empty: a watch sees
        // only what fails after its own construction.
        const SpiceError::FailureWatch later;
        EXPECT_FALSE(later.frameFailed());
        EXPECT_TRUE(later.failedFrame().isEmpty());
    }
    // With no watch open, failures are recorded as before.
    error()->addFailedFrame("AFTER");
    // IAU_MARS is absent because capture was off when it failed, although both watches open at
    // that moment noted it.
    EXPECT_EQ(error()->failedFrames(), QStringList({ "BEFORE", "IAU_PHOBOS", "AFTER" }));
}
