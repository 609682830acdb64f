/*
 * Timed and instant camera movements: flights to a body, turns, shifts, orbits and jumps to a
 * viewpoint. Constructors capture whatever starting pose the movement needs; update() then poses
 * the observer for the given times and returns true once the movement is over. Real time drives
 * the progress through an easing curve, while simulation time supplies where bodies and frames are
 * now, so a flight ends at a moving body's present place. Absolute poses are converted into the
 * observer's current centre and frames just before they are set. observerFrameSetting() reports
 * the frame setting that goes with the action, if it has one.
 */
#include "app/view/observer_action.h"

#include "app/catalog/viewpoint.h"
#include "tavril/scene/body_fixed_frame.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame.h"
#include "tavril/scene/frame_axes.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/observer.h"
#include "tavril/visualizers/vector_geometry.h"
#include "tavril/visualizers/vector_visualizer.h"

#include <algorithm>
#include <cmath>

using tavril::BodyFixedFrame;
using tavril::CountedPtr;
using tavril::Entity;
using tavril::Frame;
using tavril::InertialFrame;
using tavril::Observer;

namespace {

// Observer-frame settings the finished actions leave (SimulationSettings::ObserverFrame).
constexpr int kInertialSetting = 0;
constexpr int kBodyFixedSetting = 1;
constexpr int kVectorBasedSetting = 5;

// The distance eases speed up until half way and slow down after it.
constexpr double kEaseKnee = 0.5;
// The solver divides by the rate, so its bracket starts above zero.
constexpr double kEaseRateLow = 1e-4;
constexpr double kEaseRateTolerance = 1e-12;
// Far more halvings than any interval of doubles needs down to the tolerance.
constexpr int kMaxBisectionSteps = 200;
// Below this |u × v| two directions count as parallel.
constexpr double kParallelSine = 1e-14;

// The ease of a flight over a distance: its start speed as a part of the way.
double distanceEaseRate(double distance)
{
    // Both branches give 0.1 at a length of 1 and less elsewhere, well below the 1 at which
    // solveExpEaseRate would have no positive root. A way of 1000 gives 1e-4, a start speed of 0.1
    // length units per flight duration; a way of 0.5 gives 0.05.
    const double length = std::abs(distance);
    return length >= 1.0 ? 0.1 / length : length / 10.0;
}

Eigen::Vector3d centerPosition(const Observer* observer, double t)
{
    const Entity* center = observer->center();
    return center ? center->position(t) : Eigen::Vector3d::Zero();
}

Eigen::Vector3d cameraUp(const Observer* observer, double t)
{
    return observer->absoluteOrientation(t) * Eigen::Vector3d::UnitY();
}

void applyAbsoluteOrientation(Observer* observer, const Eigen::Quaterniond& orientation, double t)
{
    // An absolute orientation is the pointing frame's times the local one, so the frame's inverse
    // goes on the left.
    observer->setOrientation(observer->pointingFrame()->orientation(t).conjugate() * orientation);
}

void placeAt(Observer* observer, const Eigen::Vector3d& point, double t)
{
    // The centre is subtracted first, in absolute axes, and only then is the offset turned into
    // the position frame. Both are read at the call, so callers can pass the same absolute point
    // before and after a switch of centre or frame.
    observer->setPosition(
        observer->positionFrame()->orientation(t).conjugate() * (point - centerPosition(observer, t)));
}

// Callers make the body the centre first, then change both frames here at the same simulation
// time.
void useFrame(Observer* observer, const CountedPtr<Frame>& frame, double t)
{
    observer->updatePointingFrame(frame, t);
    observer->updatePositionFrame(frame, t);
}

// A body's orientation applied to a point in its axes, plus its position.
Eigen::Vector3d bodyPoint(const Entity* body, const Eigen::Vector3d& point, double t)
{
    return body->orientation(t) * point + body->position(t);
}

// The axis must have unit length, or the quaternion is not a pure rotation. The orbit and rotate
// actions pass theirs on as given. The angle is in radians.
Eigen::Quaterniond axisRotation(const Eigen::Vector3d& axis, double angle)
{
    const Eigen::Vector3d v = axis * std::sin(angle / 2.0);
    return Eigen::Quaterniond(std::cos(angle / 2.0), v.x(), v.y(), v.z());
}

} // namespace

double smoothstep(double t)
{
    // Maps 0 to 0 and 1 to exactly 1, with zero slope at both ends; 0.25 gives 2.5 x 0.0625 =
    // 0.15625. The exact 1 matters, since several actions finish on s >= 1.0.
    return (3.0 - 2.0 * t) * t * t;
}

double smootherstep(double t)
{
    // Flatter at the ends than smoothstep, as the second derivative is zero there too: 0.25 gives
    // about 0.104.
    return ((6.0 * t - 15.0) * t + 10.0) * t * t * t;
}

// Bisects for the rate k at which expEase(1, b, c) is 1. The result lies within the tolerance of
// the root if lo and hi enclose it; otherwise the search closes in on one end of the bracket.
double solveExpEaseRate(double b, double c, double lo, double hi, double tolerance)
{
    double mid = (lo + hi) / 2.0;
    for (int step = 0; step < kMaxBisectionSteps && hi - lo > 2.0 * tolerance; ++step) {
        const double growth = std::exp(c * mid);
        // The ease's value at a = 1, less 1: the exponential part up to c plus the straight part
        // after it. It grows with the rate, so a negative excess means the root is higher. expm1
        // keeps the digits that exp(x) - 1 would lose at small rates.
        const double excess = (b / mid) * std::expm1(c * mid) + (1.0 - c) * b * growth - 1.0;
        if (excess < 0.0) {
            lo = mid;
        } else {
            hi = mid;
        }
        mid = (lo + hi) / 2.0;
    }
    return mid;
}

double expEase(double a, double b, double c)
{
    // The upper bound limits the exponent c x k to 100, which keeps exp finite. For b = 0.1 and c
    // = 0.5 the rate comes out at about 5.4.
    const double k = solveExpEaseRate(b, c, kEaseRateLow, 100.0 / c, kEaseRateTolerance);
    // Exponential growth from slope b up to a = c, then a straight line with the slope reached
    // there, so the speed does not jump at the knee. With b = 0 the result is 0 throughout.
    return (b / k) * std::expm1(k * std::min(a, c)) + b * std::exp(c * k) * std::max(a - c, 0.0);
}

double expEaseInOut(double t, double b, double c)
{
    // The second half is the first one mirrored, so both meet at 0.5 and the end is as gentle as
    // the start. With c = 0.5 the speed is constant between t = 0.25 and t = 0.75.
    if (t < 0.5) {
        return expEase(2.0 * t, b, c) / 2.0;
    }
    return 1.0 - expEase(2.0 * (1.0 - t), b, c) / 2.0;
}

Eigen::Vector3d slerpDirection(const Eigen::Vector3d& u, const Eigen::Vector3d& v, double s)
{
    const double x = u.cross(v).norm();
    // Written as a negated comparison so that NaN also takes this way out. Parallel directions
    // would divide by zero below; they yield v at once, whatever s is.
    if (!(std::abs(x) > kParallelSine)) {
        return v;
    }
    // Rounding takes |u × v| of unit vectors at right angles to 1 + 2⁻⁵².
    const double angle = std::asin(std::min(x, 1.0));
    // The weights give u at s = 0 and v at s = 1. For directions at right angles, s = 0.5 weighs
    // both by sin 45°, about 0.707.
    return (u * std::sin((1.0 - s) * angle) + v * std::sin(s * angle)) / x;
}

// A duration that is negative, NaN or infinite becomes 0, which progress() reads as already
// complete, so such an action finishes in its first update.
ObserverAction::ObserverAction(double duration, double startTime, const CountedPtr<Entity>& body)
    : m_duration(duration > 0.0 && std::isfinite(duration) ? duration : 0.0)
    , m_startTime(startTime)
    , m_body(body)
{
}

ObserverAction::~ObserverAction() = default;

std::optional<int> ObserverAction::observerFrameSetting() const
{
    return std::nullopt;
}

bool ObserverAction::refersTo(const tavril::EntityPredicate& test) const
{
    return tavril::passes(m_body.get(), test);
}

double ObserverAction::progress(double realTime) const
{
    // Avoids 0 / 0 when the first update comes at the start time itself.
    if (m_duration == 0.0) {
        return 1.0;
    }
    return std::min((realTime - m_startTime) / m_duration, 1.0);
}

// The start position and both ends of the turn are fixed here in absolute terms; only the body's
// position is read anew during the flight.
GotoObserverAction::GotoObserverAction(
    Observer* observer, const CountedPtr<Entity>& body, double duration, double start, double t, double finalDistance)
    : ObserverAction(duration, start, body)
    , m_finalDistance(finalDistance)
    , m_q0(observer->absoluteOrientation(t))
    , m_q1(lookAtRotation(observer->absolutePosition(t), body->position(t), cameraUp(observer, t)))
    , m_p0(observer->absolutePosition(t))
{
}

GotoObserverAction::~GotoObserverAction() = default;

bool GotoObserverAction::update(Observer* observer, double realTime, double simTime)
{
    const double t = progress(realTime);
    // Measured from the fixed start to where the body is now, so the last update ends at the final
    // distance from the body's present position.
    const Eigen::Vector3d d = m_body->position(simTime) - m_p0;
    const double e = d.norm();
    // Negative when the body came closer than the final distance: the camera backs off.
    const double D = e - m_finalDistance;

    // The turn takes the first quarter of the flight and then holds m_q1.
    applyAbsoluteOrientation(observer, m_q0.slerp(smootherstep(std::min(4.0 * t, 1.0)), m_q1), simTime);

    const double h = expEaseInOut(t, distanceEaseRate(D), kEaseKnee);
    const Eigen::Vector3d direction = e > 0.0 ? Eigen::Vector3d(d / e) : Eigen::Vector3d::UnitZ();
    // From 1000 away with a final distance of 100, D is 900 and half way is 450 from the start.
    // From 50 away D is -50, and the camera ends 50 behind its start, at 100.
    placeAt(observer, m_p0 + h * D * direction, simTime);

    // m_switched is set only when the centre was accepted, so a refused change is tried again at
    // the next update.
    if (t > 0.5 && !m_switched && observer->updateCenter(m_body, simTime)) {
        useFrame(observer, CountedPtr<Frame>(InertialFrame::icrf()), simTime);
        m_switched = true;
    }
    return t >= 1.0;
}

std::optional<int> GotoObserverAction::observerFrameSetting() const
{
    return m_switched ? std::optional<int>(kInertialSetting) : std::nullopt;
}

OrbitGotoObserverAction::OrbitGotoObserverAction(
    Observer* observer, const CountedPtr<Entity>& body, double duration, double start, double t, double finalDistance)
    : ObserverAction(duration, start, body)
    , m_finalDistance(finalDistance)
    , m_q0(observer->absoluteOrientation(t))
    , m_p0(observer->absolutePosition(t))
    , m_radius(observer->position().norm())
{
}

OrbitGotoObserverAction::~OrbitGotoObserverAction() = default;

bool OrbitGotoObserverAction::update(Observer* observer, double realTime, double simTime)
{
    const double t = progress(realTime);
    const Eigen::Vector3d target = m_body->position(simTime);

    if (t <= 0.5) {
        // A camera on its centre has no direction to recede along: it stays.
        const double rate = 0.1 / m_radius;
        // Also skips a radius so small that the division overflows to infinity.
        if (m_radius > 0.0 && std::isfinite(rate)) {
            const double g = expEaseInOut(t, rate, kEaseKnee);
            // Scales the starting radius, not the current one, so repeated updates do not
            // compound. The ease reaches 0.5 at half time, where the factor is 51.
            observer->setPosition(observer->position().normalized() * (100.0 * g + 1.0) * m_radius);
        }
    } else {
        if (!m_switched) {
            observer->updateCenter(m_body, simTime);
            // From here on the start point and radius are relative to the new centre, so they must
            // be read after updateCenter.
            m_p0 = observer->position();
            m_radius = m_p0.norm();
            m_switched = true;
        }
        const Eigen::Vector3d north = InertialFrame::eclipticJ2000()->orientation(simTime) * Eigen::Vector3d::UnitZ();
        // Stretches the second half of the flight to 0..1: t = 0.75 gives 0.5. Direction and
        // radius share this value and arrive together.
        const double l = smootherstep(2.0 * (t - 0.5));
        // A camera on the body swings out along the goal itself.
        const Eigen::Vector3d from = m_radius > 0.0 ? Eigen::Vector3d(m_p0 / m_radius) : north;
        const double radius = (1.0 - l) * m_radius + l * m_finalDistance;
        observer->setPosition(slerpDirection(from, north, l) * radius);
    }

    // Worked out after the camera was placed, and anew in each update, because the camera swings
    // round the body. Once the first quarter has passed the slerp yields this look itself, so the
    // view stays on the target.
    const Eigen::Quaterniond look
        = lookAtRotation(observer->absolutePosition(simTime), target, Eigen::Vector3d::UnitZ());
    applyAbsoluteOrientation(observer, m_q0.slerp(smootherstep(std::min(4.0 * t, 1.0)), look), simTime);
    return t >= 1.0;
}

std::optional<int> OrbitGotoObserverAction::observerFrameSetting() const
{
    return kInertialSetting;
}

PointAtObserverAction::PointAtObserverAction(
    Observer* observer, const CountedPtr<Entity>& body, double duration, double start, double t)
    : ObserverAction(duration, start, body)
    , m_q0(observer->absoluteOrientation(t))
    , m_q1(lookAtRotation(observer->absolutePosition(t), body->position(t), cameraUp(observer, t)))
{
}

PointAtObserverAction::~PointAtObserverAction() = default;

bool PointAtObserverAction::update(Observer* observer, double realTime, double simTime)
{
    const double s = smoothstep(progress(realTime));
    // Both ends of the turn are absolute and fixed at construction; simTime serves only to convert
    // the result into the pointing frame.
    applyAbsoluteOrientation(observer, m_q0.slerp(s, m_q1), simTime);
    return s >= 1.0;
}

AdjustOrientationObserverAction::AdjustOrientationObserverAction(Observer* observer, const CountedPtr<Entity>& body,
    const Eigen::Vector3d& lookDirection, const Eigen::Vector3d& upVector, double duration, double start, double t)
    : ObserverAction(duration, start, body)
    , m_q0(body->orientation(t).conjugate() * observer->absoluteOrientation(t))
    , m_q1(lookAtRotation(Eigen::Vector3d::Zero(), lookDirection.normalized(), upVector.normalized()))
{
}

AdjustOrientationObserverAction::~AdjustOrientationObserverAction() = default;

bool AdjustOrientationObserverAction::update(Observer* observer, double realTime, double simTime)
{
    const double t = progress(realTime);
    // Both ends are in the body's axes, so multiplying by its present orientation makes the turn
    // follow the body's rotation.
    const Eigen::Quaterniond q = m_q0.slerp(smoothstep(t), m_q1);
    applyAbsoluteOrientation(observer, m_body->orientation(simTime) * q, simTime);
    return t >= 1.0;
}

MoveToPovObserverAction::MoveToPovObserverAction(Observer* observer, const CountedPtr<Entity>& body,
    const Eigen::Vector3d& position, const Eigen::Vector3d& lookDirection, const Eigen::Vector3d& upVector,
    double duration, double start, double t)
    : ObserverAction(duration, start, body)
    , m_position(position)
    , m_q0(observer->absoluteOrientation(t))
    , m_qR(lookAtRotation(Eigen::Vector3d::Zero(), lookDirection.normalized(), upVector.normalized()))
    , m_qL(lookAtRotation(observer->absolutePosition(t), bodyPoint(body.get(), position, t), cameraUp(observer, t)))
    , m_qS(Eigen::Quaterniond::Identity())
    , m_p0(observer->absolutePosition(t))
{
}

MoveToPovObserverAction::~MoveToPovObserverAction() = default;

// Runs in three phases: the first quarter turns toward the destination, the middle half travels,
// and the last quarter turns to the final view in the body's axes. In the middle phase no
// orientation is set here.
bool MoveToPovObserverAction::update(Observer* observer, double realTime, double simTime)
{
    const double t = progress(realTime);
    const Eigen::Vector3d d = bodyPoint(m_body.get(), m_position, simTime) - m_p0;
    const double h = d.norm();

    // The body becomes the centre before the last quarter's body-fixed frame
    // is built on it, also when one update leaps from the start to the end.
    if (t > 0.25 && !m_centerSwitched && observer->updateCenter(m_body, simTime)) {
        useFrame(observer, CountedPtr<Frame>(InertialFrame::icrf()), simTime);
        m_centerSwitched = true;
    }

    if (t <= 0.25) {
        applyAbsoluteOrientation(observer, m_q0.slerp(smoothstep(std::min(4.0 * t, 1.0)), m_qL), simTime);
    } else if (t > 0.75) {
        if (m_centerSwitched && !m_frameSwitched) {
            useFrame(observer, tavril::makeCounted<BodyFixedFrame>(CountedPtr<Entity>(observer->center())), simTime);
            // Must be read after useFrame: only then is the local orientation relative to the
            // body, as m_qR is.
            m_qS = observer->orientation();
            m_frameSwitched = true;
        }
        const Eigen::Quaterniond q = m_qS.slerp(smoothstep(4.0 * (t - 0.75)), m_qR);
        applyAbsoluteOrientation(observer, m_body->orientation(simTime) * q, simTime);
    }

    // The clamp holds the camera at its start during the first quarter and at the destination
    // during the last; t = 0.5 gives 0.5. The destination turns and moves with the body, so d is
    // renewed in each update.
    const double l = expEaseInOut(std::clamp(2.0 * (t - 0.25), 0.0, 1.0), distanceEaseRate(h), kEaseKnee);
    placeAt(observer, m_p0 + l * d, simTime);
    return t >= 1.0;
}

std::optional<int> MoveToPovObserverAction::observerFrameSetting() const
{
    if (m_frameSwitched) {
        return kBodyFixedSetting;
    }
    return m_centerSwitched ? std::optional<int>(kInertialSetting) : std::nullopt;
}

JumpToPovObserverAction::JumpToPovObserverAction(Observer* /*observer*/, const CountedPtr<Entity>& body,
    const Eigen::Vector3d& position, const Eigen::Vector3d& lookDirection, const Eigen::Vector3d& upVector)
    : ObserverAction(0.0, 0.0, body)
    , m_position(position)
    , m_lookDirection(lookDirection)
    , m_upVector(upVector)
{
}

JumpToPovObserverAction::~JumpToPovObserverAction() = default;

bool JumpToPovObserverAction::update(Observer* observer, double /*realTime*/, double simTime)
{
    const Eigen::Quaterniond q = lookAtRotation(
        Eigen::Vector3d::Zero(), tavril::unitDirection(m_lookDirection), tavril::unitDirection(m_upVector));
    // Placed as a whole: a body the camera cannot stand on now leaves it where it is.
    const auto frame = tavril::makeCounted<BodyFixedFrame>(m_body);
    // The call stands left of || so that it runs even when m_placed is already true; a later
    // refusal does not clear the flag.
    m_placed = observer->setPlacement({ m_body, frame, frame, m_position, q }, simTime) || m_placed;
    return true;
}

std::optional<int> JumpToPovObserverAction::observerFrameSetting() const
{
    return m_placed ? std::optional<int>(kBodyFixedSetting) : std::nullopt;
}

MoveObserverAction::MoveObserverAction(
    Observer* observer, const Eigen::Vector3d& axis, double distance, double duration, double start)
    : ObserverAction(duration, start)
    , m_axis(axis.normalized())
    , m_distance(distance)
    , m_startPosition(observer->position())
{
}

MoveObserverAction::~MoveObserverAction() = default;

bool MoveObserverAction::update(Observer* observer, double realTime, double /*simTime*/)
{
    const double s = smoothstep(progress(realTime));
    // Computed from the start position rather than added up, so rounding does not accumulate. The
    // axis is in the position frame's axes.
    observer->setPosition(m_startPosition + s * m_distance * m_axis);
    return s >= 1.0;
}

TranslateObserverAction::TranslateObserverAction(
    Observer* observer, const Eigen::Vector3d& axis, double distance, double duration, double start)
    : ObserverAction(duration, start)
    , m_axis(axis.normalized())
    , m_distance(distance)
    , m_currentPosition(observer->position())
{
}

TranslateObserverAction::~TranslateObserverAction() = default;

bool TranslateObserverAction::update(Observer* observer, double realTime, double /*simTime*/)
{
    const double s = smoothstep(progress(realTime));
    // Only the part not yet travelled is added, because the axis is in the camera's axes and the
    // path bends if the camera turns meanwhile. For a distance of 10, updates at t = 0.25 and 0.5
    // add 1.5625 and 3.4375.
    const double step = s * m_distance - m_distanceDone;
    m_currentPosition += observer->orientation() * (m_axis * step);
    observer->setPosition(m_currentPosition);
    m_distanceDone = s * m_distance;
    return s >= 1.0;
}

OrbitObserverAction::OrbitObserverAction(
    Observer* /*observer*/, const Eigen::Vector3d& axis, double angle, double duration, double start)
    : ObserverAction(duration, start)
    , m_axis(axis)
    , m_angle(angle)
{
}

OrbitObserverAction::~OrbitObserverAction() = default;

bool OrbitObserverAction::update(Observer* observer, double realTime, double /*simTime*/)
{
    const double s = smoothstep(progress(realTime));
    // orbit() turns the observer from where it is now, so it gets only the angle gained since the
    // last update; the steps add up to m_angle.
    observer->orbit(axisRotation(m_axis, s * m_angle - m_angleDone));
    m_angleDone = s * m_angle;
    return s >= 1.0;
}

RotateObserverAction::RotateObserverAction(
    Observer* observer, const Eigen::Vector3d& axis, double angle, double duration, double start)
    : ObserverAction(duration, start)
    , m_axis(axis)
    , m_angle(angle)
    , m_q0(observer->orientation())
{
}

RotateObserverAction::~RotateObserverAction() = default;

bool RotateObserverAction::update(Observer* observer, double realTime, double /*simTime*/)
{
    const double s = smoothstep(progress(realTime));
    // Multiplying on the right turns about the camera's own axis as it stood at the start. The
    // full angle so far is applied to m_q0, so no running total is needed.
    observer->setOrientation(m_q0 * axisRotation(m_axis, s * m_angle));
    return s >= 1.0;
}

ViewAlongVectorAction::ViewAlongVectorAction(const CountedPtr<Entity>& body,
    const CountedPtr<tavril::VectorVisualizer>& vectorVisualizer, const CountedPtr<Frame>& frame, bool lookOpposite)
    : ObserverAction(0.0, 0.0, body)
    , m_vectorVisualizer(vectorVisualizer)
    , m_frame(frame)
    , m_lookOpposite(lookOpposite)
{
}

ViewAlongVectorAction::~ViewAlongVectorAction() = default;

bool ViewAlongVectorAction::update(Observer* observer, double /*realTime*/, double simTime)
{
    const tavril::VectorGeometry* arrow = m_vectorVisualizer->vectorGeometry();
    // Without an arrow there is no length to place the camera at: the action ends and the observer
    // stays as it was.
    if (!m_vectorVisualizer->geometry() || !arrow) {
        return true;
    }
    // Just inside the tip when looking back, so that the arrow's head stays in view.
    const double length = arrow->size() * arrow->scale() * (m_lookOpposite ? 0.99 : 1.0);
    const Eigen::Vector3d direction = m_vectorVisualizer->direction(m_body.get(), simTime).normalized();
    const Eigen::Vector3d up0 = cameraUp(observer, simTime);
    // Removes the part of the camera's up that lies along the arrow, leaving an up at right angles
    // to the view that keeps the roll close to the present one.
    const Eigen::Vector3d up = (up0 - up0.dot(direction) * direction).normalized();
    const Eigen::Quaterniond q
        = lookAtRotation(Eigen::Vector3d::Zero(), m_lookOpposite ? Eigen::Vector3d(-direction) : direction, up);

    // Placed as a whole: a body or frame the camera cannot stand in now leaves it where it is.
    const Eigen::Quaterniond frameOrientation = m_frame->orientation(simTime);
    // Position and orientation are taken from absolute axes into m_frame's, since the placement is
    // expressed in that frame about the body.
    m_placed = observer->setPlacement({ m_body, m_frame, m_frame, length * (frameOrientation.conjugate() * direction),
                                          frameOrientation.conjugate() * q },
                   simTime)
        || m_placed;
    return true;
}

bool ViewAlongVectorAction::refersTo(const tavril::EntityPredicate& test) const
{
    // The action also uses the frame and the visualizer in update(), so entities they refer to
    // count as well as the body.
    return ObserverAction::refersTo(test) || m_frame->refersTo(test) || m_vectorVisualizer->refersTo(test);
}

std::optional<int> ViewAlongVectorAction::observerFrameSetting() const
{
    if (!m_placed) {
        return std::nullopt;
    }
    if (dynamic_cast<const BodyFixedFrame*>(m_frame.get())) {
        return kBodyFixedSetting;
    }
    if (dynamic_cast<const InertialFrame*>(m_frame.get())) {
        return kInertialSetting;
    }
    // Whatever frame is neither body-fixed nor inertial is reported under this setting.
    return kVectorBasedSetting;
}
