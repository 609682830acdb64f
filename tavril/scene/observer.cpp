/*
 * Holds a camera pose relative to a centre entity and two frames, one for the position and one for
 * the orientation, and composes the absolute pose for a given time on request. The plain setters
 * replace one part and leave the rest, so the absolute pose can jump; the update calls change the
 * reference and recompute the stored pose so that the absolute pose at t stays put. Refused
 * changes leave the pose as it was. m_soundTime is a time at which the whole pose was found
 * finite, or NaN when none is known for the present reference.
 */
#include "tavril/scene/observer.h"

#include "tavril/scene/debug_log.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame.h"
#include "tavril/scene/frame_axes.h"
#include "tavril/scene/inertial_frame.h"

#include <cmath>
#include <limits>

namespace tavril {

namespace {

// A null centre stands for the origin.
Eigen::Vector3d positionOrOrigin(const Entity* entity, double t)
{
    return entity ? entity->position(t) : Eigen::Vector3d::Zero();
}

} // namespace

// Both frames start non-null and the methods that replace them turn null away, so they are used
// elsewhere without a test.
Observer::Observer(const CountedPtr<Entity>& center)
    : m_center(center)
    , m_positionFrame(InertialFrame::icrf())
    , m_pointingFrame(InertialFrame::icrf())
    , m_soundTime(std::numeric_limits<double>::quiet_NaN())
{
}

Observer::~Observer() = default;

std::string Observer::className() const
{
    return "Observer";
}

bool Observer::refuse()
{
    // Returning false from here lets a caller count the refusal and report it in one statement.
    ++m_refusedChanges;
    return false;
}

bool Observer::setPosition(const Eigen::Vector3d& position)
{
    if (!position.allFinite()) {
        return refuse();
    }
    m_position = position;
    return true;
}

bool Observer::setOrientation(const Eigen::Quaterniond& orientation)
{
    const double norm = orientation.norm();
    // Written as a negation so that a NaN norm is refused along with zero.
    if (!(norm > 0.0) || !std::isfinite(norm)) {
        return refuse();
    }
    m_orientation = Eigen::Quaterniond(orientation.coeffs() / norm);
    return true;
}

void Observer::setCenter(const CountedPtr<Entity>& center)
{
    m_center = center;
    // The earlier time was found with the old centre and says nothing about the new one.
    m_soundTime = std::numeric_limits<double>::quiet_NaN();
}

void Observer::setPositionFrame(const CountedPtr<Frame>& frame)
{
    // A null frame changes nothing, and the sound time stays valid with it.
    if (frame) {
        m_positionFrame = frame;
        m_soundTime = std::numeric_limits<double>::quiet_NaN();
    }
}

void Observer::setPointingFrame(const CountedPtr<Frame>& frame)
{
    if (frame) {
        m_pointingFrame = frame;
        m_soundTime = std::numeric_limits<double>::quiet_NaN();
    }
}

Eigen::Vector3d Observer::absolutePosition(double t) const
{
    return positionOrOrigin(m_center.get(), t) + m_positionFrame->orientation(t) * m_position;
}

Eigen::Quaterniond Observer::absoluteOrientation(double t) const
{
    return m_pointingFrame->orientation(t) * m_orientation;
}

bool Observer::changeDistance(double factor)
{
    // A factor of 0.5 halves the distance to the centre. A factor of 0 puts the camera on the
    // centre, and no later factor can move it away again.
    return setPosition(m_position * factor);
}

bool Observer::orbit(const Eigen::Quaterniond& rotation)
{
    // The rotation re-expressed in the position axes.
    const Eigen::Quaterniond r = (m_orientation * rotation * m_orientation.conjugate()).normalized();
    // Position and orientation turn by the same r, so the centre keeps its place in the view when
    // both frames have the same axes.
    const Eigen::Vector3d position = r * m_position;
    const Eigen::Quaterniond turned = r * m_orientation;
    // A rotation of no length (zero, or overflowing to zero once normalised)
    // turns nothing and would leave no orientation.
    const double norm = turned.norm();
    // Both results are tested before either is stored, so a refusal cannot leave the camera half
    // turned.
    if (!position.allFinite() || !(norm > 0.0) || !std::isfinite(norm)) {
        return refuse();
    }
    m_orientation = Eigen::Quaterniond(turned.coeffs() / norm);
    m_position = position;
    return true;
}

bool Observer::rotate(const Eigen::Quaterniond& rotation)
{
    // Multiplying on the right turns the camera about its own axes; unlike orbit, the position
    // stays.
    return setOrientation(m_orientation * rotation);
}

bool Observer::updateCenter(const CountedPtr<Entity>& center, double t)
{
    return updateReference(center, m_positionFrame, m_pointingFrame, t);
}

bool Observer::updatePositionFrame(const CountedPtr<Frame>& frame, double t)
{
    return updateReference(m_center, frame, m_pointingFrame, t);
}

bool Observer::updatePointingFrame(const CountedPtr<Frame>& frame, double t)
{
    return updateReference(m_center, m_positionFrame, frame, t);
}

bool Observer::updateReference(const CountedPtr<Entity>& center, const CountedPtr<Frame>& positionFrame,
    const CountedPtr<Frame>& pointingFrame, double t)
{
    if (!positionFrame) {
        debugLog("Observer: null position frame ignored; keeping the previous one.");
        return false;
    }
    if (!pointingFrame) {
        debugLog("Observer: null pointing frame ignored; keeping the previous one.");
        return false;
    }
    // About the same centre the position turns from frame to frame, never
    // through the absolute point, whose size would swamp a nearby camera;
    // the centre is still one the camera can be about now.
    const Eigen::Vector3d centerPosition = positionOrOrigin(center.get(), t);
    if (!centerPosition.allFinite()) {
        return refuse();
    }
    Eigen::Vector3d position = m_position;
    if (center != m_center) {
        // Solves absolutePosition for the stored offset. With identity axes, a camera 10 from a
        // centre at 100 is at 110, so about a new centre at 105 it is stored as 5.
        position = positionFrame->orientation(t).conjugate() * (absolutePosition(t) - centerPosition);
    } else if (positionFrame != m_positionFrame) {
        position = (positionFrame->orientation(t).conjugate() * m_positionFrame->orientation(t)) * m_position;
    }
    Eigen::Quaterniond orientation = m_orientation;
    if (pointingFrame != m_pointingFrame) {
        // The new frame's inverse cancels its rotation in absoluteOrientation, which leaves the
        // absolute orientation at t unchanged.
        orientation = pointingFrame->orientation(t).conjugate() * m_pointingFrame->orientation(t) * m_orientation;
    }
    if (!position.allFinite() || !hasAxes(orientation)) {
        return refuse();
    }
    // Compared before the assignments below, after which it would be true in every case.
    const bool sameReference
        = center == m_center && positionFrame == m_positionFrame && pointingFrame == m_pointingFrame;
    m_center = center;
    m_positionFrame = positionFrame;
    m_pointingFrame = pointingFrame;
    m_position = position;
    m_orientation = orientation;
    // A frame kept as it was is not evaluated above: it may have no
    // orientation now, and the last sound time of a new reference is unknown.
    if (!checkSoundAt(t) && !sameReference) {
        // With an unchanged reference the older time is kept, since it was found with the same
        // centre and frames.
        m_soundTime = std::numeric_limits<double>::quiet_NaN();
    }
    return true;
}

ObserverPlacement Observer::placement() const
{
    return { m_center, m_positionFrame, m_pointingFrame, m_position, m_orientation };
}

bool Observer::isPlacedAt(const ObserverPlacement& placement) const
{
    // The comparison is exact: an orientation and its negative count as different although they
    // turn alike, and a NaN component matches nothing.
    return m_center == placement.center && m_positionFrame == placement.positionFrame
        && m_pointingFrame == placement.pointingFrame && m_position == placement.position
        && m_orientation.coeffs() == placement.orientation.coeffs();
}

bool Observer::setPlacement(const ObserverPlacement& placement, double t)
{
    if (!placement.positionFrame || !placement.pointingFrame) {
        return refuse();
    }
    // The placement is evaluated as a whole at t before any member changes.
    const Eigen::Vector3d absolute = positionOrOrigin(placement.center.get(), t)
        + placement.positionFrame->orientation(t) * placement.position;
    const Eigen::Quaterniond turned = placement.pointingFrame->orientation(t) * placement.orientation;
    const double norm = placement.orientation.norm();
    if (!absolute.allFinite() || !hasAxes(turned) || !(norm > 0.0)) {
        return refuse();
    }
    m_center = placement.center;
    m_positionFrame = placement.positionFrame;
    m_pointingFrame = placement.pointingFrame;
    m_position = placement.position;
    // The stored orientation has unit length, so isPlacedAt may deny a placement just set if its
    // orientation had another length.
    m_orientation = Eigen::Quaterniond(placement.orientation.coeffs() / norm);
    // The tests above cover what checkSoundAt would ask, so t is recorded directly.
    m_soundTime = t;
    return true;
}

bool Observer::checkSoundAt(double t)
{
    // A failure leaves m_soundTime alone; the caller decides whether the older time still holds.
    if (!absolutePosition(t).allFinite() || !hasAxes(absoluteOrientation(t))) {
        return false;
    }
    m_soundTime = t;
    return true;
}

} // namespace tavril
