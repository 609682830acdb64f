#pragma once

#include "tavril/render/visible_item.h"
#include "tavril/scene/geometry.h"

#include <Eigen/Core>

#include <cstdint>
#include <vector>

namespace tavril {

// A slice of the view's depth drawn with its own near and far planes and its
// own part of the depth range. Its items are items[lastItem],
// items[lastItem − 1], … (itemCount of them, in the list sorted by far
// distance); a gap span has none of its own.
struct DepthSpan {
    float near = 0.0f;
    float far = 0.0f;
    std::uint32_t lastItem = 0;
    std::uint32_t itemCount = 0;
};

// The depth interval an item occupies, from the geometry's near-plane
// distance (nearPlane), its bounding radius, the camera-space z of its centre
// (negative in front of the camera) and k, the smallest cosine between the
// view axis and a direction inside the view volume. False when the item is to
// be dropped: wholly behind the camera, wholly before its own near distance,
// or with a distance that is not finite.
bool itemDepthInterval(Geometry::DepthSpanPolicy policy, float nearPlane, float boundingRadius, float cameraZ, float k,
    float& nearDistance, float& farDistance);

// Stable sort by ascending far distance; scratch is reused storage.
void sortItemsByFar(std::vector<VisibleItem>& items, std::vector<VisibleItem>& scratch);

// Groups items sorted by far distance into spans of overlapping items,
// ordered from far to near, with a gap span between groups.
void buildRawSpans(const std::vector<VisibleItem>& items, std::vector<DepthSpan>& rawSpans);

// Joins neighbouring raw spans while the far/near ratio of the result stays
// within 500.
void mergeSpans(const std::vector<DepthSpan>& rawSpans, std::vector<DepthSpan>& spans);

// Pushes the far plane of each span with items out by 5%, into the gap in
// front of it when there is one.
void widenSpans(std::vector<DepthSpan>& spans);

// Adds gap spans so that items split across spans are covered from
// projectionNear out to the nearest far of them (smallestSplittableFar) and
// beyond. hadRawSpans tells whether any unsplittable item made a span.
void coverSplittableItems(std::vector<DepthSpan>& spans, bool hadRawSpans, float smallestSplittableFar,
    float projectionNear, float projectionFar);

// All steps for one view: raw spans, merged and widened spans, and coverage
// when splittable items exist. items must be sorted by far distance.
void buildDepthSpans(const std::vector<VisibleItem>& items, const std::vector<VisibleItem>& splittableItems,
    float projectionNear, float projectionFar, std::vector<DepthSpan>& rawSpans, std::vector<DepthSpan>& spans);

} // namespace tavril
