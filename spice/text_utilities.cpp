/*
 * Small text functions that return new values and leave the caller's text alone. For trimming, a
 * blank is a space or a tab, so line ends stay.
 */
#include "spice/text_utilities.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace spice {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

std::string trim(const std::string& text)
{
    std::size_t begin = 0;
    while (begin < text.size() && isBlank(text[begin])) {
        ++begin;
    }
    std::size_t end = text.size();
    while (end > begin && isBlank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

std::string trimRight(const std::string& text)
{
    std::size_t end = text.size();
    while (end > 0 && isBlank(text[end - 1])) {
        --end;
    }
    return text.substr(0, end);
}

std::string toUpper(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

std::vector<std::string> splitWords(const std::string& text, const char* separators)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (std::strchr(separators, c) != nullptr) {
            if (!word.empty()) {
                words.push_back(word);
                word.clear();
            }
        } else {
            word += c;
        }
    }
    // The last word has no separator behind it, so it is added here.
    if (!word.empty()) {
        words.push_back(word);
    }
    return words;
}

std::string normalizeName(const std::string& text)
{
    std::string result;
    // Splitting drops outer spaces and folds runs, so "  Solar   system" gives "SOLAR SYSTEM"; a
    // tab stays part of its word.
    for (const std::string& word : splitWords(text, " ")) {
        if (!result.empty()) {
            result += ' ';
        }
        result += word;
    }
    return toUpper(result);
}

std::string formatDouble(double value)
{
    char buffer[32];
    // Seventeen significant digits bring back every finite double, so 17 is the last try. 0.1
    // stops at 15 digits, 0.1 + 0.2 needs all 17. A NaN equals nothing and leaves with the
    // 17-digit form.
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
        if (std::strtod(buffer, nullptr) == value) {
            break;
        }
    }
    return buffer;
}

} // namespace spice
