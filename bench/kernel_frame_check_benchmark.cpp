// What the catalog loader adds to loading a frame kernel and to each SPICE
// frame an item names, with the kernels of a mission loaded (Cassini's frames,
// instruments, clock and the planets' constants):
//   loadFrameKernel: loading and unloading Cassini's frame kernel, for scale;
//   builtInFrameRedefinitions: the look for built-in frames defined again,
//     made once before and once after each kernel a catalog names;
//   spiceFrameFault: the check of a C-kernel instrument frame fixed on the
//     spacecraft, and of the first frame of a chain of 100 fixed-offset frames.

#include "app/ephemeris/spice_frame.h"
#include "bench/spice_kernels.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::vector<const char*> kMission { "cspyce/cas_v40.tf", "cspyce/cas_iss_v10.ti", "cspyce/cas00171.tsc",
    "cspyce/pck00010.tpc" };

void loadFrameKernel(benchmark::State& state)
{
    bench::SharedKernels kernels(state, kMission);
    if (!kernels.loaded()) {
        return;
    }
    const std::string path = std::string(ORRELIS_SHARED_DATA_DIR) + "/spice/picante/kernels/fk/cas_v37.tf";
    for (auto _ : state) {
        furnsh_c(path.c_str());
        unload_c(path.c_str());
    }
    bench::reportFailure(state, "furnsh_c");
}

void redefinitions(benchmark::State& state)
{
    bench::SharedKernels kernels(state, kMission);
    if (!kernels.loaded()) {
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(builtInFrameRedefinitions());
    }
    bench::reportFailure(state, "builtInFrameRedefinitions");
}

void frameFault(benchmark::State& state, const char* frame)
{
    bench::SharedKernels kernels(state, kMission);
    if (!kernels.loaded()) {
        return;
    }
    // A chain of 100 identity offsets down to J2000, put into the pool as a frame kernel would.
    std::string chain = "KPL/FK\n\\begindata\n";
    for (int i = 1; i <= 100; ++i) {
        const std::string code = std::to_string(1500000 + i);
        const std::string next = i == 100 ? "J2000" : "CHAIN_" + std::to_string(i + 1);
        chain += "FRAME_CHAIN_" + std::to_string(i) + " = " + code + "\nFRAME_" + code + "_NAME = 'CHAIN_"
            + std::to_string(i) + "'\nFRAME_" + code + "_CLASS = 4\nFRAME_" + code + "_CLASS_ID = " + code
            + "\nTKFRAME_" + code + "_RELATIVE = '" + next + "'\nTKFRAME_" + code + "_SPEC = 'MATRIX'\nTKFRAME_"
            + code + "_MATRIX = ( 1 0 0 0 1 0 0 0 1 )\n";
    }
    chain += "\\begintext\n";
    char path[] = "/tmp/kernel_frame_check_benchmark_XXXXXX";
    const int descriptor = mkstemp(path);
    FILE* file = descriptor < 0 ? nullptr : fdopen(descriptor, "w");
    if (file == nullptr) {
        state.SkipWithError("cannot write the chain's frame kernel");
        return;
    }
    std::fputs(chain.c_str(), file);
    std::fclose(file);
    furnsh_c(path);
    for (auto _ : state) {
        benchmark::DoNotOptimize(spiceFrameFault(frame));
    }
    bench::reportFailure(state, "spiceFrameFault");
    unload_c(path);
    std::remove(path);
}

} // namespace

BENCHMARK(loadFrameKernel)->Unit(benchmark::kMicrosecond);
BENCHMARK(redefinitions)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(frameFault, instrument, "CASSINI_ISS_NAC")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(frameFault, chain_of_100, "CHAIN_1")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
