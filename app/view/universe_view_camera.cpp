/*
 * Steers the view's camera: chooses the body and frame it is placed in, starts timed moves, zooms,
 * and keeps the camera usable when a body or frame it depends on drops out. Frame commands build a
 * frame with observerFrame and pass it to setObserverCenterAndFrame, which either refuses with a
 * status message or applies it and records the mode. Timed moves are wrapped in action objects and
 * handed to setCurrentAction. When simulation time takes the camera's centre or axes away,
 * keepCameraFinite holds it in inertial axes, and m_lostPlacement carries what
 * returnToLostPlacement needs to bring it back.
 */
#include "app/view/universe_view.h"

#include "app/catalog/universe_catalog.h"
#include "app/shell/body_object.h"
#include "app/view/body_counterparts.h"
#include "app/view/body_names.h"
#include "app/view/body_presence.h"
#include "app/view/observer_action.h"
#include "app/view/simulation_settings.h"
#include "common/constants.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body_fixed_frame.h"
#include "tavril/scene/calendar_date.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/constant_frame_direction.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame_axes.h"
#include "tavril/scene/geometry.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/observer.h"
#include "tavril/scene/observer_controller.h"
#include "tavril/scene/relative_position_vector.h"
#include "tavril/scene/relative_velocity_vector.h"
#include "tavril/scene/scene_revision.h"
#include "tavril/scene/two_body_rotating_frame.h"
#include "tavril/scene/two_vector_frame.h"
#include "tavril/scene/universe.h"
#include "tavril/visualizers/plane_visualizer.h"

#include <QDateTime>
#include <QGestureEvent>
#include <QPinchGesture>

#include <algorithm>
#include <cmath>

using tavril::CountedPtr;
using tavril::Entity;
using tavril::Frame;
using tavril::makeCounted;

namespace {

// A pinch that leaves the view narrower than this shows the reticle.
constexpr double kPinchDisplayThreshold = 20.0 * kRadiansPerDegree;
// A go-to stops at this many bounding radii from the body's centre, or at the
// fixed distance (km) for a body without geometry. It flies from any distance,
// backing off when nearer: a refused go-to left users lost inside or beside a
// body they could no longer reach.
constexpr double kGotoDistanceFactor = 3.0;
constexpr double kGotoDistanceWithoutGeometry = 500.0;
// The home flight ends this far (km) above the Sun.
constexpr double kHomeDistance = 1e9;
// Used both as the exact catalog name to look up and as the name in the message when the lookup
// fails.
const char* const kHomeBody = "Sun";
// The key under which the plane is attached to Earth; showing and hiding must use the same one.
const char* const kEquatorialPlaneTag = "Equatorial Plane";

CountedPtr<Frame> equatorJ2000()
{
    return CountedPtr<Frame>(tavril::InertialFrame::equatorJ2000());
}

} // namespace

// Any presence other than Present counts as absent here; bodyAbsenceText tells the cases apart
// when a message needs the reason.
bool UniverseView::isPresentNow(const Entity& body) const
{
    return bodyPresenceAt(body, m_simulationTime) == BodyPresence::Present;
}

// CameraStays is for a refused command that left the camera as it was; the other wording is for a
// camera that lost what it was following.
QString UniverseView::cameraOutcomeText(CameraOutcome outcome, const QString& reason)
{
    return (outcome == CameraStays ? tr("Camera stays: %1") : tr("Camera stopped: %1")).arg(reason);
}

// With no absence text to add, the result is the bare name, without a trailing space.
QString UniverseView::absenceText(const Entity& body) const
{
    const QString absence = bodyAbsenceText(body, m_simulationTime);
    return absence.isEmpty() ? entityDisplayName(body) : entityDisplayName(body) + QLatin1Char(' ') + absence;
}

QString UniverseView::absentBodyText(CameraOutcome outcome, const Entity& body) const
{
    return cameraOutcomeText(outcome, absenceText(body));
}

QString UniverseView::frameRefusedText()
{
    return cameraOutcomeText(CameraStays, tr("that frame has no orientation at this time"));
}

// Reads the followed body back out of the frame's primary direction, so a frame alone is enough to
// tell what it is locked to. A null frame, another kind of frame, or a primary that is not a
// relative position gives null. The result is a plain pointer and holds no count on the body.
Entity* UniverseView::lockedFrameTarget(const Frame* frame)
{
    const auto* locked = dynamic_cast<const tavril::TwoVectorFrame*>(frame);
    const auto* toward = locked ? dynamic_cast<const tavril::RelativePositionVector*>(locked->primary()) : nullptr;
    return toward ? toward->target() : nullptr;
}

// Looks for the body that keeps a frame from being used, and why. A null body in the result means
// no such body was found, not that the frame works: updateReference may still refuse it, and the
// caller then falls back to a general text.
UniverseView::FrameLack UniverseView::frameLack(int mode, Entity* center, const Frame* frame) const
{
    // The first slot is the body the frame turns with, the second the centre. The loop below stops
    // at the first absent one, so when both are absent the frame's body is the one named.
    Entity* followed[2] = { nullptr, center };
    switch (mode) {
    case SimulationSettings::Synodic:
        if (center) {
            // The second body of a synodic frame is the centre of the arc active now, so it can
            // change with simulation time. With no active arc the slot stays null and is skipped.
            const tavril::Arc* arc = center->chronology()->activeArc(m_simulationTime);
            followed[0] = arc ? arc->center() : nullptr;
        }
        break;
    case SimulationSettings::Locked:
    case SimulationSettings::LockedLevel:
        followed[0] = lockedFrameTarget(frame);
        break;
    default:
        break;
    }
    for (Entity* body : followed) {
        if (body && !isPresentNow(*body)) {
            return { body, bodyAbsenceText(*body, m_simulationTime) };
        }
    }
    // Tested after presence, so that an absent body is reported as absent and not as lacking an
    // orientation.
    if (mode == SimulationSettings::BodyFixed && center
        && !tavril::hasAxes(center->orientation(m_simulationTime))) {
        return { center, tr("has no orientation at this time") };
    }
    return {};
}

QString UniverseView::frameRefusedText(int mode, Entity* center, const Frame* frame) const
{
    const FrameLack lack = frameLack(mode, center, frame);
    return lack.body ? cameraOutcomeText(CameraStays, entityDisplayName(*lack.body) + QLatin1Char(' ') + lack.what)
                     : frameRefusedText();
}

// Returns true when the command must be dropped, with the reason already shown. A null body is not
// refused, because the camera may have no centre; callers that need a body test for null
// themselves.
bool UniverseView::refuseAbsentBody(const Entity* body)
{
    if (!body || isPresentNow(*body)) {
        return false;
    }
    setStatusMessage(absentBodyText(CameraStays, *body));
    return true;
}

// Asking frameLack about a body-fixed frame covers both conditions at once: the body must be
// present and must have axes at this time.
bool UniverseView::refuseBodyWithoutAxes(Entity* body)
{
    if (!body || !frameLack(SimulationSettings::BodyFixed, body, nullptr).body) {
        return false;
    }
    setStatusMessage(frameRefusedText(SimulationSettings::BodyFixed, body, nullptr));
    return true;
}

// Keeps the member and the settings in step. It does not touch the observer, so the caller must
// give the observer the matching frame itself.
void UniverseView::setObserverFrameMode(int mode)
{
    m_observerFrameMode = mode;
    m_settings->setObserverFrame(SimulationSettings::ObserverFrame(mode));
}

// Builds a frame without applying it. A mode that lacks what it needs (a centre, an active arc
// with a centre, or a target other than the centre) yields the inertial J2000 equator frame. The
// target matters only to the two locked modes, and the up vector only to LockedLevel.
CountedPtr<Frame> UniverseView::observerFrame(
    int mode, Entity* center, Entity* target, const Eigen::Vector3d& up, double t) const
{
    if (!center) {
        return equatorJ2000();
    }
    using tavril::TwoVectorFrame;
    const CountedPtr<Entity> centerEntity(center);
    switch (mode) {
    case SimulationSettings::BodyFixed:
        return makeCounted<tavril::BodyFixedFrame>(centerEntity);
    case SimulationSettings::Synodic: {
        const tavril::Arc* arc = center->chronology()->activeArc(t);
        if (!arc || !arc->center()) {
            return equatorJ2000();
        }
        return makeCounted<tavril::TwoBodyRotatingFrame>(CountedPtr<Entity>(arc->center()), centerEntity);
    }
    case SimulationSettings::Locked:
    case SimulationSettings::LockedLevel: {
        if (!target || target == center) {
            return equatorJ2000();
        }
        // The camera looks along its −z axis: −z toward the target, +y up.
        const CountedPtr<Entity> targetEntity(target);
        const auto toward = makeCounted<tavril::RelativePositionVector>(centerEntity, targetEntity);
        CountedPtr<tavril::TwoVectorFrameDirection> upward;
        // Locked takes its up from the relative velocity of the two bodies, so up changes as they
        // move. LockedLevel takes the caller's vector, constant in ICRF axes.
        if (mode == SimulationSettings::Locked) {
            upward = makeCounted<tavril::RelativeVelocityVector>(centerEntity, targetEntity);
        } else {
            upward = makeCounted<tavril::ConstantFrameDirection>(CountedPtr<Frame>(tavril::InertialFrame::icrf()), up);
        }
        // The direction toward the target has to be the primary one: lockedFrameTarget looks for
        // the target there.
        return makeCounted<TwoVectorFrame>(toward, TwoVectorFrame::NegativeZ, upward, TwoVectorFrame::PositiveY);
    }
    default:
        return equatorJ2000();
    }
}

// The common gate for commands that set a centre or frame. The one frame serves for both position
// and pointing. On refusal it shows the reason and returns false, leaving the recorded mode and
// any lost placement untouched.
bool UniverseView::setObserverCenterAndFrame(Entity* center, int mode, const CountedPtr<Frame>& frame)
{
    // About no body only the inertial axes can be taken: the other frames
    // turn with a centre.
    const bool needsCenter = mode >= SimulationSettings::BodyFixed && mode <= SimulationSettings::LockedLevel;
    // The range test above relies on the modes that need a centre lying together in the enum, from
    // BodyFixed to LockedLevel.
    if (!center && needsCenter) {
        setStatusMessage(tr("Camera stays: it has no center for that frame"));
        return false;
    }
    if (refuseAbsentBody(center)) {
        return false;
    }
    if (!m_observer->updateReference(CountedPtr<Entity>(center), frame, frame, m_simulationTime)) {
        setStatusMessage(frameRefusedText(mode, center, frame.get()));
        return false;
    }
    // An accepted command replaces whatever the camera was waiting to go back to. This must stay
    // after the refusals, or a refused command would cancel the return.
    m_lostPlacement.reset();
    setObserverFrameMode(mode);
    return true;
}

bool UniverseView::setObserverFrame(int mode, const CountedPtr<Frame>& frame)
{
    return setObserverCenterAndFrame(m_observer->center(), mode, frame);
}

// Takes the selected body as the target, so the locked modes follow the selection as it is at the
// time of the call.
bool UniverseView::applyObserverFrame(int mode, const Eigen::Vector3d& up)
{
    Entity* center = m_observer->center();
    return setObserverFrame(mode, observerFrame(mode, center, m_selectedEntity.get(), up, m_simulationTime));
}

// Works in order of preference: go back to what was lost, else move a held camera to a nearer
// centre, else let the controller rescue a placement that has just failed. Only this last path
// creates or renews the hold, and only the start of a hold is announced.
void UniverseView::keepCameraFinite()
{
    if (returnToLostPlacement()) {
        return;
    }
    // Held about a body up its lost centre's chain, the camera moves on with
    // the nearest one that has a position: a parent whose data come back
    // takes it over from the grandparent where the camera stands.
    if (m_lostPlacement && m_lostPlacement->centerLost
        && m_controller->followNearestCenter(m_lostPlacement->lost.center.get(), m_simulationTime)) {
        // The stored copy has to follow this move, or returnToLostPlacement would take the changed
        // placement for a user's and give up the return.
        m_lostPlacement->held = m_observer->placement();
        return;
    }
    // Centre and mode are taken before keepFinite, which may give the observer another centre. The
    // counted pointer keeps the old centre alive for the messages below.
    const CountedPtr<Entity> center(m_observer->center());
    const int mode = m_observerFrameMode;
    tavril::ObserverPlacement lost;
    if (!m_controller->keepFinite(m_simulationTime, &lost)) {
        return;
    }
    // What the camera lost, said before its centre and frame change below.
    const bool centerLost = center && !isPresentNow(*center);
    // A lost centre is reason enough by itself, so the frame is searched for a missing body only
    // when the centre is still there.
    const FrameLack lack = centerLost ? FrameLack {} : frameLack(mode, center.get(), lost.positionFrame.get());
    // Held again before going back (the body it was held about lost in
    // turn), the camera still returns to what it first lost, and the hold,
    // said when it began, is not said again.
    const bool holdBegins = !m_lostPlacement;
    std::optional<LostPlacement> held = std::move(m_lostPlacement);
    // The empty placement and the zero revision are filled in further down, once the camera stands
    // in its inertial frame.
    if (holdBegins) {
        held = LostPlacement { std::move(lost), mode, {}, 0, centerLost, CountedPtr<Entity>(lack.body) };
    }
    // A flight still running would move the camera off the held placement, and the return would
    // then be abandoned.
    m_currentAction = nullptr;
    // The camera stands in inertial axes now: the panels and a state URL say so.
    m_observer->updateReference(
        CountedPtr<Entity>(m_observer->center()), equatorJ2000(), equatorJ2000(), m_simulationTime);
    setObserverFrameMode(SimulationSettings::Inertial);
    // Read after the change to inertial axes, because later comparisons are made against the
    // camera as it stands from here on.
    held->held = m_observer->placement();
    held->sceneRevision = tavril::sceneRevision();
    m_lostPlacement = std::move(held);
    if (!holdBegins) {
        return;
    }
    if (centerLost) {
        setStatusMessage(tr("%1: camera held in place").arg(absenceText(*center)));
    } else if (lack.body) {
        setStatusMessage(cameraOutcomeText(
            CameraStopped, tr("its frame follows %1, which %2").arg(entityDisplayName(*lack.body), lack.what)));
    } else {
        setStatusMessage(cameraOutcomeText(CameraStopped, tr("its frame has no orientation at this time")));
    }
}

// Returns true only when the camera is back in its lost placement. On false the hold may still
// exist, waiting for the body or its axes to return, or it may have been dropped because the
// camera moved or a needed body left the scene.
bool UniverseView::returnToLostPlacement()
{
    if (!m_lostPlacement) {
        return false;
    }
    // Moved or commanded since, the camera is the user's again.
    if (!m_observer->isPlacedAt(m_lostPlacement->held)) {
        m_lostPlacement.reset();
        return false;
    }
    const tavril::ObserverPlacement& lost = m_lostPlacement->lost;
    const Entity* center = lost.center.get();
    // A centre, or a body the frame turns with, taken out of the scene (its
    // catalog unloaded or swapped) is not gone back to: the held camera
    // forgets it, and stays where it is held.
    if (m_lostPlacement->sceneRevision != tavril::sceneRevision()) {
        // Compares identity as well as name: a reloaded catalog may hold a new body of the same
        // name, and that is not the one the lost frames refer to.
        const auto inScene = [this](const Entity* body) { return m_universe->findEntity(body->name()) == body; };
        // Gathers the bodies of both frames, the body noted as the reason for the loss, and the
        // centre. Null entries are allowed and pass the test below.
        std::vector<Entity*> needed = frameBodies(lost.positionFrame.get());
        for (Entity* body : frameBodies(lost.pointingFrame.get())) {
            needed.push_back(body);
        }
        needed.push_back(m_lostPlacement->frameBody.get());
        needed.push_back(lost.center.get());
        if (!std::all_of(needed.begin(), needed.end(), [&](const Entity* body) { return !body || inScene(body); })) {
            m_lostPlacement.reset();
            return false;
        }
        // Every needed body is still in the scene, so the search is not repeated until the scene
        // changes again.
        m_lostPlacement->sceneRevision = tavril::sceneRevision();
    }
    // The hold is kept in both cases, so a later call tries again with the simulation time of that
    // moment.
    if ((center && !isPresentNow(*center)) || !m_observer->setPlacement(lost, m_simulationTime)) {
        return false;
    }
    setObserverFrameMode(m_lostPlacement->frameMode);
    // Back on the centre it lost, or only into the frame it lost.
    if (m_lostPlacement->centerLost) {
        setStatusMessage(tr("Camera back on %1").arg(entityDisplayName(*center)));
    } else if (const Entity* followed = m_lostPlacement->frameBody.get()) {
        setStatusMessage(tr("Camera back in its frame, which follows %1").arg(entityDisplayName(*followed)));
    } else {
        setStatusMessage(tr("Camera back in its frame"));
    }
    // Reset last, because lost is a reference into this object and the messages above still read
    // from it.
    m_lostPlacement.reset();
    return true;
}

// Keeps the current centre and uses the selected body as the target. A mode outside Inertial to
// Locked is turned down without a message, while a refusal further on explains itself in the
// status line.
bool UniverseView::changeObserverFrame(SimulationSettings::ObserverFrame frame)
{
    const int mode = frame;
    if (mode < SimulationSettings::Inertial || mode > SimulationSettings::Locked) {
        return false;
    }
    Entity* center = m_observer->center();
    if (!setObserverCenterAndFrame(center, mode,
            observerFrame(mode, center, m_selectedEntity.get(), Eigen::Vector3d::UnitY(), m_simulationTime))) {
        return false;
    }
    if (center) {
        setStatusMessage(mode == SimulationSettings::BodyFixed
                ? tr("Set %1 fixed frame").arg(entityDisplayName(*center))
                : tr("Set center to %1").arg(entityDisplayName(*center)));
    }
    return true;
}

// A missing centre or target, or a target equal to the centre, is ignored silently, since no
// direction can be formed between them. An absent target is refused with a message.
void UniverseView::setObserverLockedFrame(Entity* target)
{
    Entity* center = m_observer->center();
    if (!center || !target || target == center || refuseAbsentBody(target)) {
        return;
    }
    // The zero up vector is never used: Locked takes its up from the relative velocity.
    setObserverFrame(SimulationSettings::Locked,
        observerFrame(SimulationSettings::Locked, center, target, Eigen::Vector3d::Zero(), m_simulationTime));
}

// Ends any running action first, even if the reference change is then refused. The lost placement
// and the mode change only once the observer has accepted the release.
void UniverseView::releaseObserverCenter()
{
    m_currentAction = nullptr;
    if (m_observer->updateReference(nullptr, equatorJ2000(), equatorJ2000(), m_simulationTime)) {
        m_lostPlacement.reset();
        setObserverFrameMode(SimulationSettings::Inertial);
    }
}

void UniverseView::setCentralBody(const QString& name)
{
    if (m_catalog) {
        setBodyToObserverCenter(m_catalog->find(name, UniverseCatalog::ExactMatch));
    }
}

void UniverseView::setCentralBody(BodyObject* body)
{
    if (body) {
        setBodyToObserverCenter(body->body());
    }
}

// Makes the body both the centre and the source of the axes, so the camera turns with it, whatever
// the centre was before.
void UniverseView::setCentralBodyFixed(BodyObject* body)
{
    Entity* entity = body ? body->body() : nullptr;
    if (entity
        && setObserverCenterAndFrame(entity, SimulationSettings::BodyFixed,
            makeCounted<tavril::BodyFixedFrame>(CountedPtr<Entity>(entity)))) {
        setStatusMessage(tr("Set fixed center to %1").arg(entityDisplayName(*entity)));
    }
}

void UniverseView::setCenterToSelectedObject()
{
    setBodyToObserverCenter(m_selectedEntity.get());
}

// Keeps the centre and turns the frame toward the body. Presence is tested before the frame is
// built, so the message names the absent body and not a frame without orientation.
void UniverseView::trackEntity(Entity* body, int mode, const Eigen::Vector3d& up)
{
    Entity* center = m_observer->center();
    // A frame toward a body drawn nowhere has no orientation: the body is the reason.
    if (!body || body == center || refuseAbsentBody(body)
        || !setObserverCenterAndFrame(center, mode, observerFrame(mode, center, body, up, m_simulationTime))) {
        return;
    }
    // Selected only after the frame was accepted, so a refused track leaves the selection alone.
    setSelectedBody(body);
    setStatusMessage(tr("Tracking %1").arg(entityDisplayName(*body)));
}

// The up vector passed here has no effect in Locked mode; it only fills the parameter that
// trackBodyLevel needs.
void UniverseView::trackBody(const QString& name)
{
    if (m_catalog) {
        trackEntity(
            m_catalog->find(name, UniverseCatalog::ExactMatch), SimulationSettings::Locked, Eigen::Vector3d::UnitY());
    }
}

void UniverseView::trackBody(BodyObject* body)
{
    if (body) {
        trackEntity(body->body(), SimulationSettings::Locked, Eigen::Vector3d::UnitY());
    }
}

void UniverseView::trackBodyLevel(BodyObject* body)
{
    if (body) {
        // The camera's up at this moment, in inertial axes, stays the frame's up.
        const Eigen::Vector3d up = m_observer->absoluteOrientation(m_simulationTime) * Eigen::Vector3d::UnitY();
        trackEntity(body->body(), SimulationSettings::LockedLevel, up);
    }
}

// Announces the flight only if setCurrentAction takes it. The stopping distance scales with the
// body: a bounding radius of 1000 km gives 3 × 1000 = 3000 km from its centre.
void UniverseView::gotoObject(Entity* body, double secs)
{
    if (!body) {
        return;
    }
    const tavril::Geometry* geometry = body->geometry();
    const double distance
        = geometry ? kGotoDistanceFactor * double(geometry->boundingSphereRadius()) : kGotoDistanceWithoutGeometry;
    if (setCurrentAction(makeCounted<GotoObserverAction>(
            m_observer.get(), CountedPtr<Entity>(body), secs, realTime(), m_simulationTime, distance))) {
        setStatusMessage(tr("Go to %1").arg(entityDisplayName(*body)));
    }
}

void UniverseView::gotoSelectedObject()
{
    if (m_selectedEntity) {
        gotoObject(m_selectedEntity.get(), m_settings->gotoObjectTime());
    }
}

void UniverseView::gotoHome(double secs)
{
    Entity* home = m_catalog ? m_catalog->find(QString::fromLatin1(kHomeBody), UniverseCatalog::ExactMatch) : nullptr;
    if (!home) {
        setStatusMessage(cameraOutcomeText(CameraStays, tr("there is no %1 to go home to").arg(QLatin1String(kHomeBody))));
        return;
    }
    // The presence test comes first and short-circuits, so an absent Sun leaves the frame
    // unchanged. The flight starts only from inertial axes, about the centre the camera already
    // has.
    if (refuseAbsentBody(home) || !setObserverFrame(SimulationSettings::Inertial, equatorJ2000())) {
        return;
    }
    setCurrentAction(makeCounted<OrbitGotoObserverAction>(
        m_observer.get(), CountedPtr<Entity>(home), secs, realTime(), m_simulationTime, kHomeDistance));
}

void UniverseView::pointAtObject(Entity* body, double secs)
{
    if (!body) {
        return;
    }
    if (setCurrentAction(makeCounted<PointAtObserverAction>(
            m_observer.get(), CountedPtr<Entity>(body), secs, realTime(), m_simulationTime))) {
        setStatusMessage(tr("Pointing camera at %1").arg(entityDisplayName(*body)));
    }
}

void UniverseView::pointAtSelectedObject(double secs)
{
    pointAtObject(m_selectedEntity.get(), secs);
}

// The body must be present and have axes at this time, or the call is refused with a message; a
// null body is ignored silently.
void UniverseView::adjustObserverOrientation(
    Entity* body, const Eigen::Vector3d& lookDirection, const Eigen::Vector3d& upVector, double duration)
{
    if (!body || refuseBodyWithoutAxes(body)) {
        return;
    }
    setCurrentAction(makeCounted<AdjustOrientationObserverAction>(
        m_observer.get(), CountedPtr<Entity>(body), lookDirection, upVector, duration, realTime(), m_simulationTime));
}

void UniverseView::adjustObserverOrientationOfSelectedObject(
    const Eigen::Vector3d& lookDirection, const Eigen::Vector3d& upVector, double duration)
{
    adjustObserverOrientation(m_selectedEntity.get(), lookDirection, upVector, duration);
}

// Has the same precondition as adjustObserverOrientation: without the body's axes the point of
// view cannot be placed.
void UniverseView::moveToPointOfView(Entity* body, const Eigen::Vector3d& position,
    const Eigen::Vector3d& lookDirection, const Eigen::Vector3d& upVector, double duration)
{
    if (!body || refuseBodyWithoutAxes(body)) {
        return;
    }
    setCurrentAction(makeCounted<MoveToPovObserverAction>(m_observer.get(), CountedPtr<Entity>(body), position,
        lookDirection, upVector, duration, realTime(), m_simulationTime));
}

// Moves that involve no body, like this one, get only the real time; those aimed at a body are
// also given the simulation time.
void UniverseView::moveObserver(const Eigen::Vector3d& axis, double distance, double duration)
{
    setCurrentAction(makeCounted<MoveObserverAction>(m_observer.get(), axis, distance, duration, realTime()));
}

// The position is measured from the centre, so its negative points toward the centre.
void UniverseView::moveTowardsCenter(double distance, double duration)
{
    moveObserver(-m_observer->position(), distance, duration);
}

// The distance to travel is the current one minus the wanted one, along the inward axis. From
// 10000 to 4000 it moves 6000 inward; from 10000 to 15000 it gets -5000, which is outward.
void UniverseView::moveToDistanceFromCenter(double distance, double duration)
{
    moveObserver(-m_observer->position(), m_observer->position().norm() - distance, duration);
}

void UniverseView::orbitCentralBody(const Eigen::Vector3d& axis, double angle, double duration)
{
    setCurrentAction(makeCounted<OrbitObserverAction>(m_observer.get(), axis, angle, duration, realTime()));
}

void UniverseView::rotateObserver(const Eigen::Vector3d& axis, double angle, double duration)
{
    setCurrentAction(makeCounted<RotateObserverAction>(m_observer.get(), axis, angle, duration, realTime()));
}

void UniverseView::translateObserver(const Eigen::Vector3d& axis, double distance, double duration)
{
    setCurrentAction(makeCounted<TranslateObserverAction>(m_observer.get(), axis, distance, duration, realTime()));
}

void UniverseView::setFOV(double fovY)
{
    // NaN would pass through std::clamp unchanged and stay in m_fovY, so values that are not
    // finite are dropped here.
    if (!std::isfinite(fovY)) {
        return;
    }
    m_fovY = std::clamp(fovY, MinimumFovY, MaximumFovY);
    const double aspect = height() > 0 ? double(width()) / double(height()) : 1.0;
    // The aspect ratio applies to the tangent of the half angle, not to the angle: 60° vertical at
    // 2:1 gives 2·atan(0.577 × 2), about 98.2°, not 120°.
    const double horizontal = 2.0 * std::atan(std::tan(m_fovY / 2.0) * aspect);
    setStatusMessage(tr("%1° x %2° field of view")
                         .arg(horizontal * kDegreesPerRadian, 0, 'f', 1)
                         .arg(m_fovY * kDegreesPerRadian, 0, 'f', 1));
}

// Starts from the field of view as it is now, so a new call can take over from a running
// animation. The target is not clamped here; setFOV limits each step. A negative, zero or
// non-finite duration becomes 0, which finishes at the next step.
void UniverseView::adjustFov(double fovY, double duration)
{
    if (!std::isfinite(fovY)) {
        return;
    }
    m_fovAnimStartTime = m_realTime;
    m_fovAnimDuration = duration > 0.0 && std::isfinite(duration) ? duration : 0.0;
    m_fovAnimStartFov = m_fovY;
    m_fovAnimDelta = fovY - m_fovY;
    m_fovAnimating = true;
}

// Returns true while more steps are needed and leaves m_fovAnimating as it is. Halfway through a
// change from 40° to 20° the eased fraction is 0.5 and the field 30°.
bool UniverseView::stepFovAnimation()
{
    // A zero duration goes straight to the end, which also avoids dividing by zero. The upper
    // limit of 1 keeps a late step from overshooting the target.
    const double s
        = m_fovAnimDuration == 0.0 ? 1.0 : std::min((m_realTime - m_fovAnimStartTime) / m_fovAnimDuration, 1.0);
    const double c = smoothstep(s);
    setFOV(m_fovAnimStartFov + c * m_fovAnimDelta);
    return c < 1.0;
}

bool UniverseView::gestureEvent(QGestureEvent* event)
{
    auto* pinch = static_cast<QPinchGesture*>(event ? event->gesture(Qt::PinchGesture) : nullptr);
    if (!pinch) {
        return false;
    }
    // Last factor over current one, so a growing factor narrows the view: from 1.0 to 1.25 the
    // ratio is 0.8, and 50° becomes 40°. Changes of 1e-4 or less are ignored. A zero current
    // factor gives infinity or NaN, which does not reach m_fovY.
    const float ratio = float(pinch->lastScaleFactor() / pinch->scaleFactor());
    if (std::abs(ratio - 1.0f) > 1e-4f) {
        setFOV(ratio * m_fovY);
        // Reads the field of view after setFOV has clamped it, not the value the pinch asked for.
        if (m_fovY < kPinchDisplayThreshold) {
            m_fovChangeTime = m_realTime;
        }
    }
    // The twist since the last event is multiplied by five and turned into radians: 2° gives about
    // 0.175.
    const float turn = float(5.0 * (pinch->rotationAngle() - pinch->lastRotationAngle()) * kRadiansPerDegree);
    if (std::isfinite(turn)) {
        m_controller->applyRoll(turn);
    }
    event->accept(pinch);
    return true;
}

double UniverseView::getDistanceFromCenter() const
{
    return m_observer->position().norm();
}

Eigen::Vector3d UniverseView::getObserverPosition() const
{
    return m_observer->position();
}

Eigen::Quaterniond UniverseView::getObserverOrientation() const
{
    return m_observer->orientation();
}

Eigen::Quaterniond UniverseView::getObserverAbsoluteOrientation(double tsec) const
{
    return m_observer->absoluteOrientation(tsec);
}

// Takes a position relative to the centre, in the axes of the observer's position frame, and
// applies no distance limit.
void UniverseView::setObserverPosition(const Eigen::Vector3d& position)
{
    m_observer->setPosition(position);
}

void UniverseView::setObserverOrientation(const Eigen::Quaterniond& orientation)
{
    m_observer->setOrientation(orientation);
}

// Keeps the camera within maxDistance of the origin of absolute coordinates, not of its centre.
// With a centre, it tries to slide the camera along the line to that centre, so the centre stays
// in the same direction.
void UniverseView::clampObserverDistance(double maxDistance)
{
    const Eigen::Vector3d absolute = m_observer->absolutePosition(m_simulationTime);
    // Directions and lengths are taken scaled, so that no finite place
    // overflows on the way (a norm of infinity would scale the camera to 0).
    if (!absolute.allFinite() || !(absolute.stableNorm() > maxDistance)) {
        return;
    }
    // The fallback is the point of the sphere in the camera's direction from the origin. It stands
    // when the camera sits exactly on its centre or the line through both misses the sphere.
    Eigen::Vector3d point = tavril::unitDirection(absolute) * maxDistance;
    const Entity* center = m_observer->center();
    if (!center) {
        m_observer->setPosition(point);
        return;
    }
    const Eigen::Vector3d centerPosition = center->position(m_simulationTime);
    const Eigen::Vector3d offset = absolute - centerPosition;
    // An exact zero test: only a camera precisely on its centre has no direction to take.
    if (!offset.isZero(0.0)) {
        // Where the ray from the centre through the camera meets the sphere of
        // radius maxDistance: s² + 2bs + c = 0 along the unit direction.
        const Eigen::Vector3d direction = tavril::unitDirection(offset);
        const double b = centerPosition.dot(direction);
        const double c = centerPosition.squaredNorm() - maxDistance * maxDistance;
        // For a centre at 6, a camera at 20 on the same axis and a limit of 10: b = 6, c = 36 -
        // 100 = -64, the discriminant is 100 and the roots are -16 and 4. The positive one puts
        // the camera at 6 + 4 = 10.
        const double discriminant = b * b - c;
        if (discriminant >= 0.0) {
            const double root = std::sqrt(discriminant);
            const double nearRoot = -b - root;
            // From a centre outside the sphere the nearer crossing is taken when it lies ahead. A
            // centre inside has its near root behind it, so the other root is used.
            point = centerPosition + (nearRoot > 0.0 ? nearRoot : -b + root) * direction;
        }
    }
    // The observer stores its position relative to the centre in its frame's axes, so the absolute
    // offset is turned back by the inverse rotation, which for a unit quaternion is its conjugate.
    m_observer->setPosition(
        m_observer->positionFrame()->orientation(m_simulationTime).conjugate() * (point - centerPosition));
}

void UniverseView::setCurrentTime()
{
    // The clock is read once, so date and time belong to the same instant even around midnight.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDate date = now.date();
    const QTime time = now.time();
    // Simulation time is kept in TDB seconds, so the UTC calendar date has to be converted and not
    // merely counted.
    m_simulationTime = tavril::CalendarDate(date.year(), date.month(), date.day(), time.hour(), time.minute(),
        time.second(), time.msec() * 1000, tavril::TimeScale::UTC)
                           .toTdbSeconds();
}

void UniverseView::setEquatorialPlaneVisibility(bool checked)
{
    Entity* earth = m_universe->findEntity("Earth");
    if (!earth) {
        return;
    }
    if (!checked) {
        earth->removeVisualizer(kEquatorialPlaneTag);
        return;
    }
    auto plane = makeCounted<tavril::PlaneVisualizer>(12000.0);
    // Inertial axes keep the plane and its grid from turning with Earth's rotation.
    plane->setFrame(equatorJ2000());
    plane->planeGeometry()->setColor(tavril::Spectrum(0.1f, 0.5f, 0.5f));
    plane->planeGeometry()->setGridSpacing(1000.0);
    earth->setVisualizer(kEquatorialPlaneTag, plane);
}

void UniverseView::toggleSelectedObject()
{
    if (m_selectedEntity) {
        m_selectedEntity->setVisible(!m_selectedEntity->isVisible());
    }
}
