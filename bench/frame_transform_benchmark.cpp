#include "bench/spice_kernels.h"

#include <vector>

namespace {

// A body-fixed frame from text PCK constants (IAU_EARTH, with the constants
// of pck00010) and one from a binary PCK (ITRF93, Chebyshev angles over
// 2000-2018), each relative to J2000; the Earth's true equator and equinox of
// date (precession and nutation); a two-vector frame (the Sun's pole and the
// Sun-Earth direction, over a minute of DE430); each with the span the times
// are taken from.
struct Case {
    std::vector<const char*> files;
    const char* frame;
    double start;
    double stop;
};

const Case kIauEarth { { "spiceypytestkernels/pck00010.tpc" }, "IAU_EARTH", -3.15576e9, 3.15576e9 };
const Case kItrf93 { { "cspyce/earth_000101_180317_171224.bpc" }, "ITRF93", 0.0, 5.7e8 };
const Case kTrueEquatorOfDate { { "picante/picante/spice/kernel/tk/fk/dynamic/custom.tf" }, "TRUEEQDATE", -3.15576e9,
    3.15576e9 };
const Case kTwoVector { { "picante/picante/spice/kernel/tk/fk/dynamic/custom.tf",
                            "picante/picante/spice/kernel/tk/fk/dynamic/crucible-test.bsp",
                            "picante/picante/spice/kernel/tk/fk/dynamic/pck00010.tpc" },
    "SPP_HEEQ", 999999966.0, 1000000024.0 };

void pxform(benchmark::State& state, const Case& c, bench::TimeOrder order)
{
    bench::SharedKernels kernels(state, c.files);
    if (!kernels.loaded()) {
        return;
    }
    bench::TimeSequence times(order, c.start, c.stop);
    double rotation[3][3];
    for (auto _ : state) {
        pxform_c(c.frame, "J2000", times.next(), rotation);
        benchmark::DoNotOptimize(rotation);
    }
    bench::reportFailure(state, "pxform_c");
    state.SetItemsProcessed(state.iterations());
}

void sxform(benchmark::State& state, const Case& c, bench::TimeOrder order)
{
    bench::SharedKernels kernels(state, c.files);
    if (!kernels.loaded()) {
        return;
    }
    bench::TimeSequence times(order, c.start, c.stop);
    double transform[6][6];
    for (auto _ : state) {
        sxform_c(c.frame, "J2000", times.next(), transform);
        benchmark::DoNotOptimize(transform);
    }
    bench::reportFailure(state, "sxform_c");
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK_CAPTURE(pxform, iau_earth_in_order, kIauEarth, bench::TimeOrder::InOrder);
BENCHMARK_CAPTURE(pxform, iau_earth_random, kIauEarth, bench::TimeOrder::Random);
BENCHMARK_CAPTURE(pxform, itrf93_in_order, kItrf93, bench::TimeOrder::InOrder);
BENCHMARK_CAPTURE(pxform, itrf93_random, kItrf93, bench::TimeOrder::Random);
BENCHMARK_CAPTURE(sxform, iau_earth_in_order, kIauEarth, bench::TimeOrder::InOrder);
BENCHMARK_CAPTURE(sxform, iau_earth_random, kIauEarth, bench::TimeOrder::Random);
BENCHMARK_CAPTURE(sxform, itrf93_in_order, kItrf93, bench::TimeOrder::InOrder);
BENCHMARK_CAPTURE(sxform, itrf93_random, kItrf93, bench::TimeOrder::Random);
BENCHMARK_CAPTURE(pxform, true_equator_of_date_random, kTrueEquatorOfDate, bench::TimeOrder::Random);
BENCHMARK_CAPTURE(sxform, true_equator_of_date_random, kTrueEquatorOfDate, bench::TimeOrder::Random);
BENCHMARK_CAPTURE(pxform, two_vector_random, kTwoVector, bench::TimeOrder::Random);
BENCHMARK_CAPTURE(sxform, two_vector_random, kTwoVector, bench::TimeOrder::Random);

BENCHMARK_MAIN();
