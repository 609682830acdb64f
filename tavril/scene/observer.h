#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/object.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <string>

namespace tavril {

class Entity;
class Frame;

// What places a camera in the scene apart from time: its centre, frames and
// pose relative to them. Put back, it puts the camera where it was relative
// to that centre, whatever the centre has done since.
struct ObserverPlacement {
    CountedPtr<Entity> center;
    CountedPtr<Frame> positionFrame;
    CountedPtr<Frame> pointingFrame;
    Eigen::Vector3d position = Eigen::Vector3d::Zero();
    Eigen::Quaterniond orientation = Eigen::Quaterniond::Identity();
};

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
    // A null frame is ignored. Nothing is checked here: without a time there
    // is no state to check (ObserverController::keepFinite catches a pose
    // they leave not finite), and no sound time is known after them.
    void setCenter(const CountedPtr<Entity>& center);
    void setPositionFrame(const CountedPtr<Frame>& frame);
    void setPointingFrame(const CountedPtr<Frame>& frame);

    // The changes below never leave the camera's position or orientation
    // not finite: one that would (a target, centre or frame whose state at
    // t is not finite, or such a value given) is refused as a whole, returns
    // false and is counted, and the camera keeps its last sound state.

    // Kilometres, relative to the centre, in the position frame's axes.
    const Eigen::Vector3d& position() const { return m_position; }
    bool setPosition(const Eigen::Vector3d& position);

    // Camera axes to pointing-frame axes; stored normalised (a zero
    // quaternion is refused).
    const Eigen::Quaterniond& orientation() const { return m_orientation; }
    bool setOrientation(const Eigen::Quaterniond& orientation);

    // Inertial position and orientation at t.
    Eigen::Vector3d absolutePosition(double t) const;
    Eigen::Quaterniond absoluteOrientation(double t) const;

    bool changeDistance(double factor);
    // Moves the camera around the centre by a rotation given in camera axes.
    bool orbit(const Eigen::Quaterniond& rotation);
    // Turns the camera in place by a rotation given in camera axes.
    bool rotate(const Eigen::Quaterniond& rotation);

    // Each re-expresses the camera so that its absolute position (centre and
    // position frame) or absolute orientation (pointing frame) at t is kept.
    bool updateCenter(const CountedPtr<Entity>& center, double t);
    bool updatePositionFrame(const CountedPtr<Frame>& frame, double t);
    bool updatePointingFrame(const CountedPtr<Frame>& frame, double t);
    // The three above together: the centre and both frames change, or none
    // does. A null frame is refused (logged, not counted).
    bool updateReference(const CountedPtr<Entity>& center, const CountedPtr<Frame>& positionFrame,
        const CountedPtr<Frame>& pointingFrame, double t);

    ObserverPlacement placement() const;
    // Whether the camera stands exactly so: the same centre and frames, the
    // same relative position and orientation.
    bool isPlacedAt(const ObserverPlacement& placement) const;
    // Puts the camera back on a placement, as it stands: refused as a whole
    // (false, counted) when a frame is null or the absolute pose at t would
    // not be finite.
    bool setPlacement(const ObserverPlacement& placement, double t);

    // Whether the absolute position and orientation at t are finite; when
    // they are, t becomes the sound time.
    bool checkSoundAt(double t);
    // The last simulation time (TDB seconds) at which the centre had a
    // position and the frames an orientation: the time of the last change
    // checked at a time (updateReference and its kin, setPlacement) or of
    // the last checkSoundAt that found the pose finite. NaN when none is
    // known: at construction, and after setCenter or a frame set as it stands.
    double soundTime() const { return m_soundTime; }

    // The number of changes refused so far.
    int refusedChanges() const { return m_refusedChanges; }

private:
    // Counts a refused change; false.
    bool refuse();

    CountedPtr<Entity> m_center;
    CountedPtr<Frame> m_positionFrame;
    CountedPtr<Frame> m_pointingFrame;
    Eigen::Vector3d m_position = Eigen::Vector3d::Zero();
    Eigen::Quaterniond m_orientation = Eigen::Quaterniond::Identity();
    double m_soundTime;
    int m_refusedChanges = 0;
};

} // namespace tavril
