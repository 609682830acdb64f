#include "app/observations/orbit_list_files.h"
#include "fuzz/fuzz_support.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

// Loads the input as each of the three asteroid orbit lists; every orbit a
// reader lets through must make a finite vertex record and bounding radius.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::silenceDiagnostics();
    const QString path = fuzzsupport::writeInputFile(data, size);
    for (auto* load : { &loadAstorbFile, &loadBinaryAstorbFile, &loadBinaryKeplerianOrbitFile }) {
        const auto swarm = load(path, MaxOrbitListRecords, nullptr);
        if (!swarm) {
            continue;
        }
        if (!std::isfinite(swarm->boundingSphereRadius()) || !std::isfinite(swarm->epoch())) {
            __builtin_trap();
        }
        for (const KeplerianSwarm::OrbitRecord& record : swarm->orbits()) {
            for (float value : record) {
                if (!std::isfinite(value)) {
                    __builtin_trap();
                }
            }
            if (!(record[0] > 0.0f) || !(record[1] >= 0.0f) || !(record[1] < 1.0f)) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
