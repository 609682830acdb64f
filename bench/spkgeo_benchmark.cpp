#include "SpiceUsr.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

// One segment each: a type 2 segment (the Earth-Moon barycentre relative to
// the solar system barycentre in DE405) and a type 13 segment (1441 states
// of a spacecraft relative to the Earth).
struct Case {
    const char* file;
    int target;
    int observer;
    double start;
    double stop;
};

const Case kType2 { "spiceypytestkernels/de405s_littleendian.bsp", 3, 0, -94651137.8, 315662463.1 };
const Case kType13 { "anise/variable-seg-size-hermite.bsp", -200000, 399, 723106869.2, 723193269.1 };

void spkgeo(benchmark::State& state, const Case& c)
{
    const std::string path = std::string(ORRELIS_SHARED_DATA_DIR) + "/spice/" + c.file;
    if (!std::filesystem::exists(path)) {
        state.SkipWithError(("the shared kernel " + path + " is absent").c_str());
        return;
    }
    char returnAction[] = "RETURN";
    char noMessages[] = "NONE";
    erract_c("SET", 0, returnAction);
    errprt_c("SET", 0, noMessages);
    furnsh_c(path.c_str());
    // A new time on each call, as when many frames are drawn: 37 s steps through the coverage.
    const double step = 37.0;
    double et = c.start;
    double position[6];
    double lightTime = 0.0;
    for (auto _ : state) {
        spkgeo_c(c.target, et, "J2000", c.observer, position, &lightTime);
        benchmark::DoNotOptimize(position);
        et += step;
        if (et > c.stop) {
            et = c.start;
        }
    }
    if (failed_c()) {
        state.SkipWithError("spkgeo_c failed");
        reset_c();
    }
    unload_c(path.c_str());
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK_CAPTURE(spkgeo, type2_chebyshev, kType2);
BENCHMARK_CAPTURE(spkgeo, type13_hermite, kType13);

BENCHMARK_MAIN();
