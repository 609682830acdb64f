#include "app/ephemeris/spice_frame.h"

#include "SpiceUsr.h"

#include "tests/support/synthetic_mission.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

class SpacecraftClocks : public testsupport::SyntheticMission {
protected:
    void SetUp() override
    {
        SyntheticMission::SetUp();
        // A platform counted in a clock of its own, a frame mounted on the bus
        // named by its name's variables, and two fixed-offset frames defined
        // relative to each other.
        ASSERT_TRUE(load(writeFile("more.tf",
            "KPL/FK\n\\begindata\n"
            "FRAME_SCAN_PLATFORM = -77500\nFRAME_-77500_NAME = 'SCAN_PLATFORM'\nFRAME_-77500_CLASS = 3\n"
            "FRAME_-77500_CLASS_ID = -77500\nCK_-77500_SCLK = -88\n"
            "FRAME_STAR_TRACKER = -77600\nFRAME_-77600_NAME = 'STAR_TRACKER'\nFRAME_STAR_TRACKER_CLASS = 4\n"
            "FRAME_STAR_TRACKER_CLASS_ID = -77600\nTKFRAME_STAR_TRACKER_RELATIVE = 'MISSION_BUS'\n"
            "TKFRAME_STAR_TRACKER_SPEC = 'MATRIX'\nTKFRAME_STAR_TRACKER_MATRIX = ( 1 0 0 0 1 0 0 0 1 )\n"
            "FRAME_LOOP_A = -77701\nFRAME_-77701_NAME = 'LOOP_A'\nFRAME_-77701_CLASS = 4\n"
            "FRAME_-77701_CLASS_ID = -77701\nTKFRAME_-77701_RELATIVE = 'LOOP_B'\n"
            "FRAME_LOOP_B = -77702\nFRAME_-77702_NAME = 'LOOP_B'\nFRAME_-77702_CLASS = 4\n"
            "FRAME_-77702_CLASS_ID = -77702\nTKFRAME_-77702_RELATIVE = 'LOOP_A'\n\\begintext\n")));
    }
};

} // namespace

TEST_F(SpacecraftClocks, CKernelFramesWithoutTheirClockAreFoundThroughFixedOffsets)
{
    struct Case {
        const char* frame;
        bool clockLoaded;
        const char* ckFrame; // null: no clock is missing
        int clock;
    };
    const Case cases[] = {
        { "MISSION_BUS", true, nullptr, 0 },
        { "MISSION_CAMERA", true, nullptr, 0 },
        { "STAR_TRACKER", true, nullptr, 0 },
        // A frame kernel may name another clock than the structure's code / 1000.
        { "SCAN_PLATFORM", true, "SCAN_PLATFORM", -88 },
        { "MISSION_BUS", false, "MISSION_BUS", -77 },
        { "MISSION_CAMERA", false, "MISSION_BUS", -77 },
        { " mission_camera ", false, "MISSION_BUS", -77 },
        { "STAR_TRACKER", false, "MISSION_BUS", -77 },
        // Frames that need no clock, one the kernels do not define, and a loop of definitions.
        { "IAU_EARTH", false, nullptr, 0 },
        { "J2000", false, nullptr, 0 },
        { "MISSION_BUSS", false, nullptr, 0 },
        { "LOOP_A", false, nullptr, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.frame) + (c.clockLoaded ? " with the clock" : " without the clock"));
        if (!c.clockLoaded) {
            unloadClock();
        }
        const std::optional<UnloadedSpacecraftClock> gap = unloadedSpacecraftClock(c.frame);
        EXPECT_FALSE(failed_c());
        ASSERT_EQ(gap.has_value(), c.ckFrame != nullptr);
        if (gap) {
            EXPECT_EQ(gap->ckFrame, c.ckFrame);
            EXPECT_EQ(gap->clockId, c.clock);
        }
    }

    // What it finds is what keeps the toolkit from turning the frame.
    double m[3][3];
    pxform_c("MISSION_CAMERA", "J2000", 100.0, m);
    EXPECT_NE(expectError("SPICE(KERNELVARNOTFOUND)").find("SCLK_DATA_TYPE_77"), std::string::npos);
}
