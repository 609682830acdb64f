#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/object.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <string>

namespace tavril {

class Entity;
class Observer;
struct ObserverPlacement;

// The centre the body moves about at t (TDB seconds): that of its arc in
// effect then, or, where it does not exist then, that of its arc nearest in
// time (a probe before its first arc or after its last is taken to be about
// the body it starts or ends at). Null for none and for a body centred on
// itself.
Entity* centerUpChain(const Entity& body, double t);

// The body, or else the first body up its chain of centres (centerUpChain),
// that has a position at t (TDB seconds): one that exists then and whose
// position is finite, the rule by which a body is drawn. Null when none has
// one within the depth guard, or for a null body.
Entity* nearestBodyWithPosition(Entity* body, double t);

// Turns user input into damped motion of an observer: an orbit about its
// centre, a rotation in place and a dolly toward or away from the centre, all
// slowing down exponentially and applied once per tick.
class ObserverController : public Object {
public:
    ObserverController();
    ~ObserverController() override;

    virtual std::string className() const;

    Observer* observer() const { return m_observer.get(); }
    void setObserver(const CountedPtr<Observer>& observer);

    // Radians per second, camera axes.
    const Eigen::Vector3d& orbitVelocity() const { return m_orbitVelocity; }
    // Radians per second, camera axes: x pitch, y yaw, z roll.
    const Eigen::Vector3d& rotationVelocity() const { return m_rotationVelocity; }
    // Per millisecond: below 1 toward the centre, above 1 away from it.
    double dollyFactor() const { return m_dollyFactor; }
    // Per second.
    double damping() const { return m_damping; }

    void applyOrbitTorque(const Eigen::Vector3d& velocity);
    void applyPitch(double rate);
    void applyYaw(double rate);
    void applyRoll(double rate);
    // Only positive, finite factors change the dolly.
    void dolly(double factor);
    void stop();

    // Damps the motion and applies it over dt seconds of real time (a negative
    // dt counts as none).
    void tick(double dt);

    // Lifts the observer out of any globe it is inside at simulation time t
    // (TDB seconds): that of its centre and those of the bodies the centre
    // orbits, so a drag, a dolly or a change of centre never leaves it below
    // a surface. The camera goes up along the line from the globe's centre to
    // a small clearance above the surface, and the orbit and dolly motion
    // stop there. Returns whether it moved the observer.
    bool keepOutsideGlobes(double t);

    // Keeps the camera where it can be drawn: when the observer's absolute
    // position or orientation at simulation time t is not finite (its centre
    // or a frame has no finite state then), holds it in ICRF axes and stops
    // the damped motion. The frames' axes are taken at the observer's sound
    // time, the last at which its pose was found finite (by this check or by
    // a change checked at a time), so the camera never goes back to a pose
    // from before the last command. About a centre that has a position, it
    // keeps its place relative to the centre in those axes (its distance
    // does not change); at a lost centre (one without a position, or one
    // that does not exist at t) it goes on about the first body up that
    // centre's chain (centerUpChain) that has a position, at the offset from
    // that body it had then, so it moves on with it whatever the time step;
    // about none, it stays at the place it had then. Returns whether it held the camera; when it did and `lost`
    // is given, that receives the placement the camera had.
    bool keepFinite(double t, ObserverPlacement* lost = nullptr);

    // For a camera held in inertial axes because its centre `lost` has no
    // position: puts its centre on the nearest body that has a position at
    // simulation time t, `lost` itself or else the first up its chain of
    // centres (nearestBodyWithPosition), keeping the camera's absolute
    // position there, so it moves on with a body whose data, or whose
    // existence, have come back without a jump. Nothing changes when that body is already
    // the centre, when there is none, or when the camera has no absolute
    // position at t (keepFinite holds it then). Returns whether it moved it.
    bool followNearestCenter(Entity* lost, double t);

private:
    void changeDistance(double factor);

    CountedPtr<Observer> m_observer;
    Eigen::Vector3d m_orbitVelocity = Eigen::Vector3d::Zero();
    Eigen::Vector3d m_rotationVelocity = Eigen::Vector3d::Zero();
    double m_dollyFactor = 1.0;
    double m_damping = 5.0;
};

} // namespace tavril
