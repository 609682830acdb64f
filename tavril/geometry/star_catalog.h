#pragma once

#include "tavril/scene/object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavril {

// One star: identifier as packed Tycho-2 designation (TYC1 + 10000 · TYC2 +
// 1000000000 · TYC3), J2000 position in radians, V magnitude and B−V colour index.
struct StarRecord {
    std::uint32_t identifier;
    float rightAscension;
    float declination;
    float apparentMagnitude;
    float colorIndex;
};

// The stars that the sky layers draw: filled with addStar, then indexed once
// with buildCatalogIndex so that findStar can search it.
class StarCatalog : public Object {
public:
    StarCatalog();
    ~StarCatalog() override;

    virtual std::string className() const;

    // Angles in radians. Appends; the index must be built again afterwards.
    // Inline: the star file's reader calls it for millions of records. The
    // order is checked here, while the record is at hand: a second pass over
    // Tycho-2's 51 MB of records costs more than the comparison.
    void addStar(
        std::uint32_t identifier, float rightAscension, float declination, float apparentMagnitude, float colorIndex)
    {
        if (!m_stars.empty() && identifier < m_stars.back().identifier) {
            m_inIdentifierOrder = false;
        }
        m_stars.push_back({ identifier, rightAscension, declination, apparentMagnitude, colorIndex });
    }
    // Sorts the records by identifier as unsigned numbers, unless they were
    // added in that order; the order of equal identifiers is not defined.
    void buildCatalogIndex();
    // The first record with the identifier, or null; only reliable after
    // buildCatalogIndex.
    const StarRecord* findStar(std::uint32_t identifier) const;

    // In insertion order until the index is built, then by identifier.
    const std::vector<StarRecord>& stars() const { return m_stars; }
    void reserve(std::size_t count) { m_stars.reserve(count); }

private:
    std::vector<StarRecord> m_stars;
    bool m_inIdentifierOrder = true;
};

} // namespace tavril
