#include "fuzz/fuzz_support.h"
#include "tavril/geometry/atmosphere.h"
#include "tavril/render/data_chunk.h"
#include "tavril/scene/counted_ptr.h"

#include <cstddef>
#include <cstdint>

// Reads the input as a scattering table file and, when it is accepted, reads
// back every parameter the drawing uses.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool silenced = [] {
        fuzzsupport::silenceDiagnostics();
        return true;
    }();
    static_cast<void>(silenced);
    const auto chunk = tavril::makeCounted<tavril::DataChunk>(data, size);
    const tavril::CountedPtr<tavril::Atmosphere> atmosphere = tavril::Atmosphere::loadAtmScat(*chunk);
    if (atmosphere) {
        volatile float sink = atmosphere->atmosphereHeight() + atmosphere->computeColor(100000.0f).red();
        for (float value : atmosphere->scatterTable()) {
            sink = sink + value;
        }
        static_cast<void>(sink);
    }
    return 0;
}
