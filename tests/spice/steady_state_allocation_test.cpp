// The calls the program makes for every SPICE-driven body and frame in every
// frame allocate nothing once their data are in use, even when each call
// lands on a record not read before (as after a jump in time). This binary
// counts every allocation through a replaced global operator new.

#include "SpiceUsr.h"

#include "common/constants.h"
#include "spice/spacecraft_clock.h"

#include "tests/spice/daf_test_files.h"
#include "tests/support/ck_segment_words.h"
#include "tests/support/daf_writer.h"
#include "tests/support/spice_toolkit_fixture.h"
#include "tests/support/spk_segment_words.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <random>

namespace {

// Grows with each request through operator new and is not lowered by delete, so a call that
// allocates and frees again still shows. It is a plain integer, so the counted calls must stay on
// one thread.
std::size_t g_allocations = 0;

// The single place where the replaced operators get memory and count it. An alignment of 0 means
// the ordinary forms; failure is a bad_alloc, which the nothrow forms turn into null.
void* allocate(std::size_t size, std::size_t alignment = 0)
{
    ++g_allocations;
    if (size == 0) {
        // operator new must return a usable pointer even for zero bytes, while malloc(0) may
        // return null, which would be taken for a failure below.
        size = 1;
    }
    // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 100
    // bytes at alignment 64 become 163 / 64 * 64 = 128. Alignments up to max_align_t are met by
    // malloc already.
    void* memory = alignment > alignof(std::max_align_t)
        ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
        : std::malloc(size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

} // namespace

// Every form, so that no allocation escapes the count and every block goes back to free().
void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
// Chosen by the compiler for types aligned more strictly than the default; without this form their
// allocations would not be counted.
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The function is noexcept, so a bad_alloc that got out would end the program instead of
    // giving the caller null.
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept
{
    // Forwards to the single-object form, which counts the request once; counting here too would
    // double it.
    return operator new(size, nothrow);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size, static_cast<std::size_t>(alignment));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t& nothrow) noexcept
{
    return operator new(size, alignment, nothrow);
}
// free() takes blocks from malloc and aligned_alloc alike, so the delete forms can share one body
// and ignore size and alignment.
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
// Reached when a constructor throws inside a nothrow new expression, which then has to give the
// block back.
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

namespace {

// A kind of call with the span its times are drawn from.
struct Call {
    const char* what;
    // Both ends must lie within the loaded data, since the warm-up calls at start and stop
    // themselves and a signalled error ends the check.
    double start;
    double stop;
    // A plain function pointer, so the lambdas stored here can capture nothing and calling them
    // costs no allocation of its own.
    void (*call)(double et);
};

class SteadyStateAllocation : public testsupport::SpiceToolkitFixture {
protected:
    bool loadData(const char* file) { return load(testsupport::spiceDataFile(file)); }

    // Warms the call up over its whole span, then counts allocations over 200 random times. An
    // ASSERT that fails returns from this helper alone; the loop in the test goes on with the next
    // call.
    static void expectNoAllocations(const Call& c, std::mt19937_64& random)
    {
        SCOPED_TRACE(c.what);
        std::uniform_real_distribution<double> time(c.start, c.stop);
        // The first calls through the span make every segment's reader and read the constants.
        for (int i = 0; i <= 200; ++i) {
            // 201 evenly spaced times with both ends included; a span of 50000 s is walked in
            // steps of 250 s.
            c.call(c.start + (c.stop - c.start) * i / 200.0);
        }
        ASSERT_FALSE(failed_c()) << takeError().longMessage;
        // The times are drawn into a stack array beforehand, so the counted loop holds nothing but
        // the calls under test.
        double times[200];
        for (double& et : times) {
            et = time(random);
        }
        // Nothing that may allocate, such as a trace or a message, may stand between this reading
        // and the comparison.
        const std::size_t before = g_allocations;
        for (double et : times) {
            c.call(et);
        }
        EXPECT_EQ(g_allocations - before, 0u);
        // A call that gives up early may allocate nothing either, so a zero count means something
        // only if no error was signalled.
        EXPECT_FALSE(failed_c()) << takeError().longMessage;
    }
};

} // namespace

TEST_F(SteadyStateAllocation, StatesAndRotationsAtNewTimesAllocateNothing)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    for (const char* file : { "spiceypytestkernels/naif0012.tls", "spiceypytestkernels/pck00010.tpc",
             "spiceypytestkernels/de405s_littleendian.bsp", "spiceypytestkernels/de405s_bigendian.bsp",
             "spiceypytestkernels/130212AP_SK_13043_13058.bsp", "anise/variable-seg-size-hermite.bsp",
             "cspyce/earth_000101_180317_171224.bpc", "cspyce/cas_v40.tf", "cspyce/cas00171.tsc",
             "cspyce/17257_17262ra.bc" }) {
        ASSERT_TRUE(loadData(file)) << file;
    }
    // The first hour of Cassini's attitude in the C-kernel, by its clock.
    const spice::SpacecraftClock* cassini = nullptr;
    spice::MissingLink missing;
    // The lookup relies on the clock kernel loaded above; without it there is no way to place the
    // attitude's ticks in time.
    ASSERT_EQ(spice::SpacecraftClock::find(-82, cassini, missing), spice::LinkStatus::Linked) << missing.reason;
    // C-kernels are indexed by clock ticks, while sxform_c takes ephemeris time, so the start of
    // the span is converted once here, outside the counted calls.
    const double attitudeStart = cassini->etFromTicks(304593554336.0);
    // SPK types 1, 2 (either byte order) and 13, an output frame other than
    // J2000, text and binary PCK frames, and a C-kernel frame with a
    // 16-character name.
    const Call calls[] = {
        { "spkgeo_c, type 1", 413899200.0, 415195200.0,
            [](double et) {
                // The outputs live on the stack, here and in the other lambdas, so the caller adds
                // nothing to the count.
                double state[6];
                double lightTime;
                spkgeo_c(-82, et, "J2000", 6, state, &lightTime);
            } },
        { "spkgeo_c, type 2 in ECLIPJ2000", -9.4e7, 3.15e8,
            [](double et) {
                double state[6];
                double lightTime;
                spkgeo_c(301, et, "ECLIPJ2000", 10, state, &lightTime);
            } },
        { "spkgeo_c, type 13 in IAU_EARTH", 723106869.2, 723193269.1,
            [](double et) {
                double state[6];
                double lightTime;
                // IAU_EARTH turns, so this call needs the frame's rotation and its rate besides
                // the ephemeris.
                spkgeo_c(-200000, et, "IAU_EARTH", 399, state, &lightTime);
            } },
        { "pxform_c, IAU_EARTH", -3e9, 3e9,
            [](double et) {
                double rotation[3][3];
                // Orientation from a text kernel comes from formulas without a coverage limit, so
                // the span can reach about 95 years to either side of J2000.
                pxform_c("IAU_EARTH", "J2000", et, rotation);
            } },
        { "sxform_c, ITRF93", 0.0, 5.7e8,
            [](double et) {
                double transform[6][6];
                // The 6 x 6 matrix also carries the rate of the rotation, which pxform_c leaves
                // out.
                sxform_c("ITRF93", "J2000", et, transform);
            } },
        { "pxform_c, ITRF93 to IAU_EARTH", 0.0, 5.7e8,
            [](double et) {
                double rotation[3][3];
                // Neither frame is inertial: one side is read from the binary kernel and the other
                // worked out from the text kernel's constants.
                pxform_c("ITRF93", "IAU_EARTH", et, rotation);
            } },
        { "sxform_c, CASSINI_SC_COORD", attitudeStart, attitudeStart + 3600.0,
            [](double et) {
                double transform[6][6];
                // libstdc++ keeps up to 15 characters inside a std::string, so copying this name
                // of 16 into one would show in the count.
                sxform_c("CASSINI_SC_COORD", "J2000", et, transform);
            } },
    };
    // A fixed seed gives the same times on each run, so a failure can be repeated. The generator
    // is passed on by reference, so later calls continue the sequence.
    std::mt19937_64 random(31);
    for (const Call& c : calls) {
        expectNoAllocations(c, random);
    }
}

TEST_F(SteadyStateAllocation, VelocityChebyshevAndPiecewiseSegmentsAllocateNothing)
{
    // Type 20: 50 records of 1000 s with velocities of degree 5.
    std::vector<double> type20;
    for (int r = 0; r < 50; ++r) {
        for (int axis = 0; axis < 3; ++axis) {
            // Seven words an axis: six velocity coefficients for degrees 0 to 5, then the position
            // at the record's midpoint, which fixes the constant that integrating the velocity
            // leaves open.
            type20.insert(type20.end(), { 1.0 + axis, 0.1, 0.01, 1e-3, 1e-4, 1e-5, 100.0 * r });
        }
    }
    // Distance and time scales, the first epoch as a Julian date and a fraction, the record length
    // in days, the words per record (3 axes * 7 = 21) and the record count. 50 records of 1000 s
    // cover the 50000 s of the summary exactly.
    type20.insert(type20.end(), { 1.0, 1.0, 2451545.0, 0.0, 1000.0 / 86400.0, 21.0, 50.0 });
    // Type 19: 20 intervals of 2500 s, each a padded mini-segment of subtype 2 with 8 packets.
    std::vector<double> type19;
    std::vector<double> boundaries;
    std::vector<double> pointers;
    for (int k = 0; k < 20; ++k) {
        // Pointers count words from 1. A mini-segment takes 8 * 6 state words, 8 epochs and 3
        // control words, 59 in all, so the pointers run 1, 60, 119 and so on.
        pointers.push_back(double(type19.size() + 1));
        boundaries.push_back(2500.0 * k);
        std::vector<double> epochs;
        for (int i = 0; i < 8; ++i) {
            // Epochs run from 500 s before the interval to 500 s after it: for k = 0 from -500 to
            // 3000 around [0, 2500]. That leaves one packet of padding beyond each boundary.
            const double et = 2500.0 * k - 500.0 + 500.0 * i;
            epochs.push_back(et);
            // A circle of 7000 km at 1e-3 rad/s. The velocity is the exact derivative, 7 km/s, so
            // positions and velocities agree in the interpolation.
            type19.insert(type19.end(),
                { 7000.0 * std::cos(1e-3 * et), 7000.0 * std::sin(1e-3 * et), 0.0, -7.0 * std::sin(1e-3 * et),
                    7.0 * std::cos(1e-3 * et), 0.0 });
        }
        type19.insert(type19.end(), epochs.begin(), epochs.end());
        // Subtype, window size and packet count close the mini-segment, after its packets and
        // epochs.
        type19.insert(type19.end(), { 2.0, 4.0, 8.0 });
    }
    // One pointer more than there are intervals, to mark where the last mini-segment ends: 20 * 59
    // + 1 = 1181.
    pointers.push_back(double(type19.size() + 1));
    // The end of the last interval; 20 intervals need 21 boundaries.
    boundaries.push_back(50000.0);
    type19.insert(type19.end(), boundaries.begin(), boundaries.end());
    type19.insert(type19.end(), pointers.begin(), pointers.end());
    // The flag for which neighbour serves a shared boundary, then the interval count. As the last
    // words of the segment they are where a reader starts.
    type19.insert(type19.end(), { 1.0, 20.0 });
    testsupport::DafWriter writer("DAF/SPK", 2, 6);
    // Each type gets a target of its own, so neither segment can hide the other and each call
    // below is served by the type it names.
    writer.addArray({ 0.0, 50000.0 }, { -20, 399, 1, 20 }, "TYPE 20", type20);
    writer.addArray({ 0.0, 50000.0 }, { -19, 399, 1, 19 }, "TYPE 19", type19);
    ASSERT_TRUE(load(writeFile("written.bsp", writer.bytes()))) << takeError().longMessage;
    const Call calls[] = {
        { "spkgeo_c, type 20", 0.0, 50000.0,
            [](double et) {
                double state[6];
                double lightTime;
                spkgeo_c(-20, et, "J2000", 399, state, &lightTime);
            } },
        { "spkgeo_c, type 19", 0.0, 50000.0,
            [](double et) {
                double state[6];
                double lightTime;
                spkgeo_c(-19, et, "J2000", 399, state, &lightTime);
            } },
    };
    std::mt19937_64 random(19);
    for (const Call& c : calls) {
        expectNoAllocations(c, random);
    }
}

TEST_F(SteadyStateAllocation, DynamicFramesAndElementSetsAllocateNothing)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    for (const char* file : { "picante/picante/spice/kernel/tk/fk/dynamic/custom.tf",
             "picante/picante/spice/kernel/tk/fk/dynamic/crucible-test.bsp",
             "picante/picante/spice/kernel/tk/fk/dynamic/pck00010.tpc",
             "curryer/tests/data/ctim/ctim_v01.tle.spk.20230420.bsp" }) {
        ASSERT_TRUE(loadData(file)) << file;
    }
    // Frames of date, a two-vector frame over ephemerides and the IAU_SUN frame, one frozen on a
    // dynamic frame, an Euler frame on a two-vector base, and two-line element sets.
    const Call calls[] = {
        { "sxform_c, TRUEEQDATE", -3e9, 3e9,
            [](double et) {
                double transform[6][6];
                sxform_c("TRUEEQDATE", "J2000", et, transform);
            } },
        { "pxform_c, SPP_ECLIPDATE", -3e9, 3e9,
            [](double et) {
                double rotation[3][3];
                pxform_c("SPP_ECLIPDATE", "J2000", et, rotation);
            } },
        { "sxform_c, SPP_HEEQ", 999999966.0, 1000000024.0,
            [](double et) {
                double transform[6][6];
                // Needs ephemerides to build its axes, so the span is held to 58 s, unlike the
                // neighbouring frames that run over 3e9 s to either side.
                sxform_c("SPP_HEEQ", "J2000", et, transform);
            } },
        { "sxform_c, SPP_HGI", -3e9, 3e9,
            [](double et) {
                double transform[6][6];
                sxform_c("SPP_HGI", "J2000", et, transform);
            } },
        { "pxform_c, SPP_HGSPEC", -3e9, 3e9,
            [](double et) {
                double rotation[3][3];
                pxform_c("SPP_HGSPEC", "J2000", et, rotation);
            } },
        { "spkgeo_c, type 10", 735184426.5, 735429623.0,
            [](double et) {
                double state[6];
                double lightTime;
                // About 2.8 days of one satellite's element sets, so the random times are spread
                // over the file instead of staying with one set.
                spkgeo_c(-152950, et, "J2000", 399, state, &lightTime);
            } },
    };
    std::mt19937_64 random(5);
    for (const Call& c : calls) {
        expectNoAllocations(c, random);
    }
}

TEST_F(SteadyStateAllocation, SlidingWindowDifferenceAndPointingSegmentsAllocateNothing)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    // Type 18 of both subtypes: a circular orbit every 60 s over [0, 50000] s, window 8.
    std::vector<double> epochs;
    std::vector<double> hermite;
    std::vector<double> lagrange;
    // Steps of 60 s starting ten packets before the coverage and ending at 50580 s, nine past its
    // end. A window of 8 therefore finds four packets on either side even at 0 and 50000 s.
    for (double et = -600.0; et <= 50600.0; et += 60.0) {
        const double c = std::cos(1e-3 * et);
        const double s = std::sin(1e-3 * et);
        epochs.push_back(et);
        // Subtype 1 packets are position and velocity, six words.
        lagrange.insert(lagrange.end(), { 7000.0 * c, 7000.0 * s, 0.0, -7.0 * s, 7.0 * c, 0.0 });
        // Subtype 0 packets are twelve words: position and its derivative, then velocity and its
        // derivative. The acceleration is 7000 * 1e-3 * 1e-3 = 7e-3 km/s² towards the centre.
        hermite.insert(hermite.end(),
            { 7000.0 * c, 7000.0 * s, 0.0, -7.0 * s, 7.0 * c, 0.0, -7.0 * s, 7.0 * c, 0.0, -7e-3 * c, -7e-3 * s, 0.0 });
    }
    testsupport::DafWriter spk("DAF/SPK", 2, 6);
    spk.addArray({ 0.0, 50000.0 }, { -180, 399, 1, 18 }, "TYPE 18", testsupport::type18Words(0, 8, epochs, hermite));
    spk.addArray({ 0.0, 50000.0 }, { -181, 399, 1, 18 }, "TYPE 18", testsupport::type18Words(1, 8, epochs, lagrange));
    // Type 21: Cassini's type 1 segments with 25 terms a difference line.
    std::unique_ptr<spice::DafFile> cassini
        = testsupport::openDafFile(testsupport::spiceDataFile("spiceypytestkernels/130212AP_SK_13043_13058.bsp"));
    ASSERT_NE(cassini, nullptr);
    for (const spice::DafSummary& summary : cassini->summaries()) {
        // Both addresses belong to the segment, hence the added 1.
        const std::int64_t size = summary.lastAddress() - summary.firstAddress() + 1;
        std::vector<double> type1(static_cast<std::size_t>(size));
        ASSERT_TRUE(cassini->readDoubles(summary.firstAddress(), size, type1.data()));
        // Coverage, target, centre and frame are carried over and only the type changes, so body
        // -82 is asked for just as in the type 1 test. A type 1 line of 15 terms has 4 * 15 + 11 =
        // 71 words; one of 25 terms has 4 * 25 + 11 = 111.
        spk.addArray({ summary.doubles[0], summary.doubles[1] },
            { summary.integers[0], summary.integers[1], summary.integers[2], 21 }, "TYPE 21",
            testsupport::type21FromType1(type1, 25));
    }
    ASSERT_TRUE(load(writeFile("written.bsp", spk.bytes()))) << takeError().longMessage;

    // C-kernel types 1, 5 (each subtype a structure of its own) and 6: a turn
    // about z, packets every 10 s over [0, 5000] s, on a clock of 256 ticks a
    // second; binary PCK type 20: the Earth turning, records of a day.
    std::string frames = "KPL/FK\n\\begindata\nSCLK_DATA_TYPE_900 = 1\nSCLK01_N_FIELDS_900 = 2\n"
                         "SCLK01_MODULI_900 = ( 4294967296 256 )\nSCLK01_OFFSETS_900 = ( 0 0 )\n"
                         "SCLK01_COEFFICIENTS_900 = ( 0 @2000-JAN-01/12:00 1 )\n";
    for (int k = 1; k <= 6; ++k) {
        const std::string code = std::to_string(-900000 - k);
        const std::string name = "BUS_" + std::to_string(k);
        // Class 3 marks a C-kernel frame, the class id names the pointing to look up, and
        // CK_..._SCLK ties that pointing to clock -900. Codes run from -900001 for BUS_1 to
        // -900006 for BUS_6.
        frames += "FRAME_" + name + " = " + code + "\nFRAME_" + code + "_NAME = '" + name + "'\nFRAME_" + code
            + "_CLASS = 3\nFRAME_" + code + "_CLASS_ID = " + code + "\nCK_" + code + "_SCLK = -900\n";
    }
    // The clock starts at tick 0 at J2000 and runs at rate 1, so ticks are simply ET * 256; the
    // packets below rely on that.
    ASSERT_TRUE(load(writeFile("frames.tf", frames + "\\begintext\n")));
    std::vector<testsupport::PointingInstance> instances;
    std::vector<testsupport::PointingPacket> packets;
    // 509 packets, the one for time et at index (et + 40) / 10. Four of them lie beyond each end
    // of the coverage, half a window of 8.
    for (double et = -40.0; et <= 5040.0; et += 10.0) {
        const double rate = 1e-3;
        const Eigen::Quaterniond q(Eigen::AngleAxisd(-rate * et, Eigen::Vector3d::UnitZ()));
        instances.push_back({ et * 256.0, q, Eigen::Vector3d(0.0, 0.0, rate) });
        testsupport::PointingPacket packet { et * 256.0, q, Eigen::Vector4d::Zero(), Eigen::Vector3d(0.0, 0.0, rate),
            Eigen::Vector3d::Zero() };
        packet.attitudeRate << -0.5 * rate * q.z(), 0.0, 0.0, 0.5 * rate * q.w();
        packets.push_back(packet);
    }
    testsupport::DafWriter ck("DAF/CK", 2, 6);
    // Coverage in a C-kernel is given in ticks: 5000 s * 256 = 1280000.
    const std::vector<double> stretch = { 0.0, 5000.0 * 256.0 };
    ck.addArray(stretch, { -900001, 1, 1, 1 }, "TYPE 1", testsupport::discretePointingWords(instances, true));
    for (int subtype = 0; subtype <= 3; ++subtype) {
        // Subtypes 0 to 3 become ids -900002 to -900005, the frames BUS_2 to BUS_5. A single
        // interval start puts the packets into one interpolation interval, and 1 / 256 is the
        // length of a tick in seconds.
        ck.addArray(stretch, { -900002 - subtype, 1, 5, 1 }, "TYPE 5",
            testsupport::slidingWindowPointingWords(packets, { packets.front().ticks }, subtype, 8, 1.0 / 256.0));
    }
    // The halves overlap around the boundary at 2500 s: the first ends at 2550 s and the second
    // starts at 2410 s. Each then has packets on both sides of the boundary and can fill its
    // window there.
    const std::vector<testsupport::PointingPacket> first(packets.begin(), packets.begin() + 260);
    const std::vector<testsupport::PointingPacket> second(packets.begin() + 245, packets.end());
    // The mini-segments use subtypes 0 and 3, so random times keep switching between packets of
    // different layouts. Two of them need three boundaries, again in ticks.
    ck.addArray(stretch, { -900006, 1, 6, 1 }, "TYPE 6",
        testsupport::piecewisePointingWords(
            { { first, 0, 8, 1.0 / 256.0 }, { second, 3, 8, 1.0 / 256.0 } }, { 0.0, 2500.0 * 256.0, stretch[1] }, 1));
    ASSERT_TRUE(load(writeFile("written.bc", ck.bytes()))) << takeError().longMessage;
    // Angles in radians for the three axes, with velocity() the exact derivative of position().
    // Just the third angle moves, by about 6.3 rad a day, a little over one turn.
    struct EarthTurning {
        double position(int axis, double et) const { return axis == 2 ? 7.292115e-5 * et : (axis == 1 ? 1.5 : 0.0); }
        double velocity(int axis, double) const { return axis == 2 ? 7.292115e-5 : 0.0; }
    };
    testsupport::ChebyshevCoverage days;
    days.initialDay = kJ2000JulianDate;
    days.initialFraction = 0.0;
    days.intervalDays = 1.0;
    days.count = 30;
    // A binary PCK summary has five integers, one fewer than an SPK, because an orientation has no
    // centre.
    testsupport::DafWriter pck("DAF/PCK", 2, 5);
    // 3000 is the class id under which ITRF93 is looked up, so the last call below reads this
    // segment.
    pck.addArray({ days.start(), days.stop() }, { 3000, 1, 20 }, "TYPE 20",
        testsupport::type20Words(EarthTurning(), days, 6, 1.0, 1.0));
    ASSERT_TRUE(load(writeFile("written.bpc", pck.bytes()))) << takeError().longMessage;

    const Call calls[] = {
        { "spkgeo_c, type 18 subtype 0", 0.0, 50000.0,
            [](double et) {
                double state[6];
                double lightTime;
                spkgeo_c(-180, et, "J2000", 399, state, &lightTime);
            } },
        { "spkgeo_c, type 18 subtype 1", 0.0, 50000.0,
            [](double et) {
                double state[6];
                double lightTime;
                spkgeo_c(-181, et, "J2000", 399, state, &lightTime);
            } },
        { "spkgeo_c, type 21", 413899200.0, 415195200.0,
            [](double et) {
                double state[6];
                double lightTime;
                spkgeo_c(-82, et, "J2000", 6, state, &lightTime);
            } },
        // Discrete pointing is given at its instances only.
        { "sxform_c, C-kernel type 1", 0.0, 5000.0,
            [](double et) {
                double transform[6][6];
                // Rounds to the nearest packet: 1234.5 becomes 1230. A time between instances has
                // no discrete pointing and would signal.
                sxform_c("BUS_1", "J2000", 10.0 * std::round(et / 10.0), transform);
            } },
        { "sxform_c, C-kernel type 5 subtype 0", 0.0, 5000.0,
            [](double et) {
                double transform[6][6];
                sxform_c("BUS_2", "J2000", et, transform);
            } },
        { "pxform_c, C-kernel type 5 subtype 1", 0.0, 5000.0,
            [](double et) {
                double rotation[3][3];
                pxform_c("BUS_3", "J2000", et, rotation);
            } },
        { "sxform_c, C-kernel type 5 subtype 2", 0.0, 5000.0,
            [](double et) {
                double transform[6][6];
                sxform_c("BUS_4", "J2000", et, transform);
            } },
        { "sxform_c, C-kernel type 5 subtype 3", 0.0, 5000.0,
            [](double et) {
                double transform[6][6];
                sxform_c("BUS_5", "J2000", et, transform);
            } },
        { "sxform_c, C-kernel type 6", 0.0, 5000.0,
            [](double et) {
                double transform[6][6];
                sxform_c("BUS_6", "J2000", et, transform);
            } },
        { "sxform_c, binary PCK type 20", 0.0, 29.0 * 86400.0,
            [](double et) {
                // Ends a day before the 30 days of coverage do.
                double transform[6][6];
                sxform_c("ITRF93", "J2000", et, transform);
            } },
    };
    std::mt19937_64 random(18);
    for (const Call& c : calls) {
        expectNoAllocations(c, random);
    }
}

// A segment whose data do not make a reader fails every call with the error
// of the first, and the calls after the first read and allocate nothing: a
// view asks for each broken body's state in every frame, for as long as the
// program runs.
TEST_F(SteadyStateAllocation, SegmentsThatCannotBeReadFailAgainWithoutAllocating)
{
    // Two records of 1000 s with positions of degree 2, for SPK type 2 and
    // binary PCK type 2 alike; the directory's word `fromEnd` (1 for the
    // record count) set to `value`.
    const std::vector<double> records = { 500.0, 500.0, 7000.0, 1.0, 0.1, 10.0, 7.0, 0.0, 20.0, 0.0, 0.0, 1500.0, 500.0,
        7001.0, 1.0, 0.1, 17.0, 7.0, 0.0, 20.0, 0.0, 0.0 };
    // Builds the same sound records with one directory word changed. Counted from the end, 1 is
    // the record count, 2 the record size, 3 the interval and 4 the first epoch.
    auto withDirectory = [&](std::size_t fromEnd, double value) {
        std::vector<double> words = records;
        // Starts at ET 0 with intervals of 1000 s; a record is 2 + 3 axes * 3 coefficients = 11
        // words, and two of them make the 22 above.
        words.insert(words.end(), { 0.0, 1000.0, 11.0, 2.0 });
        words[words.size() - fromEnd] = value;
        return words;
    };
    struct Case {
        // Also the segment's name in the file, so the error can be checked for naming the right
        // segment.
        const char* what;
        int body; // SPK target, or the PCK frame class of ITRF93
        int type;
        std::vector<double> words;
        const char* shortMessage;
    };
    // The large counts ask for far more than is there: 1e15 records of 11 words against a segment
    // of 26. In the type 99 case the directory word is set to the value it already had, so the
    // type alone is at fault.
    const Case cases[] = {
        { "record count 1e15", -101, 2, withDirectory(1, 1e15), "SPICE(INVALIDSEGMENT)" },
        { "record size 1e9", -102, 2, withDirectory(2, 1e9), "SPICE(INVALIDSEGMENT)" },
        { "interval of 0 s", -103, 2, withDirectory(3, 0.0), "SPICE(INVALIDSEGMENT)" },
        { "interval of NaN s", -104, 2, withDirectory(3, std::nan("")), "SPICE(INVALIDSEGMENT)" },
        { "infinite first epoch", -105, 2, withDirectory(4, std::numeric_limits<double>::infinity()),
            "SPICE(INVALIDSEGMENT)" },
        { "type not read", -106, 99, withDirectory(1, 2.0), "SPICE(SPKTYPENOTSUPP)" },
        { "binary PCK, interval of 0 s", 3000, 2, withDirectory(3, 0.0), "SPICE(INVALIDSEGMENT)" },
    };
    testsupport::DafWriter spk("DAF/SPK", 2, 6);
    testsupport::DafWriter pck("DAF/PCK", 2, 5);
    for (const Case& c : cases) {
        // A positive body is a binary PCK class id, and the spacecraft-like negative ones go into
        // the SPK file; ask() below makes the same split.
        if (c.body > 0) {
            pck.addArray({ 0.0, 2000.0 }, { c.body, 1, c.type }, c.what, c.words);
        } else {
            spk.addArray({ 0.0, 2000.0 }, { c.body, 399, 1, c.type }, c.what, c.words);
        }
    }
    ASSERT_TRUE(load(writeFile("broken.bsp", spk.bytes()))) << takeError().longMessage;
    ASSERT_TRUE(load(writeFile("broken.bpc", pck.bytes()))) << takeError().longMessage;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int body = c.body;
        const auto ask = [body](double et) {
            if (body > 0) {
                double rotation[3][3];
                pxform_c("ITRF93", "J2000", et, rotation);
            } else {
                double state[6];
                double lightTime;
                spkgeo_c(body, et, "J2000", 399, state, &lightTime);
            }
        };
        // The first call finds the defect and may allocate while it builds the message, so it
        // stays outside the count.
        ask(100.0);
        const std::string first = expectError(c.shortMessage);
        EXPECT_NE(first.find(c.what), std::string::npos) << first;

        constexpr int kCalls = 200;
        int failures = 0;
        const std::size_t before = g_allocations;
        for (int i = 0; i < kCalls; ++i) {
            // Times 0 to 1990 s stay within the coverage and reach both records, so the calls fail
            // on the segment and not for want of data.
            ask(10.0 * i);
            failures += failed_c() ? 1 : 0;
            // Without the reset the error would stay set, and failed_c() would report it again for
            // calls that did not fail themselves.
            reset_c();
        }
        EXPECT_EQ(g_allocations - before, 0u);
        // Zero allocations would also follow from calls that quietly returned, so each of the 200
        // must have signalled.
        EXPECT_EQ(failures, kCalls);
        ask(1900.0);
        // The text must match word for word although the epoch asked for went from 100 to 1900 s,
        // so the message cannot depend on the time of the call.
        EXPECT_EQ(expectError(c.shortMessage), first);
    }
}
