/*
 * Checks which assignments the parser takes from kernel text and how it refuses malformed text.
 * The tests pass literal text to parse(), which runs a parser over an in-memory stream and hands
 * it back. They then look at its assignments, kept in text order, or at its error messages.
 * numbers() and strings() check an assignment's value type before handing out its values. The last
 * test skips the parser object and checks number conversion alone.
 */
#include "spice/text_kernel_parser.h"

#include "common/constants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using spice::KernelPool;
using spice::TextKernelAssignment;
using spice::TextKernelParser;

namespace {

TextKernelParser parse(const std::string& text, bool expectSuccess = true)
{
    // The name given here comes back in longMessage(); the error test searches for 'test.tk', so
    // change both together.
    TextKernelParser parser("test.tk");
    std::istringstream input(text);
    EXPECT_EQ(parser.parse(input), expectSuccess) << parser.longMessage();
    return parser;
}

std::vector<double> numbers(const TextKernelAssignment& assignment)
{
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
    // void. On a type mismatch the test goes on with whatever the vector holds.
    EXPECT_TRUE(assignment.values.numeric) << assignment.name;
    return assignment.values.numbers;
}

std::vector<std::string> strings(const TextKernelAssignment& assignment)
{
    EXPECT_FALSE(assignment.values.numeric) << assignment.name;
    return assignment.values.strings;
}

} // namespace

TEST(TextKernelParser, ReadsTheValueForms)
{
    // Assignments ignore line boundaries: RADII, NAME and BARE each span several lines, and NEXT
    // starts on the line where BARE ends. As an example of the dates, midnight on 1972-JAN-1 lies
    // 10227.5 days before 2000 January 1 12:00, and 10227.5 * 86400 = 883656000, hence the
    // negative value expected below.
    const TextKernelParser parser = parse("KPL/PCK\n"
                                          "Comments before the first data block, even A = 1, are not read.\n"
                                          "\\begindata\n"
                                          "RADII = ( 6378.1366 6.3781366D3, 6.3567519d+3\n"
                                          "          1E0 -.5 +7. )\n"
                                          "ANGLE = -pi\n"
                                          "LIST += ( 'You can''t' , 'always' )\n"
                                          "LIST+= 'get'\n"
                                          "EPOCHS = ( @1972-JAN-1 @2000-01-01T12:00:00, @31-JAN-1987/01:02:03.5 )\n"
                                          "  \\begintext\n"
                                          "B = 2 is a comment again\n"
                                          "\\begindata\n"
                                          "NAME\n"
                                          "   =\n"
                                          "   'SPLIT'\n"
                                          "BARE = 1 pi\n"
                                          "   3 NEXT= 'a', 'b'\n"
                                          "LAST+=4\n");
    EXPECT_EQ(parser.idWord(), "KPL/PCK");
    EXPECT_TRUE(parser.hasControlWords());
    const auto& a = parser.assignments();
    // Fatal, because the indexing below would run past the end of a shorter list. An A or B read
    // from the comment text would also change this count.
    ASSERT_EQ(a.size(), 9u);
    EXPECT_EQ(a[0].name, "RADII");
    EXPECT_EQ(a[0].op, KernelPool::Operator::Assign);
    // The comparison is exact, so 6378.1366 and 6.3781366D3 must convert to the very same double.
    EXPECT_EQ(numbers(a[0]), (std::vector<double> { 6378.1366, 6378.1366, 6356.7519, 1.0, -0.5, 7.0 }));
    EXPECT_EQ(numbers(a[1]), std::vector<double> { -kPi });
    EXPECT_EQ(a[2].op, KernelPool::Operator::Append);
    EXPECT_EQ(strings(a[2]), (std::vector<std::string> { "You can't", "always" }));
    // The second LIST stays an entry of its own; the parser records the append and does not merge
    // it into the earlier one.
    EXPECT_EQ(a[3].name, "LIST");
    EXPECT_EQ(a[3].op, KernelPool::Operator::Append);
    EXPECT_EQ(strings(a[3]), std::vector<std::string> { "get" });
    // @dates count seconds from 2000 January 1 12:00 in days of 86400 s.
    EXPECT_EQ(numbers(a[4]), (std::vector<double> { -883656000.0, 0.0, -407674676.5 }));
    EXPECT_EQ(a[5].name, "NAME");
    EXPECT_EQ(strings(a[5]), std::vector<std::string> { "SPLIT" });
    // Without parentheses the values run up to the next "name =".
    EXPECT_EQ(numbers(a[6]), (std::vector<double> { 1.0, kPi, 3.0 }));
    EXPECT_EQ(a[7].name, "NEXT");
    EXPECT_EQ(strings(a[7]), (std::vector<std::string> { "a", "b" }));
    EXPECT_EQ(a[8].name, "LAST");
    EXPECT_EQ(a[8].op, KernelPool::Operator::Append);
    EXPECT_EQ(numbers(a[8]), std::vector<double> { 4.0 });
}

TEST(TextKernelParser, AcceptsEveryLineEnd)
{
    for (const char* end : { "\n", "\r\n", "\r" }) {
        const std::string e = end;
        // Only the line end separates 1 from 2, so it must also act as a separator inside a value
        // list.
        const TextKernelParser parser
            = parse("KPL/FK" + e + "\\begindata" + e + "A = ( 1" + e + "2 )" + e + "\\begintext" + e + "B = 3" + e);
        // A count of 1 also shows that \begintext was recognised, since B = 3 would otherwise be a
        // second entry. The message prints the first character's code, which is 13 for both "\r\n"
        // and "\r".
        ASSERT_EQ(parser.assignments().size(), 1u) << "line end " << int(end[0]);
        EXPECT_EQ(numbers(parser.assignments()[0]), (std::vector<double> { 1.0, 2.0 }));
    }
    // The last line needs no line end.
    EXPECT_EQ(parse("\\begindata\nA = 5").assignments().size(), 1u);
}

TEST(TextKernelParser, ControlWordsStandAloneOnTheirLine)
{
    // A line that only starts with a control word is data: here two variables
    // whose names begin with a backslash.
    const TextKernelParser parser = parse("\\begindata\nA = 5\n\\begintextABCD = 'A'\n\\begindata=50\n\\begintext");
    const auto& a = parser.assignments();
    // The closing \begintext has no line end, yet it still counts as a control word and adds no
    // fourth entry.
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[1].name, "\\begintextABCD");
    EXPECT_EQ(a[2].name, "\\begindata");
    EXPECT_EQ(numbers(a[2]), std::vector<double> { 50.0 });
}

TEST(TextKernelParser, ReportsTheFirstErrorWithItsLine)
{
    struct Case {
        const char* text;
        const char* shortMessage;
        int line = 4;
    };
    const Case cases[] = {
        { "\\begintext MORE = HERE", "SPICE(BADASSIGNMENT)" },
        { "A 5", "SPICE(BADASSIGNMENT)" },
        { "A = ( 1 2", "SPICE(BADASSIGNMENT)" },
        { "A = ( 1 2\n\\begintext", "SPICE(BADASSIGNMENT)", 5 },
        { "A = ( )", "SPICE(BADASSIGNMENT)" },
        { "A = ( 1 ( 2 ) )", "SPICE(BADASSIGNMENT)" },
        { "A = ( 1, 'two' )", "SPICE(TYPEMISMATCH)" },
        { "A = 1 'two'", "SPICE(TYPEMISMATCH)" },
        { "A = 1 )", "SPICE(BADASSIGNMENT)" },
        { "= 1", "SPICE(BADASSIGNMENT)" },
        { "A = 'open", "SPICE(UNTERMINATEDSTRING)" },
        { "A = 'closed'tail", "SPICE(BADASSIGNMENT)" },
        { "A = 1.2.3", "SPICE(NUMBEREXPECTED)" },
        { "A = 1D", "SPICE(NUMBEREXPECTED)" },
        { "A = 1E999", "SPICE(NUMBEREXPECTED)" },
        { "A = @1999-FEB-29", "SPICE(BADTIMESPEC)" },
        { "A = @yesterday", "SPICE(BADTIMESPEC)" },
        { "A_NAME_LONGER_THAN_THIRTY_TWO_CHARS = 1", "SPICE(BADVARNAME)" },
        { "A.B = 1", "SPICE(BADVARNAME)" },
        { "A = 'a string value that is longer than the eighty characters a kernel pool element holds'",
            "SPICE(STRINGTOOLONG)" },
        { "A = 1\tB\x01 = 2", "SPICE(NONPRINTINGCHAR)" },
    };
    for (const Case& c : cases) {
        const TextKernelParser parser = parse(std::string("KPL/FK\n\\begindata\nOK = ( 1 )\n") + c.text, false);
        EXPECT_EQ(parser.shortMessage(), c.shortMessage) << c.text;
        const std::string where = "line " + std::to_string(c.line) + " of the text kernel 'test.tk'";
        EXPECT_NE(parser.longMessage().find(where), std::string::npos) << parser.longMessage();
        // What came before the error is kept.
        ASSERT_GE(parser.assignments().size(), 1u) << c.text;
        // The size check above is only a lower bound, so these cases leave open whether the
        // failing text adds entries of its own.
        EXPECT_EQ(parser.assignments()[0].name, "OK");
    }
}

TEST(TextKernelParser, NumbersFollowTheKernelRules)
{
    struct Case {
        const char* text;
        bool valid;
        // Compared only when valid is true; the zeros in the rejected cases are fillers.
        double value;
    };
    const Case cases[] = {
        { "42", true, 42.0 },
        { "-0.5", true, -0.5 },
        { ".25", true, 0.25 },
        { "3.", true, 3.0 },
        { "1.5D-3", true, 1.5e-3 },
        { "1.5d+03", true, 1.5e3 },
        { "2e2", true, 200.0 },
        { "+Pi", true, kPi },
        { "-pI", true, -kPi },
        { ".", false, 0 },
        { "1E", false, 0 },
        { "0x10", false, 0 },
        { "PIE", false, 0 },
        { "", false, 0 },
    };
    for (const Case& c : cases) {
        double value = 0.0;
        EXPECT_EQ(spice::parseKernelNumber(c.text, value), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}
