// The geometry readers of CatalogLoader.

#include "app/catalog/catalog_loader.h"

#include "app/catalog/catalog_keys.h"
#include "tavril/scene/geometry.h"

#include <QtDebug>

using tavril::CountedPtr;
using tavril::Geometry;

CountedPtr<Geometry> CatalogLoader::loadGeometry(const QVariantMap& item, UniverseCatalog* /*catalog*/,
    const QString& /*bodyName*/)
{
    const QVariant type = item.value(QStringLiteral("type"));
    if (!isText(type)) {
        qDebug().noquote() << QStringLiteral("Bad or missing type for geometry.");
        return nullptr;
    }
    static const char* const kinds[] = { "Globe", "Mesh", "Axes", "Sensor", "Spice", "Observations",
        "KeplerianSwarm", "ParticleSystem", "Rings", "TimeSwitched" };
    for (const char* kind : kinds) {
        if (type.toString() == QLatin1String(kind)) {
            reportError(QStringLiteral("Geometry type '%1' is not supported yet.").arg(type.toString()));
            return nullptr;
        }
    }
    reportError(QStringLiteral("Unknown type '%1' for geometry.").arg(type.toString()));
    return nullptr;
}
