/*
 * Checks ephemeris states read from real SPK files, both through the toolkit's C calls on loaded
 * kernels and through the spice classes on a file opened directly. The results are held against
 * published values, tables and another reader's output, or, where no reference exists, against
 * each other across record boundaries, segment boundaries and byte orders. The last tests turn to
 * failure: wrong or empty files, epochs outside coverage, and scratch copies that are cut or
 * overwritten. Loaded kernels and the error status are shared by the whole toolkit, so the loops
 * over files unload one file before loading the next, and a state can then come only from the file
 * under test.
 */
#include "SpiceUsr.h"
#include "spice/calendar.h"
#include "spice/daf_file.h"
#include "spice/kernel_file_identity.h"
#include "spice/modified_difference_segment_reader.h"
#include "spice/spk_file.h"
#include "spice/time_system_constants.h"

#include "tests/spice/daf_test_files.h"
#include "tests/support/daf_writer.h"
#include "tests/support/spice_toolkit_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

// These tests read the public SPK files under ../shared/data/spice in place;
// copies in other byte orders, truncated or damaged, go to a scratch folder.

namespace {

using State = std::array<double, 6>;

// Gives the tests two ways to a state: geometricState lets the toolkit choose among the loaded
// kernels, while openSpk hands back one file so that a test can pick a segment by index.
class RealSpk : public testsupport::SpiceToolkitFixture {
protected:
    // spkgeo_c, with any error reported as a test failure.
    static State geometricState(int target, double et, const char* frame, int observer)
    {
        // Zeroed because the state is returned even after a failed call, and the caller goes on to
        // compute with it.
        State state {};
        double lightTime = 0.0;
        spkgeo_c(target, et, frame, observer, state.data(), &lightTime);
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot
        // stand in a function returning State. The error is taken only when the check fails.
        EXPECT_FALSE(failed_c()) << takeError().longMessage;
        return state;
    }


    // The cast to SpkFile is unchecked, so the path must name an SPK file. A null result from open
    // stays null, and callers test for it.
    static std::shared_ptr<spice::SpkFile> openSpk(const std::string& path)
    {
        // Only the first 1024 bytes, the length of a DAF file record, go to the identification; a
        // shorter file simply gives fewer. The string must stay alive during the call, which
        // receives a pointer into it.
        const std::string head = testsupport::readFileBytes(path).substr(0, 1024);
        return std::static_pointer_cast<spice::SpkFile>(spice::SpkFile::open(
            path, spice::identifyKernelFile(reinterpret_cast<const unsigned char*>(head.data()), head.size())));
    }
};

// Reads exactly three values from v, so a caller passes state + 3 to measure a velocity.
double norm3(const double* v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Differences of position and velocity, each relative to the reference's magnitude.
double positionError(const State& state, const double* reference)
{
    // The error is measured against the length of the whole vector, not component by component, so
    // a coordinate that happens to be near zero does not demand more precision than the others.
    // The reference must not be the zero vector.
    const double d[3] = { state[0] - reference[0], state[1] - reference[1], state[2] - reference[2] };
    return norm3(d) / norm3(reference);
}

double velocityError(const State& state, const double* reference)
{
    const double d[3] = { state[3] - reference[3], state[4] - reference[4], state[5] - reference[5] };
    return norm3(d) / norm3(reference + 3);
}

// One reference state. The segment is a zero-based index into the file's segments, so no target or
// observer is needed.
struct JplephemState {
    const char* file;
    int segment;
    double et;
    double state[6];
};

// The included text supplies the initialisers themselves, in the member order of JplephemState.
const JplephemState kJplephemStates[] = {
#include "tests/spice/spk_jplephem_states.inc"
};

// Prefix for the bare file names in the first two tests; the later tables spell out the path from
// the data folder.
const char* const kPicanteSpk = "picante/picante/spice/kernel/spk/";

} // namespace

TEST_F(RealSpk, StatesMatchTheToolkitsPublishedValues)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    struct Case {
        const char* file;
        int target;
        double et;
        int observer;
        double expected[6];
        // Relative tolerances of position and velocity.
        double positionTolerance;
        // Separate from the position's tolerance because one type 5 case has a reference velocity
        // that is itself good only to about 3e-12.
        double velocityTolerance;
    };
    // The two later type 5 epochs are 40000 s apart, and x changes by 157794.9 between them. That
    // is 3.94487 per second, in agreement with the fourth component of both rows, a quick way to
    // check a row typed in by hand. A tolerance of 1e-14 is about 45 times the double rounding
    // unit of 2.2e-16.
    const Case cases[] = {
        { "type2.bsp", 399, 229606000.0, 3,
            { -2736.775696772357, 3272.9527121203737, 1704.4661091804126, -0.009583873270934148, -0.0070718052308111155,
                -0.0040839630765958325 },
            1e-14, 1e-14 },
        { "type3.bsp", 699, 229618000.0, 6,
            { -271.62740505705574, -106.05983303902637, 30.30683119626158, 0.0004173912280652296,
                -0.0012876997284353752, 0.00004728906346822818 },
            1e-14, 1e-14 },
        { "type5.bsp", 2307261, 157809664.184, 0,
            { -426840288.42963773, -6983869059.6378145, -1182661940.0834372, 3.9448691306989945, -0.16264289815530858,
                0.70224184051269500 },
            1e-14, 1e-14 },
        { "type5.bsp", 2307261, 157809759.59014, 0,
            { -426839912.06490028, -6983869075.1549330, -1182661873.0852516, 3.9448691458221421, -0.16264265033329145,
                0.70224188248673880 },
            1e-14, 1e-14 },
        // Between two epochs: the published velocity differs from one propagated with 40 digits by 3e-12.
        { "type5.bsp", 2307261, 157849759.59014, 0,
            { -426682117.17208743, -6983875578.7831049, -1182633783.0580902, 3.9448754981498282, -0.16253876220747715,
                0.70225947359099528 },
            1e-14, 1e-11 },
        { "type17.bsp", 618, 12345678.0, 699,
            { -2092.0783461542701, 133219.68262158972, -9636.6807155293664, -16.829479334655790, -0.15865788059351996,
                1.4595677116985091 },
            1e-14, 1e-14 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.et));
        const std::string path = testsupport::spiceDataFile(std::string(kPicanteSpk) + c.file);
        ASSERT_TRUE(load(path)) << takeError().longMessage;
        const State state = geometricState(c.target, c.et, "J2000", c.observer);
        EXPECT_LE(positionError(state, c.expected), c.positionTolerance);
        EXPECT_LE(velocityError(state, c.expected), c.velocityTolerance);
        // Successive rows may name the same file, which is then loaded afresh, so each row starts
        // without the kernel of the one before.
        unload_c(path.c_str());
    }
}

TEST_F(RealSpk, InterpolatedStatesMatchTheToolkitsTables)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    // Each name stands for a pair: the kernel with .bsp added and its table of expected states
    // with _spice.txt added.
    for (const char* name : { "type8_4d", "type8_5d", "type9_4d", "type9_5d", "type12_5d", "type13_5d" }) {
        SCOPED_TRACE(name);
        const std::string base = testsupport::spiceDataFile(std::string(kPicanteSpk) + name);
        ASSERT_TRUE(load(base + ".bsp")) << takeError().longMessage;
        // Opening is not checked here: a missing table yields no lines, and the row count below
        // then fails.
        std::ifstream table(base + "_spice.txt");
        std::string line;
        int rows = 0;
        double worst = 0.0;
        while (std::getline(table, line)) {
            // Commas become blanks so that the stream extraction can split the fields.
            std::replace(line.begin(), line.end(), ',', ' ');
            std::istringstream fields(line);
            // The epoch, then three position and three velocity components. A line with fewer than
            // seven numbers, even an empty one, stops the test.
            double row[7];
            for (double& value : row) {
                fields >> value;
            }
            ASSERT_FALSE(fields.fail()) << line;
            const State state = geometricState(-236, row[0], "J2000", 199);
            for (int i = 0; i < 6; ++i) {
                // An absolute difference, unlike the relative errors of the other tests; row[i +
                // 1] skips the epoch in row[0].
                worst = std::max(worst, std::fabs(state[static_cast<std::size_t>(i)] - row[i + 1]));
            }
            ++rows;
        }
        // Without this count an absent or shortened table would leave worst at zero and pass.
        EXPECT_EQ(rows, 290);
        // The tables' source compares to 1e-14. Positions reach 82, so one rounding of the Hermite velocity,
        // a difference of positions over a step of 1, is already 1.4e-14.
        EXPECT_LE(worst, 2e-14);
        unload_c((base + ".bsp").c_str());
    }
}

// Evaluates chosen segments directly, so the numbers are those of a single segment, with no
// chaining through intermediate bodies.
TEST_F(RealSpk, ChebyshevSegmentsMatchJplephem)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    std::string openName;
    std::shared_ptr<spice::SpkFile> file;
    double worstPosition = 0.0;
    double worstVelocity = 0.0;
    for (const JplephemState& row : kJplephemStates) {
        SCOPED_TRACE(std::string(row.file) + " segment " + std::to_string(row.segment));
        // The file is reopened only when the name changes from one row to the next. Rows in any
        // order work, but rows grouped by file open each file once.
        if (openName != row.file) {
            file = openSpk(testsupport::spiceDataFile(row.file));
            ASSERT_NE(file, nullptr) << takeError().longMessage;
            openName = row.file;
        }
        // Checked before the index is used. A negative segment turns into a huge unsigned number
        // and fails here too.
        ASSERT_LT(static_cast<std::size_t>(row.segment), file->segments().size());
        State state {};
        ASSERT_TRUE(file->segments()[static_cast<std::size_t>(row.segment)].state(row.et, state.data()))
            << takeError().longMessage;
        // The Phobos segment of mar022-1 gives an interval length 1.6e-11 s longer than the spacing of its
        // records, whose own midpoints and radii this reader uses as the SPK description says; python3-jplephem
        // places records on the grid of the first epoch and the interval length, up to 2e-5 s away (4 cm here).
        if (std::string(row.file) == "spiceypytestkernels/mar022-1.bsp" && row.segment == 0) {
            // Phobos moves at about 2.1 km/s, so 2e-5 s is about 4 cm. Over an orbit radius of
            // some 9400 km that is about 4.5e-9, just inside 1e-8 but far beyond the 1e-12 asked
            // of the other rows.
            EXPECT_LE(positionError(state, row.state), 1e-8);
            EXPECT_LE(velocityError(state, row.state), 1e-8);
            // Keeps this row out of the worst values, which would otherwise break the tight limits
            // below.
            continue;
        }
        worstPosition = std::max(worstPosition, positionError(state, row.state));
        worstVelocity = std::max(worstVelocity, velocityError(state, row.state));
    }
    EXPECT_LE(worstPosition, 1e-12);
    EXPECT_LE(worstVelocity, 1e-12);
}

TEST_F(RealSpk, MarsAndEarthAreAsFarApartAsTheToolkitSays)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    ASSERT_TRUE(load(testsupport::spiceDataFile("spiceypytestkernels/naif0012.tls")));
    ASSERT_TRUE(load(testsupport::spiceDataFile("spiceypytestkernels/de405s_littleendian.bsp")));
    // July 4, 2003 11:00 PST is 19:00 UTC, when TAI - UTC was 32 s; TDB from the leap-seconds kernel's formula.
    const double tdt = spice::dayNumberFromGregorian(2003, 7, 4) * 86400.0 + 7.0 * 3600.0 + 32.0 + 32.184;
    // In tdt above, 19:00 enters as 7 hours because ephemeris seconds count from noon of 2000
    // January 1. July 4, 2003 is 1280 days later, which makes tdt 110617264.184.
    spice::TimeSystemConstants constants;
    ASSERT_TRUE(constants.load());
    // Solves tdtFromTdb(et) = tdt by starting at tdt and adding the remaining mismatch on each
    // pass. The two scales differ by less than 2 ms and that difference changes very slowly, so
    // three passes are ample.
    double et = tdt;
    for (int i = 0; i < 3; ++i) {
        et += tdt - constants.tdtFromTdb(et);
    }
    const State mars = geometricState(499, et, "J2000", 0);
    const State earth = geometricState(399, et, "J2000", 0);
    const double distance = std::hypot(mars[0] - earth[0], mars[1] - earth[1], mars[2] - earth[2]);
    // Seven significant digits.
    EXPECT_NEAR(distance, 80854820.0, 5.0);
    // The same vector asked for directly, with Earth as observer, must agree with the difference
    // of two barycentric states. Coordinates near 1.5e8 km are rounded to about 3e-8 km, well
    // below the millimetre allowed.
    const State relative = geometricState(499, et, "J2000", 399);
    EXPECT_NEAR(std::hypot(relative[0], relative[1], relative[2]), distance, 1e-6);
}

// With no reference to compare with, the data are tested against themselves. The records are read
// raw through the DAF layer to compare neighbours, and the same file is also loaded so that the
// toolkit can supply positions for a numerical derivative.
TEST_F(RealSpk, DifferenceLinesAreContinuousAndTheirVelocityIsTheirRate)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    // Cassini relative to the Saturn barycentre: four type 1 segments with no published values.
    const std::string path = testsupport::spiceDataFile("spiceypytestkernels/130212AP_SK_13043_13058.bsp");
    std::unique_ptr<spice::DafFile> daf = testsupport::openDafFile(path);
    ASSERT_NE(daf, nullptr);
    ASSERT_TRUE(load(path));
    std::vector<double> positionSteps;
    std::vector<double> velocitySteps;
    for (const spice::DafSummary& summary : daf->summaries()) {
        // The fourth integer of an SPK segment summary is its data type.
        ASSERT_EQ(summary.integers[3], 1);
        double countWord = 0.0;
        // The last word of a type 1 segment is its record count, stored as a double.
        ASSERT_TRUE(daf->readDoubles(summary.lastAddress(), 1, &countWord));
        const std::int64_t count = static_cast<std::int64_t>(countWord);
        // Each record takes 71 words plus one entry in the table of epochs, hence 72 per record.
        // Checking this first keeps a count too large for the segment from sizing the vector
        // below.
        ASSERT_LE(72 * count, summary.lastAddress() - summary.firstAddress() + 1);
        std::vector<double> records(static_cast<std::size_t>(71 * count));
        ASSERT_TRUE(daf->readDoubles(summary.firstAddress(), 71 * count, records.data()));
        // Stops one short of the end because each step also reads the following record.
        for (std::int64_t k = 0; k + 1 < count; ++k) {
            // Where a record ends, the next begins: both give a state at the boundary.
            const double* record = records.data() + 71 * k;
            State ending {};
            State starting {};
            // Word 0 of a record is its reference epoch, where it ends. The first call therefore
            // evaluates at the record's own reference, while the second reaches back over the next
            // record's whole span. The 15 is the size of the difference tables: 4 * 15 + 11 = 71
            // words.
            ASSERT_TRUE(spice::evaluateDifferenceLine(record, 15, record[0], ending.data()));
            ASSERT_TRUE(spice::evaluateDifferenceLine(record + 71, 15, record[0], starting.data()));
            positionSteps.push_back(positionError(ending, starting.data()));
            velocitySteps.push_back(velocityError(ending, starting.data()));

            // Inside a record (some last only seconds, around manoeuvres), the velocity is the rate of the
            // position: central differences over 2 and 4 s, extrapolated, are good to about 1e-11 of the speed.
            if (k % 5 == 0 && record[71] - record[0] > 100.0) {
                // The midpoint of the next record's span. As the span exceeds 100 s, the midpoint
                // is over 50 s from either end, and the samples up to 2 s away all fall inside one
                // record.
                const double et = 0.5 * (record[0] + record[71]);
                auto centralDifference = [et](double h, int axis) {
                    return (geometricState(-82, et + h, "J2000", 6)[axis]
                               - geometricState(-82, et - h, "J2000", 6)[axis])
                        / (2 * h);
                };
                const State state = geometricState(-82, et, "J2000", 6);
                double difference[3];
                for (int axis = 0; axis < 3; ++axis) {
                    // The error of a central difference grows with the square of the step. If it
                    // is c for 1 s it is 4c for 2 s, and (4(v + c) - (v + 4c)) / 3 leaves v, so
                    // the leading error cancels.
                    difference[axis] = (4 * centralDifference(1.0, axis) - centralDifference(2.0, axis)) / 3
                        - state[static_cast<std::size_t>(axis + 3)];
                }
                EXPECT_LE(norm3(difference) / norm3(state.data() + 3), 1e-9) << et;
            }
        }
    }
    // Shows that the loops really covered the file, and makes the indexing from the end below
    // valid.
    ASSERT_GT(positionSteps.size(), 2000u);
    // Positions meet to a centimetre at a million kilometres, but for one boundary inside a manoeuvre (a
    // metre); velocities step at a few trim manoeuvres, modelled as impulses, and are otherwise continuous.
    std::sort(positionSteps.begin(), positionSteps.end());
    std::sort(velocitySteps.begin(), velocitySteps.end());
    // After sorting, the last entry is the largest step, the one before it the second largest, and
    // the middle one the median. At a million kilometres 1e-9 is a metre and 1e-11 a centimetre,
    // so just one boundary may exceed a centimetre. For velocities only the median is limited,
    // since impulses make real jumps.
    EXPECT_LE(positionSteps.back(), 1e-9);
    EXPECT_LE(positionSteps[positionSteps.size() - 2], 1e-11);
    EXPECT_LE(positionSteps[positionSteps.size() / 2], 1e-12);
    EXPECT_LE(velocitySteps[velocitySteps.size() / 2], 1e-12);

    // Across the boundaries of the segments too.
    for (std::size_t s = 0; s + 1 < daf->summaries().size(); ++s) {
        // The end epoch of segment s. The neighbouring doubles on either side make the toolkit
        // answer once from each segment, which relies on the segments following one another in
        // time.
        const double boundary = daf->summaries()[s].doubles[1];
        const State before = geometricState(-82, std::nextafter(boundary, -1e300), "J2000", 6);
        const State after = geometricState(-82, std::nextafter(boundary, 1e300), "J2000", 6);
        EXPECT_LE(positionError(before, after.data()), 1e-11) << "segment boundary " << s;
    }
}

TEST_F(RealSpk, OtherByteOrdersGiveIdenticalStates)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    struct Case {
        std::string file;
        std::string otherOrder; // empty: a copy with the bytes swapped
        int target;
        int observer;
    };
    const Case cases[] = {
        { "anise/gmat-hermite.bsp", "anise/gmat-hermite-big-endian.bsp", -10000001, 399 },
        { "spiceypytestkernels/de405s_littleendian.bsp", "spiceypytestkernels/de405s_bigendian.bsp", 301, 10 },
        { "spiceypytestkernels/130212AP_SK_13043_13058.bsp", "", -82, 6 },
        { "spiceypytestkernels/mar022-1.bsp", "", 401, 399 },
        { "imap_processing/imap_spk_demo.bsp", "", -43, 399 },
        { "picante/picante/spice/kernel/spk/type5.bsp", "", 2307261, 0 },
        { "picante/picante/spice/kernel/spk/type12_5d.bsp", "", -236, 199 },
        { "picante/picante/spice/kernel/spk/type17.bsp", "", 618, 699 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = testsupport::spiceDataFile(c.file);
        // Every swapped copy goes to the same scratch name, so the previous one must be unloaded
        // before it is overwritten; the end of the loop does that.
        const std::string other = c.otherOrder.empty()
            ? writeFile("swapped.bsp", testsupport::swapDafByteOrder(testsupport::readFileBytes(path)))
            : testsupport::spiceDataFile(c.otherOrder);
        std::unique_ptr<spice::DafFile> daf = testsupport::openDafFile(path);
        std::unique_ptr<spice::DafFile> otherDaf = testsupport::openDafFile(other);
        ASSERT_TRUE(daf && otherDaf);
        // Guards against a pair that is in fact in the same order, for which the comparison would
        // prove nothing.
        EXPECT_NE(daf->bigEndian(), otherDaf->bigEndian());
        const double start = daf->summaries().front().doubles[0];
        const double stop = daf->summaries().back().doubles[1];
        std::vector<State> states;
        ASSERT_TRUE(load(path));
        // The last epoch is returned as stop itself, because the rounded formula could land just
        // past the coverage and make the evaluation fail.
        auto epoch = [&](int i) { return i == 50 ? stop : start + (stop - start) * i / 50.0; };
        for (int i = 0; i <= 50; ++i) {
            states.push_back(geometricState(c.target, epoch(i), "J2000", c.observer));
        }
        unload_c(path.c_str());
        ASSERT_TRUE(load(other));
        for (int i = 0; i <= 50; ++i) {
            // Exact equality, not a tolerance: byte order changes how the numbers are stored, not
            // their values, so the same arithmetic must give the same result.
            EXPECT_EQ(geometricState(c.target, epoch(i), "J2000", c.observer), states[static_cast<std::size_t>(i)])
                << i;
        }
        unload_c(other.c_str());
    }
}

TEST_F(RealSpk, InvalidFilesAndDataOutsideThisToolkitFailClearly)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    for (const char* file :
        { "picante/picante/spice/daf/content/comment.bsp", "picante/picante/spice/kernel/spk/invalidID.bsp" }) {
        // These two are refused at load time, whereas the cases further down load and fail only
        // when a state is requested.
        EXPECT_FALSE(load(testsupport::spiceDataFile(file)));
        EXPECT_NE(expectError("SPICE(UNKNOWNKERNELTYPE)").find("DAF/QQQ"), std::string::npos);
    }
    struct Case {
        const char* file;
        int target;
        double et;
        int observer;
        const char* shortMessage;
        const char* inLongMessage;
    };
    const Case cases[] = {
        // A segment whose data type is 0.
        { "picante/picante/spice/daf/content/invalid.bsp", 399, 229000000.0, 3, "SPICE(SPKTYPENOTSUPP)",
            "SPK type 0 (not a documented SPK data type)" },
        // A DAF with no segments at all.
        { "picante/picante/spice/daf/content/empty.bsp", 399, 0.0, 3, "SPICE(SPKINSUFFDATA)",
            "EARTH (399) relative to EARTH BARYCENTER (3)" },
        // Outside a file's coverage.
        { "picante/picante/spice/kernel/spk/type2.bsp", 399, 0.0, 3, "SPICE(SPKINSUFFDATA)",
            "at the ephemeris epoch 2000 JAN 01 12:00:00.000 TDB" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = testsupport::spiceDataFile(c.file);
        ASSERT_TRUE(load(path)) << takeError().longMessage;
        State state {};
        double lightTime = 0.0;
        // Called directly because geometricState would report the expected error as a test
        // failure.
        spkgeo_c(c.target, c.et, "J2000", c.observer, state.data(), &lightTime);
        const std::string message = expectError(c.shortMessage);
        EXPECT_NE(message.find(c.inLongMessage), std::string::npos) << message;
        unload_c(path.c_str());
    }
}

TEST_F(RealSpk, TruncatedAndDamagedCopiesFailWithoutHarm)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    struct Sample {
        const char* file;
        int target;
        int observer;
    };
    const Sample samples[] = {
        { "spiceypytestkernels/de405s_littleendian.bsp", 399, 0 },
        { "spiceypytestkernels/130212AP_SK_13043_13058.bsp", -82, 6 },
        { "picante/picante/spice/kernel/spk/type3.bsp", 699, 6 },
        { "picante/picante/spice/kernel/spk/type5.bsp", 2307261, 0 },
        { "picante/picante/spice/kernel/spk/type9_5d.bsp", -236, 199 },
        { "picante/picante/spice/kernel/spk/type13_5d.bsp", -236, 199 },
        { "picante/picante/spice/kernel/spk/type17.bsp", 618, 699 },
        { "anise/variable-seg-size-hermite.bsp", -200000, 399 },
    };
    // A fixed seed repeats the same damage on each run. The generator is shared by all samples, so
    // adding or reordering samples changes the damage done to those that follow.
    std::mt19937 random(20240611);
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.file);
        const std::string original = testsupport::readFileBytes(testsupport::spiceDataFile(sample.file));
        std::unique_ptr<spice::DafFile> daf = testsupport::openDafFile(testsupport::spiceDataFile(sample.file));
        ASSERT_NE(daf, nullptr);
        const double start = daf->summaries().front().doubles[0];
        const double stop = daf->summaries().back().doubles[1];

        // Cut anywhere inside the arrays: the load fails and says why.
        for (double fraction : { 0.0, 0.3, 0.75, 0.999 }) {
            // Fraction 0 keeps only the 1024-byte file record, and the largest cut still loses
            // more than the last 1024 bytes. For a file of 102400 bytes, 0.999 gives 1024 + 100251
            // = 101275, which is 1125 short.
            const std::size_t size = 1024 + static_cast<std::size_t>(fraction * (original.size() - 2048));
            const std::string path = writeFile("truncated.bsp", original.substr(0, size));
            EXPECT_FALSE(load(path)) << size;
            const ToolkitError error = takeError();
            EXPECT_EQ(error.shortMessage, "SPICE(FILECORRUPTED)") << size << ": " << error.longMessage;
            unload_c(path.c_str());
        }

        // Random words overwritten inside the arrays: loading or evaluating may fail, but never harmfully.
        const std::size_t dataStart = static_cast<std::size_t>(daf->summaries().front().firstAddress() - 1) * 8;
        for (int trial = 0; trial < 12; ++trial) {
            std::string damaged = original;
            for (int word = 0; word < 6; ++word) {
                // Word-aligned; the -1 keeps the last possible word wholly inside the file, as the
                // distribution includes both limits.
                const std::size_t offset = dataStart
                    + 8 * std::uniform_int_distribution<std::size_t>(0, (original.size() - dataStart) / 8 - 1)(random);
                const std::uint64_t bits = (static_cast<std::uint64_t>(random()) << 32) | random();
                std::memcpy(&damaged[offset], &bits, 8);
            }
            // The count or size words at the arrays' ends are where damage matters most.
            const std::size_t end = static_cast<std::size_t>(daf->summaries().back().lastAddress()) * 8;
            const double hugeCounts[] = { 1e300, -3.0, 2147483648.0, std::numeric_limits<double>::quiet_NaN() };
            // Even trials overwrite the last word of the last array and odd ones the word before
            // it, so 1e300 and 2147483648 (one more than a signed 32-bit integer holds) go to the
            // last word, and -3 and NaN to the other.
            std::memcpy(&damaged[end - 8 * (1 + trial % 2)], &hugeCounts[trial % 4], 8);
            const std::string path = writeFile("damaged.bsp", damaged);
            // Neither outcome is asserted. The test is that loading and evaluating return at all,
            // without a crash or an endless loop.
            if (load(path)) {
                for (int i = 0; i <= 20; ++i) {
                    State state {};
                    double lightTime = 0.0;
                    spkgeo_c(sample.target, start + (stop - start) * i / 20.0, "J2000", sample.observer, state.data(),
                        &lightTime);
                    // A signalled error persists until it is reset and would affect the next
                    // evaluation. The reset after the loop also covers a load that failed.
                    reset_c();
                }
            }
            reset_c();
            unload_c(path.c_str());
        }
    }
}

TEST_F(RealSpk, AKernelTruncatedOnDiskAfterLoadingFailsCleanly)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    // The Earth-Moon barycentre's records fill bytes 293,376 to 390,824 in
    // time order; cut at 300 KB, only its first 42 records are left.
    for (const char* file :
        { "spiceypytestkernels/de405s_littleendian.bsp", "spiceypytestkernels/de405s_bigendian.bsp" }) {
        SCOPED_TRACE(file);
        // A scratch copy, since the file is cut below and the shared data must stay as they are.
        const std::string path = writeFile("cut-later.bsp", testsupport::readFileBytes(testsupport::spiceDataFile(file)));
        ASSERT_TRUE(load(path));
        const double early = -94000000.0;
        const double late = 300000000.0;
        // A successful read before the cut, so the later failure is known to come from the change
        // on disk.
        geometricState(3, early, "J2000", 0);
        // 300 * 1024 is 307200, which is 13824 bytes past the start of the records. At 41 doubles,
        // or 328 bytes, a record, 42 whole records fit and the 43rd is cut.
        std::filesystem::resize_file(path, 300 * 1024);
        State state {};
        double lightTime = 0.0;
        // This epoch needs a record beyond the cut, so the read must fail with an error that names
        // the file.
        spkgeo_c(3, late, "J2000", 0, state.data(), &lightTime);
        const std::string message = expectError("SPICE(FILEREADFAILED)");
        EXPECT_NE(message.find(path), std::string::npos) << message;
        // Once found shorter, nothing more of the file is trusted, not even the records it still has.
        spkgeo_c(3, early + 86400.0 * 40, "J2000", 0, state.data(), &lightTime);
        expectError("SPICE(FILEREADFAILED)");
        unload_c(path.c_str());
    }
}
