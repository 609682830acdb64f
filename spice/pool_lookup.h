#pragma once

#include <string>
#include <vector>

namespace spice {

// Typed reads of kernel pool variables for the frame, clock and constants
// readers. Each returns false, changing nothing, when the variable is absent
// or does not hold what is asked for.

// One whole number within the range of an int.
bool poolInteger(const std::string& name, int& value);
// One string, without surrounding blanks.
bool poolString(const std::string& name, std::string& value);
// Any number of numbers.
bool poolNumbers(const std::string& name, std::vector<double>& values);

// True when the pool holds the variable at all.
bool poolHas(const std::string& name);

} // namespace spice
