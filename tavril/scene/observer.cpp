#include "tavril/scene/observer.h"

#include "tavril/scene/debug_log.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame.h"
#include "tavril/scene/inertial_frame.h"

#include <cmath>

namespace tavril {

namespace {

// A null centre stands for the origin.
Eigen::Vector3d positionOrOrigin(const Entity* entity, double t)
{
    return entity ? entity->position(t) : Eigen::Vector3d::Zero();
}

} // namespace

Observer::Observer(const CountedPtr<Entity>& center)
    : m_center(center)
    , m_positionFrame(InertialFrame::icrf())
    , m_pointingFrame(InertialFrame::icrf())
{
}

Observer::~Observer() = default;

std::string Observer::className() const
{
    return "Observer";
}

bool Observer::refuse()
{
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
    if (!(norm > 0.0) || !std::isfinite(norm)) {
        return refuse();
    }
    m_orientation = Eigen::Quaterniond(orientation.coeffs() / norm);
    return true;
}

void Observer::setPositionFrame(const CountedPtr<Frame>& frame)
{
    if (frame) {
        m_positionFrame = frame;
    }
}

void Observer::setPointingFrame(const CountedPtr<Frame>& frame)
{
    if (frame) {
        m_pointingFrame = frame;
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
    return setPosition(m_position * factor);
}

bool Observer::orbit(const Eigen::Quaterniond& rotation)
{
    // The rotation re-expressed in the position axes.
    const Eigen::Quaterniond r = (m_orientation * rotation * m_orientation.conjugate()).normalized();
    const Eigen::Vector3d position = r * m_position;
    if (!position.allFinite() || !(r * m_orientation).coeffs().allFinite()) {
        return refuse();
    }
    setOrientation(r * m_orientation);
    m_position = position;
    return true;
}

bool Observer::rotate(const Eigen::Quaterniond& rotation)
{
    return setOrientation(m_orientation * rotation);
}

bool Observer::updateCenter(const CountedPtr<Entity>& center, double t)
{
    const Eigen::Vector3d absolute = absolutePosition(t);
    const Eigen::Vector3d position
        = m_positionFrame->orientation(t).conjugate() * (absolute - positionOrOrigin(center.get(), t));
    if (!position.allFinite()) {
        return refuse();
    }
    m_position = position;
    m_center = center;
    return true;
}

bool Observer::updatePositionFrame(const CountedPtr<Frame>& frame, double t)
{
    if (!frame) {
        debugLog("Observer: null position frame ignored; keeping the previous one.");
        return false;
    }
    const Eigen::Vector3d position = (frame->orientation(t).conjugate() * m_positionFrame->orientation(t)) * m_position;
    if (!position.allFinite()) {
        return refuse();
    }
    m_position = position;
    m_positionFrame = frame;
    return true;
}

bool Observer::updatePointingFrame(const CountedPtr<Frame>& frame, double t)
{
    if (!frame) {
        debugLog("Observer: null pointing frame ignored; keeping the previous one.");
        return false;
    }
    const Eigen::Quaterniond orientation
        = frame->orientation(t).conjugate() * m_pointingFrame->orientation(t) * m_orientation;
    if (!orientation.coeffs().allFinite()) {
        return refuse();
    }
    m_orientation = orientation;
    m_pointingFrame = frame;
    return true;
}

} // namespace tavril
