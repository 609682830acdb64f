/*
 * Cuts an entity's name after its last slash and quotes the result for messages.
 */
#include "app/view/body_names.h"

#include "app/catalog/catalog_values.h"
#include "tavril/scene/entity.h"

QString bodyShortName(const tavril::Entity& body)
{
    const QString name = QString::fromStdString(body.name());
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and keeps the whole name.
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

QString entityDisplayName(const tavril::Entity& entity)
{
    return messageQuote(bodyShortName(entity));
}
