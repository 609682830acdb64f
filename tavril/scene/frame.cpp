/*
 * Derives what frames share from what each kind supplies: the state transform from orientation and
 * angularVelocity at one time, and refersTo from the visitBodies walk, which visits nothing unless
 * overridden.
 */
#include "tavril/scene/frame.h"

namespace tavril {

std::string Frame::className() const
{
    return "Frame";
}

void Frame::visitBodies(const EntityVisitor&) const
{
}

bool Frame::refersTo(const EntityPredicate& test) const
{
    return anyVisitedPasses([this](const EntityVisitor& visit) { visitBodies(visit); }, test);
}

Frame::StateTransform Frame::stateTransform(double t) const
{
    const Eigen::Matrix3d toFrame = orientation(t).conjugate().toRotationMatrix();
    const Eigen::Vector3d w = angularVelocity(t);
    Eigen::Matrix3d cross;
    cross << 0.0, -w.z(), w.y(), w.z(), 0.0, -w.x(), -w.y(), w.x(), 0.0;

    StateTransform transform = StateTransform::Zero();
    transform.topLeftCorner<3, 3>() = toFrame;
    // cross times p is ω × p, so this block takes the turning of the axes out of the velocity.
    transform.bottomLeftCorner<3, 3>() = -toFrame * cross;
    transform.bottomRightCorner<3, 3>() = toFrame;
    return transform;
}

} // namespace tavril
