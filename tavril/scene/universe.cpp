/*
 * Keeps the scene's entities in an insertion-ordered list beside an index from name to list
 * positions, and answers lookups and picks from them. Removal normally just nulls a list slot and
 * counts it, so the indexed positions stay valid; the next read through entityList closes the gaps
 * and rebuilds the index. Adding and removing an entity also call noteSceneChange. A pick walks
 * the compacted list once, keeping the nearest hit so far as the bound that later entities must
 * beat.
 */
#include "tavril/scene/universe.h"

#include "tavril/geometry/star_catalog.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/debug_log.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame_axes.h"
#include "tavril/scene/geometry.h"
#include "tavril/scene/pick_context.h"
#include "tavril/scene/pick_result.h"
#include "tavril/scene/scene_revision.h"
#include "tavril/scene/visualizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavril {

Universe::Universe() = default;

Universe::~Universe()
{
    // Another universe may later stand at the same address.
    if (!m_entities.empty()) {
        noteSceneChange();
    }
}

std::string Universe::className() const
{
    return "Universe";
}

void Universe::addEntity(const CountedPtr<Entity>& entity)
{
    // Null marks a removed slot in the list, so a null entry must not get in: m_removedCount would
    // no longer match the empty slots.
    if (!entity) {
        debugLog("Universe::addEntity: null entity ignored.");
        return;
    }
    m_entities.push_back(entity);
    indexEntityAt(m_entities.size() - 1);
    // Clears the mark an earlier removeEntity left on an entity that is now added again.
    entity->setRemoved(false);
    noteSceneChange();
}

void Universe::reserve(std::size_t entityCount)
{
    m_entities.reserve(entityCount);
    m_positionsByName.reserve(entityCount);
}

void Universe::indexEntityAt(std::size_t position) const
{
    // An existing entry is left untouched, so the earliest entity keeps first. Names A, B, A at
    // positions 0, 1, 2 give A first = 0 and later = {2}.
    const auto [slot, created] = m_positionsByName.try_emplace(m_entities[position]->name());
    if (created) {
        slot->second.first = position;
    } else {
        slot->second.later.push_back(position);
    }
}

void Universe::removeEntity(const CountedPtr<Entity>& argument)
{
    if (!argument) {
        return;
    }
    // Held here: the argument may be the very slot this call clears.
    const CountedPtr<Entity> entity = argument;
    // The index narrows the search to entities sharing the name; comparing pointers then picks the
    // right one among them.
    auto slot = m_positionsByName.find(entity->name());
    if (slot != m_positionsByName.end()) {
        NamePositions& positions = slot->second;
        if (m_entities[positions.first] == entity) {
            m_entities[positions.first] = nullptr;
            ++m_removedCount;
            entity->setRemoved(true);
            noteSceneChange();
            if (positions.later.empty()) {
                m_positionsByName.erase(slot);
            } else {
                // The next entity of the name takes over, as findEntity returns first: 0 with {2,
                // 5} becomes 2 with {5}.
                positions.first = positions.later.front();
                positions.later.erase(positions.later.begin());
            }
            return;
        }
        for (auto later = positions.later.begin(); later != positions.later.end(); ++later) {
            if (m_entities[*later] == entity) {
                m_entities[*later] = nullptr;
                ++m_removedCount;
                entity->setRemoved(true);
                noteSceneChange();
                positions.later.erase(later);
                return;
            }
        }
    }
    // Not under its name: renamed since it was added, or not here at all.
    auto found = std::find(m_entities.begin(), m_entities.end(), entity);
    if (found == m_entities.end()) {
        debugLog("Universe::removeEntity: entity '%s' not found!", entity->name().c_str());
        return;
    }
    *found = nullptr;
    ++m_removedCount;
    entity->setRemoved(true);
    noteSceneChange();
    // The index still holds this slot's position under the name the entity had when added, so it
    // is rebuilt at once; otherwise a lookup of that name could reach the null slot.
    compact();
}

Entity* Universe::findEntity(const std::string& name) const
{
    if (name.empty()) {
        return nullptr;
    }
    auto slot = m_positionsByName.find(name);
    return slot == m_positionsByName.end() ? nullptr : m_entities[slot->second.first].get();
}

void Universe::compact() const
{
    if (m_removedCount == 0) {
        return;
    }
    // Closing the gaps moves later entities down and makes their old positions stale: in [A, null,
    // C], C goes from 2 to 1. Refilling the index in ascending order keeps the earliest entity of
    // a name first.
    m_entities.erase(std::remove(m_entities.begin(), m_entities.end(), nullptr), m_entities.end());
    m_removedCount = 0;
    m_positionsByName.clear();
    for (std::size_t position = 0; position < m_entities.size(); ++position) {
        indexEntityAt(position);
    }
}

// Compacts first, so callers meet no null slots. The reference is to the live list: adding an
// entity during a walk may reallocate it, and another read after a removal shifts its elements.
const std::vector<CountedPtr<Entity>>& Universe::entityList() const
{
    compact();
    return m_entities;
}

std::vector<Entity*> Universe::entities() const
{
    std::vector<Entity*> list;
    list.reserve(m_entities.size());
    for (const CountedPtr<Entity>& entity : entityList()) {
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
    for (const CountedPtr<Entity>& entity : entityList()) {
        const Geometry* geometry = entity->geometry();
        if (!geometry && !entity->hasVisualizers()) {
            continue;
        }
        if (!entity->isVisible() || !entity->chronology()->activeArc(t)) {
            continue;
        }
        // As in drawing, an entity whose position is not finite now is absent.
        const Eigen::Vector3d position = entity->position(t);
        if (!position.allFinite()) {
            continue;
        }

        double sphereDistance = 0.0;
        // The bounding sphere is the cheap first test: geometry whose sphere is no nearer than the
        // best hit is skipped.
        if (geometry
            && testRaySphereIntersection(origin, direction, position, geometry->boundingSphereRadius(), &sphereDistance)
            && sphereDistance < nearest) {
            // Without a finite orientation the geometry is not drawn either.
            const Eigen::Quaterniond toBody = entity->orientation(t).inverse();
            double distance = sphereDistance;
            // The ray is turned into body axes for the test. Rotation keeps lengths, so the
            // distance found there also holds along the original ray.
            if (hasAxes(toBody)
                && geometry->rayPick(toBody * (origin - position), toBody * direction, t, distance)
                && distance < nearest) {
                nearest = distance;
                best.setHit(entity, distance, origin + distance * direction);
            }
        }

        if (entity->hasVisualizers()) {
            const Eigen::Vector3d relativeOrigin = origin - position;
            // Along the ray to the point nearest the entity's centre.
            const double closestApproach = -direction.dot(relativeOrigin);
            // Only a centre ahead of the origin counts. With direction +x and a relative origin of
            // (-5, -1, 0) the value is 5.
            if (closestApproach > 0.0 && closestApproach < nearest) {
                for (const auto& [tag, visualizer] : *entity->visualizers()) {
                    if (visualizer->isVisible() && visualizer->rayPick(*context, relativeOrigin, t)) {
                        nearest = closestApproach;
                        best.setHit(entity, closestApproach, origin + closestApproach * direction);
                        // Another visualizer of this entity would give the same distance, so one
                        // hit is enough.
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
