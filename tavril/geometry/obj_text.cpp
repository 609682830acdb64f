/*
 * Splits OBJ and MTL text into tokens and reads numbers out of them. readTokenLine takes bytes
 * straight from the stream's buffer, tokenizes each line and stops at the first that yields a
 * token; readFloat and scanIntegers then parse single tokens. Nothing is remembered between calls
 * except the C locale, which is created on first use and kept.
 */
#include "tavril/geometry/obj_text.h"

#include <cerrno>
#include <cstdlib>
#include <locale.h>
#include <sys/stat.h>

namespace tavril::objtext {

namespace {

// Numbers in OBJ and MTL files use a decimal point whatever the user's locale.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

std::vector<std::string> tokenize(const std::string& line)
{
    static const char* const separators = " \t\r\n";
    std::vector<std::string> tokens;
    // npos is the largest size, so without a "#" the minimum is the line's length. "Kd 1 # red"
    // ends at 5.
    const std::string::size_type end = std::min(line.find('#'), line.size());
    std::string::size_type position = 0;
    while (position < end) {
        const std::string::size_type start = line.find_first_not_of(separators, position);
        if (start == std::string::npos || start >= end) {
            break;
        }
        std::string::size_type stop = line.find_first_of(separators, start);
        // A "#" inside a word cuts it: "a#b c" gives the single token "a".
        stop = std::min(stop == std::string::npos ? end : stop, end);
        tokens.emplace_back(line, start, stop - start);
        position = stop;
    }
    return tokens;
}

LineRead readTokenLine(std::istream& in, std::uint64_t& lineNumber, std::vector<std::string>& tokens)
{
    constexpr int endOfStream = std::char_traits<char>::eof();
    // A stream that has already failed reads as End.
    std::streambuf* const buffer = in ? in.rdbuf() : nullptr;
    std::string line;
    // sgetc only peeks, so a final line feed does not count as one more empty line.
    while (buffer && buffer->sgetc() != endOfStream) {
        ++lineNumber;
        line.clear();
        for (int c = buffer->sbumpc(); c != endOfStream && c != '\n'; c = buffer->sbumpc()) {
            // Tested before the byte is stored: a line of exactly MaxLineBytes still passes.
            if (line.size() == MaxLineBytes) {
                return LineRead::TooLong;
            }
            line.push_back(static_cast<char>(c));
        }
        tokens = tokenize(line);
        if (!tokens.empty()) {
            return LineRead::Tokens;
        }
    }
    // Reading through the buffer bypasses the stream's own state, so the end is marked by hand.
    in.setstate(std::ios::eofbit);
    return LineRead::End;
}

std::string lineTooLongMessage()
{
    return "Line longer than " + std::to_string(MaxLineBytes) + " bytes";
}

bool openRegularFile(const std::string& path, std::ifstream& in, std::uint64_t* size)
{
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    if (size) {
        *size = static_cast<std::uint64_t>(status.st_size);
    }
    in.open(path, std::ios::binary);
    return in.is_open();
}

std::optional<float> readFloat(const std::string& token)
{
    const char* begin = token.c_str();
    char* stop = nullptr;
    const float value = strtof_l(begin, &stop, cLocale());
    // Only a missing number is refused; 1e99 overflows a float and comes back as infinity.
    if (stop == begin) {
        return std::nullopt;
    }
    return value;
}

// values needs room for one number per "d" in the pattern. "7//3" against "d/d/d" stores 7,
// matches the first slash, finds no digits at the second and returns 1.
int scanIntegers(const std::string& token, const char* pattern, std::int64_t* values)
{
    const char* cursor = token.c_str();
    int count = 0;
    for (const char* item = pattern; *item != '\0'; ++item) {
        if (*item == 'd') {
            char* stop = nullptr;
            errno = 0;
            const long long value = std::strtoll(cursor, &stop, 10);
            if (stop == cursor) {
                break;
            }
            values[count++] = value;
            cursor = stop;
        } else if (*cursor == *item) {
            ++cursor;
        } else {
            break;
        }
    }
    return count;
}

} // namespace tavril::objtext
