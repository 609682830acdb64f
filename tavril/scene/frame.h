#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/entity_predicate.h"
#include "tavril/scene/object.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <string>

namespace tavril {

// Axes in which an arc's trajectory or rotation model is expressed.
class Frame : public Object {
public:
    using StateTransform = Eigen::Matrix<double, 6, 6>;

    virtual std::string className() const;

    // Turns coordinates in the frame's axes into inertial (ICRF) coordinates.
    virtual Eigen::Quaterniond orientation(double t) const = 0;

    // Angular velocity of the frame's axes, radians per second, inertial axes.
    virtual Eigen::Vector3d angularVelocity(double t) const = 0;

    // Calls visit with each body the axes follow: the body they turn with, a
    // body they point toward, or one that a frame they are built on follows;
    // none for kinds that follow none. The one walk over a frame's bodies,
    // so that a new kind is taught it once.
    virtual void visitBodies(const EntityVisitor& visit) const;
    // Whether a body that visitBodies visits passes the test.
    bool refersTo(const EntityPredicate& test) const;
    // A frame of the same kind that follows, in place of each body that
    // visitBodies visits, the body `replace` gives for it: the frame itself
    // where it follows none; null where `replace` gives none for one of its
    // bodies, or where a body it is built on is missing. Every kind answers
    // (pure virtual), so that none is left behind when bodies are replaced.
    virtual CountedPtr<Frame> withBodiesReplaced(const EntityReplacement& replace) = 0;

    // Turns an inertial (position, velocity) 6-vector into the frame's
    // coordinates at t: position A·p, velocity A·(v − ω × p).
    StateTransform stateTransform(double t) const;
};

} // namespace tavril
