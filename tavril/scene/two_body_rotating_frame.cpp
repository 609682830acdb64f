/*
 * Derives rotating axes from the state of one body relative to another; relativeState takes both
 * states at the same time, and orientation and angularVelocity each start from its result.
 */
#include "tavril/scene/two_body_rotating_frame.h"

#include "tavril/scene/entity.h"
#include "tavril/scene/frame_axes.h"

namespace tavril {

TwoBodyRotatingFrame::TwoBodyRotatingFrame(const CountedPtr<Entity>& primary, const CountedPtr<Entity>& secondary)
    : m_primary(primary)
    , m_secondary(secondary)
{
}

TwoBodyRotatingFrame::~TwoBodyRotatingFrame() = default;

void TwoBodyRotatingFrame::visitBodies(const EntityVisitor& visit) const
{
    visitEntity(m_primary.get(), visit);
    visitEntity(m_secondary.get(), visit);
}

CountedPtr<Frame> TwoBodyRotatingFrame::withBodiesReplaced(const EntityReplacement& replace)
{
    const CountedPtr<Entity> primary = replacementOf(m_primary.get(), replace);
    const CountedPtr<Entity> secondary = replacementOf(m_secondary.get(), replace);
    // A pair with one body missing has no line to turn with, so null is returned unless both
    // replacements exist.
    return primary && secondary ? makeCounted<TwoBodyRotatingFrame>(primary, secondary) : nullptr;
}

std::string TwoBodyRotatingFrame::className() const
{
    return "TwoBodyRotatingFrame";
}

StateVector TwoBodyRotatingFrame::relativeState(double t) const
{
    if (!m_primary || !m_secondary) {
        return StateVector();
    }
    const StateVector primary = m_primary->state(t);
    const StateVector secondary = m_secondary->state(t);
    // Swapping the bodies changes the sign of both differences, which reverses x but leaves the
    // orbit normal as it was.
    return StateVector(secondary.position - primary.position, secondary.velocity - primary.velocity);
}

Eigen::Quaterniond TwoBodyRotatingFrame::orientation(double t) const
{
    const StateVector relative = relativeState(t);
    // The zero state returned without both bodies ends here too, before anything is normalized.
    if (isNegligible(relative.position) || isNegligible(relative.velocity)) {
        return Eigen::Quaterniond::Identity();
    }
    const Eigen::Vector3d x = relative.position.normalized();
    // The part of the velocity along x drops out of the cross product, so the normal is
    // perpendicular to x on an eccentric orbit too.
    return orientationFromXAndNormal(x, x.cross(relative.velocity.normalized()));
}

Eigen::Vector3d TwoBodyRotatingFrame::angularVelocity(double t) const
{
    const StateVector relative = relativeState(t);
    return orbitalAngularVelocity(relative.position, relative.velocity);
}

} // namespace tavril
