#pragma once

#include "tavril/scene/object.h"
#include "tavril/scene/state_vector.h"

#include <Eigen/Core>

#include <string>

namespace tavril {

// Motion of an object relative to its arc's centre, in the arc's trajectory
// frame. Times are TDB seconds since J2000.0.
class Trajectory : public Object {
public:
    virtual std::string className() const;

    virtual StateVector state(double t) const = 0;

    // Radius in kilometres of a sphere about the centre that holds the path.
    virtual double boundingSphereRadius() const = 0;

    virtual Eigen::Vector3d position(double t) const;
    virtual Eigen::Vector3d velocity(double t) const;

    virtual bool isPeriodic() const;
    virtual double period() const;

    // The span over which the trajectory is defined; unbounded unless a kind
    // or its reader narrows it. Outside it, state() still answers.
    double startTime() const { return m_startTime; }
    double endTime() const { return m_endTime; }
    void setValidRange(double startTime, double endTime);

protected:
    Trajectory();

private:
    double m_startTime;
    double m_endTime;
};

} // namespace tavril
