#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/object.h"
#include "tavril/scene/sky_layer.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavril {

class Entity;
class StarCatalog;
class ViewProjection;
struct PickContext;
struct PickResult;

// The scene: its entities in insertion order, the star catalog and the sky
// layers by name. Entities are indexed by the name they have when added, so
// finding, adding and removing one take constant time on average whatever the
// number of entities; an entity keeps its name while it is in the universe.
class Universe : public Object {
public:
    using SkyLayerMap = std::map<std::string, CountedPtr<SkyLayer>>;

    Universe();
    ~Universe() override;

    virtual std::string className() const;

    // Callers add an entity at most once.
    void addEntity(const CountedPtr<Entity>& entity);
    // Makes room for this many entities in all, so that adding a large
    // catalog's bodies one by one does not regrow the list and rebuild the
    // name index as it goes. Changes nothing that is listed.
    void reserve(std::size_t entityCount);
    // Keeps the order of the others; logs when the entity is not there.
    void removeEntity(const CountedPtr<Entity>& entity);
    // The first entity with exactly this name; null for an empty name.
    Entity* findEntity(const std::string& name) const;
    std::vector<Entity*> entities() const;
    // The same list without copying it, for per-frame walks.
    const std::vector<CountedPtr<Entity>>& entityList() const;

    StarCatalog* starCatalog() const { return m_starCatalog.get(); }
    void setStarCatalog(const CountedPtr<StarCatalog>& catalog);

    SkyLayer* layer(const std::string& name) const;
    // Replaces (and releases) any layer stored under the name.
    void setLayer(const std::string& name, const CountedPtr<SkyLayer>& layer);
    // In name order.
    const SkyLayerMap& layers() const { return m_layers; }

    // The nearest visible entity along the context's ray at t: geometry is
    // tested before visualizers, and on equal distances the earlier entity
    // wins. The result is written only on a hit, and only when given.
    bool pickObject(const PickContext* context, double t, PickResult* result) const;

    // pickObject along the ray through a window pixel (y up from the bottom of
    // the viewport (x, y, width, height)).
    bool pickObjectAtPixel(double t, const Eigen::Vector2d& pixel, const Eigen::Vector3d& cameraPosition,
        const Eigen::Quaterniond& cameraOrientation, const ViewProjection& projection, const Eigen::Vector4i& viewport,
        PickResult* result) const;

private:
    // Where the entities of one name stand in the list, in insertion order.
    struct NamePositions {
        std::size_t first = 0;
        std::vector<std::size_t> later;
    };

    void indexEntityAt(std::size_t position) const;
    // Drops the slots of removed entities and renumbers the index.
    void compact() const;

    // A removed entity leaves a null slot until the next read of the list, so
    // removing many costs one pass over the list rather than one each.
    mutable std::vector<CountedPtr<Entity>> m_entities;
    mutable std::unordered_map<std::string, NamePositions> m_positionsByName;
    mutable std::size_t m_removedCount = 0;
    CountedPtr<StarCatalog> m_starCatalog;
    SkyLayerMap m_layers;
};

} // namespace tavril
