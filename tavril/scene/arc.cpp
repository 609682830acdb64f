/*
 * Holds the settings of an arc and notes a scene change when a setter really alters one. The
 * constructor supplies default frames, trajectory and rotation model, and their setters share one
 * helper that refuses null, so a caller cannot clear them. The centre and the duration are stored
 * without such a check.
 */
#include "tavril/scene/arc.h"

#include "tavril/scene/debug_log.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/fixed_point_trajectory.h"
#include "tavril/scene/fixed_rotation_model.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/scene_revision.h"

namespace tavril {

namespace {

// Every frame evaluates the arc's frames, trajectory and rotation model, so a
// null one is refused here once rather than dereferenced later.
template <typename T>
void assignUnlessNull(CountedPtr<T>& field, const CountedPtr<T>& value, const std::string& arcName, const char* what)
{
    if (!value) {
        debugLog("Arc '%s': null %s ignored; keeping the previous one.", arcName.c_str(), what);
        return;
    }
    // Setting the value already held notes no change. The note follows the assignment, so the new
    // value is in place by then.
    if (field != value) {
        field = value;
        noteSceneChange();
    }
}

} // namespace

// The defaults describe a fixed point at the origin with identity rotation, so an arc can be
// evaluated before any setter is called.
Arc::Arc()
    : m_trajectoryFrame(InertialFrame::icrf())
    , m_bodyFrame(InertialFrame::icrf())
    , m_trajectory(makeCounted<FixedPointTrajectory>(Eigen::Vector3d::Zero()))
    , m_rotationModel(makeCounted<FixedRotationModel>(Eigen::Quaterniond::Identity()))
{
}

Arc::~Arc() = default;

std::string Arc::className() const
{
    return "Arc";
}

void Arc::setCenter(const CountedPtr<Entity>& center)
{
    // Null is accepted here and replaces the previous centre.
    if (m_center != center) {
        m_center = center;
        noteSceneChange();
    }
}

void Arc::setDuration(double duration)
{
    // An exact comparison: NaN differs from itself, so setting it notes a change every time.
    if (duration != m_duration) {
        m_duration = duration;
        noteSceneChange();
    }
}

void Arc::setTrajectoryFrame(const CountedPtr<Frame>& frame)
{
    assignUnlessNull(m_trajectoryFrame, frame, m_name, "trajectory frame");
}

void Arc::setBodyFrame(const CountedPtr<Frame>& frame)
{
    assignUnlessNull(m_bodyFrame, frame, m_name, "body frame");
}

void Arc::setTrajectory(const CountedPtr<Trajectory>& trajectory)
{
    assignUnlessNull(m_trajectory, trajectory, m_name, "trajectory");
}

void Arc::setRotationModel(const CountedPtr<RotationModel>& rotationModel)
{
    assignUnlessNull(m_rotationModel, rotationModel, m_name, "rotation model");
}

} // namespace tavril
