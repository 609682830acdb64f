/*
 * Pulls one object after another out of an in-memory device and translates each before the next is
 * read. The first value that is not a map ends the run, which is how both the end of the input and
 * a failed read must show themselves here.
 */
#include "app/catalog/ssc_parser.h"
#include "app/catalog/ssc_translation.h"
#include "fuzz/fuzz_support.h"

#include <QBuffer>
#include <QByteArray>
#include <QVariantMap>

#include <cstddef>
#include <cstdint>

// Reads every object and translates it, as the ssc catalog reader does.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool silenced = (fuzzsupport::silenceDiagnostics(), true);
    static_cast<void>(silenced);

    // fromRawData does not copy, so data has to outlive the buffer and the parser.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    SscParser parser(&buffer);
    for (;;) {
        const QVariant object = parser.readObject();
        if (object.type() != QVariant::Map) {
            break;
        }
        QVariantMap map = object.toMap();
        translateSscObject(map);
    }
    return 0;
}
