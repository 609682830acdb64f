#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/entity_predicate.h"
#include "tavril/scene/object.h"

#include <Eigen/Core>

namespace tavril {

// A direction that a two-vector frame aligns one of its axes with.
class TwoVectorFrameDirection : public Object {
public:
    ~TwoVectorFrameDirection() override;

    // The direction at t in inertial axes, of any length; zero when undefined.
    virtual Eigen::Vector3d direction(double t) const = 0;
    // Calls visit with each body the direction follows, as Frame::visitBodies
    // does; none for kinds that follow none.
    virtual void visitBodies(const EntityVisitor& visit) const;
    // Whether a body that visitBodies visits passes the test.
    bool refersTo(const EntityPredicate& test) const;
    // The direction of the same kind about the bodies `replace` gives, as
    // Frame::withBodiesReplaced.
    virtual CountedPtr<TwoVectorFrameDirection> withBodiesReplaced(const EntityReplacement& replace) = 0;

protected:
    TwoVectorFrameDirection() = default;
};

} // namespace tavril
