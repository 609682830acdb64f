#include "app/view/universe_view.h"

#include "app/catalog/catalog_values.h"
#include "app/catalog/universe_catalog.h"
#include "app/units/measurement_units.h"
#include "app/view/body_names.h"
#include "app/view/body_presence.h"
#include "app/view/observer_action.h"
#include "app/view/simulation_settings.h"
#include "app/view/state_url.h"
#include "common/constants.h"
#include "tavril/scene/constant_frame_direction.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame_axes.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/observer.h"
#include "tavril/scene/scene_revision.h"
#include "tavril/scene/two_vector_frame.h"

#include <QDebug>

#include <cmath>

using tavril::Entity;

namespace {

QString entityName(const Entity* entity)
{
    return entity ? QString::fromStdString(entity->name()) : QString();
}

} // namespace

QUrl UniverseView::stateUrl() const
{
    return stateUrlOf(m_observer->placement(), m_observerFrameMode);
}

const tavril::ObserverPlacement* UniverseView::awaitedPlacement() const
{
    const bool awaiting
        = m_lostPlacement && m_lostPlacement->centerLost && m_observer->isPlacedAt(m_lostPlacement->held);
    return awaiting ? &m_lostPlacement->lost : nullptr;
}

Entity* UniverseView::viewCenter() const
{
    const tavril::ObserverPlacement* awaited = awaitedPlacement();
    return awaited ? awaited->center.get() : m_observer->center();
}

QUrl UniverseView::viewStateUrl() const
{
    if (const tavril::ObserverPlacement* awaited = awaitedPlacement()) {
        return stateUrlOf(*awaited, m_lostPlacement->frameMode);
    }
    return m_observer->center() ? stateUrl() : QUrl();
}

QUrl UniverseView::stateUrlOf(const tavril::ObserverPlacement& placement, int frameMode) const
{
    StateUrlRecord record;
    record.center = entityName(placement.center.get());
    record.frameMode = frameMode;
    const bool locked = frameMode == SimulationSettings::Locked || frameMode == SimulationSettings::LockedLevel;
    if (const auto* frame = dynamic_cast<const tavril::TwoVectorFrame*>(placement.positionFrame.get());
        frame && locked) {
        if (const Entity* target = lockedFrameTarget(frame)) {
            record.frameTarget = entityName(target);
        }
        const auto* upward = dynamic_cast<const tavril::ConstantFrameDirection*>(frame->secondary());
        if (upward && frameMode == SimulationSettings::LockedLevel) {
            record.up = upward->vector();
        }
    }
    if (m_selectedEntity) {
        record.selection = entityName(m_selectedEntity.get());
    }
    record.simulationTime = m_simulationTime;
    const bool inertialWord = frameMode < SimulationSettings::BodyFixed || frameMode > SimulationSettings::LockedLevel;
    if (inertialWord) {
        // The camera may stand in any inertial axes (a viewpoint and a go-to
        // leave it in the ICRF's) or, after a view along a vector, in any
        // frame: the pose about the centre is written in the EquatorJ2000
        // axes that "icrf" reads back into (they differ from the ICRF by the
        // frame bias, about a metre at 1e4 km).
        const double t = m_simulationTime;
        const Eigen::Quaterniond axes = tavril::InertialFrame::equatorJ2000()->orientation(t).conjugate();
        record.position = axes * (placement.positionFrame->orientation(t) * placement.position);
        record.orientation = axes * (placement.pointingFrame->orientation(t) * placement.orientation);
        record.frameMode = SimulationSettings::Inertial;
    } else {
        record.position = placement.position;
        record.orientation = placement.orientation;
    }
    record.timeScale = m_settings->pauseState() ? 0.0 : m_settings->timeScale();
    record.fovDegrees = m_fovY * kDegreesPerRadian;
    return writeStateUrl(record);
}

bool UniverseView::setStateFromUrl(const QUrl& url)
{
    // Said on the terminal and on the status line: a URL comes from a link,
    // the clipboard or the command line, where nothing else would show why
    // the view did not change or what of the URL it left out.
    QString refusal;
    if (applyStateUrl(url, nullptr, false, &refusal) == StateUrlRefused) {
        qDebug().noquote() << refusal;
        setStatusMessage(refusal);
        return false;
    }
    return true;
}

UniverseView::StateUrlOutcome UniverseView::returnToStateUrl(const QUrl& url, Entity* holdCenter)
{
    QString refusal;
    return applyStateUrl(url, holdCenter, true, &refusal);
}

UniverseView::StateUrlOutcome UniverseView::applyStateUrl(
    const QUrl& url, Entity* holdCenter, bool returning, QString* refusal)
{
    const auto refuse = [refusal](const QString& line) {
        *refusal = line;
        return StateUrlRefused;
    };
    StateUrlRecord record;
    QString error;
    if (!parseStateUrl(url, &record, &error)) {
        return refuse(error);
    }
    Entity* center = m_catalog ? m_catalog->find(record.center, UniverseCatalog::ExactMatch) : nullptr;
    if (!center) {
        return refuse(tr("Central body \"%1\" from URL not found in catalog").arg(messageQuote(record.center)));
    }

    // Everything the URL sets is worked out first and applied only when the
    // camera can stand there: a URL refused late changes nothing either.
    const double t = record.simulationTime;
    int mode = record.frameMode >= 0 ? record.frameMode : m_observerFrameMode;
    Entity* target = m_selectedEntity.get();
    if (record.frameMode == SimulationSettings::Locked || record.frameMode == SimulationSettings::LockedLevel) {
        // The camera's place is given in axes toward the target: without it
        // the URL cannot be followed, as without its centre.
        target = m_catalog->find(record.frameTarget, UniverseCatalog::ExactMatch);
        if (!target) {
            return refuse(
                tr("Frame target \"%1\" from URL not found in catalog").arg(messageQuote(record.frameTarget)));
        }
        if (target == center) {
            record.notes.append(tr("URL item \"ftarget\" is the center itself; inertial frame taken"));
            mode = SimulationSettings::Inertial;
        }
    }
    // A level-locked view comes back level with the up it was copied with.
    const tavril::CountedPtr<tavril::Frame> frame
        = observerFrame(mode, center, target, record.up.value_or(Eigen::Vector3d::UnitY()), t);
    const BodyPresence presence = bodyPresenceAt(*center, t);
    // The URL was written at the present time, give or take its rounding.
    if (presence != BodyPresence::Present && returning) {
        return holdForPlacement(
            { tavril::CountedPtr<Entity>(center), frame, frame, record.position, record.orientation }, mode, holdCenter)
            ? StateUrlHeld
            : StateUrlRefused;
    }
    // The centre, and the target the frame turns toward, each named where it is missing.
    const bool locked = mode == SimulationSettings::Locked || mode == SimulationSettings::LockedLevel;
    for (const Entity* needed : { center, locked ? target : nullptr }) {
        switch (needed ? bodyPresenceAt(*needed, t) : BodyPresence::Present) {
        case BodyPresence::NotExisting:
            return refuse(tr("URL refused: %1 does not exist at the URL's time").arg(entityDisplayName(*needed)));
        case BodyPresence::WithoutPosition:
            return refuse(tr("URL refused: %1 has no position at the URL's time").arg(entityDisplayName(*needed)));
        case BodyPresence::Present:
            break;
        }
    }
    const Eigen::Quaterniond axes = frame->orientation(t);
    if (!tavril::hasAxes(axes)) {
        return refuse(tr("URL refused: that frame has no orientation at the URL's time"));
    }
    // A level frame whose up lies along the line to its target has no axes
    // of its own: the camera would stand in the inertial ones instead.
    if (mode == SimulationSettings::LockedLevel && target && target != center
        && tavril::areNearlyParallel(
            target->position(t) - center->position(t), record.up.value_or(Eigen::Vector3d::UnitY()))) {
        return refuse(tr("URL refused: the up direction of frame \"tracklev\" lies along the line from %1 to %2")
                          .arg(entityDisplayName(*center), entityDisplayName(*target)));
    }
    // The view holds the camera within its largest distance of the origin:
    // a place beyond it is as unusable as a number beyond reading. The
    // largest of the three items takes it there.
    if (!((center->position(t) + axes * record.position).norm() <= MaximumObserverDistance)) {
        const char* const keys[] = { "x", "y", "z" };
        Eigen::Index axis = 0;
        record.position.cwiseAbs().maxCoeff(&axis);
        return refuse(tr("URL item \"%1\" puts the camera beyond the view's reach of %2 km")
                          .arg(QLatin1String(keys[axis]), formatFixed(MaximumObserverDistance, 0)));
    }
    Entity* selection = record.selection.isEmpty() ? nullptr : m_catalog->find(record.selection, UniverseCatalog::ExactMatch);
    if (!record.selection.isEmpty() && !selection) {
        record.notes.append(
            tr("URL item \"select\": \"%1\" is not in the catalog; ignored").arg(messageQuote(record.selection)));
    }

    setSimulationTime(t);
    // The URL gives the whole pose, relative to the centre and the frame; a
    // running motion would carry the camera away from it.
    m_observer->setPlacement(
        { tavril::CountedPtr<Entity>(center), frame, frame, record.position, record.orientation }, m_simulationTime);
    m_currentAction = nullptr;
    m_lostPlacement.reset();
    setObserverFrameMode(mode);
    if (!returning) {
        setStatusMessage(tr("Set center to %1").arg(entityDisplayName(*center)));
    }
    setSelectedBody(selection ? selection : center);

    if (record.fovDegrees) {
        setFOV(*record.fovDegrees * kRadiansPerDegree);
    }
    if (record.timeScale) {
        m_settings->setPauseState(*record.timeScale == 0.0);
        if (*record.timeScale != 0.0) {
            m_settings->setTimeScale(*record.timeScale);
        }
    }
    if (record.clouds) {
        m_settings->setCloudsVisibility(*record.clouds != 0);
    }
    if (record.atmospheres) {
        m_settings->setAtmosphereVisibility(*record.atmospheres != 0);
    }
    if (returning) {
        return StateUrlApplied;
    }
    // Each note a line on the terminal and a line of the status.
    for (const QString& note : record.notes) {
        qDebug().noquote() << note;
    }
    if (!record.notes.isEmpty()) {
        setStatusLines(record.notes);
    }
    return StateUrlApplied;
}

bool UniverseView::holdForPlacement(const tavril::ObserverPlacement& placement, int mode, Entity* holdCenter)
{
    // In place, in inertial axes, as keepCameraFinite holds a camera.
    const tavril::CountedPtr<tavril::Frame> inertial(tavril::InertialFrame::equatorJ2000());
    if ((holdCenter && !isPresentNow(*holdCenter))
        || !m_observer->updateReference(tavril::CountedPtr<Entity>(holdCenter), inertial, inertial, m_simulationTime)) {
        return false;
    }
    m_currentAction = nullptr;
    setObserverFrameMode(SimulationSettings::Inertial);
    m_lostPlacement = LostPlacement { placement, mode, m_observer->placement(), tavril::sceneRevision(), true, {} };
    return true;
}
