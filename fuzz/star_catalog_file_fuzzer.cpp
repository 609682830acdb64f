#include "app/catalog/star_catalog_file.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

// Loads the input as a star file and looks up every star it gave, as the
// constellation figures do.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::silenceDiagnostics();
    const auto catalog = loadStarCatalog(fuzzsupport::writeInputFile(data, size));
    if (catalog) {
        for (const tavril::StarRecord& star : catalog->stars()) {
            if (!catalog->findStar(star.identifier)) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
