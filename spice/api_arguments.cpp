/*
 * Guards the edges of the C interface: the checks test incoming strings, output buffers, epochs
 * and computed numbers, and the copy writes text back. A failed check signals an error naming the
 * routine and returns false, leaving it to the caller to stop.
 */
#include "spice/api_arguments.h"

#include "spice/error_subsystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace spice {

bool checkInputString(const char* value, const char* argument, const char* routine)
{
    if (value == nullptr) {
        signalError("SPICE(NULLPOINTER)",
            std::string("The string argument `") + argument + "` of " + routine + " is a null pointer.");
        return false;
    }
    // Reads the first character, so the null test has to come first. A string of blanks passes.
    if (value[0] == '\0') {
        signalError(
            "SPICE(EMPTYSTRING)", std::string("The string argument `") + argument + "` of " + routine + " is empty.");
        return false;
    }
    return true;
}

bool checkOutputString(const char* buffer, int length, const char* argument, const char* routine)
{
    if (buffer == nullptr) {
        signalError("SPICE(NULLPOINTER)",
            std::string("The output string `") + argument + "` of " + routine + " is a null pointer.");
        return false;
    }
    // Two characters are the least that hold one character of text and the terminator.
    if (length < 2) {
        signalError("SPICE(STRINGTOOSHORT)",
            std::string("The output string `") + argument + "` of " + routine + " has room for "
                + std::to_string(length) + " characters; it needs at least 2.");
        return false;
    }
    return true;
}

bool checkEpoch(double et, const char* routine)
{
    if (std::isfinite(et)) {
        return true;
    }
    signalError("SPICE(INVALIDEPOCH)",
        std::string("The epoch given to ") + routine + " is " + (std::isnan(et) ? "not a number" : "infinite") + ".");
    return false;
}

bool checkFiniteResult(const double* values, int count, const char* what, const char* routine)
{
    // A count of 0 passes, as there is no value to fail.
    if (std::all_of(values, values + count, [](double value) { return std::isfinite(value); })) {
        return true;
    }
    signalError("SPICE(NONFINITERESULT)",
        std::string("The ") + what + " computed by " + routine
            + " holds a value that is not finite; the loaded data it comes from must be damaged.");
    return false;
}

void copyToOutput(const std::string& text, int length, char* buffer)
{
    // Signals nothing and leaves the buffer untouched. It also keeps length - 1 from going
    // negative and turning into a huge size in the cast below.
    if (buffer == nullptr || length < 1) {
        return;
    }
    // Like the toolkit's strings, outputs carry no trailing blanks.
    std::size_t size = text.size();
    while (size > 0 && text[size - 1] == ' ') {
        --size;
    }
    // One place is kept for the terminator: "EARTH  " with length 5 trims to 5 characters and is
    // cut to "EART".
    const std::size_t count = std::min(size, static_cast<std::size_t>(length - 1));
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
}

} // namespace spice
