#include "app/catalog/radiation_exposure_table.h"
#include "fuzz/fuzz_support.h"

// Reads the input as a ".rad" file and interpolates what it gives, as the
// panels and the plots would.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool silenced = (fuzzsupport::silenceDiagnostics(), true);
    static_cast<void>(silenced);

    const QString path = fuzzsupport::writeInputFile(data, size);
    const tavril::CountedPtr<RadiationExposureTable> table = loadRadiationExposureFile(path);
    if (!table || table->samples().empty()) {
        return 0;
    }
    const double first = table->samples().front().time;
    const double last = table->samples().back().time;
    volatile double sink = 0.0;
    for (double t : { first - 1.0, first, 0.5 * first + 0.5 * last, last, last + 1.0 }) {
        sink = table->instantExposure(t) + table->totalExposure(t) + double(table->colorAt(t).red());
    }
    static_cast<void>(sink);
    return 0;
}
