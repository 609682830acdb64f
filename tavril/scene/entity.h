#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/entity_predicate.h"
#include "tavril/scene/object.h"
#include "tavril/scene/state_vector.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace tavril {

class Chronology;
class Entity;

// Real chains of centres and body-following frames are a few levels deep; a
// chain this deep can only be a loop (A centred on B centred on A, or a frame
// that evaluates its own entity), and is cut there: past it there is no
// position, orientation or spin (NaN).
constexpr int kMaxEntityChainDepth = 64;

// A region that holds an entity's position at one time, kilometres in
// inertial axes: the points whose distance from center lies between
// innerRadius and outerRadius and, when planeNormal is not zero, that lie in
// the plane through center with that unit normal. center is the position of
// centerEntity (null: the origin) at that time; at the other times from..to
// the region moves with centerEntity and is otherwise the same.
struct PositionBound {
    Eigen::Vector3d center = Eigen::Vector3d::Zero();
    double innerRadius = 0.0;
    double outerRadius = 0.0;
    Eigen::Vector3d planeNormal = Eigen::Vector3d::Zero();
    const Entity* centerEntity = nullptr;
    double from = 0.0;
    double to = 0.0;

    // The least and the greatest distance from point to the region's points.
    double nearestDistance(const Eigen::Vector3d& point) const;
    double farthestDistance(const Eigen::Vector3d& point) const;
};
class Geometry;
class LightSource;
class Visualizer;

// A named object of the scene whose motion over time is its chronology of
// arcs. Positions are kilometres and velocities kilometres per second in the
// inertial (ICRF) axes; times are TDB seconds since J2000.0.
class Entity : public Object {
public:
    using VisualizerMap = std::map<std::string, CountedPtr<Visualizer>>;

    Entity();
    ~Entity() override;

    virtual std::string className() const;
    virtual Geometry* geometry() const;

    const std::string& name() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }

    // Never null.
    Chronology* chronology() const { return m_chronology.get(); }

    bool isVisible() const { return (m_flags & VisibleFlag) != 0; }
    void setVisible(bool visible);

    // Whether a universe has taken the entity out (Universe::removeEntity)
    // and none has added it since: whatever still holds it (a handle, a
    // frame, a camera motion) holds what is no longer in the scene. False for
    // an entity never added.
    bool isRemoved() const { return (m_flags & RemovedFlag) != 0; }
    // Kept by Universe::addEntity and Universe::removeEntity.
    void setRemoved(bool removed);

    LightSource* lightSource() const { return m_lightSource.get(); }
    void setLightSource(const CountedPtr<LightSource>& lightSource);

    void setVisualizer(const std::string& tag, const CountedPtr<Visualizer>& visualizer);
    void removeVisualizer(const std::string& tag);
    // Drops every visualizer. Visualizers may refer back to the entity (the
    // outline of its own limb, a plot in its own axes): an entity leaving
    // the scene drops them, so that nothing keeps it alive.
    void clearVisualizers();
    Visualizer* visualizer(const std::string& tag) const;
    bool hasVisualizers() const;
    // In tag order; null until the first visualizer is stored.
    const VisualizerMap* visualizers() const { return m_visualizers.get(); }

    // NaN where the entity has no position at t: outside its chronology (it
    // does not exist then), where its data or a centre's fail, where its
    // trajectory frame has no axes (one that turns with a body that does not
    // exist then), and so for everything placed about an entity that has none. While a position cache
    // is open (openPositionCache) an entity evaluates its position once for
    // each time; otherwise every call evaluates.
    Eigen::Vector3d position(double t) const;
    StateVector state(double t) const;
    // A region that holds position(t), found without evaluating the entity's
    // own trajectory: the trajectory's pathBound about the active arc's
    // centre at t, its plane turned into inertial axes; it moves only with the
    // centre over the arc's span when the arc's frame is inertial, and is
    // promised for t alone otherwise. False, leaving bound alone,
    // when there is no active arc, the arc is centred on the entity itself,
    // its centre has no position, the chain of centres is too deep or the
    // trajectory promises no bound.
    bool positionBound(double t, PositionBound& bound) const;
    // Where position(t) stands still, or moves with something that does,
    // because a trajectory holds the state of an end of its data
    // (Trajectory::heldTime): the entity whose trajectory holds (this one,
    // else the nearest centre up the chain) and the time of the state it
    // holds. No entity where nothing holds, outside the chronology and past
    // the depth guard.
    struct HeldState {
        const Entity* entity = nullptr;
        double time = 0.0;
    };
    HeldState heldState(double t) const;
    // Rotation from body axes to inertial axes. The identity outside the
    // chronology; NaN where the body frame has no axes.
    Eigen::Quaterniond orientation(double t) const;
    // Radians per second, inertial axes. Zero outside the chronology.
    Eigen::Vector3d angularVelocity(double t) const;

private:
    enum Flags : unsigned char {
        VisibleFlag = 0x01,
        RemovedFlag = 0x02,
    };

    // Past the depth guard; logged once, naming what the evaluation loses
    // ("position" or "axes"): a loop through body frames alone takes the
    // axes and leaves the position.
    bool evaluationTooDeep(const char* lost) const;
    Eigen::Vector3d evaluatePosition(double t) const;

    std::string m_name;
    CountedPtr<Chronology> m_chronology;
    unsigned char m_flags = VisibleFlag;
    CountedPtr<LightSource> m_lightSource;
    std::unique_ptr<VisualizerMap> m_visualizers;
    mutable bool m_loopReported = false;
    // The last position evaluated while a position cache was open: the
    // cache's number (0: none), the time and the position.
    mutable std::uint64_t m_positionCache = 0;
    mutable double m_cachedTime = 0.0;
    mutable Eigen::Vector3d m_cachedPosition = Eigen::Vector3d::Zero();
};

// What an entity that has no position or no axes at t (TDB seconds) lacks
// them for: the entity up its chains that is missing then. Followed where
// their values are not finite: the active arc's centre, and the entities its
// trajectory frame and body frame turn with or point to (the body of a
// body-fixed frame, say). The entity found either does not exist at t
// (exists false: outside its chronology) or exists and has nothing of its own
// there (its trajectory's or rotation model's data end or fail, or a frame
// that follows no entity fails). No entity where `entity` has both position
// and axes at t; the entity itself past kMaxEntityChainDepth levels.
struct MissingEntity {
    const Entity* entity = nullptr;
    bool exists = false;
};
MissingEntity findMissingEntity(const Entity& entity, double t);

// A drawn frame asks for the positions of the same bodies at one time many
// times over (each body's item, label and plot, and every body centred on it
// again): between openPositionCache and closePositionCache each entity
// evaluates its position once per time. The scene must not change while the
// cache is open. Opening again starts a fresh cache; closing without one open
// does nothing.
void openPositionCache();
void closePositionCache();

// The replacement of an entity, held; null for a null entity and where
// `replace` gives none.
CountedPtr<Entity> replacementOf(const Entity* entity, const EntityReplacement& replace);

} // namespace tavril
