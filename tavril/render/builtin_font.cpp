/*
 * Defines the font's array of text lines and its separate length.
 */
#include "tavril/render/builtin_font.h"

namespace tavril {

const char* const BuiltinFontLines[] = { "" };
const std::size_t BuiltinFontLineCount = 0;

} // namespace tavril
