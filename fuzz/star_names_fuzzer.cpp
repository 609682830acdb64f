#include "app/catalog/star_names_file.h"
#include "fuzz/fuzz_support.h"

#include <QByteArray>

#include <cmath>
#include <cstddef>
#include <cstdint>

// Reads the input as a star names list against a few stars (one with an
// identifier above 2^31) and checks every label it gave.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::silenceDiagnostics();
    static const tavril::CountedPtr<tavril::StarCatalog> catalog = [] {
        auto stars = tavril::makeCounted<tavril::StarCatalog>();
        stars->addStar(42u, 0.5f, -0.2f, 2.0f, 0.1f);
        stars->addStar(1027775949u, 1.7678f, -0.2918f, -1.46f, 0.0f);
        stars->addStar(3000000001u, 3.0f, 1.2f, 12.0f, 1.5f);
        stars->buildCatalogIndex();
        return stars;
    }();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const auto layer = readStarNames(bytes, *catalog);
    if (layer) {
        for (const tavril::SkyLabelLayer::SkyLabel& label : layer->labels()) {
            if (label.text.empty() || label.text[0] != ' ' || std::fabs(label.position.norm() - 0.99f) > 1e-5f) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
