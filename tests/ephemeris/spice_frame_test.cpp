#include "app/ephemeris/spice_frame.h"

#include "SpiceUsr.h"

#include "tests/support/frame_kernel_text.h"
#include "tests/support/synthetic_mission.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Kind = SpiceFrameFault::Kind;
using testsupport::fixedOffsetChain;
using testsupport::fixedOffsetFrame;

class SpacecraftClocks : public testsupport::SyntheticMission {
protected:
    void SetUp() override
    {
        SyntheticMission::SetUp();
        // A platform counted in a clock of its own, a frame mounted on the bus
        // named by its name's variables, two fixed-offset frames defined
        // relative to each other and one fixed to them, fixed-offset frames
        // whose definitions the toolkit refuses, a C-kernel frame named in
        // lower case, and chains of fixed-offset frames above the bus.
        ASSERT_TRUE(load(writeFile("more.tf",
            "KPL/FK\n\\begindata\n"
            "FRAME_SCAN_PLATFORM = -77500\nFRAME_-77500_NAME = 'SCAN_PLATFORM'\nFRAME_-77500_CLASS = 3\n"
            "FRAME_-77500_CLASS_ID = -77500\nCK_-77500_SCLK = -88\n"
            "FRAME_STAR_TRACKER = -77600\nFRAME_-77600_NAME = 'STAR_TRACKER'\nFRAME_STAR_TRACKER_CLASS = 4\n"
            "FRAME_STAR_TRACKER_CLASS_ID = -77600\nTKFRAME_STAR_TRACKER_RELATIVE = 'MISSION_BUS'\n"
            "TKFRAME_STAR_TRACKER_SPEC = 'MATRIX'\nTKFRAME_STAR_TRACKER_MATRIX = ( 1 0 0 0 1 0 0 0 1 )\n"
            + fixedOffsetFrame("LOOP_A", -77701, "LOOP_B") + fixedOffsetFrame("LOOP_B", -77702, "LOOP_A")
            + fixedOffsetFrame("INTO_LOOP", -77703, "LOOP_B") + fixedOffsetFrame("ORPHAN", -77801, "NOWHERE")
            + fixedOffsetFrame("NO_UNITS", -77802, "J2000",
                "TKFRAME_-77802_SPEC = 'ANGLES'\nTKFRAME_-77802_ANGLES = ( 10 20 30 )\n"
                "TKFRAME_-77802_AXES = ( 3 1 3 )\n")
            + fixedOffsetFrame("ON_UNFINISHED", -77803, "UNFINISHED")
            + "FRAME_UNFINISHED = -77804\nFRAME_-77804_NAME = 'UNFINISHED'\n"
              "FRAME_LOWER_BUS = -99000\nFRAME_-99000_NAME = 'lower_bus'\nFRAME_LOWER_BUS_CLASS = 3\n"
              "FRAME_LOWER_BUS_CLASS_ID = -99000\n"
            + fixedOffsetChain("CHAIN30", -7830000, 30, "MISSION_BUS")
            + fixedOffsetChain("CHAIN64", -7864000, 64, "MISSION_BUS")
            + fixedOffsetChain("CHAIN65", -7865000, 65, "MISSION_BUS")
            + fixedOffsetChain("CHAIN70", -7870000, 70, "MISSION_BUS")
            + fixedOffsetChain("CHAIN99", -7899000, 99, "MISSION_BUS")
            + fixedOffsetChain("CHAIN100", -7900000, 100, "MISSION_BUS")
            + fixedOffsetChain("J64", -8064000, 64, "J2000") + fixedOffsetChain("J65", -8065000, 65, "J2000")
            + fixedOffsetChain("J100", -8100000, 100, "J2000") + fixedOffsetChain("J101", -8101000, 101, "J2000")
            + fixedOffsetChain("LOOP100", -8200000, 100, "LOOP100_1") + "\\begintext\n")));
    }
};

// The names <prefix>_<first> .. <prefix>_<count>, then <prefix>_1 onwards: `count` frames in all.
std::vector<std::string> loopFrom(const std::string& prefix, int first, int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back(prefix + "_" + std::to_string((first - 1 + i) % count + 1));
    }
    return names;
}

} // namespace

TEST_F(SpacecraftClocks, FaultsAreFoundThroughFixedOffsets)
{
    struct Case {
        const char* frame;
        bool clockLoaded;
        std::optional<Kind> kind; // none: the frame can be turned
        const char* faultyFrame = "";
        int clock = 0;
        std::vector<std::string> loop = {};
        const char* reasonPart = ""; // a part of the toolkit's reason
    };
    // The toolkit's reason for a chain longer than it follows.
    const char* const tooLong = "links, the most the frame subsystem follows.";
    // Cases with the clock come first: it is unloaded for the others.
    const Case cases[] = {
        { "MISSION_BUS", true, std::nullopt },
        { "MISSION_CAMERA", true, std::nullopt },
        { "STAR_TRACKER", true, std::nullopt },
        // Chains are judged as the toolkit follows them: 99 fixed-offset
        // frames and the bus's C-kernel make 100 links, 100 frames and the
        // bus one link too many.
        { "CHAIN64_1", true, std::nullopt },
        { "CHAIN70_1", true, std::nullopt },
        { "CHAIN99_1", true, std::nullopt },
        { "CHAIN100_1", true, Kind::ChainTooLong, "CHAIN100_1", 0, {},
            "The chain of frames from CHAIN100_1 (frame code -7899999) has more than 100 " },
        { "J64_1", true, std::nullopt },
        { "J65_1", true, std::nullopt },
        { "J100_1", true, std::nullopt },
        { "J101_1", true, Kind::ChainTooLong, "J101_1", 0, {},
            "The chain of frames from J101_1 (frame code -8100999) has more than 100 " },
        { "J101_2", true, std::nullopt },
        { "LOOP100_1", true, Kind::Loop, "", 0, loopFrom("LOOP100", 1, 100) },
        { "LOOP100_60", true, Kind::Loop, "", 0, loopFrom("LOOP100", 60, 100) },
        // A frame kernel may name another clock than the structure's code / 1000.
        { "SCAN_PLATFORM", true, Kind::UnloadedClock, "SCAN_PLATFORM", -88 },
        // Its class is given under its name in capitals, as the toolkit reads it.
        { "lower_bus", true, Kind::UnloadedClock, "lower_bus", -99 },
        { "INTO_LOOP", true, Kind::Loop, "", 0, { "LOOP_B", "LOOP_A" } },
        { "ORPHAN", true, Kind::RefusedDefinition, "ORPHAN", 0, {}, "'NOWHERE'" },
        { "NO_UNITS", true, Kind::RefusedDefinition, "NO_UNITS", 0, {}, "TKFRAME_-77802_UNITS" },
        { "ON_UNFINISHED", true, Kind::RefusedDefinition, "UNFINISHED", 0, {}, "FRAME_-77804_CLASS" },
        { "MISSION_BUS", false, Kind::UnloadedClock, "MISSION_BUS", -77 },
        { "MISSION_CAMERA", false, Kind::UnloadedClock, "MISSION_BUS", -77 },
        { " mission_camera ", false, Kind::UnloadedClock, "MISSION_BUS", -77 },
        { "STAR_TRACKER", false, Kind::UnloadedClock, "MISSION_BUS", -77 },
        { "CHAIN30_1", false, Kind::UnloadedClock, "MISSION_BUS", -77 },
        { "CHAIN64_1", false, Kind::UnloadedClock, "MISSION_BUS", -77 },
        { "CHAIN65_1", false, Kind::UnloadedClock, "MISSION_BUS", -77 },
        { "CHAIN70_1", false, Kind::UnloadedClock, "MISSION_BUS", -77 },
        // Without the bus's pointing only the fixed-offset part is judged.
        { "CHAIN100_1", false, Kind::UnloadedClock, "MISSION_BUS", -77 },
        { "J101_1", false, Kind::ChainTooLong, "J101_1", 0, {}, tooLong },
        { "LOOP_A", false, Kind::Loop, "", 0, { "LOOP_A", "LOOP_B" } },
        // Frames that need no clock and one the kernels do not define.
        { "IAU_EARTH", false, std::nullopt },
        { "J2000", false, std::nullopt },
        { "MISSION_BUSS", false, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.frame) + (c.clockLoaded ? " with the clock" : " without the clock"));
        if (!c.clockLoaded) {
            unloadClock();
        }
        const std::optional<SpiceFrameFault> fault = spiceFrameFault(c.frame);
        EXPECT_FALSE(failed_c());
        ASSERT_EQ(fault.has_value(), c.kind.has_value());
        if (!fault) {
            continue;
        }
        EXPECT_EQ(fault->kind, *c.kind);
        EXPECT_EQ(fault->loop, c.loop);
        if (fault->kind != Kind::Loop) {
            EXPECT_EQ(fault->frame, c.faultyFrame);
        }
        if (fault->kind == Kind::UnloadedClock) {
            EXPECT_EQ(fault->clockId, c.clock);
        }
        EXPECT_NE(fault->reason.find(c.reasonPart), std::string::npos) << fault->reason;
        EXPECT_EQ(fault->reason.empty(), fault->kind != Kind::RefusedDefinition && fault->kind != Kind::ChainTooLong);
    }

    // What it finds is what keeps the toolkit from turning the frame.
    double m[3][3];
    pxform_c("MISSION_CAMERA", "J2000", 100.0, m);
    EXPECT_NE(expectError("SPICE(KERNELVARNOTFOUND)").find("SCLK_DATA_TYPE_77"), std::string::npos);
    pxform_c("LOOP_A", "J2000", 100.0, m);
    expectError("SPICE(TOOMANYLEVELS)");
    pxform_c("lower_bus", "J2000", 100.0, m);
    expectError("SPICE(NOFRAMECONNECT)");
}

namespace {

using RealFrameKernels = testsupport::SpiceToolkitFixture;

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string describe(const SpiceFrameFault& fault)
{
    std::string text = fault.frame + " " + std::to_string(int(fault.kind)) + " " + fault.reason;
    for (const std::string& name : fault.loop) {
        text += " " + name;
    }
    return text;
}

} // namespace

TEST_F(RealFrameKernels, PublishedKernelsAreToldOfNothing)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    // Each published text kernel alone defines no built-in frame again.
    int kernels = 0;
    for (const testsupport::SpiceDataFile& file : testsupport::spiceDataFiles()) {
        if (!(endsWith(file.file, ".tf") || endsWith(file.file, ".ti") || endsWith(file.file, ".tpc")
                || endsWith(file.file, ".tsc") || endsWith(file.file, ".tls"))) {
            continue;
        }
        SCOPED_TRACE(file.file);
        const std::string path = testsupport::spiceDataFile(file.file);
        furnsh_c(path.c_str());
        if (failed_c()) {
            // A kernel the toolkit refuses (a line end of another system) defines nothing.
            reset_c();
            continue;
        }
        ++kernels;
        EXPECT_TRUE(builtInFrameRedefinitions().empty());
        unload_c(path.c_str());
        EXPECT_FALSE(failed_c());
    }
    EXPECT_GT(kernels, 50);

    // Frame kernels with the clocks and constants their missions publish:
    // no frame they define has a fault, but a C-kernel frame's clock where
    // the clock's kernel is not among them.
    struct Group {
        std::vector<std::string> files;
        bool withClocks;
    };
    const Group groups[] = {
        { { "cspyce/cas_v40.tf", "cspyce/cas00171.tsc", "cspyce/cas_iss_v10.ti", "cspyce/pck00010.tpc" }, true },
        { { "curryer/data/generic/earth_assoc_itrf93.tf", "curryer/data/generic/moon_080317.tf",
              "curryer/data/generic/moon_assoc_pa.tf", "curryer/data/generic/earth_fixed.tf" },
            true },
        { { "curryer/tests/data/ctim/ctim_v01.frames.fk.tf", "curryer/tests/data/ctim/ctim_v01.fakeclock.sclk.tsc" },
            true },
        { { "curryer/tests/data/tsis1/tsis_v01.frames.fk.tf", "curryer/tests/data/tsis1/iss_v01.fakeclock.sclk.tsc" },
            true },
        { { "imap_processing/imap_science_0001.tf", "imap_processing/imap_wkcp.tf",
              "imap_processing/imap_sclk_0000.tsc" },
            true },
        { { "imap_processing/imap_frames_demo_euler.tf", "imap_processing/imap_sclk_0000.tsc" }, true },
        { { "imap_processing/spp_v100.tf" }, false },
        { { "picante/picante/spice/kernelpool/parser/cas_v39.tf",
              "picante/picante/spice/kernelpool/parser/cas00093.tsc" },
            true },
        { { "picante/picante/spice/kernel/tk/fk/dynamic/custom.tf",
              "picante/picante/spice/kernel/tk/fk/dynamic/pck00010.tpc" },
            true },
        { { "picante/kernels/fk/earth_topo_201023.tf", "picante/kernels/fk/cas_v37.tf",
              "picante/kernels/sclk/cas00145.tsc" },
            true },
        { { "spiceypytestkernels/mro_v15.tf",
              "picante/picante/spice/kernelpool/parser/MRO_SCLKSCET.00006.65536.tsc" },
            true },
    };
    for (const Group& group : groups) {
        SCOPED_TRACE(group.files.front());
        for (const std::string& file : group.files) {
            ASSERT_TRUE(load(testsupport::spiceDataFile(file))) << file << " " << takeError().longMessage;
        }
        SPICEINT_CELL(codes, 5000);
        kplfrm_c(SPICE_FRMTYP_ALL, &codes);
        ASSERT_FALSE(failed_c());
        EXPECT_GT(card_c(&codes), 0);
        for (int i = 0; i < card_c(&codes); ++i) {
            char name[33];
            frmnam_c(SPICE_CELL_ELEM_I(&codes, i), sizeof name, name);
            const std::optional<SpiceFrameFault> fault = spiceFrameFault(name);
            EXPECT_TRUE(!fault || (!group.withClocks && fault->kind == Kind::UnloadedClock))
                << name << ": " << describe(*fault);
        }
        EXPECT_TRUE(builtInFrameRedefinitions().empty());
        for (const std::string& file : group.files) {
            unload_c(testsupport::spiceDataFile(file).c_str());
        }
        EXPECT_FALSE(failed_c());
    }
}
