#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/entity_predicate.h"
#include "tavril/scene/object.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <optional>

namespace tavril {
class Entity;
class Frame;
class Observer;
class VectorVisualizer;
} // namespace tavril

// Easing curves of the camera actions; t runs from 0 to 1.
// (3 − 2t)·t².
double smoothstep(double t);
// ((6t − 15)·t + 10)·t³.
double smootherstep(double t);

// The rate k with (b/k)(e^{ck} − 1) + (1 − c)·b·e^{ck} = 1, found by bisection
// in [lo, hi] down to an interval of 2·tolerance. Without a root in the
// interval (b ≤ 0, or b ≥ 1) it returns the end the bisection runs into.
double solveExpEaseRate(double b, double c, double lo, double hi, double tolerance);
// The part of the way covered at a (0 .. 1) by a speed that starts at b, grows
// exponentially until c and then stays constant, normalised so that a = 1
// gives 1. b is the start speed as a part of the whole way per unit of a, in
// (0, 1); c in (0, 1].
double expEase(double a, double b, double c);
// expEase run forward to the middle and mirrored back: 0 at 0, ½ at ½, 1 at 1.
double expEaseInOut(double t, double b, double c);
// The unit direction a part s (0 .. 1) of the way from the unit vector u to
// the unit vector v along their great circle; v when they are parallel. The
// turn is taken from |u × v|, so it never exceeds 90°.
Eigen::Vector3d slerpDirection(const Eigen::Vector3d& u, const Eigen::Vector3d& v, double s);

// A short-lived motion of the camera over a span of real time. The view holds
// at most one and advances it once per tick; a new command replaces it, and
// the replaced one stops where it was. Times are real (wall-clock) seconds;
// a duration that is not positive and finite counts as 0, which completes the
// motion at the first update. Positions are kilometres, angles radians.
// Constructors read the observer at the simulation time t and take start as
// the real time of creation; the observer, bodies, visualizer and frame they
// are given must not be null.
class ObserverAction : public tavril::Object {
public:
    ~ObserverAction() override;

    // Moves or turns the observer for the real time and the simulation time
    // (TDB seconds); true once the motion is complete.
    virtual bool update(tavril::Observer* observer, double realTime, double simTime) = 0;

    // The observer-frame mode (SimulationSettings::ObserverFrame) of the
    // frames the action has put the camera in by its updates so far; none
    // while it has put it in none, and for kinds that never change frames.
    virtual std::optional<int> observerFrameSetting() const;

    // The real time at which the motion began.
    double startTime() const { return m_startTime; }

    // The body the motion goes to, faces or follows; null for none.
    tavril::Entity* target() const { return m_body.get(); }
    // Whether the motion follows a body that passes the test: its target,
    // or a body that the frame or arrow it carries follows.
    virtual bool refersTo(const tavril::EntityPredicate& test) const;

protected:
    ObserverAction(double duration, double startTime, const tavril::CountedPtr<tavril::Entity>& body = nullptr);

    // The part of the duration elapsed at realTime, at most 1; 1 for a zero duration.
    double progress(double realTime) const;

    double m_duration;
    double m_startTime;
    // The body the action names, held while it runs.
    tavril::CountedPtr<tavril::Entity> m_body;
};

// Flies to a body and stops finalDistance short of it, on the line from the
// start point. Past half time the body becomes the centre, in ICRF axes.
class GotoObserverAction : public ObserverAction {
public:
    GotoObserverAction(tavril::Observer* observer, const tavril::CountedPtr<tavril::Entity>& body, double duration,
        double start, double t, double finalDistance);
    ~GotoObserverAction() override;

    bool update(tavril::Observer* observer, double realTime, double simTime) override;
    std::optional<int> observerFrameSetting() const override;

private:
    bool m_switched = false;
    double m_finalDistance;
    Eigen::Quaterniond m_q0;
    Eigen::Quaterniond m_q1;
    Eigen::Vector3d m_p0;
};

// The home flight: out from the current centre to 51 times the distance at
// half time, then over to finalDistance above the body on the ecliptic north.
class OrbitGotoObserverAction : public ObserverAction {
public:
    OrbitGotoObserverAction(tavril::Observer* observer, const tavril::CountedPtr<tavril::Entity>& body, double duration,
        double start, double t, double finalDistance);
    ~OrbitGotoObserverAction() override;

    bool update(tavril::Observer* observer, double realTime, double simTime) override;
    // Inertial from the start: Go Home puts the camera in inertial axes before it flies.
    std::optional<int> observerFrameSetting() const override;

private:
    bool m_switched = false;
    double m_finalDistance;
    Eigen::Quaterniond m_q0;
    // The absolute start point, then from the switch the position relative to the body.
    Eigen::Vector3d m_p0;
    double m_radius;
};

// Turns the camera to face a body where it was when the action began.
class PointAtObserverAction : public ObserverAction {
public:
    PointAtObserverAction(tavril::Observer* observer, const tavril::CountedPtr<tavril::Entity>& body, double duration,
        double start, double t);
    ~PointAtObserverAction() override;

    bool update(tavril::Observer* observer, double realTime, double simTime) override;

private:
    Eigen::Quaterniond m_q0;
    Eigen::Quaterniond m_q1;
};

// Turns the camera to a look direction and up vector in a body's axes,
// following the body's rotation.
class AdjustOrientationObserverAction : public ObserverAction {
public:
    AdjustOrientationObserverAction(tavril::Observer* observer, const tavril::CountedPtr<tavril::Entity>& body,
        const Eigen::Vector3d& lookDirection, const Eigen::Vector3d& upVector, double duration, double start, double t);
    ~AdjustOrientationObserverAction() override;

    bool update(tavril::Observer* observer, double realTime, double simTime) override;

private:
    // Relative to the body's orientation.
    Eigen::Quaterniond m_q0;
    Eigen::Quaterniond m_q1;
};

// Flies to a point of view in a body's axes: turns toward it in the first
// quarter, travels in the middle half, turns into the requested view in the
// body-fixed frame in the last quarter.
class MoveToPovObserverAction : public ObserverAction {
public:
    MoveToPovObserverAction(tavril::Observer* observer, const tavril::CountedPtr<tavril::Entity>& body,
        const Eigen::Vector3d& position, const Eigen::Vector3d& lookDirection, const Eigen::Vector3d& upVector,
        double duration, double start, double t);
    ~MoveToPovObserverAction() override;

    bool update(tavril::Observer* observer, double realTime, double simTime) override;
    std::optional<int> observerFrameSetting() const override;

private:
    // In the body's axes.
    Eigen::Vector3d m_position;
    bool m_centerSwitched = false;
    bool m_frameSwitched = false;
    Eigen::Quaterniond m_q0;
    Eigen::Quaterniond m_qR;
    Eigen::Quaterniond m_qL;
    Eigen::Quaterniond m_qS;
    Eigen::Vector3d m_p0;
};

// Puts the camera at once at a point of view in a body's axes, in the
// body-fixed frame.
class JumpToPovObserverAction : public ObserverAction {
public:
    JumpToPovObserverAction(tavril::Observer* observer, const tavril::CountedPtr<tavril::Entity>& body,
        const Eigen::Vector3d& position, const Eigen::Vector3d& lookDirection, const Eigen::Vector3d& upVector);
    ~JumpToPovObserverAction() override;

    bool update(tavril::Observer* observer, double realTime, double simTime) override;
    std::optional<int> observerFrameSetting() const override;

private:
    Eigen::Vector3d m_position;
    Eigen::Vector3d m_lookDirection;
    Eigen::Vector3d m_upVector;
    bool m_placed = false;
};

// Slides the camera along an axis of its position frame.
class MoveObserverAction : public ObserverAction {
public:
    MoveObserverAction(
        tavril::Observer* observer, const Eigen::Vector3d& axis, double distance, double duration, double start);
    ~MoveObserverAction() override;

    bool update(tavril::Observer* observer, double realTime, double simTime) override;

private:
    Eigen::Vector3d m_axis;
    double m_distance;
    Eigen::Vector3d m_startPosition;
};

// Slides the camera along an axis given in camera axes, re-read every tick so
// that the slide follows turns made meanwhile.
class TranslateObserverAction : public ObserverAction {
public:
    TranslateObserverAction(
        tavril::Observer* observer, const Eigen::Vector3d& axis, double distance, double duration, double start);
    ~TranslateObserverAction() override;

    bool update(tavril::Observer* observer, double realTime, double simTime) override;

private:
    Eigen::Vector3d m_axis;
    double m_distance;
    double m_distanceDone = 0.0;
    Eigen::Vector3d m_currentPosition;
};

// Swings the camera about its centre; the axis is in camera axes (a unit
// vector), positive angles right-handed about it.
class OrbitObserverAction : public ObserverAction {
public:
    OrbitObserverAction(
        tavril::Observer* observer, const Eigen::Vector3d& axis, double angle, double duration, double start);
    ~OrbitObserverAction() override;

    bool update(tavril::Observer* observer, double realTime, double simTime) override;

private:
    Eigen::Vector3d m_axis;
    double m_angle;
    double m_angleDone = 0.0;
};

// Turns the camera in place about an axis in camera axes (a unit vector).
class RotateObserverAction : public ObserverAction {
public:
    RotateObserverAction(
        tavril::Observer* observer, const Eigen::Vector3d& axis, double angle, double duration, double start);
    ~RotateObserverAction() override;

    bool update(tavril::Observer* observer, double realTime, double simTime) override;

private:
    Eigen::Vector3d m_axis;
    double m_angle;
    Eigen::Quaterniond m_q0;
};

// Puts the camera at once on the tip of a vector arrow looking along it (or,
// just inside the tip, back toward the body), in the frame chosen for the arrow.
class ViewAlongVectorAction : public ObserverAction {
public:
    ViewAlongVectorAction(const tavril::CountedPtr<tavril::Entity>& body,
        const tavril::CountedPtr<tavril::VectorVisualizer>& vectorVisualizer,
        const tavril::CountedPtr<tavril::Frame>& frame, bool lookOpposite);
    ~ViewAlongVectorAction() override;

    bool update(tavril::Observer* observer, double realTime, double simTime) override;
    // Body-fixed or inertial by the frame; vector-based for any other frame.
    std::optional<int> observerFrameSetting() const override;
    bool refersTo(const tavril::EntityPredicate& test) const override;

private:
    tavril::CountedPtr<tavril::VectorVisualizer> m_vectorVisualizer;
    tavril::CountedPtr<tavril::Frame> m_frame;
    bool m_lookOpposite;
    bool m_placed = false;
};
