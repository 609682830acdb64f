/*
 * Holds geometries with start times and passes drawing and picking on to the one that find()
 * selects for the given time. Questions about entities and particle demand go to all the
 * geometries held, whatever the time. The radius and shadow flags are gathered as geometries are
 * added, so these should be settled beforehand.
 */
#include "tavril/visualizers/time_switched_geometry.h"

#include "tavril/visualizers/start_time_lookup.h"

#include <algorithm>

namespace tavril {

TimeSwitchedGeometry::TimeSwitchedGeometry() = default;

TimeSwitchedGeometry::~TimeSwitchedGeometry() = default;

bool TimeSwitchedGeometry::refersTo(const EntityPredicate& test) const
{
    return std::any_of(m_geometries.begin(), m_geometries.end(),
        [&test](const CountedPtr<Geometry>& geometry) { return geometry && geometry->refersTo(test); });
}

// Each geometry is told, not just the current one, as another may come into effect later.
void TimeSwitchedGeometry::forgetEntities(const EntityPredicate& test)
{
    for (const CountedPtr<Geometry>& geometry : m_geometries) {
        if (geometry) {
            geometry->forgetEntities(test);
        }
    }
}

void TimeSwitchedGeometry::render(RenderContext& rc, double t)
{
    if (Geometry* geometry = find(t)) {
        geometry->render(rc, t);
    }
}

float TimeSwitchedGeometry::boundingSphereRadius() const
{
    return m_maxRadius;
}

bool TimeSwitchedGeometry::isOpaque() const
{
    return m_opaque;
}

// Picking uses the same lookup as drawing, so what is hit is what is shown at t. No geometry, or a
// null one, means no hit.
bool TimeSwitchedGeometry::handleRayPick(
    const Eigen::Vector3d& origin, const Eigen::Vector3d& direction, double t, double& distance) const
{
    const Geometry* geometry = find(t);
    return geometry && geometry->rayPick(origin, direction, t, distance);
}

double TimeSwitchedGeometry::particleDemand() const
{
    double demand = 0.0;
    for (const CountedPtr<Geometry>& geometry : m_geometries) {
        if (geometry) {
            demand = std::max(demand, geometry->particleDemand());
        }
    }
    return demand;
}

void TimeSwitchedGeometry::addGeometry(double startTime, Geometry* geometry)
{
    // Both lists grow together, null geometries included, so that an index into one is valid for
    // the other.
    m_startTimes.push_back(startTime);
    m_geometries.emplace_back(geometry);
    if (geometry) {
        m_maxRadius = std::max(m_maxRadius, geometry->boundingSphereRadius());
        // Flags are only ever switched on here: one casting geometry makes the composite a caster
        // at all times.
        setShadowCaster(isShadowCaster() || geometry->isShadowCaster());
        setShadowReceiver(isShadowReceiver() || geometry->isShadowReceiver());
    }
}

Geometry* TimeSwitchedGeometry::find(double t) const
{
    const std::size_t entry = findStartTimeEntry(m_startTimes, t);
    return entry == NoEntry ? nullptr : m_geometries[entry].get();
}

} // namespace tavril
