#pragma once

#include <string>

namespace spice {

// Checks of the C interface's string arguments, each signalling the toolkit's
// error (NULLPOINTER, EMPTYSTRING, STRINGTOOSHORT) and returning false on failure.
bool checkInputString(const char* value, const char* argument, const char* routine);
bool checkOutputString(const char* buffer, int length, const char* argument, const char* routine);

// Checks of an epoch argument and of a computed result: a NaN or infinite
// epoch signals SPICE(INVALIDEPOCH), a result with a NaN or infinite value
// (from damaged data) SPICE(NONFINITERESULT); each returns false then.
bool checkEpoch(double et, const char* routine);
bool checkFiniteResult(const double* values, int count, const char* what, const char* routine);

// Copies text without its trailing blanks into an output string of `length`
// characters, terminator included, cutting what does not fit.
void copyToOutput(const std::string& text, int length, char* buffer);

} // namespace spice
