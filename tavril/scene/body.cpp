/*
 * Holds the geometry that a body is drawn with. A change is noted only when a different object is
 * set, compared by pointer.
 */
#include "tavril/scene/body.h"

#include "tavril/scene/geometry.h"
#include "tavril/scene/scene_revision.h"

namespace tavril {

Body::Body() = default;

Body::~Body() = default;

std::string Body::className() const
{
    return "Body";
}

Geometry* Body::geometry() const
{
    return m_geometry.get();
}

void Body::setGeometry(const CountedPtr<Geometry>& geometry)
{
    if (m_geometry != geometry) {
        m_geometry = geometry;
        noteSceneChange();
    }
}

} // namespace tavril
