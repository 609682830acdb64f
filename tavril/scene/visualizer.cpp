#include "tavril/scene/visualizer.h"

namespace tavril {

Visualizer::Visualizer(const CountedPtr<Geometry>& geometry)
    : m_geometry(geometry)
{
}

Visualizer::~Visualizer() = default;

std::string Visualizer::className() const
{
    return "Visualizer";
}

} // namespace tavril
