/*
 * Supplies the answers of a trajectory kind that defines little more than state(): position and
 * velocity each evaluate a full state, and the remaining defaults promise no bound, period or held
 * end.
 */
#include "tavril/scene/trajectory.h"

#include <limits>

namespace tavril {

Trajectory::Trajectory()
    : m_startTime(-std::numeric_limits<double>::infinity())
    , m_endTime(std::numeric_limits<double>::infinity())
{
}

std::string Trajectory::className() const
{
    return "Trajectory";
}

Eigen::Vector3d Trajectory::position(double t) const
{
    return state(t).position;
}

Eigen::Vector3d Trajectory::velocity(double t) const
{
    return state(t).velocity;
}

PathBound Trajectory::pathBound() const
{
    return PathBound();
}

bool Trajectory::isPeriodic() const
{
    return false;
}

double Trajectory::period() const
{
    // Goes with isPeriodic() being false; a periodic kind overrides both.
    return 0.0;
}

double Trajectory::heldTime(double) const
{
    return std::numeric_limits<double>::quiet_NaN();
}

void Trajectory::setValidRange(double startTime, double endTime)
{
    m_startTime = startTime;
    m_endTime = endTime;
}

} // namespace tavril
