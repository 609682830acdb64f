#include "app/view/body_presence.h"

#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"

#include <QCoreApplication>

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
