#pragma once

#include <cstddef>
#include <cstdint>

namespace tavril {

// One segment of a constellation figure, between two stars named by their
// packed Tycho-2 identifiers (TYC1 + 10000 · TYC2 + 1000000000 · TYC3), the
// identifiers of the star catalog.
struct ConstellationFigurePair {
    uint32_t first;
    uint32_t second;
};

// The segments of all figures, those of one figure one after another; each
// segment's second star is usually the next one's first.
extern const ConstellationFigurePair constellationFigurePairs[];
extern const std::size_t constellationFigurePairCount;

} // namespace tavril
