#include "app/catalog/viewpoint.h"

Viewpoint::Viewpoint(const tavril::CountedPtr<tavril::Entity>& center, double distance)
    : m_center(center)
    , m_distance(distance)
{
}

Viewpoint::~Viewpoint() = default;
