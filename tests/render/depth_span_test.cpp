/*
 * Checks how visible items are turned into depth spans, the near-to-far slices that together cover
 * a scene. itemDepthInterval gives one item its near and far distance or drops it, sortItemsByFar
 * orders the items, and buildDepthSpans groups the sorted list into spans listed from far to near.
 * The sort has to come before the grouping, because a span refers to its items by their position
 * in the sorted list. The helpers make items from bare distance pairs and compare spans with a
 * relative tolerance.
 */
#include "tavril/render/depth_span.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using tavril::buildDepthSpans;
using tavril::DepthSpan;
using tavril::Geometry;
using tavril::itemDepthInterval;
using tavril::sortItemsByFar;
using tavril::VisibleItem;

namespace {

struct NearFar {
    float near;
    float far;
};

// Sets only the two distances; the other fields keep their defaults, as the grouping tests need
// nothing else.
std::vector<VisibleItem> itemsAt(const std::vector<NearFar>& intervals)
{
    std::vector<VisibleItem> items;
    for (const NearFar& interval : intervals) {
        VisibleItem item;
        item.nearDistance = interval.near;
        item.farDistance = interval.far;
        items.push_back(item);
    }
    return items;
}

std::string describe(const std::vector<DepthSpan>& spans)
{
    std::string text;
    for (const DepthSpan& span : spans) {
        text += "(" + std::to_string(span.near) + ", " + std::to_string(span.far) + ", " + std::to_string(span.lastItem)
            + ", " + std::to_string(span.itemCount) + ") ";
    }
    return text;
}

// The size check returns from this helper before the loop can index past the shorter list.
// Distances are compared relative to the expected value, since they run from 1e-5 to 1e16 and no
// single absolute tolerance would suit both ends.
void expectSpans(const std::vector<DepthSpan>& actual, const std::vector<DepthSpan>& expected, const char* name)
{
    ASSERT_EQ(actual.size(), expected.size()) << name << ": " << describe(actual);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].near, expected[i].near, 1e-6 * expected[i].near) << name << " span " << i;
        EXPECT_NEAR(actual[i].far, expected[i].far, 1e-6 * expected[i].far) << name << " span " << i;
        EXPECT_EQ(actual[i].lastItem, expected[i].lastItem) << name << " span " << i;
        EXPECT_EQ(actual[i].itemCount, expected[i].itemCount) << name << " span " << i;
    }
}

} // namespace

TEST(DepthSpans, ItemsGroupMergeAndWidenFromFarToNear)
{
    struct Case {
        const char* name;
        std::vector<NearFar> items;
        std::vector<NearFar> splittable;
        float projectionNear;
        float projectionFar;
        std::vector<DepthSpan> spans;
    };
    // A span reads near, far, last item, item count. In the first case the far end 2000 is widened
    // by 5% to 2100, and { 10, 2100, 1, 2 } holds items 1 and 0 of the sorted list. In the second,
    // 2100 / 1 is beyond 500, so the groups stay apart and an empty span fills 2.1 to 1000. In the
    // fourth, 2 * 1.05 = 2.1 would reach into the farther group, so the nearer span ends at 2.05.
    // Spans added for splittable items count 0 items and reach at most a factor of 1e4: 5000 to
    // 5e7 in the last case.
    const Case cases[] = {
        { "ratio within 500 merges", { { 10, 20 }, { 1000, 2000 } }, {}, 1e-5f, 1e12f, { { 10, 2100, 1, 2 } } },
        { "ratio beyond 500 leaves a gap", { { 1, 2 }, { 1000, 2000 } }, {}, 1e-5f, 1e12f,
            { { 1000, 2100, 1, 1 }, { 2.1f, 1000, 0, 0 }, { 1, 2.1f, 0, 1 } } },
        { "overlapping items join one span", { { 10, 20 }, { 5, 50 }, { 30, 100 } }, {}, 1e-5f, 1e12f,
            { { 5, 105, 2, 3 } } },
        { "a gap joins the nearer group it spans less than 500 from", { { 1, 2 }, { 2.05f, 3000 } }, {}, 1e-5f, 1e12f,
            { { 2.05f, 3150, 1, 1 }, { 1, 2.05f, 0, 1 } } },
        { "splittable items alone are covered from the projection far down to its near", {}, { { 1e-5f, 1e6f } },
            1e-5f, 1e12f,
            { { 1e12f, 1e16f, 0, 0 }, { 1e8f, 1e12f, 0, 0 }, { 1e4f, 1e8f, 0, 0 }, { 1, 1e4f, 0, 0 },
                { 1e-4f, 1, 0, 0 }, { 1e-5f, 1e-4f, 0, 0 } } },
        { "splittable items reaching beyond the spans", { { 10, 20 }, { 1000, 2000 } }, { { 1, 5000 } }, 1, 1e6f,
            { { 5000, 5e7f, 0, 0 }, { 2100, 5000, 0, 0 }, { 10, 2100, 1, 2 }, { 1, 10, 0, 0 } } },
    };
    for (const Case& c : cases) {
        std::vector<VisibleItem> items = itemsAt(c.items);
        std::vector<VisibleItem> scratch;
        // Sorts the ordinary items only; the splittable ones are passed to buildDepthSpans in the
        // order given.
        sortItemsByFar(items, scratch);
        std::vector<DepthSpan> rawSpans;
        std::vector<DepthSpan> spans;
        buildDepthSpans(items, itemsAt(c.splittable), c.projectionNear, c.projectionFar, rawSpans, spans);
        expectSpans(spans, c.spans, c.name);
    }
}

TEST(DepthSpans, CoverageStopsWhenTheNearPlaneStopsShrinking)
{
    // A near plane at or below zero cannot be reached by dividing a positive distance. In steps of
    // 1e4 the near value falls from 1e6 until it underflows to 0 after about a dozen spans, and
    // there the covering has to end; otherwise the loop would go on adding empty spans.
    for (float projectionNear : { -1.0f, 0.0f }) {
        std::vector<DepthSpan> rawSpans;
        std::vector<DepthSpan> spans;
        buildDepthSpans({}, itemsAt({ { 1e-5f, 10 } }), projectionNear, 1e6f, rawSpans, spans);
        ASSERT_FALSE(spans.empty());
        ASSERT_LT(spans.size(), 20u) << describe(spans);
        EXPECT_EQ(spans.back().near, 0.0f);
        for (std::size_t i = 1; i < spans.size(); ++i) {
            // Exact equality is meant: each span starts at the very value where the one behind it
            // ends, so no depth lies between two spans.
            EXPECT_EQ(spans[i].far, spans[i - 1].near) << i;
        }
    }
}

TEST(DepthSpans, ItemIntervalsFollowTheirPolicy)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Geometry::DepthSpanPolicy policy;
        float nearPlane;
        float radius;
        float cameraZ;
        float k;
        bool kept;
        float near;
        float far;
    };
    // A negative cameraZ lies in front of the camera, and the far distance is -cameraZ + radius:
    // 5000 + 1000 = 6000. The padded label moves both ends out by 2%: 199.9 + 0.1 = 200 becomes
    // 204, and 100 becomes 98. The factor k scales the near distance only, so 0.5 gives 49 with
    // the same 204. At cameraZ 5 the far end is -5 + 1 = -4 and the item is dropped, as it is when
    // the far end 110 lies before a near distance of 300 or when either end is not finite.
    const Case cases[] = {
        { "padded label", Geometry::PaddedNearFar, 100, 0.1f, -199.9f, 1, true, 98, 204 },
        { "padded label, corner factor", Geometry::PaddedNearFar, 100, 0.1f, -199.9f, 0.5f, true, 49, 204 },
        { "near from radius", Geometry::NearFromRadius, 0, 1000, -5000, 1, true, 2, 6000 },
        { "minimal near", Geometry::MinimalNear, 0, 1, -10, 1, true, 1e-5f, 11 },
        { "split across spans", Geometry::SplitAcrossSpans, 3, 1, -10, 0.5f, true, 1.5f, 11 },
        { "behind the camera", Geometry::NearFromRadius, 0, 1, 5, 1, false, 0, 0 },
        { "wholly before its near distance", Geometry::NearFromRadius, 300, 10, -100, 1, false, 0, 0 },
        { "infinite near", Geometry::NearFromRadius, inf, 10, -100, 1, false, 0, 0 },
        { "NaN near", Geometry::MinimalNear, nan, 10, -100, 1, false, 0, 0 },
        { "infinite far", Geometry::NearFromRadius, 1, 10, -inf, 1, false, 0, 0 },
        { "NaN far", Geometry::NearFromRadius, 1, 10, nan, 1, false, 0, 0 },
    };
    for (const Case& c : cases) {
        // The two distances are compared only for kept items; nothing is required of them after a
        // refusal.
        float near = -1;
        float far = -1;
        EXPECT_EQ(itemDepthInterval(c.policy, c.nearPlane, c.radius, c.cameraZ, c.k, near, far), c.kept) << c.name;
        if (c.kept) {
            EXPECT_NEAR(near, c.near, 1e-5f * c.near) << c.name;
            EXPECT_NEAR(far, c.far, 1e-5f * c.far) << c.name;
        }
    }
}

TEST(DepthSpans, SortByFarKeepsTheOrderOfEqualDistances)
{
    const float fars[] = { 3, 1, 2, 1, 3, 0.5f, 2, 1, 3 };
    std::vector<VisibleItem> items;
    for (std::size_t i = 0; i < std::size(fars); ++i) {
        VisibleItem item;
        item.farDistance = fars[i];
        // The radius carries the item's original index through the sort. The three items at
        // distance 1 were added as 1, 3 and 7 and must come out in that order.
        item.boundingRadius = float(i);
        items.push_back(item);
    }
    std::vector<VisibleItem> scratch;
    sortItemsByFar(items, scratch);
    std::vector<float> order;
    for (const VisibleItem& item : items) {
        order.push_back(item.boundingRadius);
    }
    EXPECT_EQ(order, (std::vector<float> { 5, 1, 3, 7, 2, 6, 0, 4, 8 }));
}
