/*
 * Streams the input through the tokenizer from an in-memory device and drops the tokens. Both the
 * end of the stream and an error finish the loop, so every input must lead to one of the two.
 */
#include "app/catalog/text_tokenizer.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Reads every token, as the catalog readers that stream it do.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TextTokenizer tokenizer(&buffer);
    for (;;) {
        const TextTokenizer::TokenKind kind = tokenizer.nextToken();
        if (kind == TextTokenizer::EndOfStream || kind == TextTokenizer::Error) {
            break;
        }
    }
    return 0;
}
