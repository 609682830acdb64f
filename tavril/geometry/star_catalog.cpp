#include "tavril/geometry/star_catalog.h"

namespace tavril {

StarCatalog::StarCatalog() = default;

StarCatalog::~StarCatalog() = default;

std::string StarCatalog::className() const
{
    return "StarCatalog";
}

} // namespace tavril
