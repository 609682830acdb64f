#include "tavril/geometry/fade_range.h"

#include <gtest/gtest.h>

TEST(FadeRange, OpacityRisesHoldsAndFalls)
{
    const tavril::FadeRange range(40.0f, 100.0f, 40.0f, 20.0f);
    const struct {
        float value;
        float opacity;
    } cases[] = { { 30.0f, 0.0f }, { 40.0f, 0.0f }, { 60.0f, 0.5f }, { 80.0f, 1.0f }, { 90.0f, 0.5f },
        { 95.0f, 0.25f }, { 100.0f, 0.0f }, { 1e9f, 0.0f } };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(range.opacity(c.value), c.opacity) << c.value;
    }
}
