#include "SpiceUsr.h"
#include "spice/spacecraft_clock.h"

#include "tests/spice/daf_test_files.h"
#include "tests/support/daf_writer.h"
#include "tests/support/spice_toolkit_fixture.h"

#include <gtest/gtest.h>

#include <Eigen/Core>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

// Two-line element segments (SPK type 10): CTIM's real kernel against
// python3-sgp4 turned into J2000 by ERFA, the blend between packets, and the
// layouts and constants that are refused.

namespace {

using Vector6 = Eigen::Matrix<double, 6, 1>;

struct ReferenceState {
    double et;
    double state[6];
};

const ReferenceState kSgp4States[] = {
#include "tests/spice/two_line_element_sgp4_states.inc"
};

// A Molniya element set (SDP4) as one packet, and its states from python3-sgp4 in J2000.
#include "tests/spice/two_line_element_deep_space_states.inc"

const char* const kCtimElements = "curryer/tests/data/ctim/ctim_v01.tle.spk.20230420.bsp";
constexpr int kCtim = -152950;
// The segment's first word in the file, its size and where its packets and meta data start.
constexpr std::size_t kSegmentByte = (5761 - 1) * 8;
constexpr int kMetaWord = 72;

class TwoLineElementSegmentTest : public testsupport::SpiceToolkitFixture {
protected:
    static Vector6 state(double et)
    {
        Vector6 s;
        double lightTime = 0.0;
        spkgeo_c(kCtim, et, "J2000", 399, s.data(), &lightTime);
        return s;
    }

    // A copy of CTIM's kernel with one word of its segment changed.
    std::string damagedCopy(const std::string& name, int word, double value)
    {
        std::string bytes = testsupport::readFileBytes(testsupport::spiceDataFile(kCtimElements));
        std::memcpy(&bytes[kSegmentByte + 8 * static_cast<std::size_t>(word)], &value, 8);
        return writeFile(name, bytes);
    }
};

TEST_F(TwoLineElementSegmentTest, CtimElementsMatchSgp4TurnedIntoJ2000)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    ASSERT_TRUE(load(testsupport::spiceDataFile(kCtimElements)));
    for (const ReferenceState& reference : kSgp4States) {
        SCOPED_TRACE(reference.et);
        const Vector6 s = state(reference.et);
        const Vector6 expected(reference.state);
        EXPECT_LT((s.head<3>() - expected.head<3>()).norm(), 1e-3);
        EXPECT_LT((s.tail<3>() - expected.tail<3>()).norm(), 1e-6);
    }
    // Between packets the blend is continuous and its velocity is the position's derivative, to
    // what SGP4 itself gives: its velocity formulas differ from its position's derivative by about 1 cm/s.
    const double second = kSgp4States[1].et;
    EXPECT_LT((state(second - 1e-3) - state(second)).head<3>().norm(), 1e-2);
    EXPECT_LT((state(second + 1e-3) - state(second)).head<3>().norm(), 1e-2);
    for (double et : { (kSgp4States[0].et + second) / 2.0, second + 1000.0, kSgp4States[3].et + 40000.0 }) {
        SCOPED_TRACE(et);
        const Vector6 s = state(et);
        const Eigen::Vector3d difference = (state(et + 0.5).head<3>() - state(et - 0.5).head<3>());
        EXPECT_LT((difference - s.tail<3>()).norm(), 3e-5);
        EXPECT_GT(s.head<3>().norm(), 6378.0);
        EXPECT_LT(s.head<3>().norm(), 7400.0);
    }
}

TEST_F(TwoLineElementSegmentTest, CtimInstrumentFollowsTheElementsThroughItsAttitude)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    // The instrument sits at no offset (a type 8 segment) in the spacecraft's C-kernel frame.
    for (const char* file : { kCtimElements, "curryer/tests/data/ctim/ctim_v01.frames.fk.tf",
             "curryer/tests/data/ctim/ctim_v01.fakeclock.sclk.tsc",
             "curryer/tests/data/ctim/ctim_v01.attitude_apid1.ck.20230420.bc",
             "curryer/tests/data/ctim/ctim_tim_v01.fixed_offset.spk.bsp", "cspyce/naif0012.tls" }) {
        ASSERT_TRUE(load(testsupport::spiceDataFile(file)));
    }
    const spice::SpacecraftClock* clock = nullptr;
    spice::MissingLink missing;
    ASSERT_EQ(spice::SpacecraftClock::find(kCtim, clock, missing), spice::LinkStatus::Linked) << missing.reason;
    for (double ticks : { 1366003000000.0, 1366005000000.0, 1366009000000.0 }) {
        const double et = clock->etFromTicks(ticks);
        SCOPED_TRACE(et);
        Vector6 instrument;
        double lightTime = 0.0;
        spkgeo_c(-152950100, et, "J2000", 399, instrument.data(), &lightTime);
        ASSERT_FALSE(failed_c()) << takeError().longMessage;
        EXPECT_EQ(instrument, state(et));
        EXPECT_GT(instrument.head<3>().norm(), 6378.0);
    }
}

TEST_F(TwoLineElementSegmentTest, DeepSpaceElementsMatchSdp4TurnedIntoJ2000)
{
    // The WGS-72 constants, the packet after its epoch word, the epoch, no directory, the meta data.
    std::vector<double> words { 1.082616e-3, -2.53881e-6, -1.65597e-6, 0.0743669161, 120.0, 78.0, 6378.135, 1.0 };
    const double epoch = kDeepSpacePacket[9];
    words.push_back(epoch);
    words.insert(words.end(), std::begin(kDeepSpacePacket), std::end(kDeepSpacePacket));
    words.push_back(epoch);
    words.insert(words.end(), { 0.0, 8.0, 24.0, 0.0, 4.0, 23.0, 1.0, 0.0, 0.0, 0.0, 8.0, 1.0, 0.0, 0.0, 14.0, 1.0, 17.0 });
    testsupport::DafWriter writer("DAF/SPK", 2, 6);
    writer.addArray({ epoch - 86400.0, epoch + 2.0 * 86400.0 }, { -8195, 399, 1, 10 }, "MOLNIYA", words);
    ASSERT_TRUE(load(writeFile("molniya.bsp", writer.bytes())));
    for (const ReferenceState& reference : kDeepSpaceStates) {
        SCOPED_TRACE(reference.et);
        Vector6 s;
        double lightTime = 0.0;
        spkgeo_c(-8195, reference.et, "J2000", 399, s.data(), &lightTime);
        // python3-sgp4's SDP4 (Vallado's revision) and the report's, which this program keeps, differ by
        // up to 10 m and 2.5 mm/s on this orbit over the day, from the epoch on.
        const Vector6 expected(reference.state);
        EXPECT_LT((s.head<3>() - expected.head<3>()).norm(), 0.02);
        EXPECT_LT((s.tail<3>() - expected.tail<3>()).norm(), 5e-6);
    }
}

TEST_F(TwoLineElementSegmentTest, EpochDirectoriesOfManyPacketsAreChecked)
{
    // The deep-space set repeated every 10 minutes, each copy's epoch moved, 99, 100 and 101 times.
    const double first = kDeepSpacePacket[9];
    struct Case {
        int count;
        bool damaged;
    };
    const Case cases[] = { { 99, false }, { 100, false }, { 101, false }, { 101, true } };
    int body = -9000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<double> words { 1.082616e-3, -2.53881e-6, -1.65597e-6, 0.0743669161, 120.0, 78.0, 6378.135, 1.0 };
        std::vector<double> epochs;
        for (int i = 0; i < c.count; ++i) {
            const double epoch = first + 600.0 * i;
            epochs.push_back(epoch);
            words.push_back(epoch);
            words.insert(words.end(), std::begin(kDeepSpacePacket), std::end(kDeepSpacePacket));
            words[words.size() - 5] = epoch;
        }
        words.insert(words.end(), epochs.begin(), epochs.end());
        const double directoryBase = double(words.size());
        for (int k = 100; k < c.count; k += 100) {
            words.push_back(c.damaged ? epochs[k - 1] + 1.0 : epochs[k - 1]);
        }
        const double directory = double((c.count - 1) / 100);
        words.insert(words.end(), { 0.0, 8.0, directoryBase, directory, 4.0, directoryBase - c.count, double(c.count),
                                      0.0, 0.0, 0.0, 8.0, double(c.count), 0.0, 0.0, 14.0, 1.0, 17.0 });
        testsupport::DafWriter writer("DAF/SPK", 2, 6);
        writer.addArray({ first, epochs.back() }, { --body, 399, 1, 10 }, "MANY", words);
        ASSERT_TRUE(load(writeFile("many" + std::to_string(body) + ".bsp", writer.bytes())));
        Vector6 s;
        double lightTime = 0.0;
        spkgeo_c(body, epochs.back() - 300.0, "J2000", 399, s.data(), &lightTime);
        if (c.damaged) {
            EXPECT_NE(expectError("SPICE(INVALIDSEGMENT)").find("epoch directory's entry 1"), std::string::npos);
        } else {
            EXPECT_FALSE(failed_c()) << takeError().longMessage;
            EXPECT_GT(s.head<3>().norm(), 6378.0);
        }
    }
}

TEST_F(TwoLineElementSegmentTest, OtherLayoutsAndConstantsAreRefusedByName)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    struct Case {
        int word;
        double value;
        const char* inLongMessage;
    };
    const Case cases[] = {
        // The radius where the documentation's table puts it: the kernels hold it third of the three.
        { 4, 6378.135, "high altitude bound (km) (constant 5) is 6378.135" },
        { 6, 120.0, "equatorial radius (km) (constant 7) is 120" },
        { kMetaWord + 14, 13.0, "packet size in its meta data is 13" },
        { kMetaWord + 15, 2.0, "at most one such word" },
        { kMetaWord + 5, 67.0, "epochs' base in its meta data is 67" },
        { kMetaWord + 16, 18.0, "meta data size in its meta data is 18" },
        { kMetaWord + 11, 0.0, "0 packets" },
        { kMetaWord + 3, 1.5, "epoch directory's size in its meta data is 1.5" },
        { 8 + 1 + 5, 1.2, "eccentricity of 1.2" },
        { 8 + 1 + 9, 735184426.0, "is not its listed epoch" },
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inLongMessage);
        const std::string path = damagedCopy("damaged" + std::to_string(index++) + ".bsp", c.word, c.value);
        ASSERT_TRUE(load(path));
        state(735200000.0);
        const std::string message = expectError("SPICE(INVALIDSEGMENT)");
        EXPECT_NE(message.find(c.inLongMessage), std::string::npos) << message;
        unload_c(path.c_str());
    }
}

} // namespace
