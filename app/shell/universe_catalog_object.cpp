/*
 * Answers name look-ups by passing them to the catalog and wrapping the entities found in new body
 * handles. Text queries build on one another: the completion string joins the completion names,
 * which come from a pattern match. Body queries differ in letter case and in what a miss returns,
 * an empty handle or null.
 */
#include "app/shell/universe_catalog_object.h"

#include "app/catalog/catalog_values.h"
#include "app/catalog/universe_catalog.h"
#include "app/shell/body_object.h"
#include "tavril/scene/entity.h"

#include <QQmlEngine>

namespace {

// Nothing on the C++ side deletes the handle, as it has no parent: the QML engine collects it once
// no script refers to it. Each call makes a new one, so two look-ups of one body give two objects.
BodyObject* newQmlOwnedHandle(tavril::Entity* body)
{
    auto* handle = new BodyObject(body);
    QQmlEngine::setObjectOwnership(handle, QQmlEngine::JavaScriptOwnership);
    return handle;
}

} // namespace

UniverseCatalogObject::UniverseCatalogObject(UniverseCatalog* catalog, QObject* parent)
    : QObject(parent)
    , m_catalog(catalog)
{
}

QStringList UniverseCatalogObject::getMatchingNames(const QString& pattern) const
{
    return m_catalog ? m_catalog->matchingNames(pattern) : QStringList();
}

QStringList UniverseCatalogObject::getCompletionNames(const QString& partialName, int maxNames) const
{
    // Needed because mid() takes a length of -1 as "all the rest" and would return every match.
    if (maxNames <= 0) {
        return QStringList();
    }
    // The pattern must match a whole name, so the added ".*" turns it into a prefix search: "Ma"
    // becomes "Ma.*".
    QStringList names = getMatchingNames(partialName + QStringLiteral(".*")).mid(0, maxNames);
    for (QString& name : names) {
        name = messageQuote(name);
    }
    return names;
}

QString UniverseCatalogObject::getCompletionString(const QString& partialName, int maxNames) const
{
    return getCompletionNames(partialName, maxNames).join(QStringLiteral(", "));
}

// Wraps even a null result, so that callers can use the handle without testing it first.
BodyObject* UniverseCatalogObject::exactBody(const QString& name) const
{
    return newQmlOwnedHandle(m_catalog ? m_catalog->find(name, UniverseCatalog::ExactMatch) : nullptr);
}

BodyObject* UniverseCatalogObject::getEarth() const
{
    return exactBody(QStringLiteral("Earth"));
}

BodyObject* UniverseCatalogObject::getSun() const
{
    return exactBody(QStringLiteral("Sun"));
}

BodyObject* UniverseCatalogObject::lookupBody(const QString& name) const
{
    tavril::Entity* body = m_catalog ? m_catalog->find(name, UniverseCatalog::IgnoreCase) : nullptr;
    return body ? newQmlOwnedHandle(body) : nullptr;
}

BodyObject* UniverseCatalogObject::findBody(const QString& name) const
{
    tavril::Entity* body = m_catalog ? m_catalog->find(name, UniverseCatalog::ExactMatch) : nullptr;
    return body ? newQmlOwnedHandle(body) : nullptr;
}

QString UniverseCatalogObject::getDescription(QObject* bodyObj) const
{
    const tavril::Entity* body = BodyObject::bodyOf(bodyObj);
    return body && m_catalog ? m_catalog->describe(body) : QString();
}
