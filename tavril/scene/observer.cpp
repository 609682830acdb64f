#include "tavril/scene/observer.h"

#include "tavril/scene/debug_log.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame.h"
#include "tavril/scene/inertial_frame.h"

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

void Observer::setOrientation(const Eigen::Quaterniond& orientation)
{
    m_orientation = orientation.normalized();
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

void Observer::changeDistance(double factor)
{
    m_position *= factor;
}

void Observer::orbit(const Eigen::Quaterniond& rotation)
{
    // The rotation re-expressed in the position axes.
    const Eigen::Quaterniond r = (m_orientation * rotation * m_orientation.conjugate()).normalized();
    setOrientation(r * m_orientation);
    m_position = r * m_position;
}

void Observer::rotate(const Eigen::Quaterniond& rotation)
{
    setOrientation(m_orientation * rotation);
}

void Observer::updateCenter(const CountedPtr<Entity>& center, double t)
{
    const Eigen::Vector3d absolute = absolutePosition(t);
    m_position = m_positionFrame->orientation(t).conjugate() * (absolute - positionOrOrigin(center.get(), t));
    m_center = center;
}

void Observer::updatePositionFrame(const CountedPtr<Frame>& frame, double t)
{
    if (!frame) {
        debugLog("Observer: null position frame ignored; keeping the previous one.");
        return;
    }
    m_position = (frame->orientation(t).conjugate() * m_positionFrame->orientation(t)) * m_position;
    m_positionFrame = frame;
}

void Observer::updatePointingFrame(const CountedPtr<Frame>& frame, double t)
{
    if (!frame) {
        debugLog("Observer: null pointing frame ignored; keeping the previous one.");
        return;
    }
    m_orientation = frame->orientation(t).conjugate() * m_pointingFrame->orientation(t) * m_orientation;
    m_pointingFrame = frame;
}

} // namespace tavril
