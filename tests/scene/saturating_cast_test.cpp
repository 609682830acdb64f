/*
 * Checks that converting a double to an integer type drops the fraction toward zero inside the
 * type's range, gives the nearest limit outside it, and gives 0 for NaN.
 */
#include "tavril/scene/saturating_cast.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using tavril::saturatingCast;

TEST(SaturatingCast, TruncatesInsideTheRangeAndClampsOutside)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr std::int32_t max32 = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t min32 = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t max64 = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min64 = std::numeric_limits<std::int64_t>::min();

    struct Case {
        double value;
        std::int32_t as32;
        std::int64_t as64;
    };
    // A plain cast is undefined behaviour when the truncated value does not fit, hence the rows
    // near the limits. 1e18 clamps at 32 bits but passes at 64; 9.3e18 exceeds 2^63 ≈ 9.22e18 and
    // clamps at both.
    const Case cases[] = {
        { 0.0, 0, 0 },
        { 2.9, 2, 2 },
        { -2.9, -2, -2 },
        { 2147483646.5, 2147483646, 2147483646 },
        { 2147483647.5, max32, 2147483647 },
        { -2147483648.5, min32, -2147483648LL },
        { 1e18, max32, 1000000000000000000LL },
        { 9.3e18, max32, max64 },
        { -9.3e18, min32, min64 },
        { 1e300, max32, max64 },
        { -1e300, min32, min64 },
        { inf, max32, max64 },
        { -inf, min32, min64 },
        { nan, 0, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(saturatingCast<std::int32_t>(c.value), c.as32) << c.value;
        EXPECT_EQ(saturatingCast<std::int64_t>(c.value), c.as64) << c.value;
    }
    // The lower limit of an unsigned type is 0, so negative values end there.
    EXPECT_EQ(saturatingCast<std::uint8_t>(-3.0), 0);
    EXPECT_EQ(saturatingCast<std::uint8_t>(300.0), 255);
}
