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
            + fixedOffsetChain("CHAIN70", -7870000, 70, "MISSION_BUS") + "\\begintext\n")));
    }
};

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
    // Cases with the clock come first: it is unloaded for the others.
    const Case cases[] = {
        { "MISSION_BUS", true, std::nullopt },
        { "MISSION_CAMERA", true, std::nullopt },
        { "STAR_TRACKER", true, std::nullopt },
        { "CHAIN64_1", true, std::nullopt },
        // A frame kernel may name another clock than the structure's code / 1000.
        { "SCAN_PLATFORM", true, Kind::UnloadedClock, "SCAN_PLATFORM", -88 },
        // Its class is given under its name in capitals, as the toolkit reads it.
        { "lower_bus", true, Kind::UnloadedClock, "lower_bus", -99 },
        { "CHAIN70_1", true, Kind::ChainTooLong, "CHAIN70_65" },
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
        { "CHAIN65_1", false, Kind::ChainTooLong, "CHAIN65_65" },
        { "CHAIN70_1", false, Kind::ChainTooLong, "CHAIN70_65" },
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
        EXPECT_EQ(fault->reason.empty(), fault->kind != Kind::RefusedDefinition);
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
