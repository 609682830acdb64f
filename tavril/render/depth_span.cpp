#include "tavril/render/depth_span.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tavril {

namespace {

// A span's near may reach 1/500 of its far: 24-bit depth still separates
// surfaces across that ratio, and wide scenes need few projection changes.
constexpr float kMinSpanNearFarRatio = 0.002f;
// Far planes move out by 5% so that items just at a span's far are not clipped.
constexpr float kFarPadding = 1.05f;
// Depth ratio of the spans that cover items split across spans.
constexpr float kCoverageRatio = 10000.0f;
// Smallest near distance of any item, kilometres (1 cm).
constexpr float kMinimalNear = 1e-5f;

} // namespace

bool itemDepthInterval(Geometry::DepthSpanPolicy policy, float nearPlane, float boundingRadius, float cameraZ, float k,
    float& nearDistance, float& farDistance)
{
    float nearValue = nearPlane;
    float farValue = boundingRadius - cameraZ;
    switch (policy) {
    case Geometry::NearFromRadius:
        nearValue = std::max(nearValue, 0.002f * boundingRadius);
        break;
    case Geometry::MinimalNear:
    case Geometry::SplitAcrossSpans:
        nearValue = std::max(nearValue, kMinimalNear);
        break;
    case Geometry::PaddedNearFar:
        nearValue = std::max(kMinimalNear, 0.98f * nearValue);
        farValue = 1.02f * farValue;
        break;
    }
    // A camera at the centre of a depth-adjusted visualizer gives infinities
    // and NaNs, which would poison the sort and the spans.
    if (!std::isfinite(nearValue) || !std::isfinite(farValue) || farValue <= 0.0f) {
        return false;
    }
    nearValue *= k;
    if (!std::isfinite(nearValue) || farValue <= nearValue) {
        return false;
    }
    nearDistance = nearValue;
    farDistance = farValue;
    return true;
}

void sortItemsByFar(std::vector<VisibleItem>& items, std::vector<VisibleItem>& scratch)
{
    const std::size_t count = items.size();
    if (count < 2) {
        return;
    }
    // The (far distance, place) pairs are sorted, moving 16 bytes instead of
    // a whole item at each step, and the items then move once. The place
    // breaks ties, which keeps the sort stable; a NaN distance sorts last.
    // Reused from frame to frame; the library is single-threaded.
    static auto* keys = new std::vector<std::pair<float, std::size_t>>;
    keys->resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float far = items[i].farDistance;
        (*keys)[i] = { std::isnan(far) ? std::numeric_limits<float>::infinity() : far, i };
    }
    std::sort(keys->begin(), keys->end());
    scratch.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        scratch[i] = items[(*keys)[i].second];
    }
    items.swap(scratch);
}

void buildRawSpans(const std::vector<VisibleItem>& items, std::vector<DepthSpan>& rawSpans)
{
    rawSpans.clear();
    if (items.empty()) {
        return;
    }
    auto index = static_cast<std::uint32_t>(items.size() - 1);
    rawSpans.push_back({ items[index].nearDistance, items[index].farDistance, index, 1 });
    while (index-- > 0) {
        const VisibleItem& item = items[index];
        DepthSpan& last = rawSpans.back();
        if (last.near <= item.farDistance) {
            ++last.itemCount;
            last.near = std::min(last.near, item.nearDistance);
        } else {
            const float gapFar = last.near;
            rawSpans.push_back({ item.farDistance, gapFar, index, 0 });
            rawSpans.push_back({ item.nearDistance, item.farDistance, index, 1 });
        }
    }
}

void mergeSpans(const std::vector<DepthSpan>& rawSpans, std::vector<DepthSpan>& spans)
{
    spans.clear();
    std::size_t first = 0;
    while (first < rawSpans.size()) {
        const float far = rawSpans[first].far;
        std::size_t last = first;
        std::uint32_t itemCount = rawSpans[first].itemCount;
        while (last + 1 < rawSpans.size() && rawSpans[last + 1].near / far >= kMinSpanNearFarRatio) {
            ++last;
            itemCount += rawSpans[last].itemCount;
        }
        spans.push_back({ rawSpans[last].near, far, rawSpans[first].lastItem, itemCount });
        first = last + 1;
    }
}

void widenSpans(std::vector<DepthSpan>& spans)
{
    for (std::size_t i = 0; i < spans.size(); ++i) {
        DepthSpan& span = spans[i];
        if (span.itemCount == 0) {
            continue;
        }
        if (i == 0) {
            span.far *= kFarPadding;
        } else if (spans[i - 1].itemCount == 0) {
            DepthSpan& gap = spans[i - 1];
            const float widenedFar = span.far * kFarPadding;
            if (gap.far > widenedFar) {
                span.far = widenedFar;
                gap.near = widenedFar;
            }
        }
    }
}

void coverSplittableItems(std::vector<DepthSpan>& spans, bool hadRawSpans, float smallestSplittableFar,
    float projectionNear, float projectionFar)
{
    const float coveredFar = std::min(smallestSplittableFar, projectionFar);
    if (!hadRawSpans) {
        spans.push_back({ std::max(projectionFar / kCoverageRatio, projectionNear), projectionFar, 0, 0 });
    } else if (coveredFar > spans.front().far) {
        spans.insert(spans.begin(), { spans.front().far, coveredFar, 0, 0 });
    }
    while (!spans.empty() && spans.back().near > projectionNear) {
        const float lastNear = spans.back().near;
        const float nextNear = std::max(lastNear / kCoverageRatio, projectionNear);
        // A projection near at or below 0 is never reached: stop once the
        // near plane no longer comes closer.
        if (!(nextNear < lastNear)) {
            break;
        }
        spans.push_back({ nextNear, lastNear, 0, 0 });
    }
    if (!spans.empty()) {
        spans.insert(spans.begin(), { spans.front().far, spans.front().far * kCoverageRatio, 0, 0 });
    }
}

void buildDepthSpans(const std::vector<VisibleItem>& items, const std::vector<VisibleItem>& splittableItems,
    float projectionNear, float projectionFar, std::vector<DepthSpan>& rawSpans, std::vector<DepthSpan>& spans)
{
    buildRawSpans(items, rawSpans);
    mergeSpans(rawSpans, spans);
    widenSpans(spans);
    if (!splittableItems.empty()) {
        coverSplittableItems(
            spans, !rawSpans.empty(), splittableItems.front().farDistance, projectionNear, projectionFar);
    }
}

} // namespace tavril
