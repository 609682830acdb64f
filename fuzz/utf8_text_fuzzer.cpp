#include "tavril/render/utf8_text_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Reads the input as UTF-8 text to its end, as the view's fonts read a name
// from a catalog; every character read is one to draw, never an invisible one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    tavril::Utf8TextReader reader(text);
    std::uint32_t code = 0;
    while (reader.next(code)) {
        if (tavril::isInvisibleCharacter(code)) {
            __builtin_trap();
        }
    }
    return 0;
}
