#include "bench/spice_kernels.h"

namespace {

// One real segment of each kind the program meets most: a type 2 segment (the
// Earth-Moon barycentre relative to the solar system barycentre in DE405), a
// type 1 segment (Cassini relative to the Saturn barycentre, modified
// difference arrays) and a type 13 segment (1441 states of a spacecraft
// relative to the Earth), with the coverage the times are taken from.
struct Case {
    const char* file;
    int target;
    int observer;
    double start;
    double stop;
};

const Case kType1 { "spiceypytestkernels/130212AP_SK_13043_13058.bsp", -82, 6, 413899200.0, 415195200.0 };
const Case kType2 { "spiceypytestkernels/de405s_littleendian.bsp", 3, 0, -94651137.8, 315662463.1 };
const Case kType2BigEndian { "spiceypytestkernels/de405s_bigendian.bsp", 3, 0, -94651137.8, 315662463.1 };
const Case kType13 { "anise/variable-seg-size-hermite.bsp", -200000, 399, 723106869.2, 723193269.1 };
const Case kType10 { "curryer/tests/data/ctim/ctim_v01.tle.spk.20230420.bsp", -152950, 399, 735184426.5, 735429623.0 };

void spkgeo(benchmark::State& state, const Case& c, bench::TimeOrder order)
{
    bench::SharedKernels kernels(state, { c.file });
    if (!kernels.loaded()) {
        return;
    }
    bench::TimeSequence times(order, c.start, c.stop);
    double values[6];
    double lightTime = 0.0;
    for (auto _ : state) {
        spkgeo_c(c.target, times.next(), "J2000", c.observer, values, &lightTime);
        benchmark::DoNotOptimize(values);
    }
    bench::reportFailure(state, "spkgeo_c");
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK_CAPTURE(spkgeo, type1_in_order, kType1, bench::TimeOrder::InOrder);
BENCHMARK_CAPTURE(spkgeo, type1_random, kType1, bench::TimeOrder::Random);
BENCHMARK_CAPTURE(spkgeo, type2_in_order, kType2, bench::TimeOrder::InOrder);
BENCHMARK_CAPTURE(spkgeo, type2_random, kType2, bench::TimeOrder::Random);
BENCHMARK_CAPTURE(spkgeo, type2_big_endian_random, kType2BigEndian, bench::TimeOrder::Random);
BENCHMARK_CAPTURE(spkgeo, type13_in_order, kType13, bench::TimeOrder::InOrder);
BENCHMARK_CAPTURE(spkgeo, type13_random, kType13, bench::TimeOrder::Random);
BENCHMARK_CAPTURE(spkgeo, type10_in_order, kType10, bench::TimeOrder::InOrder);
BENCHMARK_CAPTURE(spkgeo, type10_random, kType10, bench::TimeOrder::Random);

BENCHMARK_MAIN();
