#include "tavril/scene/geometry.h"

namespace tavril {

Geometry::~Geometry() = default;

std::string Geometry::className() const
{
    return "Geometry";
}

} // namespace tavril
