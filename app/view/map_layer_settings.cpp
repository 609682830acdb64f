/*
 * Joins the built-in layer table with the user's stored URL templates and registers the resulting
 * layers with the requester.
 */
#include "app/view/map_layer_settings.h"

#include "app/textures/wms_requester.h"
#include "app/view/map_layer.h"

#include <QSettings>

int defineWebMapLayers(WMSRequester& requester)
{
    const QSettings settings;
    int defined = 0;
    for (const MapLayer& layer : mapLayers()) {
        const QString name = QLatin1String(layer.name);
        const QString urlTemplate = settings.value(QStringLiteral("WebMapLayers/") + name).toString().trimmed();
        // Trimming comes first, so a template of blanks alone counts as missing.
        if (urlTemplate.isEmpty()) {
            continue;
        }
        if (requester.addSurfaceDefinition(name, urlTemplate, layer.west, layer.south, layer.east, layer.north,
                layer.tileSize, layer.tileSize)) {
            // Counts only the layers the requester accepted.
            ++defined;
        }
    }
    return defined;
}
