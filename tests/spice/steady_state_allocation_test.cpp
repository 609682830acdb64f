// The calls the program makes for every SPICE-driven body and frame in every
// frame allocate nothing once their data are in use, even when each call
// lands on a record not read before (as after a jump in time). This binary
// counts every allocation through a replaced global operator new.

#include "SpiceUsr.h"

#include "spice/spacecraft_clock.h"

#include "tests/support/daf_writer.h"
#include "tests/support/spice_toolkit_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <random>

namespace {

std::size_t g_allocations = 0;

void* allocate(std::size_t size, std::size_t alignment = 0)
{
    ++g_allocations;
    if (size == 0) {
        size = 1;
    }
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
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept
{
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
    double start;
    double stop;
    void (*call)(double et);
};

class SteadyStateAllocation : public testsupport::SpiceToolkitFixture {
protected:
    bool loadData(const char* file) { return load(testsupport::spiceDataFile(file)); }

    static void expectNoAllocations(const Call& c, std::mt19937_64& random)
    {
        SCOPED_TRACE(c.what);
        std::uniform_real_distribution<double> time(c.start, c.stop);
        // The first calls through the span make every segment's reader and read the constants.
        for (int i = 0; i <= 200; ++i) {
            c.call(c.start + (c.stop - c.start) * i / 200.0);
        }
        ASSERT_FALSE(failed_c()) << takeError().longMessage;
        double times[200];
        for (double& et : times) {
            et = time(random);
        }
        const std::size_t before = g_allocations;
        for (double et : times) {
            c.call(et);
        }
        EXPECT_EQ(g_allocations - before, 0u);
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
    ASSERT_EQ(spice::SpacecraftClock::find(-82, cassini, missing), spice::LinkStatus::Linked) << missing.reason;
    const double attitudeStart = cassini->etFromTicks(304593554336.0);
    // SPK types 1, 2 (either byte order) and 13, an output frame other than
    // J2000, text and binary PCK frames, and a C-kernel frame with a
    // 16-character name.
    const Call calls[] = {
        { "spkgeo_c, type 1", 413899200.0, 415195200.0,
            [](double et) {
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
                spkgeo_c(-200000, et, "IAU_EARTH", 399, state, &lightTime);
            } },
        { "pxform_c, IAU_EARTH", -3e9, 3e9,
            [](double et) {
                double rotation[3][3];
                pxform_c("IAU_EARTH", "J2000", et, rotation);
            } },
        { "sxform_c, ITRF93", 0.0, 5.7e8,
            [](double et) {
                double transform[6][6];
                sxform_c("ITRF93", "J2000", et, transform);
            } },
        { "pxform_c, ITRF93 to IAU_EARTH", 0.0, 5.7e8,
            [](double et) {
                double rotation[3][3];
                pxform_c("ITRF93", "IAU_EARTH", et, rotation);
            } },
        { "sxform_c, CASSINI_SC_COORD", attitudeStart, attitudeStart + 3600.0,
            [](double et) {
                double transform[6][6];
                sxform_c("CASSINI_SC_COORD", "J2000", et, transform);
            } },
    };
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
            type20.insert(type20.end(), { 1.0 + axis, 0.1, 0.01, 1e-3, 1e-4, 1e-5, 100.0 * r });
        }
    }
    type20.insert(type20.end(), { 1.0, 1.0, 2451545.0, 0.0, 1000.0 / 86400.0, 21.0, 50.0 });
    // Type 19: 20 intervals of 2500 s, each a padded mini-segment of subtype 2 with 8 packets.
    std::vector<double> type19;
    std::vector<double> boundaries;
    std::vector<double> pointers;
    for (int k = 0; k < 20; ++k) {
        pointers.push_back(double(type19.size() + 1));
        boundaries.push_back(2500.0 * k);
        std::vector<double> epochs;
        for (int i = 0; i < 8; ++i) {
            const double et = 2500.0 * k - 500.0 + 500.0 * i;
            epochs.push_back(et);
            type19.insert(type19.end(),
                { 7000.0 * std::cos(1e-3 * et), 7000.0 * std::sin(1e-3 * et), 0.0, -7.0 * std::sin(1e-3 * et),
                    7.0 * std::cos(1e-3 * et), 0.0 });
        }
        type19.insert(type19.end(), epochs.begin(), epochs.end());
        type19.insert(type19.end(), { 2.0, 4.0, 8.0 });
    }
    pointers.push_back(double(type19.size() + 1));
    boundaries.push_back(50000.0);
    type19.insert(type19.end(), boundaries.begin(), boundaries.end());
    type19.insert(type19.end(), pointers.begin(), pointers.end());
    type19.insert(type19.end(), { 1.0, 20.0 });
    testsupport::DafWriter writer("DAF/SPK", 2, 6);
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
                spkgeo_c(-152950, et, "J2000", 399, state, &lightTime);
            } },
    };
    std::mt19937_64 random(5);
    for (const Call& c : calls) {
        expectNoAllocations(c, random);
    }
}
