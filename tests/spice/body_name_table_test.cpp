/*
 * Checks the toolkit's translation between body names and integer codes, first from its built-in
 * list and then with pairs that text kernels add to the kernel pool. Pool pairs take precedence
 * while their file is loaded, so the order of loading and unloading decides each expected answer.
 * Each deliberate failure is followed at once by expectError.
 */
#include "SpiceUsr.h"

#include "tests/support/spice_toolkit_fixture.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using BodyNames = testsupport::SpiceToolkitFixture;

// Zero is a real code, the solar system barycenter's, so only found tells that body from a miss.
struct Lookup {
    bool found;
    int code;
};

Lookup codeOf(const char* name)
{
    SpiceInt code = -12345;
    SpiceBoolean found = SPICEFALSE;
    bodn2c_c(name, &code, &found);
    return { found == SPICETRUE, found ? code : 0 };
}

// The length counts the terminating null, so 37 holds a 36-character name. It must not exceed the
// 64 bytes of the buffer.
std::string nameOf(int code, int length = 37)
{
    // The preset text shows whether a failing call wrote anything.
    char name[64] = "untouched";
    bodc2s_c(code, length, name);
    return name;
}

} // namespace

TEST_F(BodyNames, BuiltInNamesIgnoreCaseAndBlanks)
{
    struct Case {
        const char* name;
        bool found;
        int code;
    };
    // Case, outer blanks and the width of inner gaps do not matter, but a gap cannot be dropped.
    // Digits are not taken as a name.
    const Case cases[] = {
        { "EARTH", true, 399 },
        { "  earth ", true, 399 },
        { "SATuRN ", true, 699 },
        { "Solar  System   Barycenter", true, 0 },
        { "solar system barycenter", true, 0 },
        { "SolarSystemBarycenter", false, 0 },
        { "earth-moon barycenter", true, 3 },
        { "d'arrest", true, 1000017 },
        { "U.S.S. Enterprise", false, 0 },
        { "  699 ", false, 0 },
        { "   ", false, 0 },
    };
    for (const Case& c : cases) {
        const Lookup lookup = codeOf(c.name);
        EXPECT_EQ(lookup.found, c.found) << "'" << c.name << "'";
        EXPECT_EQ(lookup.code, c.code) << "'" << c.name << "'";
    }

    // A code's name is the last one the list gives it; codes without a name read as numbers.
    EXPECT_EQ(nameOf(399), "EARTH");
    EXPECT_EQ(nameOf(0), "SOLAR SYSTEM BARYCENTER");
    EXPECT_EQ(nameOf(3), "EARTH BARYCENTER");
    EXPECT_EQ(nameOf(INT_MAX), "2147483647");
    EXPECT_EQ(nameOf(INT_MIN), "-2147483648");
    // Room for 7 leaves six characters, so the cut falls after the blank.
    EXPECT_EQ(nameOf(0, 7), "SOLAR ");

    // The name is rejected first, so the null outputs are not reached.
    bodn2c_c("", nullptr, nullptr);
    expectError("SPICE(EMPTYSTRING)");
    bodn2c_c(nullptr, nullptr, nullptr);
    expectError("SPICE(NULLPOINTER)");
    EXPECT_EQ(nameOf(399, 1), "untouched");
    expectError("SPICE(STRINGTOOSHORT)");
}

TEST_F(BodyNames, PoolPairsOverrideAndTheLatestWins)
{
    const std::string stooges = writeFile("stooges.tk",
        "\\begindata\n"
        "NAIF_BODY_NAME += ( 'LARRY', ' Moe ', 'Vehicle  One', 'SIXTEEN_PLUS_TWENTY_IS_THIRTY_SIX_36' )\n"
        "NAIF_BODY_CODE += ( 22, 23, -1010, -36 )\n");
    // Adds to the lists of the first file. Three names share code 1000, and the last, Y, becomes
    // its name.
    const std::string masks = writeFile(
        "masks.tk", "\\begindata\nNAIF_BODY_NAME += ( 'EARTH', 'X', 'Y' )\nNAIF_BODY_CODE += ( 1000, 1000, 1000 )\n");
    const std::string moved = writeFile("moved.tk", "\\begindata\nNAIF_BODY_NAME += 'y'\nNAIF_BODY_CODE += 1001\n");
    ASSERT_TRUE(load(stooges));
    EXPECT_EQ(codeOf("larry").code, 22);
    EXPECT_EQ(codeOf("MOE").code, 23);
    EXPECT_EQ(codeOf(" vehicle one ").code, -1010);
    EXPECT_EQ(nameOf(23), "Moe");
    EXPECT_EQ(nameOf(-1010), "Vehicle  One");
    // 36-character names come back whole with room for 37.
    EXPECT_EQ(nameOf(-36), "SIXTEEN_PLUS_TWENTY_IS_THIRTY_SIX_36");
    // Room for 32 keeps 31 characters.
    EXPECT_EQ(nameOf(-36, 32), "SIXTEEN_PLUS_TWENTY_IS_THIRTY_S");

    ASSERT_TRUE(load(masks));
    EXPECT_EQ(codeOf("Earth").code, 1000);
    EXPECT_EQ(nameOf(1000), "Y");
    // EARTH names another body now, and 399 has no other name.
    EXPECT_EQ(nameOf(399), "399");

    ASSERT_TRUE(load(moved));
    EXPECT_EQ(codeOf("Y").code, 1001);
    // Y now belongs to 1001, so 1000 falls back to X, the latest name it still has.
    EXPECT_EQ(nameOf(1000), "X");
    EXPECT_EQ(nameOf(1001), "y");

    // Unloading undoes the files one by one: Y returns to 1000, then EARTH to 399.
    unload_c(moved.c_str());
    EXPECT_EQ(nameOf(1000), "Y");
    unload_c(masks.c_str());
    EXPECT_EQ(codeOf("EARTH").code, 399);
    EXPECT_EQ(nameOf(399), "EARTH");
    EXPECT_FALSE(codeOf("X").found);
}

TEST_F(BodyNames, UnsoundPoolPairsSignal)
{
    struct Case {
        const char* text;
        const char* shortMessage;
    };
    // Both lists must exist with equal lengths, names must be strings, and codes must fit an
    // integer, which 1E12 does not.
    const Case cases[] = {
        { "NAIF_BODY_NAME = 'ALONE'", "SPICE(MISSINGKPV)" },
        { "NAIF_BODY_NAME = ( 'A' 'B' )\nNAIF_BODY_CODE = 1", "SPICE(BADDIMENSIONS)" },
        { "NAIF_BODY_NAME = 1\nNAIF_BODY_CODE = 1", "SPICE(BADVARIABLETYPE)" },
        { "NAIF_BODY_NAME = 'HUGE'\nNAIF_BODY_CODE = 1E12", "SPICE(NOTANINTEGER)" },
    };
    for (const Case& c : cases) {
        const std::string kernel = writeFile("pairs.tk", std::string("\\begindata\n") + c.text + "\n");
        ASSERT_TRUE(load(kernel));
        // Loading accepts the pairs; the lookup signals. Both directions are tried, so the first
        // report must not make the second call pass.
        codeOf("EARTH");
        expectError(c.shortMessage);
        nameOf(399);
        expectError(c.shortMessage);
        unload_c(kernel.c_str());
        EXPECT_EQ(codeOf("EARTH").code, 399);
    }
}
