// The calls the program makes for every SPICE-driven body and frame in every
// frame allocate nothing once their data are in use, even when each call
// lands on a record not read before (as after a jump in time). This binary
// counts every allocation through a replaced global operator new.

#include "SpiceUsr.h"

#include "spice/spacecraft_clock.h"

#include "tests/support/spice_toolkit_fixture.h"

#include <gtest/gtest.h>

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

class SteadyStateAllocation : public testsupport::SpiceToolkitFixture {
protected:
    bool loadData(const char* file) { return load(testsupport::spiceDataFile(file)); }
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
    // Each kind of call with the span its times are drawn from: SPK types 1,
    // 2 (either byte order) and 13, an output frame other than J2000, text
    // and binary PCK frames, and a C-kernel frame with a 16-character name.
    struct Call {
        const char* what;
        double start;
        double stop;
        void (*call)(double et);
    };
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
}
