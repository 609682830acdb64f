/*
 * Runs the toolkit on one kernel per input: the input goes to the scratch file, is furnished, is
 * looked up in the registry and handed to the query function for its reader type, and is then
 * unloaded. The segment functions query what they find and also add epochs to a shared list, which
 * the text kernel queries use last. Errors are a state of the toolkit and not a return value, so
 * clearFailure follows the calls that may fail and decides whether their output may be read. A
 * small context kernel is loaded once and stays for the whole process.
 */
#include "fuzz/fuzz_support.h"

#include "SpiceUsr.h"
#include "spice/ck_file.h"
#include "spice/frame_table.h"
#include "spice/kernel_pool.h"
#include "spice/kernel_registry.h"
#include "spice/pck_file.h"
#include "spice/pool_lookup.h"
#include "spice/spacecraft_clock.h"
#include "spice/spk_file.h"

#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <vector>

// Loads the input as a kernel, asks the toolkit for everything it brought at
// the start, middle and end of each segment (states, frame rotations and
// state transformations, fields of view, clock conversions), then unloads it.
// Inputs that are no DAF reach the text kernel path, meta-kernels included.
// Segments are opened lazily, so only these queries reach their readers.
//
// A query that reports success with a value that is not finite is a fault:
// the target aborts on it.

namespace {

// Queries per input stay bounded however many segments or frames it brings.
constexpr std::size_t kMostSegments = 64;
// Bounds one list, not the whole run: at three epochs a segment, the shared list is full after 16
// segments. Later segments are still queried, since each has a list of its own.
constexpr std::size_t kMostEpochs = 48;
// Applies to the matches for one segment and to the pool's frames alike. With 48 segment epochs
// and three fixed ones, queryPool makes at most 32 * 51 = 1632 frame queries.
constexpr std::size_t kMostFrames = 32;
constexpr std::size_t kMostInstruments = 16;
constexpr std::size_t kMostClocks = 8;

// Frames and a clock for the committed C-kernel seed (structure -82000 on
// clock -82), so that fuzzed pointing segments meet a frame to serve.
constexpr char kContextKernel[] = "KPL/FK\n\\begindata\n"
                                  "FRAME_FUZZ_CK = -82000\n"
                                  "FRAME_-82000_NAME = 'FUZZ_CK'\n"
                                  "FRAME_-82000_CLASS = 3\n"
                                  "FRAME_-82000_CLASS_ID = -82000\n"
                                  "FRAME_-82000_CENTER = -82\n"
                                  "CK_-82000_SCLK = -82\n"
                                  "SCLK_DATA_TYPE_82 = 1\n"
                                  "SCLK01_TIME_SYSTEM_82 = 1\n"
                                  "SCLK01_N_FIELDS_82 = 2\n"
                                  "SCLK01_MODULI_82 = ( 4294967296 256 )\n"
                                  "SCLK01_OFFSETS_82 = ( 0 0 )\n"
                                  "SCLK01_OUTPUT_DELIM_82 = 1\n"
                                  "SCLK_PARTITION_START_82 = 0\n"
                                  "SCLK_PARTITION_END_82 = 1.0995116277760E+12\n"
                                  "SCLK01_COEFFICIENTS_82 = ( 0 0 1 )\n"
                                  "\\begintext\n";

// Aborting makes the fuzzer keep the input as a crash; the message names the call that gave the
// value.
void fault(const char* what)
{
    std::fprintf(stderr, "%s reported success with a value that is not finite\n", what);
    std::abort();
}

// Tells whether a call failed and resets the error state, without which the toolkit's later calls
// would return at once in RETURN mode. Callers test it first, so that output a failed call may
// have left unset is not read.
bool clearFailure()
{
    if (failed_c()) {
        reset_c();
        return true;
    }
    return false;
}

bool allFinite(const double* values, int count)
{
    return std::all_of(values, values + count, [](double value) { return std::isfinite(value); });
}

// The whole number at the start of `text`, if it lies within int's range and is not zero.
bool idFrom(const char* text, int& id)
{
    // Parsing stops at the first character that is no digit, so "-82001_FOV_FRAME" gives -82001.
    // Text without a number gives 0, and an overflowing number is clamped to the limits of long
    // long; the test below refuses both.
    const long long value = std::strtoll(text, nullptr, 10);
    // The lower bound is -max rather than min, so that negating an accepted ID, as queryPool does
    // for clocks, cannot overflow.
    if (value == 0 || value < -std::numeric_limits<int>::max() || value > std::numeric_limits<int>::max()) {
        return false;
    }
    id = static_cast<int>(value);
    return true;
}

void addEpochs(std::vector<double>& epochs, double start, double stop)
{
    // Each end is halved before the sum, so the middle of two huge epochs does not overflow as
    // start + stop could.
    for (double et : { start, 0.5 * start + 0.5 * stop, stop }) {
        if (epochs.size() < kMostEpochs) {
            epochs.push_back(et);
        }
    }
}

void queryState(int target, double et, const std::string& frame, int observer)
{
    double state[6];
    double lightTime = 0.0;
    spkgeo_c(target, et, frame.c_str(), observer, state, &lightTime);
    if (!clearFailure() && !(allFinite(state, 6) && std::isfinite(lightTime))) {
        fault("spkgeo_c");
    }
}

// Covers both directions: the rotation goes from the frame to J2000, the state transformation from
// J2000 to the frame. A failure of the first does not keep the second from running.
void queryFrame(const std::string& frame, double et)
{
    double rotation[3][3];
    pxform_c(frame.c_str(), "J2000", et, rotation);
    if (!clearFailure() && !allFinite(&rotation[0][0], 9)) {
        fault("pxform_c");
    }
    double transform[6][6];
    sxform_c("J2000", frame.c_str(), et, transform);
    if (!clearFailure() && !allFinite(&transform[0][0], 36)) {
        fault("sxform_c");
    }
}

// The codes of the frames of a class whose class ID is `classId`, built-in and from the pool.
std::vector<int> framesOf(int frameClass, int classId)
{
    const spice::FrameTable& table = spice::FrameTable::instance();
    std::vector<int> codes = table.builtInFrames(frameClass);
    const std::vector<int> pool = table.poolFrames(frameClass);
    codes.insert(codes.end(), pool.begin(), pool.end());
    std::vector<int> matching;
    for (int code : codes) {
        spice::FrameInfo info;
        spice::MissingLink missing;
        if (table.info(code, info, missing) && info.classId == classId && matching.size() < kMostFrames) {
            matching.push_back(code);
        }
    }
    return matching;
}

void querySpk(spice::SpkFile& file, std::vector<double>& epochs)
{
    const spice::FrameTable& table = spice::FrameTable::instance();
    std::size_t count = 0;
    for (spice::SpkSegment& segment : file.segments()) {
        if (++count > kMostSegments) {
            break;
        }
        const spice::SpkDescriptor& descriptor = segment.descriptor();
        std::string frame = table.nameForCode(descriptor.frame);
        // A fresh list per segment, so that a full shared list does not leave this segment without
        // queries.
        std::vector<double> own;
        addEpochs(own, descriptor.startTime, descriptor.stopTime);
        for (double et : own) {
            queryState(descriptor.target, et, "J2000", descriptor.center);
            if (!frame.empty()) {
                queryState(descriptor.target, et, frame, descriptor.center);
            }
        }
        addEpochs(epochs, descriptor.startTime, descriptor.stopTime);
    }
}

void queryCk(spice::CkFile& file, std::vector<double>& epochs)
{
    const spice::FrameTable& table = spice::FrameTable::instance();
    std::size_t count = 0;
    for (spice::CkSegment& segment : file.segments()) {
        if (++count > kMostSegments) {
            break;
        }
        // The integer division gives the customary clock of a structure, -82000 / 1000 = -82. It
        // is the starting value for the pool lookup of CK_<structure>_SCLK.
        int clockId = segment.structure() / 1000;
        spice::poolInteger("CK_" + std::to_string(segment.structure()) + "_SCLK", clockId);
        const spice::SpacecraftClock* clock = nullptr;
        spice::MissingLink missing;
        if (spice::SpacecraftClock::find(clockId, clock, missing) != spice::LinkStatus::Linked) {
            // Drops a failure that the search may have raised, so that it is not taken for one of
            // the next segment's queries.
            clearFailure();
            continue;
        }
        std::vector<double> own;
        addEpochs(own, clock->etFromTicks(segment.startTicks()), clock->etFromTicks(segment.stopTicks()));
        for (int code : framesOf(spice::FrameTable::kCk, segment.structure())) {
            for (double et : own) {
                queryFrame(table.nameForCode(code), et);
            }
        }
        // front() and back() exist because the list started empty and three epochs are below its
        // cap; they are the segment's start and stop, already converted from ticks.
        addEpochs(epochs, own.front(), own.back());
    }
}

void queryPck(spice::PckFile& file, std::vector<double>& epochs)
{
    const spice::FrameTable& table = spice::FrameTable::instance();
    std::size_t count = 0;
    for (spice::PckSegment& segment : file.segments()) {
        if (++count > kMostSegments) {
            break;
        }
        std::vector<double> own;
        // The bounds go in as they are; unlike pointing segments, these need no clock to turn them
        // into epochs.
        addEpochs(own, segment.startTime(), segment.stopTime());
        for (int code : framesOf(spice::FrameTable::kPck, segment.classId())) {
            for (double et : own) {
                queryFrame(table.nameForCode(code), et);
            }
        }
        addEpochs(epochs, segment.startTime(), segment.stopTime());
    }
}

// What a text kernel brought: its frames, instruments and clocks, at the
// epochs of the segments loaded with it and a few fixed ones.
void queryPool(const std::vector<double>& segmentEpochs)
{
    std::vector<double> epochs = segmentEpochs;
    epochs.insert(epochs.end(), { 0.0, 1e9, -1e9 });
    const spice::FrameTable& table = spice::FrameTable::instance();
    std::vector<int> frames = table.poolFrames(spice::FrameTable::kAllClasses);
    frames.resize(std::min(frames.size(), kMostFrames));
    for (int code : frames) {
        for (double et : epochs) {
            queryFrame(table.nameForCode(code), et);
        }
    }

    const spice::KernelPool& pool = spice::KernelPool::instance();
    std::set<int> instruments;
    for (const std::string& name : pool.namesStartingWith("INS")) {
        int instrument = 0;
        // Skipping the three letters of "INS" leaves the ID at the front: "INS-82001_FOV_SHAPE"
        // gives -82001. The set reduces an instrument's many variables to one query.
        if (idFrom(name.c_str() + 3, instrument) && name.find("_FOV") != std::string::npos
            && instruments.size() < kMostInstruments) {
            instruments.insert(instrument);
        }
    }
    for (int instrument : instruments) {
        constexpr int kRoom = 16;
        char shape[32];
        char frame[33];
        double boresight[3];
        int count = 0;
        double bounds[kRoom][3];
        getfov_c(instrument, kRoom, sizeof shape, sizeof frame, shape, frame, boresight, &count, bounds);
        // The order of the tests matters: the count is checked against the 16 rows of the array
        // before 3 * count values are read from it.
        if (!clearFailure()
            && !(allFinite(boresight, 3) && count >= 0 && count <= kRoom && allFinite(&bounds[0][0], 3 * count))) {
            fault("getfov_c");
        }
    }

    std::set<int> clocks;
    for (const std::string& name : pool.namesStartingWith("SCLK01_COEFFICIENTS_")) {
        int clock = 0;
        // The prefix "SCLK01_COEFFICIENTS_" is 20 characters long, so the number starts there.
        // Variable names carry the clock's ID negated: the suffix 82 stands for clock -82.
        if (clocks.size() < kMostClocks && idFrom(name.c_str() + 20, clock)) {
            clocks.insert(-clock);
        }
    }
    for (int clockId : clocks) {
        const spice::SpacecraftClock* clock = nullptr;
        spice::MissingLink missing;
        if (spice::SpacecraftClock::find(clockId, clock, missing) != spice::LinkStatus::Linked) {
            clearFailure();
            continue;
        }
        for (double et : epochs) {
            // The volatile values keep the compiler from dropping the two conversions, whose
            // results nothing else uses.
            volatile double ticks = clock->ticksFromEt(et);
            volatile double back = clock->etFromTicks(ticks);
            static_cast<void>(back);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = [] {
        fuzzsupport::silenceDiagnostics();
        // RETURN makes a failed call come back with its error set; the toolkit's default action
        // would end the process on the first bad input. The NULL device drops the messages.
        erract_c("SET", 0, const_cast<SpiceChar*>("RETURN"));
        errdev_c("SET", 0, const_cast<SpiceChar*>("NULL"));
        // Never destroyed: the fuzzer may leave through exit().
        static QTemporaryFile* const context = new QTemporaryFile;
        // The size less 1 leaves the string's closing zero byte out of the file. The flush must
        // precede furnsh_c, which opens the file by its name.
        if (!context->open() || context->write(kContextKernel) != qint64(sizeof kContextKernel - 1)
            || !context->flush()) {
            std::fprintf(stderr, "Cannot write the context kernel\n");
            std::abort();
        }
        furnsh_c(context->fileName().toStdString().c_str());
        if (clearFailure()) {
            std::fprintf(stderr, "Cannot load the context kernel\n");
            std::abort();
        }
        return true;
    }();
    static_cast<void>(ready);

    const std::string path = fuzzsupport::writeInputFile(data, size).toStdString();
    furnsh_c(path.c_str());
    clearFailure();

    std::vector<double> epochs;
    bool textKernel = false;
    for (const spice::LoadedKernel& kernel : spice::KernelRegistry::instance().kernels()) {
        // The source test also takes in kernels that were loaded on behalf of this path, as by a
        // meta-kernel. The context kernel is passed over.
        if (kernel.name != path && kernel.source != path) {
            continue;
        }
        if (auto* spk = dynamic_cast<spice::SpkFile*>(kernel.binary.get())) {
            querySpk(*spk, epochs);
        } else if (auto* ck = dynamic_cast<spice::CkFile*>(kernel.binary.get())) {
            queryCk(*ck, epochs);
        } else if (auto* pck = dynamic_cast<spice::PckFile*>(kernel.binary.get())) {
            queryPck(*pck, epochs);
        } else {
            // Reached when the casts all give null, as they do for an entry whose binary pointer
            // is null.
            textKernel = true;
        }
    }
    if (textKernel) {
        queryPool(epochs);
    }

    // The scratch file has one path for all inputs, so a kernel left loaded would leak its
    // segments and pool variables into the next input's results.
    unload_c(path.c_str());
    clearFailure();
    return 0;
}
