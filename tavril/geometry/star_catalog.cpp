#include "tavril/geometry/star_catalog.h"

#include <algorithm>

namespace tavril {

StarCatalog::StarCatalog() = default;

StarCatalog::~StarCatalog() = default;

std::string StarCatalog::className() const
{
    return "StarCatalog";
}

void StarCatalog::addStar(
    std::uint32_t identifier, float rightAscension, float declination, float apparentMagnitude, float colorIndex)
{
    m_stars.push_back({ identifier, rightAscension, declination, apparentMagnitude, colorIndex });
}

void StarCatalog::buildCatalogIndex()
{
    std::sort(m_stars.begin(), m_stars.end(),
        [](const StarRecord& a, const StarRecord& b) { return a.identifier < b.identifier; });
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
