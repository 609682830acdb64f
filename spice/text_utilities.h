#pragma once

#include <string>
#include <vector>

namespace spice {

// Text helpers shared by the toolkit routines; ASCII only, like the toolkit.
std::string trim(const std::string& text);
std::string trimRight(const std::string& text);
std::string toUpper(std::string text);
// Splits at any run of the separator characters; no empty words.
std::vector<std::string> splitWords(const std::string& text, const char* separators);
// Upper case, no surrounding blanks, one blank between words: how the toolkit compares names.
std::string normalizeName(const std::string& text);
// Shortest decimal text that reads back as the same double.
std::string formatDouble(double value);

} // namespace spice
