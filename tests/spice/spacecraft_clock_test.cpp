/*
 * Checks how a spacecraft clock read from a text kernel turns ticks into ephemeris time and back,
 * and which definitions it refuses. The tests write kernel text to a file, load it through the
 * fixture and ask clock() for a spacecraft id; id -77 reads the variables ending in _77. The
 * mapping tests compare both directions with values worked out by hand. The failure test edits the
 * same kernel text, one defect at a time, and expects the matching short message.
 */
#include "spice/spacecraft_clock.h"

#include "spice/time_system_constants.h"

#include "SpiceUsr.h"

#include "tests/support/spice_toolkit_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using spice::LinkStatus;
using spice::SpacecraftClock;

// Two records: 256 ticks a second from ET 1000, then, after a jump of half a
// second at tick 25600, a clock running 0.1 % slow.
const char* const kClock = "KPL/SCLK\n\\begindata\n"
                           "SCLK_DATA_TYPE_77 = 1\nSCLK01_N_FIELDS_77 = 2\nSCLK01_MODULI_77 = ( 1000000 256 )\n"
                           "SCLK01_OFFSETS_77 = ( 0 0 )\nSCLK01_COEFFICIENTS_77 = ( 0 1000 1  25600 1100.5 0.999 )\n"
                           "\\begintext\n";

// K, EB and M give the periodic difference between TDT and TDB, which the terrestrial-time test
// needs to be well above rounding at its times.
const char* const kLeapSeconds = "KPL/LSK\n\\begindata\nDELTET/DELTA_T_A = 32.184\nDELTET/K = 1.657D-3\n"
                                 "DELTET/EB = 1.671D-2\nDELTET/M = ( 6.239996D0 1.99096871D-7 )\n"
                                 "DELTET/DELTA_AT = ( 10, @1972-JAN-1 )\n\\begintext\n";

class SpacecraftClockTest : public testsupport::SpiceToolkitFixture {
protected:
    // Gives null unless find() reports Linked, so callers assert on the pointer before using it.
    static const SpacecraftClock* clock(int id, spice::MissingLink* missing = nullptr)
    {
        const SpacecraftClock* found = nullptr;
        spice::MissingLink reason;
        const LinkStatus status = SpacecraftClock::find(id, found, reason);
        if (missing != nullptr) {
            *missing = reason;
        }
        return status == LinkStatus::Linked ? found : nullptr;
    }
};

} // namespace

TEST_F(SpacecraftClockTest, TicksMapPiecewiseLinearlyToParallelTime)
{
    ASSERT_TRUE(load(writeFile("clock.tsc", kClock)));
    const SpacecraftClock* c = clock(-77);
    ASSERT_NE(c, nullptr);
    struct Case {
        double ticks;
        double et;
    };
    // At 2560.5 ticks the first record gives 1000 + 2560.5 / 256 = 1010.001953125. The fifth case
    // lies 1000 clock seconds into the second record, which at rate 0.999 makes 999 s.
    const Case cases[] = {
        { 0.0, 1000.0 },
        { 2560.5, 1010.001953125 },
        { 25599.0, 1099.99609375 },
        { 25600.0, 1100.5 },
        { 25600.0 + 256.0 * 1000.0, 1100.5 + 999.0 },
        // Before the first record its rate still holds.
        { -512.0, 998.0 },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ticks);
        EXPECT_DOUBLE_EQ(c->etFromTicks(k.ticks), k.et);
        EXPECT_NEAR(c->ticksFromEt(k.et), k.ticks, 1e-9);
    }
    // Times inside the jump belong to the earlier record, which goes on past its last tick.
    EXPECT_NEAR(c->ticksFromEt(1100.25), 25664.0, 1e-9);
}

TEST_F(SpacecraftClockTest, TerrestrialTimeClocksNeedTheLeapsecondsKernel)
{
    std::string text = kClock;
    // The assignment must go in before \begintext, since text after that marker is not read as
    // data.
    text.insert(text.find("\\begintext"), "SCLK01_TIME_SYSTEM_77 = 2\n");
    ASSERT_TRUE(load(writeFile("tdt.tsc", text)));
    spice::MissingLink missing;
    EXPECT_EQ(clock(-77, &missing), nullptr);
    EXPECT_EQ(missing.shortMessage, "SPICE(MISSINGTIMEINFO)");

    ASSERT_TRUE(load(writeFile("leap.tls", kLeapSeconds)));
    // The same id failed a moment ago; it must link now that the leapseconds are loaded.
    const SpacecraftClock* c = clock(-77);
    ASSERT_NE(c, nullptr);
    spice::TimeSystemConstants times;
    ASSERT_TRUE(times.load());
    for (double ticks : { 0.0, 1e5, 3e7 }) {
        const double et = c->etFromTicks(ticks);
        const double tdt = ticks < 25600.0 ? 1000.0 + ticks / 256.0 : 1100.5 + 0.999 * (ticks - 25600.0) / 256.0;
        EXPECT_NEAR(times.tdtFromTdb(et), tdt, 1e-12) << ticks;
        // Without this check a clock that ignored the time system, and returned TDT as ET, could
        // go unnoticed.
        EXPECT_GT(std::fabs(et - tdt), 1e-5) << ticks;
        EXPECT_NEAR(c->ticksFromEt(et), ticks, 1e-7) << ticks;
    }
}

TEST_F(SpacecraftClockTest, UnsoundDefinitionsAreReported)
{
    struct Case {
        const char* replace;
        const char* with;
        const char* shortMessage;
    };
    // The last four break the record list or a needed variable: a rate of zero cannot be inverted,
    // the second record no longer starts at a later tick, four coefficients do not make whole
    // records of three, and the field count is gone.
    const Case cases[] = {
        { "SCLK_DATA_TYPE_77 = 1", "SCLK_DATA_TYPE_77 = 2", "SPICE(NOTSUPPORTED)" },
        { "SCLK01_N_FIELDS_77 = 2", "SCLK01_N_FIELDS_77 = 3", "SPICE(INVALIDSCLKDATA)" },
        { "( 1000000 256 )", "( 1000000 0.5 )", "SPICE(INVALIDSCLKDATA)" },
        { "0.999 )", "0 )", "SPICE(INVALIDSCLKDATA)" },
        { "25600 1100.5", "0 1100.5", "SPICE(INVALIDSCLKDATA)" },
        { "  25600 1100.5 0.999 )", " 25600 )", "SPICE(INVALIDSCLKDATA)" },
        { "SCLK01_N_FIELDS_77 = 2\n", "", "SPICE(INVALIDSCLKDATA)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.with);
        std::string text = kClock;
        const std::size_t at = text.find(c.replace);
        // Guards against an edit that no longer matches kClock and would leave the definition
        // sound.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string(c.replace).size(), c.with);
        const std::string path = writeFile("bad.tsc", text);
        ASSERT_TRUE(load(path));
        spice::MissingLink missing;
        EXPECT_EQ(clock(-77, &missing), nullptr);
        EXPECT_EQ(missing.shortMessage, c.shortMessage) << missing.reason;
        // Kernel variables outlive the loop pass otherwise, and the case that drops a variable
        // would find the value left by the one before.
        unload_c(path.c_str());
    }
    spice::MissingLink missing;
    EXPECT_EQ(clock(-78, &missing), nullptr);
    EXPECT_NE(missing.reason.find("SCLK_DATA_TYPE_78"), std::string::npos);
}
