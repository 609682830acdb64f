#include "app/catalog/json_reader.h"

#include <QByteArray>
#include <QVariant>

#include <cstddef>
#include <cstdint>

// Parses the bytes as a catalog's text and walks the tree it gives.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QVariant value;
    JsonError error;
    if (parseJson(bytes, &value, &error)) {
        (void)value.toMap().keys();
    } else if (error.line < 1 || error.message.isEmpty()) {
        __builtin_trap();
    }
    return 0;
}
