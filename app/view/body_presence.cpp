#include "app/view/body_presence.h"

#include "app/view/overlay_text.h"
#include "app/view/universe_view.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame.h"
#include "tavril/scene/trajectory.h"

#include <QCoreApplication>

QString bodyShortName(const tavril::Entity& body)
{
    const QString name = QString::fromStdString(body.name());
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

BodyPresence bodyPresenceAt(const tavril::Entity& body, double t)
{
    if (!body.chronology()->covers(t)) {
        return BodyPresence::NotExisting;
    }
    return body.position(t).allFinite() ? BodyPresence::Present : BodyPresence::WithoutPosition;
}

QString bodyAbsenceText(BodyPresence presence)
{
    switch (presence) {
    case BodyPresence::NotExisting:
        return QCoreApplication::translate("BodyPresence", "does not exist at this time");
    case BodyPresence::WithoutPosition:
        return QCoreApplication::translate("BodyPresence", "has no position at this time");
    case BodyPresence::Present:
        break;
    }
    return QString();
}

namespace {

// The first body the frame follows that is drawn nowhere at t; null when
// every one of them has a position.
const tavril::Entity* absentFrameBody(const tavril::Frame& frame, double t)
{
    const tavril::Entity* absent = nullptr;
    frame.visitBodies([&absent, t](tavril::Entity& body) {
        if (!absent && bodyPresenceAt(body, t) != BodyPresence::Present) {
            absent = &body;
        }
    });
    return absent;
}

} // namespace

QString bodyAbsenceText(const tavril::Entity& body, double t)
{
    const BodyPresence presence = bodyPresenceAt(body, t);
    if (presence != BodyPresence::WithoutPosition) {
        return bodyAbsenceText(presence);
    }
    // The cause is the first up the chain that does not exist, or whose own
    // trajectory (or its frame, where it follows no body drawn nowhere) has
    // nothing at t; the chain goes on through centres and through the bodies
    // that a trajectory's axes follow where they have none at t. A body that
    // is its own cause is said plainly; how the body hangs on its cause is
    // told by its first link.
    const tavril::Entity* cause = &body;
    bool throughAxes = false;
    for (int depth = 0; depth < tavril::kMaxEntityChainDepth; ++depth) {
        const tavril::Arc* arc = cause->chronology()->activeArc(t);
        if (!arc || !arc->trajectory()->position(t).allFinite()) {
            break;
        }
        const tavril::Frame* axes = arc->trajectoryFrame();
        const bool axesLacking = !axes->orientation(t).coeffs().allFinite();
        const tavril::Entity* next = axesLacking ? absentFrameBody(*axes, t) : arc->center();
        if (axesLacking && !next) {
            break;
        }
        if (!next || next == cause || next == &body) {
            cause = &body;
            break;
        }
        throughAxes = cause == &body ? axesLacking : throughAxes;
        cause = next;
    }
    if (cause == &body) {
        return bodyAbsenceText(presence);
    }
    const QString causeAbsence = bodyAbsenceText(bodyPresenceAt(*cause, t));
    return (throughAxes
            ? QCoreApplication::translate(
                "BodyPresence", "has no position at this time (it moves in axes that turn with %1, which %2)")
            : QCoreApplication::translate("BodyPresence", "has no position at this time (it moves about %1, which %2)"))
        .arg(UniverseView::entityDisplayName(*cause), causeAbsence);
}

QString bodyHoldText(const tavril::Entity& body, double t)
{
    const tavril::Entity::HeldState held = body.heldState(t);
    if (!held.entity) {
        return QString();
    }
    const QString date = utcTimeText(held.time);
    const bool beforeData = t < held.time;
    if (held.entity == &body) {
        return beforeData
            ? QCoreApplication::translate("BodyPresence", "has its position held at the start of its data (%1)").arg(date)
            : QCoreApplication::translate("BodyPresence", "has its position held at the end of its data (%1)").arg(date);
    }
    const QString center = UniverseView::entityDisplayName(*held.entity);
    return (beforeData ? QCoreApplication::translate(
                             "BodyPresence", "follows %1, whose position is held at the start of its data (%2)")
                       : QCoreApplication::translate(
                             "BodyPresence", "follows %1, whose position is held at the end of its data (%2)"))
        .arg(center, date);
}
