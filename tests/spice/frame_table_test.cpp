#include "spice/frame_table.h"

#include "SpiceUsr.h"

#include "tests/support/spice_toolkit_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using FrameTableTest = testsupport::SpiceToolkitFixture;

std::vector<int> cellCodes(SpiceCell& cell)
{
    std::vector<int> codes;
    for (int i = 0; i < card_c(&cell); ++i) {
        codes.push_back(SPICE_CELL_ELEM_I(&cell, i));
    }
    return codes;
}

int codeOf(const char* name)
{
    SpiceInt code = -1;
    namfrm_c(name, &code);
    return code;
}

std::string nameOf(int code, int length = 33)
{
    char name[64] = "unchanged";
    frmnam_c(code, length, name);
    return name;
}

// A CK frame, a TK frame whose class is given by name, a dynamic frame, an alias of
// an inertial frame, one that tries to take a built-in name, one without a class and
// a further Earth frame of the kind of ITRF93, which needs only its name.
const char* const kFrames = "KPL/FK\n\\begindata\n"
                            "FRAME_PROBE_BUS = -900000\nFRAME_-900000_NAME = 'PROBE_BUS'\n"
                            "FRAME_-900000_CLASS = 3\nFRAME_-900000_CLASS_ID = -900000\n"
                            "FRAME_PROBE_CAMERA = -900100\nFRAME_-900100_NAME = 'PROBE_CAMERA'\n"
                            "FRAME_PROBE_CAMERA_CLASS = 4\nFRAME_PROBE_CAMERA_CLASS_ID = -900100\n"
                            "FRAME_PROBE_NADIR = 1400001\nFRAME_1400001_NAME = 'PROBE_NADIR'\n"
                            "FRAME_1400001_CLASS = 5\nFRAME_1400001_CLASS_ID = 1400001\n"
                            "FRAME_EME2000 = 1400002\nFRAME_1400002_NAME = 'EME2000'\n"
                            "FRAME_1400002_CLASS = 1\nFRAME_1400002_CLASS_ID = 1\n"
                            "FRAME_IAU_EARTH = 1400003\nFRAME_1400003_NAME = 'IAU_EARTH'\n"
                            "FRAME_1400003_CLASS = 2\nFRAME_1400003_CLASS_ID = 399\n"
                            "FRAME_HALF_DONE = 1400004\nFRAME_1400004_NAME = 'HALF_DONE'\n"
                            "FRAME_EARTH_2 = 13001\nFRAME_13001_NAME = 'EARTH_2'\n"
                            "\\begintext\n";

} // namespace

TEST_F(FrameTableTest, BuiltInNamesHaveTheToolkitsCodes)
{
    struct Case {
        const char* name;
        int code;
    };
    // Codes from the toolkit's answers in REFERENCE_VALUES.md (namfrm, frmnam, cidfrm) and its frame table.
    const Case cases[] = {
        { "J2000", 1 },
        { "ECLIPJ2000", 17 },
        { "DE-143", 21 },
        { "IAU_SUN", 10010 },
        { "IAU_EARTH", 10013 },
        { "IAU_SATURN", 10016 },
        { "IAU_MOON", 10020 },
        { "IAU_IO", 10023 },
        { "IAU_CHARON", 10079 },
        { "EARTH_FIXED", 10081 },
        { "IAU_PAN", 10082 },
        { "IAU_TEMPEL_1", 10098 },
        { "IAU_BENNU", 10106 },
        { "ITRF93", 13000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codeOf(c.name), c.code);
        EXPECT_EQ(nameOf(c.code), c.name);
    }
    EXPECT_EQ(codeOf("  iau_earth"), 10013);
    EXPECT_EQ(codeOf("xxxxx"), 0);
    EXPECT_EQ(nameOf(2147483647), "");
    EXPECT_EQ(nameOf(10013, 5), "IAU_");

    // Every IAU frame is the PCK frame of the body it is named after.
    const spice::FrameTable& table = spice::FrameTable::instance();
    const std::vector<int> pck = table.builtInFrames(spice::FrameTable::kPck);
    EXPECT_EQ(pck.size(), 96u);
    for (int code : pck) {
        spice::FrameInfo info;
        spice::MissingLink missing;
        ASSERT_TRUE(table.info(code, info, missing));
        EXPECT_EQ(info.frameClass, spice::FrameTable::kPck);
        if (code == 13000) {
            EXPECT_EQ(info.classId, 3000);
            continue;
        }
        char body[40];
        bodc2s_c(info.classId, sizeof body, body);
        std::string expected = "IAU_" + std::string(body);
        std::replace(expected.begin(), expected.end(), ' ', '_');
        EXPECT_EQ(info.name, expected);
    }
}

TEST_F(FrameTableTest, BuiltInAndPoolFramesFillTheirCells)
{
    SPICEINT_CELL(codes, 1000);
    bltfrm_c(SPICE_FRMTYP_INERTL, &codes);
    std::vector<int> inertial;
    for (int code = 1; code <= 21; ++code) {
        inertial.push_back(code);
    }
    EXPECT_EQ(cellCodes(codes), inertial);
    bltfrm_c(SPICE_FRMTYP_TK, &codes);
    EXPECT_EQ(cellCodes(codes), std::vector<int> { 10081 });
    bltfrm_c(SPICE_FRMTYP_CK, &codes);
    EXPECT_TRUE(cellCodes(codes).empty());
    bltfrm_c(SPICE_FRMTYP_ALL, &codes);
    const std::vector<int> all = cellCodes(codes);
    EXPECT_EQ(all.size(), 21u + 96u + 1u);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    kplfrm_c(SPICE_FRMTYP_ALL, &codes);
    EXPECT_TRUE(cellCodes(codes).empty());

    ASSERT_TRUE(load(writeFile("frames.tf", kFrames)));
    kplfrm_c(SPICE_FRMTYP_ALL, &codes);
    EXPECT_EQ(cellCodes(codes), (std::vector<int> { -900100, -900000, 1400001, 1400002, 1400003 }));
    kplfrm_c(SPICE_FRMTYP_TK, &codes);
    EXPECT_EQ(cellCodes(codes), std::vector<int> { -900100 });
    kplfrm_c(SPICE_FRMTYP_INERTL, &codes);
    EXPECT_TRUE(cellCodes(codes).empty());
    bltfrm_c(SPICE_FRMTYP_ALL, &codes);
    EXPECT_EQ(cellCodes(codes), all);

    // The pool names its own frames, but cannot rename built-in ones.
    EXPECT_EQ(codeOf("probe_camera"), -900100);
    EXPECT_EQ(nameOf(-900000), "PROBE_BUS");
    EXPECT_EQ(codeOf("IAU_EARTH"), 10013);
    EXPECT_EQ(nameOf(1400003), "IAU_EARTH");
    spice::FrameInfo earth;
    spice::MissingLink missing;
    ASSERT_TRUE(spice::FrameTable::instance().info(13001, earth, missing));
    EXPECT_EQ(earth.name, "EARTH_2");
    EXPECT_EQ(earth.frameClass, spice::FrameTable::kPck);
    EXPECT_EQ(earth.classId, 3001);
}

TEST_F(FrameTableTest, BadArgumentsSignal)
{
    SPICEINT_CELL(small, 20);
    bltfrm_c(SPICE_FRMTYP_INERTL, &small);
    expectError("SPICE(CELLTOOSMALL)");
    bltfrm_c(6, &small);
    expectError("SPICE(BADFRAMECLASS)");
    kplfrm_c(0, &small);
    expectError("SPICE(BADFRAMECLASS)");
    double storage[SPICE_CELL_CTRLSZ + 30];
    SpiceCell doubles { SPICE_DP, 0, 30, 0, SPICETRUE, SPICEFALSE, SPICEFALSE, storage, storage + SPICE_CELL_CTRLSZ };
    bltfrm_c(SPICE_FRMTYP_ALL, &doubles);
    expectError("SPICE(TYPEMISMATCH)");
    bltfrm_c(SPICE_FRMTYP_ALL, nullptr);
    expectError("SPICE(NULLPOINTER)");

    SpiceInt code = 0;
    namfrm_c(nullptr, &code);
    expectError("SPICE(NULLPOINTER)");
    namfrm_c("", &code);
    expectError("SPICE(EMPTYSTRING)");
    nameOf(1, 1);
    expectError("SPICE(STRINGTOOSHORT)");
    frmnam_c(1, 33, nullptr);
    expectError("SPICE(NULLPOINTER)");
}

TEST_F(FrameTableTest, FrameInformationIsWhatTurningTheFrameRestsOn)
{
    // A C-kernel frame named in lower case with its class given by that name,
    // which the pool's variables write in capitals, and centres given by code,
    // by body name and not at all.
    ASSERT_TRUE(load(writeFile("info.tf",
        "KPL/FK\n\\begindata\n"
        "FRAME_LOWER_BUS = -99000\nFRAME_-99000_NAME = 'lower_bus'\nFRAME_LOWER_BUS_CLASS = 3\n"
        "FRAME_LOWER_BUS_CLASS_ID = -99000\nFRAME_LOWER_BUS_CENTER = -99\n"
        "FRAME_DISH = 1399017\nFRAME_1399017_NAME = 'DISH'\nFRAME_1399017_CLASS = 4\n"
        "FRAME_1399017_CLASS_ID = 1399017\nFRAME_1399017_CENTER = 'EARTH'\n"
        "FRAME_NO_CENTER = -99100\nFRAME_-99100_NAME = 'NO_CENTER'\nFRAME_-99100_CLASS = 4\n"
        "FRAME_-99100_CLASS_ID = -99100\n"
        "FRAME_HALF_DONE = 1400004\nFRAME_1400004_NAME = 'HALF_DONE'\n\\begintext\n")));
    struct Case {
        int code;
        bool found;
        int center;
        int frameClass;
        int classId;
    };
    const Case cases[] = {
        // The toolkit's answers in REFERENCE_VALUES.md (frinfo, A18 and B4).
        { 13000, true, 399, SPICE_FRMTYP_PCK, 3000 },
        { 10016, true, 699, SPICE_FRMTYP_PCK, 699 },
        // Definitions as the frames documentation writes them: the items
        // under the frame's name, a centre given by its body's name.
        { -99000, true, -99, SPICE_FRMTYP_CK, -99000 },
        { 1399017, true, 399, SPICE_FRMTYP_TK, 1399017 },
        // The subset's own answers, with no reference value: where the
        // toolkit signals an error for a definition without a centre or a
        // class (SpiceUsr.h says so), and for a code nothing defines.
        { -99100, true, 0, SPICE_FRMTYP_TK, -99100 },
        { 1400004, false, 0, 0, 0 },
        { 2147483647, false, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SpiceInt center = -1;
        SpiceInt frameClass = -1;
        SpiceInt classId = -1;
        SpiceBoolean found = SPICETRUE;
        frinfo_c(c.code, &center, &frameClass, &classId, &found);
        EXPECT_FALSE(failed_c());
        EXPECT_EQ(bool(found), c.found);
        if (c.found) {
            EXPECT_EQ(center, c.center);
            EXPECT_EQ(frameClass, c.frameClass);
            EXPECT_EQ(classId, c.classId);
        }
    }

    // pxform_c treats the lower-case frame as the C-kernel frame frinfo_c says it is.
    EXPECT_EQ(codeOf("lower_bus"), -99000);
    double m[3][3];
    pxform_c("lower_bus", "J2000", 0.0, m);
    EXPECT_NE(expectError("SPICE(NOFRAMECONNECT)").find("C-kernel holds pointing for the structure -99000"),
        std::string::npos);

    SpiceInt center = 0;
    SpiceBoolean found = SPICEFALSE;
    frinfo_c(1, &center, nullptr, &center, &found);
    expectError("SPICE(NULLPOINTER)");
}
