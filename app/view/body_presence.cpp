/*
 * Tells whether a body has a position at a time, and words the reason when it has none or when its
 * position is held at an end of its data. The phrases leave out the body's own name, so a caller
 * can put it in front, and an empty string means there is nothing to report. The overload taking
 * an entity starts from bodyPresenceAt and looks further for a cause only when the body exists but
 * has no position.
 */
#include "app/view/body_presence.h"

#include "app/view/body_names.h"
#include "app/view/overlay_text.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame.h"
#include "tavril/scene/frame_axes.h"
#include "tavril/scene/trajectory.h"

#include <QCoreApplication>

BodyPresence bodyPresenceAt(const tavril::Entity& body, double t)
{
    // Tested first, so a time outside the chronology counts as not existing whatever position the
    // body would give.
    if (!body.chronology()->covers(t)) {
        return BodyPresence::NotExisting;
    }
    // One coordinate that is NaN or infinite is enough to count as having no position.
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

QString bodyAbsenceText(const tavril::Entity& body, double t)
{
    const BodyPresence presence = bodyPresenceAt(body, t);
    // Present gives an empty string here and NotExisting its plain phrase; neither needs a search
    // for a cause.
    if (presence != BodyPresence::WithoutPosition) {
        return bodyAbsenceText(presence);
    }
    // The cause is the body up the chains of centres and of the bodies that
    // axes turn with that does not exist at t, or whose own data have
    // nothing then; a body that is its own cause is said plainly, and how
    // the body hangs on its cause is told by its first link.
    const tavril::Entity* cause = tavril::findMissingEntity(body, t).entity;
    if (!cause || cause == &body) {
        return bodyAbsenceText(presence);
    }
    QString causeAbsence = bodyAbsenceText(bodyPresenceAt(*cause, t));
    // The cause itself exists and has a position, so what is missing must be its axes.
    if (causeAbsence.isEmpty()) {
        causeAbsence = QCoreApplication::translate("BodyPresence", "has no orientation at this time");
    }
    const tavril::Arc* arc = body.chronology()->activeArc(t);
    // Looks at the body's own arc only, even if the cause lies several links further up. Without
    // an active arc the wording about the centre is used.
    const bool throughAxes = arc && !tavril::hasAxes(arc->trajectoryFrame()->orientation(t));
    // The cause's phrase is nested in the body's, as in "has no position at this time (it moves
    // about Mars, which does not exist at this time)". Both texts go into one arg() call, so a
    // "%2" within a name is not taken for a marker.
    return (throughAxes
            ? QCoreApplication::translate(
                "BodyPresence", "has no position at this time (it moves in axes that turn with %1, which %2)")
            : QCoreApplication::translate("BodyPresence", "has no position at this time (it moves about %1, which %2)"))
        .arg(entityDisplayName(*cause), causeAbsence);
}

QString bodyHoldText(const tavril::Entity& body, double t)
{
    const tavril::Entity::HeldState held = body.heldState(t);
    if (!held.entity) {
        return QString();
    }
    const QString date = utcTimeText(held.time);
    // The held time is the end of the data nearest to t: for data from 100 to 200, t = 50 is held
    // at 100, the start, and t = 250 at 200, the end.
    const bool beforeData = t < held.time;
    // The body's own data have run out; otherwise the position held is that of another entity it
    // follows, which the text then has to name.
    if (held.entity == &body) {
        return beforeData
            ? QCoreApplication::translate("BodyPresence", "has its position held at the start of its data (%1)").arg(date)
            : QCoreApplication::translate("BodyPresence", "has its position held at the end of its data (%1)").arg(date);
    }
    const QString center = entityDisplayName(*held.entity);
    return (beforeData ? QCoreApplication::translate(
                             "BodyPresence", "follows %1, whose position is held at the start of its data (%2)")
                       : QCoreApplication::translate(
                             "BodyPresence", "follows %1, whose position is held at the end of its data (%2)"))
        .arg(center, date);
}
