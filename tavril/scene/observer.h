#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/object.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <string>

namespace tavril {

class Entity;
class Frame;

// The camera of the scene: a position relative to a centre entity in the axes
// of the position frame, and an orientation relative to the pointing frame.
// The camera looks along its own −z axis with +y up. A null centre stands for
// the origin of the inertial coordinate system; the frames are never null.
class Observer : public Object {
public:
    explicit Observer(const CountedPtr<Entity>& center);
    ~Observer() override;

    virtual std::string className() const;

    Entity* center() const { return m_center.get(); }
    Frame* positionFrame() const { return m_positionFrame.get(); }
    Frame* pointingFrame() const { return m_pointingFrame.get(); }

    // Replace the centre or a frame as they stand: position and orientation
    // keep their values, so the camera moves with the new centre or axes.
    // A null frame is ignored.
    void setCenter(const CountedPtr<Entity>& center) { m_center = center; }
    void setPositionFrame(const CountedPtr<Frame>& frame);
    void setPointingFrame(const CountedPtr<Frame>& frame);

    // Kilometres, relative to the centre, in the position frame's axes.
    const Eigen::Vector3d& position() const { return m_position; }
    void setPosition(const Eigen::Vector3d& position) { m_position = position; }

    // Camera axes to pointing-frame axes.
    const Eigen::Quaterniond& orientation() const { return m_orientation; }
    void setOrientation(const Eigen::Quaterniond& orientation);

    // Inertial position and orientation at t.
    Eigen::Vector3d absolutePosition(double t) const;
    Eigen::Quaterniond absoluteOrientation(double t) const;

    void changeDistance(double factor);
    // Moves the camera around the centre by a rotation given in camera axes.
    void orbit(const Eigen::Quaterniond& rotation);
    // Turns the camera in place by a rotation given in camera axes.
    void rotate(const Eigen::Quaterniond& rotation);

    // Each re-expresses the camera so that its absolute position (centre and
    // position frame) or absolute orientation (pointing frame) at t is kept.
    void updateCenter(const CountedPtr<Entity>& center, double t);
    void updatePositionFrame(const CountedPtr<Frame>& frame, double t);
    void updatePointingFrame(const CountedPtr<Frame>& frame, double t);

private:
    CountedPtr<Entity> m_center;
    CountedPtr<Frame> m_positionFrame;
    CountedPtr<Frame> m_pointingFrame;
    Eigen::Vector3d m_position = Eigen::Vector3d::Zero();
    Eigen::Quaterniond m_orientation = Eigen::Quaterniond::Identity();
};

} // namespace tavril
