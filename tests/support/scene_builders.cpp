/*
 * Builds small scene objects for tests: entities and bodies whose one arc carries a trajectory
 * about a centre. The makers share one helper that names the object and gives it the arc, and the
 * fixed variants first wrap a position in a trajectory. The span of that arc can be changed
 * afterwards, and one maker supplies an orbit whose numbers overflow on purpose.
 */
#include "tests/support/scene_builders.h"

#include "tavril/scene/arc.h"
#include "tavril/scene/body.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/fixed_point_trajectory.h"
#include "tavril/scene/keplerian_trajectory.h"
#include "tavril/scene/trajectory.h"

namespace testsupport {

using tavril::CountedPtr;

namespace {

// Takes the entity by reference so that plain entities and bodies go through the same steps. The
// arc runs from -1e9 s for 2e9 s and so ends at 1e9 s.
void nameAndGiveArc(tavril::Entity& entity, const std::string& name,
    const CountedPtr<tavril::Trajectory>& trajectory, const CountedPtr<tavril::Entity>& center)
{
    entity.setName(name);
    auto arc = tavril::makeCounted<tavril::Arc>();
    arc->setCenter(center);
    arc->setTrajectory(trajectory);
    arc->setDuration(kArcDuration);
    entity.chronology()->setBeginning(kArcBeginning);
    entity.chronology()->addArc(arc);
}

} // namespace

CountedPtr<tavril::Entity> makeEntity(
    const std::string& name, const CountedPtr<tavril::Trajectory>& trajectory, const CountedPtr<tavril::Entity>& center)
{
    auto entity = tavril::makeCounted<tavril::Entity>();
    nameAndGiveArc(*entity, name, trajectory, center);
    return entity;
}

CountedPtr<tavril::Entity> makeFixedEntity(
    const std::string& name, const Eigen::Vector3d& position, const CountedPtr<tavril::Entity>& center)
{
    return makeEntity(name, tavril::makeCounted<tavril::FixedPointTrajectory>(position), center);
}

CountedPtr<tavril::Body> makeBody(const std::string& name, const CountedPtr<tavril::Trajectory>& trajectory,
    const CountedPtr<tavril::Geometry>& geometry, const CountedPtr<tavril::Entity>& center)
{
    auto body = tavril::makeCounted<tavril::Body>();
    nameAndGiveArc(*body, name, trajectory, center);
    body->setGeometry(geometry);
    return body;
}

CountedPtr<tavril::Body> makeFixedBody(const std::string& name, const Eigen::Vector3d& position,
    const CountedPtr<tavril::Geometry>& geometry, const CountedPtr<tavril::Entity>& center)
{
    return makeBody(name, tavril::makeCounted<tavril::FixedPointTrajectory>(position), geometry, center);
}

// The result is a plain pointer that does not keep the arc alive.
tavril::Arc* arcOf(const tavril::Entity& entity)
{
    return entity.chronology()->firstArc();
}

void setLifetime(tavril::Entity& entity, double from, double to)
{
    // This reference of its own keeps the arc alive while the chronology is emptied, so that the
    // same arc, with its centre and trajectory, can be added again. An entity with several arcs
    // would be left with just the first.
    const CountedPtr<tavril::Arc> arc(arcOf(entity));
    entity.chronology()->clearArcs();
    // The arc holds a length, not an end: a lifetime from 100 to 250 gives a duration of 150 and a
    // beginning of 100.
    arc->setDuration(to - from);
    entity.chronology()->setBeginning(from);
    entity.chronology()->addArc(arc);
}

CountedPtr<tavril::Trajectory> makeOverflowingOrbit(double radius)
{
    tavril::OrbitalElements elements;
    elements.periapsisDistance = radius;
    // 2π / 8.64e-302 s: times 2.5e6 s it passes the largest double.
    elements.meanMotion = 7.27e301;
    // At 2.5e6 s the product is about 1.82e308, over the limit of about 1.80e308; at a tenth of
    // that time it is 1.8e307, still finite.
    return tavril::makeCounted<tavril::KeplerianTrajectory>(elements);
}

} // namespace testsupport
