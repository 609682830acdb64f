#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavril {

// Helpers shared by the two OBJ readers: each line is cut at its first "#"
// and split at spaces, tabs, carriage returns and line feeds.
namespace objtext {

std::vector<std::string> tokenize(const std::string& line);

// A number read as the C library's "%f" reads it from the start of the token
// (characters after the number are ignored); nullopt when none starts it.
std::optional<float> readFloat(const std::string& token);

// Reads numbers and literal characters as sscanf does with a pattern made of
// "%d" and single characters (pattern "d/d/d" reads "%d/%d/%d") and returns
// how many numbers it read before the first mismatch. Numbers outside the
// 32-bit range are read as they are (through strtoll, saturating at 64
// bits), so that callers can refuse them instead of wrapping.
int scanIntegers(const std::string& token, const char* pattern, std::int64_t* values);

} // namespace objtext

} // namespace tavril
