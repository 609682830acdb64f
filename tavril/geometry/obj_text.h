#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace tavril {

// Helpers shared by the two OBJ readers: each line is cut at its first "#"
// and split at spaces, tabs, carriage returns and line feeds.
namespace objtext {

std::vector<std::string> tokenize(const std::string& line);

// Longer lines end reading: statements are a few dozen bytes, and a file
// without line ends would otherwise be read into one string.
constexpr std::size_t MaxLineBytes = 1u << 16;

enum class LineRead { Tokens, End, TooLong };

// Reads lines up to the next one with tokens and returns Tokens with them in
// `tokens`; every line read counts in lineNumber, which then numbers the
// returned line. End at the end of the stream; TooLong, with lineNumber
// numbering it, for a line of more than MaxLineBytes bytes, which is not
// read further.
LineRead readTokenLine(std::istream& in, std::uint64_t& lineNumber, std::vector<std::string>& tokens);

// The reader's error for a TooLong line.
std::string lineTooLongMessage();

// Opens a regular file for reading; false for anything else (a FIFO would
// block, a directory reads as nothing) or a file that cannot be opened.
// `size`, when given, receives the file's size in bytes.
bool openRegularFile(const std::string& path, std::ifstream& in, std::uint64_t* size = nullptr);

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
