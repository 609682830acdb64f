/*
 * Checks that debugLog formats its arguments, passes on the message and a line break as two
 * separate pieces, and cuts long text, as seen by DebugLogCapture.
 */
#include "tavril/scene/debug_log.h"

#include "tests/support/debug_log_capture.h"

#include <gtest/gtest.h>

#include <string>

using tavril::debugLog;

TEST(DebugLog, WritesMessageThenSeparateLineBreak)
{
    testsupport::DebugLogCapture log;
    debugLog("Universe::removeEntity: entity '%s' not found!", "Io");
    ASSERT_EQ(log.pieces().size(), 2u);
    EXPECT_EQ(log.pieces()[0], "Universe::removeEntity: entity 'Io' not found!");
    EXPECT_EQ(log.pieces()[1], "\n");
}

TEST(DebugLog, MessageWithOwnLineBreakEndsWithTwo)
{
    testsupport::DebugLogCapture log;
    debugLog("Erroneous center definition: %s is its own center.\n", "Moon");
    // The message's own line break is kept and the usual one still follows.
    EXPECT_EQ(log.text(), "Erroneous center definition: Moon is its own center.\n\n");
}

TEST(DebugLog, LongTextIsCutAt4094Characters)
{
    struct Case {
        std::size_t length;
        std::size_t expected;
    };
    // The limit counts the message alone: 4095 characters leave a first piece of 4094, and the
    // line break still comes whole as the second piece.
    const Case cases[] = { { 4093, 4093 }, { 4094, 4094 }, { 4095, 4094 }, { 10000, 4094 } };
    for (const Case& c : cases) {
        testsupport::DebugLogCapture log;
        const std::string text(c.length, 'x');
        debugLog("%s", text.c_str());
        ASSERT_EQ(log.pieces().size(), 2u) << c.length;
        EXPECT_EQ(log.pieces()[0], std::string(c.expected, 'x')) << c.length;
        EXPECT_EQ(log.pieces()[1], "\n");
    }
}
