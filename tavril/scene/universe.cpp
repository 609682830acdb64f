#include "tavril/scene/universe.h"

#include "tavril/geometry/star_catalog.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/debug_log.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/geometry.h"
#include "tavril/scene/pick_context.h"
#include "tavril/scene/pick_result.h"
#include "tavril/scene/visualizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavril {

Universe::Universe() = default;

Universe::~Universe() = default;

std::string Universe::className() const
{
    return "Universe";
}

void Universe::addEntity(const CountedPtr<Entity>& entity)
{
    if (!entity) {
        debugLog("Universe::addEntity: null entity ignored.");
        return;
    }
    m_entities.push_back(entity);
}

void Universe::removeEntity(const CountedPtr<Entity>& entity)
{
    if (!entity) {
        return;
    }
    auto found = std::find(m_entities.begin(), m_entities.end(), entity);
    if (found == m_entities.end()) {
        debugLog("Universe::removeEntity: entity '%s' not found!", entity->name().c_str());
        return;
    }
    m_entities.erase(found);
}

Entity* Universe::findEntity(const std::string& name) const
{
    if (name.empty()) {
        return nullptr;
    }
    for (const CountedPtr<Entity>& entity : m_entities) {
        if (entity->name() == name) {
            return entity.get();
        }
    }
    return nullptr;
}

std::vector<Entity*> Universe::entities() const
{
    std::vector<Entity*> list;
    list.reserve(m_entities.size());
    for (const CountedPtr<Entity>& entity : m_entities) {
        list.push_back(entity.get());
    }
    return list;
}

void Universe::setStarCatalog(const CountedPtr<StarCatalog>& catalog)
{
    m_starCatalog = catalog;
}

SkyLayer* Universe::layer(const std::string& name) const
{
    auto found = m_layers.find(name);
    return found == m_layers.end() ? nullptr : found->second.get();
}

void Universe::setLayer(const std::string& name, const CountedPtr<SkyLayer>& layer)
{
    m_layers[name] = layer;
}

bool Universe::pickObject(const PickContext* context, double t, PickResult* result) const
{
    if (!context) {
        return false;
    }
    const Eigen::Vector3d& origin = context->pickOrigin;
    const Eigen::Vector3d& direction = context->pickDirection;

    // Comparisons below are strict and false for NaN: a later candidate wins
    // only when it is nearer, and a NaN distance is never a hit.
    double nearest = std::numeric_limits<double>::infinity();
    PickResult best;
    for (const CountedPtr<Entity>& entity : m_entities) {
        const Geometry* geometry = entity->geometry();
        if (!geometry && !entity->hasVisualizers()) {
            continue;
        }
        if (!entity->isVisible() || !entity->chronology()->activeArc(t)) {
            continue;
        }
        const Eigen::Vector3d position = entity->position(t);

        double sphereDistance = 0.0;
        if (geometry
            && testRaySphereIntersection(origin, direction, position, geometry->boundingSphereRadius(), &sphereDistance)
            && sphereDistance < nearest) {
            const Eigen::Quaterniond toBody = entity->orientation(t).inverse();
            double distance = sphereDistance;
            if (geometry->rayPick(toBody * (origin - position), toBody * direction, t, distance)
                && distance < nearest) {
                nearest = distance;
                best.setHit(entity, distance, origin + distance * direction);
            }
        }

        if (entity->hasVisualizers()) {
            const Eigen::Vector3d relativeOrigin = origin - position;
            // Along the ray to the point nearest the entity's centre.
            const double closestApproach = -direction.dot(relativeOrigin);
            if (closestApproach > 0.0 && closestApproach < nearest) {
                for (const auto& [tag, visualizer] : *entity->visualizers()) {
                    if (visualizer->isVisible() && visualizer->rayPick(*context, relativeOrigin, t)) {
                        nearest = closestApproach;
                        best.setHit(entity, closestApproach, origin + closestApproach * direction);
                        break;
                    }
                }
            }
        }
    }

    if (!std::isfinite(nearest)) {
        return false;
    }
    if (result) {
        *result = best;
    }
    return true;
}

bool Universe::pickObjectAtPixel(double t, const Eigen::Vector2d& pixel, const Eigen::Vector3d& cameraPosition,
    const Eigen::Quaterniond& cameraOrientation, const ViewProjection& projection, const Eigen::Vector4i& viewport,
    PickResult* result) const
{
    const std::optional<PickContext> context
        = pickContextAtPixel(pixel, cameraPosition, cameraOrientation, projection, viewport);
    return context && pickObject(&*context, t, result);
}

} // namespace tavril
