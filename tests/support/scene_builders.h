#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/entity.h"

#include <string>

namespace tavril {
class Arc;
class Body;
class Geometry;
class Trajectory;
} // namespace tavril

namespace testsupport {

// Time span of the single arc that makeEntity gives: about ±30 years around J2000.0.
constexpr double kArcBeginning = -1e9;
constexpr double kArcDuration = 2e9;

// An entity with one arc over kArcBeginning .. kArcBeginning + kArcDuration,
// moving along `trajectory` about `center` (null: the origin) in the ICRF axes.
// The arc's other parts are reached through arcOf.
tavril::CountedPtr<tavril::Entity> makeEntity(const std::string& name,
    const tavril::CountedPtr<tavril::Trajectory>& trajectory,
    const tavril::CountedPtr<tavril::Entity>& center = nullptr);

// An entity at rest at `position` (see makeEntity).
tavril::CountedPtr<tavril::Entity> makeFixedEntity(const std::string& name, const Eigen::Vector3d& position,
    const tavril::CountedPtr<tavril::Entity>& center = nullptr);

// A body with the geometry moving along `trajectory` (see makeEntity).
tavril::CountedPtr<tavril::Body> makeBody(const std::string& name, const tavril::CountedPtr<tavril::Trajectory>& trajectory,
    const tavril::CountedPtr<tavril::Geometry>& geometry, const tavril::CountedPtr<tavril::Entity>& center = nullptr);

// A body at rest at `position` with the geometry (see makeEntity).
tavril::CountedPtr<tavril::Body> makeFixedBody(const std::string& name, const Eigen::Vector3d& position,
    const tavril::CountedPtr<tavril::Geometry>& geometry, const tavril::CountedPtr<tavril::Entity>& center = nullptr);

// A circular orbit of that radius (km) about its centre with a period of
// 1e-306 days, as a catalog once let through: its mean anomaly overflows
// kOrbitOverflowTime seconds after its epoch, J2000.0, and from then on the
// states are NaN.
tavril::CountedPtr<tavril::Trajectory> makeOverflowingOrbit(double radius);
// Past this |t| (TDB seconds) the orbit's states are not finite; within a
// tenth of it they are.
constexpr double kOrbitOverflowTime = 2.5e6;

// The first arc of an entity.
tavril::Arc* arcOf(const tavril::Entity& entity);

// Makes an entity of one arc exist from `from` to `to` only (TDB seconds):
// its arc gets that span.
void setLifetime(tavril::Entity& entity, double from, double to);

} // namespace testsupport
