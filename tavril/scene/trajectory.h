#pragma once

#include "tavril/scene/object.h"
#include "tavril/scene/state_vector.h"

#include <Eigen/Core>

#include <limits>
#include <string>

namespace tavril {

// A region of the trajectory frame, about the centre, that holds every
// position of a path: distances in kilometres.
struct PathBound {
    double minimumDistance = 0.0;
    // Infinity when there is no bound.
    double maximumDistance = std::numeric_limits<double>::infinity();
    // The unit normal of a plane through the centre holding the path, or zero
    // when there is none.
    Eigen::Vector3d planeNormal = Eigen::Vector3d::Zero();
};

// Motion of an object relative to its arc's centre, in the arc's trajectory
// frame. Times are TDB seconds since J2000.0.
class Trajectory : public Object {
public:
    virtual std::string className() const;

    virtual StateVector state(double t) const = 0;

    // Radius in kilometres of a sphere about the centre that holds the path.
    virtual double boundingSphereRadius() const = 0;
    // Where position() can be at any time; unbounded unless a kind promises
    // more (boundingSphereRadius is a size for display and may be smaller).
    virtual PathBound pathBound() const;

    virtual Eigen::Vector3d position(double t) const;
    virtual Eigen::Vector3d velocity(double t) const;

    virtual bool isPeriodic() const;
    virtual double period() const;

    // Where state(t) stands still because t lies beyond an end of the data
    // and the kind holds the state of that end there: the time (TDB seconds)
    // whose state it gives. NaN where the state follows t: inside the data,
    // for every kind that computes any time, and for a NaN t.
    virtual double heldTime(double t) const;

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
