#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/object.h"

#include <string>

namespace tavril {

class Entity;
class Frame;
class RotationModel;
class Trajectory;

// One time span of an entity's motion: around which centre, along which
// trajectory in which frame, and turned by which rotation model in which frame.
// Frames, trajectory and rotation model are never null.
class Arc : public Object {
public:
    Arc();
    ~Arc() override;

    virtual std::string className() const;

    // Null means the origin of the inertial coordinate system.
    Entity* center() const { return m_center.get(); }
    void setCenter(const CountedPtr<Entity>& center);

    Frame* trajectoryFrame() const { return m_trajectoryFrame.get(); }
    void setTrajectoryFrame(const CountedPtr<Frame>& frame);

    Frame* bodyFrame() const { return m_bodyFrame.get(); }
    void setBodyFrame(const CountedPtr<Frame>& frame);

    Trajectory* trajectory() const { return m_trajectory.get(); }
    void setTrajectory(const CountedPtr<Trajectory>& trajectory);

    RotationModel* rotationModel() const { return m_rotationModel.get(); }
    void setRotationModel(const CountedPtr<RotationModel>& rotationModel);

    // Seconds.
    double duration() const { return m_duration; }
    void setDuration(double duration);

    const std::string& name() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }

private:
    CountedPtr<Entity> m_center;
    CountedPtr<Frame> m_trajectoryFrame;
    CountedPtr<Frame> m_bodyFrame;
    CountedPtr<Trajectory> m_trajectory;
    CountedPtr<RotationModel> m_rotationModel;
    double m_duration = 0.0;
    std::string m_name;
};

} // namespace tavril
