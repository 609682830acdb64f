/*
 * Checks opacity against distance-like values and checks the interval query built on it. The first
 * test pins opacity at single values; the second asks whether a whole interval is transparent and
 * then samples each interval claimed to be so, which ties the query to the opacity function.
 */
#include "tavril/geometry/fade_range.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

TEST(FadeRange, OpacityRisesHoldsAndFalls)
{
    const tavril::FadeRange range(40.0f, 100.0f, 40.0f, 20.0f);
    // With these arguments opacity climbs from 40 over 40 units and falls to 0 at 100 over the
    // last 20. So 60 gives (60 - 40) / 40 = 0.5 and 95 gives (100 - 95) / 20 = 0.25.
    const struct {
        float value;
        float opacity;
    } cases[] = { { 30.0f, 0.0f }, { 40.0f, 0.0f }, { 60.0f, 0.5f }, { 80.0f, 1.0f }, { 90.0f, 0.5f },
        { 95.0f, 0.25f }, { 100.0f, 0.0f }, { 1e9f, 0.0f } };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(range.opacity(c.value), c.opacity) << c.value;
    }
}

TEST(FadeRange, TransparentThroughoutOnlyWhereEveryValueIsFaded)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const tavril::FadeRange usual(40.0f, 100.0f, 40.0f, 20.0f);
    // The fade-in ends past the maximum: opacity is still rising at 110.
    const tavril::FadeRange lateFadeIn(40.0f, 100.0f, 80.0f, 20.0f);
    const struct {
        const tavril::FadeRange& range;
        float low;
        float high;
        bool transparent;
    } cases[] = {
        { usual, 0.0f, 39.9f, true },
        { usual, 0.0f, 41.0f, false },
        { usual, 60.0f, 70.0f, false },
        { usual, 39.0f, 101.0f, false },
        { usual, 100.0f, infinity, true },
        { usual, 99.0f, infinity, false },
        { usual, 70.0f, 60.0f, false },
        { usual, nan, 10.0f, false },
        { usual, 0.0f, nan, false },
        { lateFadeIn, 100.0f, 200.0f, false },
        { lateFadeIn, 120.0f, 200.0f, true },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.range.isTransparentThroughout(c.low, c.high), c.transparent) << c.low << " to " << c.high;
        if (c.transparent) {
            // Whatever it claims holds at every value in between.
            const float top = std::min(c.high, 1e6f);
            for (int i = 0; i <= 1000; ++i) {
                const float value = c.low + (top - c.low) * float(i) / 1000.0f;
                ASSERT_EQ(c.range.opacity(value), 0.0f) << value;
            }
        }
    }
}
