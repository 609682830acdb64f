/*
 * Checks states interpolated from SPK segments of types 18, 19 and 21 against a cubic motion known
 * in closed form, a stored table, and the states of real segments of types 1 and 13. The fixture
 * turns arrays of segment words into an SPK file; a test loads it, asks spkgeo_c for states and
 * compares. Where a loop writes the same file name again, the file is unloaded before the next
 * pass. The tests of unsound words expect loading to succeed and the state request to signal. The
 * window arithmetic is also tested directly, without a file.
 */
#include "spice/sliding_window_segment_reader.h"

#include "SpiceUsr.h"
#include "spice/daf_file.h"
#include "spice/kernel_file_identity.h"
#include "spice/modified_difference_segment_reader.h"

#include "tests/spice/daf_test_files.h"
#include "tests/support/daf_writer.h"
#include "tests/support/spice_toolkit_fixture.h"
#include "tests/support/spk_segment_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

// SPK types 18 (sliding-window interpolation of packets) and 21 (difference
// lines of any size), on files written here from a known motion and on real
// segments of other types re-packed into these.

namespace {

using State = std::array<double, 6>;

// Requests name the segment's own centre as observer, so one segment answers them and no chain of
// other bodies has to be loaded.
constexpr int kTarget = -77;
constexpr int kCenter = 399;

// x(t) = c0 + c1 t + c2 t² + c3 t³ per axis, t in units of 1000 s: a cubic
// Hermite window and a Lagrange window of four packets reproduce it.
struct CubicMotion {
    // Indexed by axis, then by power of t. At et = 1000, t is 1 and x is 7000 + 0.5 - 0.25 + 0.125
    // = 7000.375 km.
    std::array<std::array<double, 4>, 3> c { { { 7000.0, 0.5, -0.25, 0.125 }, { -300.0, 7.5, 0.75, -0.0625 },
        { 12.0, -1.5, 0.5, 0.03125 } } };
    double position(int axis, double et) const
    {
        const double t = et / 1000.0;
        const auto& a = c[static_cast<std::size_t>(axis)];
        return a[0] + t * (a[1] + t * (a[2] + t * a[3]));
    }
    // Derivative of position() with respect to et. The polynomial is differentiated in t, so the
    // chain rule brings in one factor of 1/1000 to give km/s.
    double velocity(int axis, double et) const
    {
        const double t = et / 1000.0;
        const auto& a = c[static_cast<std::size_t>(axis)];
        return (a[1] + t * (2.0 * a[2] + t * 3.0 * a[3])) / 1000.0;
    }
    // Second derivative with respect to et, hence 1/1000 twice. It serves as the velocity's
    // derivative in packets of subtype 0.
    double acceleration(int axis, double et) const
    {
        const double t = et / 1000.0;
        const auto& a = c[static_cast<std::size_t>(axis)];
        return (2.0 * a[2] + 6.0 * t * a[3]) / 1.0e6;
    }
};

using testsupport::type18Words;
using testsupport::type19Words;

class SlidingWindowSegments : public testsupport::SpiceToolkitFixture {
protected:
    // Filled by brace lists in this member order. Synthetic segments stop after the words and take
    // the defaults, while re-packed ones pass on the target, centre and frame of their source so
    // that both answer the same request.
    struct Segment {
        double start;
        double stop;
        int type;
        std::vector<double> words;
        int target = kTarget;
        int center = kCenter;
        int frame = 1;
    };

    // Segments go into the file in the order given, which matters where several cover one request:
    // SPICE takes the last one in the file.
    std::string spkFile(const std::string& name, const std::vector<Segment>& segments)
    {
        testsupport::DafWriter writer("DAF/SPK", 2, 6);
        for (const Segment& s : segments) {
            // Four of the six integers are given here, with the type at index 3, where the tests
            // also read it back from real summaries. The other two are the first and last word
            // addresses, which depend on where the array lands in the file.
            writer.addArray({ s.start, s.stop }, { s.target, s.center, s.frame, s.type }, "SEGMENT", s.words);
        }
        return writeFile(name, writer.bytes());
    }

    // The light time is required by the call and is ignored. A toolkit error is recorded as a
    // non-fatal failure, so the caller still gets an array back and carries on; requests that are
    // meant to fail call spkgeo_c themselves.
    static State geometricState(int target, double et, int observer)
    {
        State state {};
        double lightTime = 0.0;
        spkgeo_c(target, et, "J2000", observer, state.data(), &lightTime);
        EXPECT_FALSE(failed_c()) << takeError().longMessage;
        return state;
    }
};

} // namespace

TEST(SlidingWindow, HoldsHalfTheWindowOnEachSideAndIsCutShortAtTheEnds)
{
    struct Case {
        // Number of epochs at or before the request, which is what std::upper_bound yields as an
        // index.
        std::int64_t upper;
        std::int64_t total;
        int window;
        std::int64_t first;
        std::int64_t count;
    };
    // The expected range runs from upper - window / 2 up to, but not including, upper + (window -
    // window / 2), clipped to 0 and total. For { 5, 10, 5 } that is 3 to 8, five packets. For { 1,
    // 10, 4 } it is -1 to 3, clipped to 0 to 3, so three packets remain.
    const Case cases[] = {
        { 5, 10, 4, 3, 4 }, // two packets at or before the request, two after
        { 1, 10, 4, 0, 3 }, // cut at the first packet, not moved
        { 0, 10, 4, 0, 2 }, // before the first epoch
        { 9, 10, 4, 7, 3 }, { 10, 10, 4, 8, 2 }, // at or after the last epoch
        { 2, 3, 6, 0, 3 }, // fewer packets than the window
        { 5, 10, 5, 3, 5 }, // an odd window: two before, three after
    };
    for (const Case& c : cases) {
        // Values that no case expects, so an output left unset shows up as a failure.
        std::int64_t first = -1;
        std::int64_t count = -1;
        spice::slidingWindow(c.upper, c.total, c.window, first, count);
        EXPECT_EQ(first, c.first) << c.upper << " of " << c.total << ", window " << c.window;
        EXPECT_EQ(count, c.count) << c.upper << " of " << c.total << ", window " << c.window;
    }
}

TEST_F(SlidingWindowSegments, BothSubtypesReproduceACubicMotion)
{
    const CubicMotion motion;
    // Unequal steps, and more than 100 packets so that the directory is written.
    std::vector<double> epochs;
    for (int k = 0; k < 230; ++k) {
        // The sine changes by at most about 0.69 between neighbours, so steps stay between roughly
        // 359 and 441 s and the epochs keep increasing.
        epochs.push_back(-50000.0 + 400.0 * k + 60.0 * std::sin(0.7 * k));
    }
    // Subtype 0 packets have 12 numbers: position, its derivative, velocity, its derivative.
    // Subtype 1 packets have 6: position and velocity. The order of the loops below is the order
    // of the words in the packet.
    std::vector<double> hermitePackets;
    std::vector<double> lagrangePackets;
    for (double et : epochs) {
        for (int i = 0; i < 3; ++i) {
            lagrangePackets.push_back(motion.position(i, et));
        }
        for (int i = 0; i < 3; ++i) {
            lagrangePackets.push_back(motion.velocity(i, et));
        }
        for (int i = 0; i < 3; ++i) {
            hermitePackets.push_back(motion.position(i, et));
        }
        for (int i = 0; i < 3; ++i) {
            hermitePackets.push_back(motion.velocity(i, et));
        }
        // The velocity is stored twice on purpose. The first copy is the slope used to interpolate
        // position, the second is the value that is itself interpolated, with the acceleration as
        // its slope.
        for (int i = 0; i < 3; ++i) {
            hermitePackets.push_back(motion.velocity(i, et));
        }
        for (int i = 0; i < 3; ++i) {
            hermitePackets.push_back(motion.acceleration(i, et));
        }
    }
    const double start = epochs.front();
    const double stop = epochs.back();
    struct Case {
        const char* what;
        // A Lagrange window of 4 needs two packets on either side of the request, and one of 8
        // needs four. With steps under 442 s, four packets span less than 1330 s, so 2400 s is
        // enough. A Hermite window needs no margin: two packets already give four conditions,
        // enough for a cubic, and a request at the last epoch falls on a packet.
        std::vector<double> words;
        // Lagrange windows cut short at the ends lose the degree a cubic needs.
        double margin;
    };
    const Case cases[] = {
        { "subtype 0, window 2", type18Words(0, 2, epochs, hermitePackets), 0.0 },
        { "subtype 0, window 6", type18Words(0, 6, epochs, hermitePackets), 0.0 },
        { "subtype 1, window 4", type18Words(1, 4, epochs, lagrangePackets), 1200.0 },
        { "subtype 1, window 8", type18Words(1, 8, epochs, lagrangePackets), 2400.0 },
    };
    // The fixed seed repeats the same sequence on each run. The generator is shared by the cases,
    // so they sample different times.
    std::mt19937 random(18);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = spkFile("type18.bsp", { { start, stop, 18, c.words } });
        ASSERT_TRUE(load(path)) << takeError().longMessage;
        std::uniform_real_distribution<double> within(start + c.margin, stop - c.margin);
        // Besides the two ends of the usable range, ask exactly at two packets around the
        // hundredth, where the epoch directory comes into the search.
        std::vector<double> times = { start + c.margin, stop - c.margin, epochs[100], epochs[101] };
        for (int k = 0; k < 300; ++k) {
            times.push_back(within(random));
        }
        for (double et : times) {
            const State state = geometricState(kTarget, et, kCenter);
            for (int i = 0; i < 3; ++i) {
                // Both tolerances are absolute, in km and km/s. Positions reach the order of 1e4
                // km, where neighbouring doubles are about 2e-12 apart, so 1e-9 leaves room for
                // rounding but not for a wrong window.
                EXPECT_NEAR(state[i], motion.position(i, et), 1e-9) << et;
                EXPECT_NEAR(state[i + 3], motion.velocity(i, et), 1e-12) << et;
            }
        }
        unload_c(path.c_str());
    }
}

TEST_F(SlidingWindowSegments, PositionsAreContinuousAcrossEveryPacket)
{
    const CubicMotion motion;
    std::vector<double> epochs;
    std::vector<double> packets;
    for (int k = 0; k < 40; ++k) {
        const double et = 500.0 * k;
        epochs.push_back(et);
        for (int i = 0; i < 3; ++i) {
            // A wobble no cubic follows: each window's polynomial differs.
            packets.push_back(motion.position(i, et) + 0.01 * std::sin(1.3 * k + i));
        }
        for (int i = 0; i < 3; ++i) {
            packets.push_back(motion.velocity(i, et));
        }
    }
    const std::string path
        = spkFile("wobble.bsp", { { epochs.front(), epochs.back(), 18, type18Words(1, 6, epochs, packets) } });
    ASSERT_TRUE(load(path)) << takeError().longMessage;
    // The first and last epochs are left out because a request just before the first would lie
    // outside the segment, and the last has no window change to a following interval.
    for (std::size_t k = 1; k + 1 < epochs.size(); ++k) {
        // The window changes at each epoch; at the epoch itself every window
        // gives the packet, so the two sides meet.
        const State before = geometricState(kTarget, std::nextafter(epochs[k], -1e300), kCenter);
        const State at = geometricState(kTarget, epochs[k], kCenter);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(at[i], packets[6 * k + i], 1e-9) << k;
            EXPECT_NEAR(before[i], at[i], 1e-9) << k;
        }
    }
}

TEST_F(SlidingWindowSegments, Type9RepackedAsSubtype1GivesTheToolkitsTable)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    const std::string base = testsupport::spiceDataFile("picante/picante/spice/kernel/spk/type9_5d");
    std::unique_ptr<spice::DafFile> daf = testsupport::openDafFile(base + ".bsp");
    ASSERT_NE(daf, nullptr);
    // The words and the requests below come from this one summary, so a second segment could
    // answer instead and spoil the comparison.
    ASSERT_EQ(daf->summaries().size(), 1u);
    const spice::DafSummary& summary = daf->summaries()[0];
    ASSERT_EQ(summary.integers[3], 9);
    // Both addresses are inclusive, hence the + 1.
    const std::int64_t size = summary.lastAddress() - summary.firstAddress() + 1;
    std::vector<double> words(static_cast<std::size_t>(size));
    ASSERT_TRUE(daf->readDoubles(summary.firstAddress(), size, words.data()));
    // The segment ends with the degree and then the packet count. Before them lie 6 * count state
    // words, then count epochs, then any epoch directory, which is not copied because type18Words
    // is given the epochs alone.
    const int degree = static_cast<int>(words[words.size() - 2]);
    const std::size_t count = static_cast<std::size_t>(words.back());
    ASSERT_EQ(degree, 5);
    const std::vector<double> packets(words.begin(), words.begin() + 6 * count);
    const std::vector<double> epochs(words.begin() + 6 * count, words.begin() + 7 * count);
    // Degree 5 needs six points, so the window is degree + 1. With equal packets and equal windows
    // both types evaluate the same polynomial.
    const std::string path = spkFile("type18_from_type9.bsp",
        { { summary.doubles[0], summary.doubles[1], 18, type18Words(1, degree + 1, epochs, packets),
            summary.integers[0], summary.integers[1], summary.integers[2] } });
    ASSERT_TRUE(load(path)) << takeError().longMessage;

    std::ifstream table(base + "_spice.txt");
    std::string line;
    int compared = 0;
    double worst = 0.0;
    while (std::getline(table, line)) {
        // Commas become blanks so that stream extraction can read the seven numbers: the epoch and
        // then the six state components. A line with fewer ends the test.
        std::replace(line.begin(), line.end(), ',', ' ');
        std::istringstream fields(line);
        double row[7];
        for (double& value : row) {
            fields >> value;
        }
        ASSERT_FALSE(fields.fail()) << line;
        // Where the type 9 window is moved inward at the ends, the type 18 one is cut short instead.
        const std::int64_t upper = std::upper_bound(epochs.begin(), epochs.end(), row[0]) - epochs.begin();
        // A window of six needs three packets on either side. At upper = 3 it starts at packet 0
        // and is still whole; at upper = 2 it would be cut to five.
        if (upper < 3 || upper > static_cast<std::int64_t>(count) - 3) {
            continue;
        }
        const State state = geometricState(summary.integers[0], row[0], summary.integers[1]);
        for (int i = 0; i < 6; ++i) {
            worst = std::max(worst, std::fabs(state[static_cast<std::size_t>(i)] - row[i + 1]));
        }
        ++compared;
    }
    // Guards against a pass with nothing compared: if the table cannot be opened, the loop does
    // not run and the worst difference stays 0.
    EXPECT_GT(compared, 200);
    RecordProperty("WorstDifference", (std::ostringstream() << worst).str());
    EXPECT_LE(worst, 2e-14);
}

TEST_F(SlidingWindowSegments, DifferenceLinesOfAnySizeGiveTheType1StatesExactly)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    const std::string path = testsupport::spiceDataFile("spiceypytestkernels/130212AP_SK_13043_13058.bsp");
    std::unique_ptr<spice::DafFile> daf = testsupport::openDafFile(path);
    ASSERT_NE(daf, nullptr);
    // Each type 1 record of 15 terms written again with `terms` terms, the added steps and differences zero.
    auto repacked = [&](int terms) {
        std::vector<Segment> segments;
        for (const spice::DafSummary& summary : daf->summaries()) {
            EXPECT_EQ(summary.integers[3], 1);
            const std::int64_t size = summary.lastAddress() - summary.firstAddress() + 1;
            std::vector<double> type1(static_cast<std::size_t>(size));
            EXPECT_TRUE(daf->readDoubles(summary.firstAddress(), size, type1.data()));
            const std::vector<double> words = testsupport::type21FromType1(type1, terms);
            segments.push_back({ summary.doubles[0], summary.doubles[1], 21, words, summary.integers[0],
                summary.integers[1], summary.integers[2] });
        }
        return segments;
    };
    // States at epochs spread over every segment, from the type 1 file and then from each re-packed one.
    std::vector<std::array<double, 3>> requests; // et, target, centre
    std::mt19937 random(21);
    for (const spice::DafSummary& summary : daf->summaries()) {
        std::uniform_real_distribution<double> within(summary.doubles[0], summary.doubles[1]);
        for (int k = 0; k < 40; ++k) {
            requests.push_back({ within(random), double(summary.integers[0]), double(summary.integers[1]) });
        }
        // The exact ends of the coverage are added because random times are unlikely to hit them.
        requests.push_back({ summary.doubles[0], double(summary.integers[0]), double(summary.integers[1]) });
        requests.push_back({ summary.doubles[1], double(summary.integers[0]), double(summary.integers[1]) });
    }
    // Loads one file at a time. With both loaded, the one loaded last would take precedence and
    // the comparison would set a file against itself.
    auto statesOf = [&](const std::string& file) {
        EXPECT_TRUE(load(file)) << takeError().longMessage;
        std::vector<State> states;
        for (const auto& request : requests) {
            states.push_back(geometricState(int(request[1]), request[0], int(request[2])));
        }
        unload_c(file.c_str());
        return states;
    };
    const std::vector<State> expected = statesOf(path);
    // With 15 terms a line has 4 * 15 + 11 = 71 words, the size of a type 1 line. The larger size
    // shows that the zero terms add nothing.
    for (int terms : { 15, spice::ModifiedDifferenceSegmentReader::kMaxTerms }) {
        SCOPED_TRACE(terms);
        const std::vector<State> states = statesOf(spkFile("type21.bsp", repacked(terms)));
        ASSERT_EQ(states.size(), expected.size());
        for (std::size_t k = 0; k < states.size(); ++k) {
            // Compared without a tolerance: zero terms must not change even the last bit of the
            // result.
            EXPECT_EQ(states[k], expected[k]) << "at " << requests[k][0];
        }
    }
}

TEST_F(SlidingWindowSegments, UnsoundType18And21SegmentsSignalWhenUsed)
{
    // Writes one line of zeros whatever count says, followed by its epoch, the line size and the
    // count. The epoch of 1e6 lies after the request at 5 s, so the single line would apply to it.
    auto differenceLines = [&](double size, double count) {
        std::vector<double> words(static_cast<std::size_t>(size), 0.0);
        words[0] = 1e6;
        words.insert(words.end(), { 1e6, size, count });
        return words;
    };
    // The fourth epoch steps back. The request at 5 s has a window of packets 1 to 3, so this case
    // passes only if the order of epochs outside the window is checked too.
    const std::vector<double> epochs = { 0.0, 10.0, 20.0, 15.0 };
    const std::vector<double> packets(24, 1.0);
    struct Case {
        int type;
        std::vector<double> words;
        const char* inMessage;
    };
    // Sizes follow from 4 * terms + 11: 72 would mean 15.25 terms, 67 means 14 and 115 means 26.
    // In the count case one line of 75 words, its epoch and two closing words leave room for one
    // record, not three. In the subtype 0 case two packets need 24 words and get 12.
    const Case cases[] = {
        { 21, differenceLines(72, 1), "difference line size 72 is not 4 times a number of terms plus 11" },
        { 21, differenceLines(115, 1), "its difference line size is 115, not a whole number from 71 to 111" },
        { 21, differenceLines(67, 1), "its difference line size is 67" },
        { 21, differenceLines(75, 3), "its record count is 3, not a whole number from 1 to 1" },
        { 18, type18Words(2, 4, { 0, 1 }, std::vector<double>(12, 0.0)), "its subtype is 2" },
        { 18, type18Words(1, 1, { 0, 1 }, std::vector<double>(12, 0.0)), "its window size is 1" },
        { 18, type18Words(1, 30, { 0, 1 }, std::vector<double>(12, 0.0)), "its window size is 30" },
        { 18, type18Words(0, 4, { 0, 1 }, std::vector<double>(12, 0.0)),
            "2 packets of subtype 0 and their epochs need" },
        { 18, type18Words(1, 4, epochs, packets), "its epoch 4 (15) does not follow the one before" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inMessage);
        const std::string path = spkFile("unsound.bsp", { { 0.0, 10.0, c.type, c.words } });
        ASSERT_TRUE(load(path)) << takeError().longMessage;
        double state[6];
        double lightTime = 0.0;
        // Called directly because geometricState would report the expected error as a failure.
        spkgeo_c(kTarget, 5.0, "J2000", kCenter, state, &lightTime);
        const std::string message = expectError("SPICE(INVALIDSEGMENT)");
        EXPECT_NE(message.find(c.inMessage), std::string::npos) << message;
        unload_c(path.c_str());
    }
}

namespace {

// A mini-segment of `subtype` with packets of the motion, x shifted by `offset` km, at `epochs`.
std::vector<double> miniSegment(
    const CubicMotion& motion, int subtype, int window, const std::vector<double>& epochs, double offset = 0.0)
{
    // Subtypes 1 and 2 share the packet of position and velocity and differ in how it is
    // interpolated. The offset is constant, so the velocities still match the shifted positions
    // and a Hermite window stays exact.
    std::vector<double> packets;
    for (double et : epochs) {
        for (int i = 0; i < 3; ++i) {
            packets.push_back(motion.position(i, et) + (i == 0 ? offset : 0.0));
        }
        for (int i = 0; i < 3; ++i) {
            packets.push_back(motion.velocity(i, et));
        }
        if (subtype == 0) {
            for (int i = 0; i < 3; ++i) {
                packets.push_back(motion.velocity(i, et));
            }
            for (int i = 0; i < 3; ++i) {
                packets.push_back(motion.acceleration(i, et));
            }
        }
    }
    return type18Words(subtype, window, epochs, packets);
}

} // namespace

TEST_F(SlidingWindowSegments, MiniSegmentsOfEverySubtypeReproduceACubicMotion)
{
    const CubicMotion motion;
    // Three intervals, each mini-segment padded by four packets beyond both ends,
    // so that even the Lagrange windows keep their size inside the interval.
    const std::vector<double> boundaries = { -50000.0, -12000.0, 21000.0, 40000.0 };
    const int subtypes[] = { 0, 1, 2 };
    const int windows[] = { 4, 8, 2 };
    std::vector<std::vector<double>> miniSegments;
    for (std::size_t k = 0; k < 3; ++k) {
        std::vector<double> epochs;
        // Steps cycle through 460, 450, 440 down to 400 s. The first epochs lie 1600, 1140, 690
        // and 250 s before the interval, which gives the four packets that half a window of 8
        // needs at its left edge.
        for (double et = boundaries[k] - 1600.0; et <= boundaries[k + 1] + 1600.0;
             et += 400.0 + 10.0 * double(13 * epochs.size() % 7)) {
            epochs.push_back(et);
        }
        miniSegments.push_back(miniSegment(motion, subtypes[k], windows[k], epochs));
    }
    const std::string path = spkFile(
        "type19.bsp", { { boundaries.front(), boundaries.back(), 19, type19Words(miniSegments, boundaries, 1) } });
    ASSERT_TRUE(load(path)) << takeError().longMessage;
    // Asking at the boundaries is fair whichever mini-segment answers, since they hold the same
    // motion here. The choice itself is tested separately.
    std::vector<double> times = boundaries;
    std::mt19937 random(19);
    std::uniform_real_distribution<double> within(boundaries.front(), boundaries.back());
    for (int k = 0; k < 300; ++k) {
        times.push_back(within(random));
    }
    for (double et : times) {
        const State state = geometricState(kTarget, et, kCenter);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(state[i], motion.position(i, et), 1e-9) << et;
            EXPECT_NEAR(state[i + 3], motion.velocity(i, et), 1e-12) << et;
        }
    }
}

TEST_F(SlidingWindowSegments, TheBoundaryFlagAndTheIntervalDirectoryPickTheMiniSegment)
{
    // Mini-segment k holds the motion shifted by k km along x over [100 k, 100 (k + 1)], padded by 50 s.
    const CubicMotion motion;
    // One below, at and above 100 intervals, the step at which the interval directory changes the
    // search.
    for (int count : { 99, 100, 101 }) {
        std::vector<std::vector<double>> miniSegments;
        std::vector<double> boundaries;
        for (int k = 0; k <= count; ++k) {
            boundaries.push_back(100.0 * k);
        }
        for (int k = 0; k < count; ++k) {
            const double start = 100.0 * k;
            // The padding makes both neighbours cover a shared boundary, so the flag alone decides
            // which one answers. The shift of 1 km between neighbours is far above the tolerance,
            // so a wrong choice cannot pass.
            miniSegments.push_back(
                miniSegment(motion, 2, 2, { start - 50.0, start, start + 50.0, start + 100.0, start + 150.0 }, k));
        }
        for (int flag : { 0, 1 }) {
            SCOPED_TRACE(std::to_string(count) + " intervals, flag " + std::to_string(flag));
            const std::string path = spkFile("type19_flag.bsp",
                { { boundaries.front(), boundaries.back(), 19, type19Words(miniSegments, boundaries, flag) } });
            ASSERT_TRUE(load(path)) << takeError().longMessage;
            for (int k = 0; k < count; ++k) {
                const double middle = 100.0 * k + 50.0;
                EXPECT_NEAR(geometricState(kTarget, middle, kCenter)[0], motion.position(0, middle) + k, 1e-9) << k;
                // The start of the segment belongs to one interval only. At an inner boundary flag
                // 1 picks the later interval and flag 0 the earlier: for k = 3, at 300 s, x is
                // shifted by 3 km or 2 km.
                if (k > 0) {
                    const double boundary = 100.0 * k;
                    EXPECT_NEAR(geometricState(kTarget, boundary, kCenter)[0],
                        motion.position(0, boundary) + (flag == 1 ? k : k - 1), 1e-9)
                        << k;
                }
            }
            unload_c(path.c_str());
        }
    }
}

TEST_F(SlidingWindowSegments, UnsoundType19SegmentsSignalWhenUsed)
{
    const CubicMotion motion;
    const std::vector<double> epochs = { -10.0, 0.0, 10.0, 20.0 };
    const std::vector<std::vector<double>> two
        = { miniSegment(motion, 2, 2, epochs), miniSegment(motion, 1, 2, epochs) };
    const std::vector<double> sound = type19Words(two, { 0.0, 5.0, 10.0 }, 0);
    // Replaces one word counted from the end, 1 being the last. From the end lie the interval
    // count, the boundary flag, the three pointers in reverse, and the three boundaries in
    // reverse, so 4 is pointer 2 and 6 is boundary 3.
    auto with = [&](std::size_t fromEnd, double value) {
        std::vector<double> words = sound;
        words[words.size() - fromEnd] = value;
        return words;
    };
    struct Case {
        std::vector<double> words;
        const char* inMessage;
    };
    // The limit of 33 comes from the length: 70 words must hold n + 1 boundaries, n + 1 pointers
    // and two closing words, so 2n + 4 <= 70. With flag 0 the request at 5 s belongs to the first
    // interval, yet the last two cases expect an error about mini-segment 2, so the one not
    // selected has to be checked as well.
    const Case cases[] = {
        { with(2, 2.0), "its boundary flag is 2" },
        { with(1, 40.0), "its interval count is 40, not a whole number from 1 to 33" },
        { with(4, 1.0), "its mini-segment pointer 2 is 1, not a whole number from 2" },
        { with(3, 1e6), "its mini-segment pointer 3 is 1000000" },
        { with(6, -1.0), "its interval boundary 3 (-1) does not follow the one before" },
        { type19Words(two, { 0.0, 5.0, 25.0 }, 0),
            "the epochs of its mini-segment 2 (-10 to 20) do not cover its interval (5 to 25)" },
        { type19Words({ two[0], type18Words(3, 2, epochs, std::vector<double>(24, 0.0)) }, { 0.0, 5.0, 10.0 }, 0),
            "mini-segment 2 of the SPK segment 1 ('SEGMENT') of" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inMessage);
        const std::string path = spkFile("unsound19.bsp", { { 0.0, 10.0, 19, c.words } });
        ASSERT_TRUE(load(path)) << takeError().longMessage;
        double state[6];
        double lightTime = 0.0;
        spkgeo_c(kTarget, 5.0, "J2000", kCenter, state, &lightTime);
        const std::string message = expectError("SPICE(INVALIDSEGMENT)");
        EXPECT_NE(message.find(c.inMessage), std::string::npos) << message;
        unload_c(path.c_str());
    }
}

TEST_F(SlidingWindowSegments, Type13RepackedAsSubtype2GivesTheSameStates)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    // Even windows (4 states, degree 7, and the ISS's 2 states, degree 3):
    // the type 13 window centred on the request and the type 19 one of half
    // its size on either side coincide. Odd windows differ by design: type 13
    // puts the extra state on the nearer side.
    for (const char* file :
        { "anise/gmat-hermite.bsp", "curryer/tests/data/tsis1/iss_sc_v01.ephemeris.spk.20210610.bsp" }) {
        SCOPED_TRACE(file);
        const std::string path = testsupport::spiceDataFile(file);
        std::unique_ptr<spice::DafFile> daf = testsupport::openDafFile(path);
        ASSERT_NE(daf, nullptr);
        ASSERT_EQ(daf->summaries().size(), 1u);
        const spice::DafSummary& summary = daf->summaries()[0];
        ASSERT_EQ(summary.integers[3], 13);
        const std::int64_t size = summary.lastAddress() - summary.firstAddress() + 1;
        std::vector<double> words(static_cast<std::size_t>(size));
        ASSERT_TRUE(daf->readDoubles(summary.firstAddress(), size, words.data()));
        // The stored word is the window size less one: 3 stands for four states.
        const int window = static_cast<int>(words[words.size() - 2]) + 1;
        const std::size_t count = static_cast<std::size_t>(words.back());
        const std::vector<double> states(words.begin(), words.begin() + 6 * count);
        const std::vector<double> epochs(words.begin() + 6 * count, words.begin() + 7 * count);
        // The whole segment becomes a single interval, so one mini-segment answers throughout and
        // the boundary flag has no effect.
        const std::vector<double> boundaries = { summary.doubles[0], summary.doubles[1] };
        const std::string repacked = spkFile("type19_from_type13.bsp",
            { { summary.doubles[0], summary.doubles[1], 19,
                type19Words({ type18Words(2, window, epochs, states) }, boundaries, 0), summary.integers[0],
                summary.integers[1], summary.integers[2] } });
        // Away from the ends, where the type 13 window is moved inward and the type 19 one cut short.
        std::vector<double> times;
        std::mt19937 random(13);
        // Staying a full window of packets away from either end is more than the half window
        // needed for both types to use the same states.
        std::uniform_real_distribution<double> within(
            epochs[static_cast<std::size_t>(window)], epochs[count - 1 - static_cast<std::size_t>(window)]);
        for (int k = 0; k < 300; ++k) {
            times.push_back(within(random));
        }
        std::vector<State> expected;
        ASSERT_TRUE(load(path)) << takeError().longMessage;
        for (double et : times) {
            expected.push_back(geometricState(summary.integers[0], et, summary.integers[1]));
        }
        unload_c(path.c_str());
        ASSERT_TRUE(load(repacked)) << takeError().longMessage;
        double worst = 0.0;
        for (std::size_t k = 0; k < times.size(); ++k) {
            const State state = geometricState(summary.integers[0], times[k], summary.integers[1]);
            for (std::size_t i = 0; i < 6; ++i) {
                // Relative for components above 1 in size and absolute below, so a component near
                // zero does not inflate the result. At 7000 km the limit of 1e-14 allows 7e-11 km.
                worst
                    = std::max(worst, std::fabs(state[i] - expected[k][i]) / std::max(1.0, std::fabs(expected[k][i])));
            }
        }
        unload_c(repacked.c_str());
        RecordProperty(std::string("WorstRelativeDifference ") + file, (std::ostringstream() << worst).str());
        EXPECT_LE(worst, 1e-14) << "window " << window;
    }
}
