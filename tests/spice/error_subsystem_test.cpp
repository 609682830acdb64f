/*
 * Checks how the toolkit records, reports and clears errors under its action modes. Small helpers
 * wrap the C-style get and set calls so that settings and messages can be compared as strings. The
 * settings and the current error are global to the toolkit, so the order of calls within a test
 * matters: an error stays set until reset_c, and a changed action governs the calls after it.
 */
#include "SpiceUsr.h"

#include "tests/support/spice_toolkit_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

using ErrorSubsystem = testsupport::SpiceToolkitFixture;

// The length handed to the routine is separate from the buffer size so that truncation can be
// tested; it must not exceed 200. If the routine writes nothing, the caller sees "untouched"
// instead of a value that looks real.
std::string get(void (*routine)(ConstSpiceChar*, SpiceInt, SpiceChar*), int length = 200)
{
    char value[200] = "untouched";
    routine("GET", length, value);
    return value;
}

// Takes the string by value because the routine wants a writable character pointer even for SET.
// The length is passed as 0, as it only describes room for output.
void set(void (*routine)(ConstSpiceChar*, SpiceInt, SpiceChar*), std::string value)
{
    routine("SET", 0, &value[0]);
}

// Like get, starts from a marker text, so an empty result means the routine really wrote an empty
// message.
std::string message(const char* kind)
{
    char text[1841] = "untouched";
    getmsg_c(kind, sizeof text, text);
    return text;
}

std::string traceback()
{
    char text[512] = "untouched";
    qcktrc_c(sizeof text, text);
    return text;
}

std::string readFile(const std::string& path)
{
    std::ifstream input(path);
    std::stringstream text;
    text << input.rdbuf();
    return text.str();
}

const char kMissingKernel[] = "/nonexistent/orrelis/missing.tls";

} // namespace

// The cases run in order and build on each other. "LONG traceback" reads back with SHORT in front
// because SHORT was selected one row earlier. Input may be in any case and padded with blanks,
// while the value read back is in upper case and a fixed order. Selecting ABORT is harmless here,
// as no error is signalled.
TEST_F(ErrorSubsystem, SettingsReadBackAsSet)
{
    struct Case {
        void (*routine)(ConstSpiceChar*, SpiceInt, SpiceChar*);
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        { erract_c, "report", "REPORT" },
        { erract_c, "  Ignore ", "IGNORE" },
        { erract_c, "ABORT", "ABORT" },
        { erract_c, "DEFAULT", "DEFAULT" },
        { erract_c, "RETURN", "RETURN" },
        // Message lists add to the selection; NONE clears it.
        { errprt_c, "NONE", "" },
        { errprt_c, "NONE, SHORT", "SHORT" },
        { errprt_c, "LONG traceback", "SHORT, LONG, TRACEBACK" },
        { errprt_c, "ALL", "SHORT, LONG, EXPLAIN, TRACEBACK, DEFAULT" },
        { errprt_c, "NONE", "" },
        { errdev_c, "errors.log", "errors.log" },
        { errdev_c, "NULL", "NULL" },
    };
    for (const Case& c : cases) {
        set(c.routine, c.value);
        EXPECT_EQ(get(c.routine), c.expected) << c.value;
    }
    EXPECT_FALSE(failed_c());
    // Outputs are cut to the room given, terminator included.
    EXPECT_EQ(get(erract_c, 4), "RET");
}

// After each rejected call the three settings must still have their starting values. This matters
// most for "SHORT, VERBOSE": the first item is valid, yet it must not be applied when a later one
// is refused.
TEST_F(ErrorSubsystem, InvalidArgumentsSignalAndChangeNothing)
{
    char shortRoom[4];
    char message[64];
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* shortMessage;
    };
    const Case cases[] = {
        { "unknown action", [] { set(erract_c, "CONTINUE"); }, "SPICE(INVALIDACTION)" },
        { "unknown operation", [&] { erract_c("PUT", 10, message); }, "SPICE(INVALIDOPERATION)" },
        { "empty operation", [&] { erract_c("", 10, message); }, "SPICE(EMPTYSTRING)" },
        { "null operation", [&] { errprt_c(nullptr, 10, message); }, "SPICE(NULLPOINTER)" },
        { "null output", [] { erract_c("GET", 10, nullptr); }, "SPICE(NULLPOINTER)" },
        { "output too short", [&] { errdev_c("GET", 1, shortRoom); }, "SPICE(STRINGTOOSHORT)" },
        { "unknown message kind", [] { set(errprt_c, "SHORT, VERBOSE"); }, "SPICE(INVALIDLISTITEM)" },
        { "device name too long", [] { set(errdev_c, std::string(300, 'x')); }, "SPICE(DEVICENAMETOOLONG)" },
        { "unknown message type", [&] { getmsg_c("MEDIUM", sizeof message, message); }, "SPICE(INVALIDMSGTYPE)" },
        { "traceback room", [&] { qcktrc_c(1, shortRoom); }, "SPICE(STRINGTOOSHORT)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.call();
        expectError(c.shortMessage);
        EXPECT_EQ(get(erract_c), "RETURN");
        EXPECT_EQ(get(errprt_c), "");
        EXPECT_EQ(get(errdev_c), "NULL");
    }
}

// Walks one error through its life in RETURN mode: signalled, held while other calls are skipped,
// then cleared.
TEST_F(ErrorSubsystem, ReturnModeHoldsTheFirstErrorUntilReset)
{
    const std::string kernel = writeFile("value.tk", "\\begindata\nVALUE = 7\n");

    furnsh_c(kMissingKernel);
    ASSERT_TRUE(failed_c());
    EXPECT_EQ(message("SHORT"), "SPICE(NOSUCHFILE)");
    EXPECT_EQ(message("LONG"), std::string("The file '") + kMissingKernel + "' could not be located.");
    EXPECT_EQ(message("EXPLAIN"), "The file does not exist");
    EXPECT_EQ(traceback(), "furnsh_c");

    // Routines return at once: no second error, nothing loaded, outputs untouched.
    SpiceInt count = -1;
    SpiceDouble value = -1.0;
    SpiceBoolean found = SPICETRUE;
    // A room of 0 is itself an error, as the end of this test shows. That the first message
    // survives proves the routine returned before checking its arguments.
    gdpool_c("VALUE", 0, 0, &count, &value, &found);
    furnsh_c(kernel.c_str());
    EXPECT_EQ(count, -1);
    EXPECT_EQ(found, SPICETRUE);
    EXPECT_EQ(message("SHORT"), "SPICE(NOSUCHFILE)");
    EXPECT_EQ(traceback(), "furnsh_c");
    // The message room cuts the text, terminator included.
    char cut[10];
    getmsg_c("long", sizeof cut, cut);
    // Ten characters of room leave nine for text, "The file " with its trailing blank.
    EXPECT_STREQ(cut, "The file ");

    reset_c();
    EXPECT_FALSE(failed_c());
    EXPECT_EQ(message("SHORT"), "");
    EXPECT_EQ(message("LONG"), "");
    EXPECT_EQ(traceback(), "");
    // The variable is not found because the furnsh_c call made while the error was set loaded
    // nothing. The room is now 1, so the call itself is valid.
    gdpool_c("VALUE", 0, 1, &count, &value, &found);
    EXPECT_FALSE(found);

    gdpool_c("VALUE", 0, 0, &count, &value, &found);
    EXPECT_EQ(message("SHORT"), "SPICE(BADARRAYSIZE)");
    EXPECT_EQ(traceback(), "gdpool_c");
    reset_c();
}

// In REPORT mode a new error replaces the one held, and each is written to the device as it
// happens.
TEST_F(ErrorSubsystem, ReportModeKeepsGoingWithTheLatestError)
{
    const std::string device = writeFile("report.log", "");
    set(erract_c, "REPORT");
    set(errdev_c, device);
    set(errprt_c, "SHORT, LONG");
    const std::string kernel = writeFile("value.tk", "\\begindata\nVALUE = 7\n");

    furnsh_c(kMissingKernel);
    SpiceInt count = 0;
    SpiceDouble value = 0.0;
    SpiceBoolean found = SPICEFALSE;
    gdpool_c("VALUE", 0, 0, &count, &value, &found);
    EXPECT_TRUE(failed_c());
    EXPECT_EQ(message("SHORT"), "SPICE(BADARRAYSIZE)");

    // Routines still run while the error is set.
    load(kernel);
    // Finding the value proves that the kernel was loaded although the earlier error had not been
    // reset.
    gdpool_c("VALUE", 0, 1, &count, &value, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(value, 7.0);
    reset_c();

    // The log keeps both errors, though only the latest could still be read back. No traceback
    // appears because only SHORT and LONG were selected.
    const std::string report = readFile(device);
    EXPECT_NE(report.find("SPICE(NOSUCHFILE)"), std::string::npos) << report;
    EXPECT_NE(report.find(kMissingKernel), std::string::npos) << report;
    EXPECT_NE(report.find("SPICE(BADARRAYSIZE)"), std::string::npos) << report;
    EXPECT_EQ(report.find("Traceback"), std::string::npos) << report;
}

// In IGNORE mode a failing call leaves neither the failure flag nor a message, so a caller cannot
// tell from them that it failed.
TEST_F(ErrorSubsystem, IgnoreModeRecordsNothing)
{
    set(erract_c, "IGNORE");
    furnsh_c(kMissingKernel);
    EXPECT_FALSE(failed_c());
    EXPECT_EQ(message("SHORT"), "");
    EXPECT_EQ(message("LONG"), "");
}

TEST_F(ErrorSubsystem, AbortAndDefaultModesReportThenStop)
{
    for (const char* action : { "ABORT", "DEFAULT" }) {
        const std::string device = writeFile(std::string(action) + ".log", "");
        // The block runs in a child process, so its settings and its exit do not touch this test,
        // and the log file is how its output comes back. The exit with 0 is reached only if
        // furnsh_c returns, which then fails the check for code 1. The empty pattern accepts
        // whatever is written to standard error.
        EXPECT_EXIT(
            {
                set(errprt_c, "ALL");
                set(errdev_c, device);
                set(erract_c, action);
                furnsh_c(kMissingKernel);
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), "")
            << action;
        const std::string report = readFile(device);
        EXPECT_NE(report.find("SPICE(NOSUCHFILE)"), std::string::npos) << report;
        EXPECT_NE(report.find("The file does not exist"), std::string::npos) << report;
        EXPECT_NE(report.find("furnsh_c"), std::string::npos) << report;
        // Only the default action adds the note on how to change it.
        EXPECT_EQ(report.find("erract_c") != std::string::npos, std::string(action) == "DEFAULT") << report;
    }
}
