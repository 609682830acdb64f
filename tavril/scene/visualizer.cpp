#include "tavril/scene/visualizer.h"

#include "tavril/scene/pick_context.h"
#include "tavril/scene/scene_revision.h"

#include <cmath>

namespace tavril {

Visualizer::Visualizer(const CountedPtr<Geometry>& geometry)
    : m_geometry(geometry)
{
}

Visualizer::~Visualizer() = default;

void Visualizer::setVisible(bool visible)
{
    if (visible != m_visible) {
        m_visible = visible;
        noteSceneChange();
    }
}

std::string Visualizer::className() const
{
    return "Visualizer";
}

bool Visualizer::refersTo(const EntityPredicate& test) const
{
    return m_geometry && m_geometry->refersTo(test);
}

Eigen::Quaterniond Visualizer::orientation(const Entity* /*parent*/, double /*t*/) const
{
    return Eigen::Quaterniond::Identity();
}

bool Visualizer::hitTest(const Eigen::Vector3d& position, const Eigen::Vector3d& direction, double pixelAngle) const
{
    if (!m_geometry || !m_geometry->isFixedApparentSize()) {
        return false;
    }
    const double range = position.norm();
    if (!(range > 0.0)) {
        // The ray starts at the entity's centre: there is no line of sight to it.
        return false;
    }
    // Cosine of the angle between the ray and the line of sight to the entity.
    const double q = (-position / range).dot(direction);
    if (!(q > 0.0)) {
        return false;
    }
    if (q >= 1.0) {
        return true;
    }
    return std::acos(q) < m_geometry->apparentSize() * 0.5 * pixelAngle;
}

bool Visualizer::handleRayPick(const PickContext& context, const Eigen::Vector3d& position, double /*t*/) const
{
    return hitTest(position, context.pickDirection, context.pixelAngle);
}

bool Visualizer::rayPick(const PickContext& context, const Eigen::Vector3d& position, double t) const
{
    return handleRayPick(context, position, t);
}

} // namespace tavril
