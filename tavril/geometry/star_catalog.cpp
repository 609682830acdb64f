#include "tavril/geometry/star_catalog.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace tavril {

StarCatalog::StarCatalog() = default;

StarCatalog::~StarCatalog() = default;

std::string StarCatalog::className() const
{
    return "StarCatalog";
}

namespace {

// Least-significant-digit radix sort by identifier, three passes of 11 bits.
// For Tycho-2's 2.5 million records it takes a fraction of the time of a
// comparison sort, which was most of start-up's read of the star file.
constexpr int RadixBits = 11;
constexpr int RadixPasses = (32 + RadixBits - 1) / RadixBits;
constexpr std::size_t RadixBuckets = std::size_t(1) << RadixBits;

std::size_t radixDigit(std::uint32_t identifier, int pass)
{
    return (identifier >> (pass * RadixBits)) & (RadixBuckets - 1);
}

void radixSortByIdentifier(std::vector<StarRecord>& stars)
{
    std::vector<std::array<std::size_t, RadixBuckets>> counts(RadixPasses);
    for (auto& digitCounts : counts) {
        digitCounts.fill(0);
    }
    for (const StarRecord& star : stars) {
        for (int pass = 0; pass < RadixPasses; ++pass) {
            ++counts[pass][radixDigit(star.identifier, pass)];
        }
    }
    std::vector<StarRecord> scratch(stars.size());
    for (int pass = 0; pass < RadixPasses; ++pass) {
        std::array<std::size_t, RadixBuckets>& next = counts[pass];
        // A digit all records share leaves the order as it is.
        if (std::find(next.begin(), next.end(), stars.size()) != next.end()) {
            continue;
        }
        std::size_t total = 0;
        for (std::size_t& count : next) {
            const std::size_t bucketSize = count;
            count = total;
            total += bucketSize;
        }
        const StarRecord* from = stars.data();
        StarRecord* to = scratch.data();
        for (std::size_t i = 0; i < stars.size(); ++i) {
            to[next[radixDigit(from[i].identifier, pass)]++] = from[i];
        }
        stars.swap(scratch);
    }
}

} // namespace

void StarCatalog::buildCatalogIndex()
{
    if (!m_inIdentifierOrder) {
        radixSortByIdentifier(m_stars);
        m_inIdentifierOrder = true;
    }
}

const StarRecord* StarCatalog::findStar(std::uint32_t identifier) const
{
    const auto found = std::lower_bound(m_stars.begin(), m_stars.end(), identifier,
        [](const StarRecord& star, std::uint32_t id) { return star.identifier < id; });
    if (found == m_stars.end() || found->identifier != identifier) {
        return nullptr;
    }
    return &*found;
}

} // namespace tavril
