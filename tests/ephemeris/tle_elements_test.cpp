/*
 * Checks how two-line element sets are verified and read, starting from one valid pair of lines
 * that the tests damage at chosen columns. tleChecksum judges a single line: 0 for a match, 1 to 9
 * for a mismatch, a negative code for a malformed line. parseTwoLineElements merges the verdicts
 * on both lines into one code and fills a TleElements unless that code is negative. Tests that
 * overwrite a field therefore ask only for a code of zero or more, since the edit can upset the
 * check digit without stopping the fields from being read.
 */
#include "norad/tle_elements.h"
#include "common/constants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr double kRevPerDay = 2.0 * kPi / 1440.0; // in rad/min

// The near-Earth test set of the classic SGP4 report, with valid checksums.
const std::string kLine1 = "1 88888U          80275.98708465  .00073094  13844-3  66816-4 0    87";
const std::string kLine2 = "2 88888  72.8435 115.9689 0086731  52.6988 110.5714 16.05824518   103";

// The line with `text` written over it from a column (counted from 1).
std::string withColumns(std::string line, std::size_t column, const std::string& text)
{
    // Columns count from 1 and string positions from 0. As many characters are replaced as are
    // written, so later fields keep their columns as long as the text ends within the line.
    line.replace(column - 1, text.size(), text);
    return line;
}

// The line with its checksum digit (column 69) raised by one.
std::string withWrongCheckDigit(const std::string& line)
{
    // Needs a line of at least 69 characters. The modulo wraps 9 to 0, so the result stays a
    // digit: kLine1 ends in 7 and becomes 8, and its checksum result is then (7 − 8) modulo 10 =
    // 9.
    const char digit = line[68];
    return withColumns(line, 69, std::string(1, char('0' + (digit - '0' + 1) % 10)));
}

TEST(TleChecksum, SumsDigitsAndMinusSignsAgainstColumn69)
{
    const std::string blanks(66, ' ');
    struct Case {
        std::string line;
        int expected;
    };
    const Case cases[] = {
        { "1 " + blanks + "1", 0 }, // the line number counts
        { "2 " + blanks + "2", 0 },
        { "1 -" + blanks.substr(1) + "2", 0 }, // '-' counts one
        { "1 -" + blanks.substr(1) + "1", 1 },
        { "1 +.ABCxyz" + blanks.substr(8) + "1", 0 }, // other characters count nothing
        { "1 99" + blanks.substr(2) + "9", 0 }, // 19 modulo 10
        { "1 " + blanks + "9", 2 }, // (1 − 9) modulo 10
        { kLine1, 0 },
        { kLine2, 0 },
        { withWrongCheckDigit(kLine1), 9 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tleChecksum(c.line), c.expected) << '"' << c.line << '"';
    }
}

TEST(TleChecksum, RejectsMalformedLines)
{
    struct Case {
        std::string line;
        int expected;
    };
    // The code tells the kind of damage: -1 for a line that does not open with '1' or '2' and a
    // blank, -2 for one that is too short or holds a character that is not permitted, -3 for a
    // character directly after column 69. At 68 characters just the check digit is absent.
    const Case cases[] = {
        { "", -1 },
        { "1", -1 },
        { "3" + kLine1.substr(1), -1 },
        { withColumns(kLine1, 2, "X"), -1 },
        { kLine1.substr(0, 60), -2 },
        { kLine1.substr(0, 68), -2 },
        { withColumns(kLine1, 10, "\t"), -2 },
        { withColumns(kLine1, 10, "{"), -2 },
        { withColumns(kLine1, 10, "\xc3"), -2 },
        { kLine1 + "A", -3 },
        { kLine1 + "\xc3", -3 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tleChecksum(c.line), c.expected) << '"' << c.line << '"';
    }
}

TEST(TleChecksum, EndsAtColumn69OrAtBlanksAndLineEnds)
{
    for (const std::string tail : { "", " ", "\r", "\r\n", "\n", "   extra text after a blank" }) {
        EXPECT_EQ(tleChecksum(kLine1 + tail), 0) << '"' << tail << '"';
    }
}

TEST(TleChecksum, NonDigitCheckCharacterIsAChecksumFailure)
{
    // Taken as a digit, 'X' (40 past '0') would match a sum of 10 and a blank
    // (16 below '0') a sum of 4.
    const std::string blanks(65, ' ');
    const std::string lines[] = { "1 9" + blanks + "X", "1 3" + blanks + " ", withColumns(kLine1, 69, "-"),
        withColumns(kLine1, 69, "."), withColumns(kLine1, 69, "\xff") };
    for (const std::string& line : lines) {
        // Just the range is required: a mismatch must be neither 0, which would pass the line, nor
        // negative, which would call it malformed.
        const int result = tleChecksum(line);
        EXPECT_GE(result, 1) << '"' << line << '"';
        EXPECT_LE(result, 9) << '"' << line << '"';
    }
    TleElements elements;
    EXPECT_EQ(parseTwoLineElements(withColumns(kLine1, 69, " "), withColumns(kLine2, 69, "X"), elements), 3);
}

TEST(ParseTwoLineElements, ReportsWhichLineFailed)
{
    struct Case {
        std::string line1;
        std::string line2;
        int expected;
    };
    const Case cases[] = {
        { kLine1, kLine2, 0 }, { withWrongCheckDigit(kLine1), kLine2, 1 }, { kLine1, withWrongCheckDigit(kLine2), 2 },
        { withWrongCheckDigit(kLine1), withWrongCheckDigit(kLine2), 3 }, { kLine1, "3" + kLine2.substr(1), -104 },
        { kLine2, kLine2, -104 }, // line 1 must start with '1'
        { kLine1, kLine1, -104 }, { withColumns(kLine1, 2, "0"), kLine2, -101 }, { kLine1.substr(0, 60), kLine2, -102 },
        { kLine1 + "Z", kLine2, -103 }, { kLine1, withColumns(kLine2, 2, "0"), -1 },
        { kLine1, kLine2.substr(0, 68), -2 }, { kLine1, kLine2 + "Z", -3 },
        { kLine1.substr(0, 60), kLine2.substr(0, 60), -102 }, // line 1 is reported first
    };
    for (const Case& c : cases) {
        TleElements elements;
        elements.inclination = -1.0;
        EXPECT_EQ(parseTwoLineElements(c.line1, c.line2, elements), c.expected) << c.line1 << '\n' << c.line2;
        // Fields are read on success and on checksum mismatches only.
        EXPECT_EQ(elements.inclination == -1.0, c.expected < 0) << c.line1 << '\n' << c.line2;
    }
}

TEST(ParseTwoLineElements, ConvertsFieldsToRadiansAndMinutes)
{
    TleElements elements;
    ASSERT_EQ(parseTwoLineElements(kLine1, kLine2, elements), 0);
    // Day 1 is January 1, so the day count is added to the Julian date of the day before, at 0h:
    // 2444238.5 + 275.98708465.
    EXPECT_DOUBLE_EQ(elements.epoch, 2444514.48708465);
    EXPECT_DOUBLE_EQ(elements.meanMotionDot, 0.00073094 * kRevPerDay / 1440.0);
    // The field reads 13844-3: a decimal point is implied before the digits, and the tail is a
    // power of ten.
    EXPECT_DOUBLE_EQ(elements.meanMotionDotDot, 0.13844e-3 * kRevPerDay / (1440.0 * 1440.0));
    EXPECT_DOUBLE_EQ(elements.bstar, 0.66816e-4);
    EXPECT_DOUBLE_EQ(elements.inclination, 72.8435 * kRadiansPerDegree);
    EXPECT_DOUBLE_EQ(elements.ascendingNode, 115.9689 * kRadiansPerDegree);
    EXPECT_DOUBLE_EQ(elements.eccentricity, 0.0086731);
    EXPECT_DOUBLE_EQ(elements.argumentOfPerigee, 52.6988 * kRadiansPerDegree);
    EXPECT_DOUBLE_EQ(elements.meanAnomaly, 110.5714 * kRadiansPerDegree);
    EXPECT_DOUBLE_EQ(elements.meanMotion, 16.05824518 * kRevPerDay);
}

TEST(ParseTwoLineElements, ReadsSignsImpliedExponentsAndAdjacentFields)
{
    // Element sets from Debian's python3-sgp4 verification file.
    TleElements elements;
    ASSERT_GE(parseTwoLineElements("1 16925U 86065D   06151.67415771  .02550794 -30915-6  18784-3 0  4486",
                  "2 16925  62.0906 295.0239 5596327 245.1593  47.9690  4.88511875148616", elements),
        0);
    EXPECT_DOUBLE_EQ(elements.meanMotionDotDot, -0.30915e-6 * kRevPerDay / (1440.0 * 1440.0));
    EXPECT_DOUBLE_EQ(elements.bstar, 0.18784e-3);
    // Mean motion in columns 53–63, the revolution number right after it.
    EXPECT_DOUBLE_EQ(elements.meanMotion, 4.88511875 * kRevPerDay);

    ASSERT_GE(parseTwoLineElements("1 21897U 92011A   06176.02341244 -.00001273  00000-0 -13525-3 0  3044",
                  "2 21897  62.1749 198.0096 7421690 253.0462  20.1561  2.01269994104880", elements),
        0);
    EXPECT_DOUBLE_EQ(elements.meanMotionDot, -0.00001273 * kRevPerDay / 1440.0);
    EXPECT_DOUBLE_EQ(elements.meanMotionDotDot, 0.0);
    EXPECT_DOUBLE_EQ(elements.bstar, -0.13525e-3);

    // A blank second column makes the implied-exponent fields zero.
    ASSERT_GE(
        parseTwoLineElements(withColumns(withColumns(kLine1, 45, "  3844-3"), 54, "  9999-9"), kLine2, elements), 0);
    EXPECT_DOUBLE_EQ(elements.meanMotionDotDot, 0.0);
    EXPECT_DOUBLE_EQ(elements.bstar, 0.0);
}

TEST(ParseTwoLineElements, EpochYearsRunFrom1957To2056)
{
    struct Case {
        const char* yearAndDay; // columns 19–32
        double julianDate;
    };
    // Two-digit years from 57 on belong to the 1900s, those below to the 2000s. Day 366.5 of 2000
    // gives 2451543.5 + 366.5 = 2451910.0.
    const Case cases[] = {
        { "00001.00000000", 2451544.5 }, // 2000 January 1, 0h
        { "56001.00000000", 2471998.5 }, // 2056
        { "57001.00000000", 2435839.5 }, // 1957
        { " 5001.00000000", 2453371.5 }, // a blank makes a one-digit year: 2005
        { "80275.98708465", 2444514.48708465 }, { "00366.50000000", 2451910.0 }, // day 366 of a leap year, noon
    };
    for (const Case& c : cases) {
        TleElements elements;
        ASSERT_GE(parseTwoLineElements(withColumns(kLine1, 19, c.yearAndDay), kLine2, elements), 0);
        EXPECT_DOUBLE_EQ(elements.epoch, c.julianDate) << c.yearAndDay;
    }
}

TEST(ParseTwoLineElements, FieldsWithoutNumbersReadAsZero)
{
    TleElements elements;
    // Both lines keep their form, so parsing reports no malformed line although two numbers are
    // lost. Callers have to judge the values, as TleTrajectory::create does when it turns down a
    // mean motion of zero.
    const std::string line2 = withColumns(withColumns(kLine2, 9, "  abcdef"), 53, "   x.y    ");
    ASSERT_GE(parseTwoLineElements(kLine1, line2, elements), 0);
    EXPECT_EQ(elements.inclination, 0.0);
    EXPECT_EQ(elements.meanMotion, 0.0);
}

} // namespace
