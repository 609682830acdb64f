#include "app/catalog/catalog_loader.h"
#include "app/catalog/json_reader.h"

#include <QByteArray>
#include <QVariant>

#include <cstddef>
#include <cstdint>

// Parses the bytes as a catalog's text, with its comments removed as the
// loader removes them, and walks the tree and the repeated keys it gives.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QVariant value;
    JsonError error;
    JsonRepeatedKeys repeats;
    if (parseJson(removeCatalogComments(bytes), &value, &error, &repeats)) {
        (void)value.toMap().keys();
        if (repeats.count < repeats.listed.size() || repeats.listed.size() > kMaxListedRepeatedKeys) {
            __builtin_trap();
        }
        for (const JsonRepeatedKey& repeat : repeats.listed) {
            if (repeat.line < 1 || repeat.path.size() >= kMaxJsonNesting) {
                __builtin_trap();
            }
        }
    } else if (error.line < 1 || error.message.isEmpty() || !repeats.listed.isEmpty()) {
        __builtin_trap();
    }
    return 0;
}
