#include "app/view/body_presence.h"

#include "app/catalog/catalog_values.h"
#include "app/view/overlay_text.h"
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

QString bodyDisplayName(const tavril::Entity& body)
{
    return messageQuote(bodyShortName(body));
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

QString bodyAbsenceText(const tavril::Entity& body, double t)
{
    const BodyPresence presence = bodyPresenceAt(body, t);
    if (presence != BodyPresence::WithoutPosition) {
        return bodyAbsenceText(presence);
    }
    // The cause is the first up the chain that does not exist, or whose own
    // trajectory (or its frame) has nothing at t; a body that is its own
    // cause is said plainly.
    const tavril::Entity* cause = &body;
    for (int depth = 0; depth < tavril::kMaxEntityChainDepth; ++depth) {
        const tavril::Arc* arc = cause->chronology()->activeArc(t);
        if (!arc || !arc->trajectory()->position(t).allFinite()
            || !arc->trajectoryFrame()->orientation(t).coeffs().allFinite()) {
            break;
        }
        const tavril::Entity* center = arc->center();
        if (!center || center == cause || center == &body) {
            cause = &body;
            break;
        }
        cause = center;
    }
    if (cause == &body) {
        return bodyAbsenceText(presence);
    }
    return QCoreApplication::translate("BodyPresence", "has no position at this time (it moves about %1, which %2)")
        .arg(bodyDisplayName(*cause), bodyAbsenceText(bodyPresenceAt(*cause, t)));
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
    const QString center = bodyDisplayName(*held.entity);
    return (beforeData ? QCoreApplication::translate(
                             "BodyPresence", "follows %1, whose position is held at the start of its data (%2)")
                       : QCoreApplication::translate(
                             "BodyPresence", "follows %1, whose position is held at the end of its data (%2)"))
        .arg(center, date);
}
