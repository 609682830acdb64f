#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

namespace tavril {

// Converts a double to an integer type, truncating toward zero like a cast,
// but without undefined behaviour: values beyond the type's range give its
// limits, +∞ the maximum, −∞ the minimum and NaN 0.
template <typename Int> Int saturatingCast(double value)
{
    static_assert(std::is_integral_v<Int>, "saturatingCast converts to integer types");
    constexpr Int lowest = std::numeric_limits<Int>::min();
    constexpr Int highest = std::numeric_limits<Int>::max();
    if (std::isnan(value)) {
        return 0;
    }
    // The maximum may round up to the next power of two as a double, so the
    // comparison is inclusive; the minimum is a power of two and exact.
    if (value >= static_cast<double>(highest)) {
        return highest;
    }
    if (value <= static_cast<double>(lowest)) {
        return lowest;
    }
    return static_cast<Int>(value);
}

} // namespace tavril
