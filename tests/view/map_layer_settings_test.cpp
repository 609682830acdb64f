/*
 * Checks that web map layers become defined on a requester only from server addresses stored in
 * QSettings, by running the same requester through an empty group and then a mixed one.
 */
#include "app/view/map_layer_settings.h"

#include "app/textures/wms_requester.h"
#include "app/view/map_layer.h"

#include "tests/support/qt_message_capture.h"

#include <QSettings>

#include <gtest/gtest.h>

TEST(MapLayerSettings, OnlyLayersWithAStoredServerAreDefined)
{
    // QSettings persists between runs, so a leftover entry would make the first count nonzero.
    QSettings().remove(QStringLiteral("WebMapLayers"));
    WMSRequester requester;
    // The program names no map server of its own.
    EXPECT_EQ(defineWebMapLayers(requester), 0);
    for (const MapLayer& layer : mapLayers()) {
        EXPECT_FALSE(requester.hasSurfaceDefinition(QLatin1String(layer.name))) << layer.name;
    }

    const QString january = earthMonthLayerName(0);
    const QString mosaic = earthMosaicLayerName();
    {
        QSettings settings;
        settings.setValue("WebMapLayers/" + january,
            "http://127.0.0.1:9/wms?service=WMS&version=1.1.1&request=GetMap&layers=bmng-01&styles="
            "&srs=EPSG:4326&format=image/jpeg");
        // A file is no map server: refused with a line.
        settings.setValue("WebMapLayers/" + mosaic, "file:///etc/hosts?");
        settings.setValue("WebMapLayers/unknown-layer", "http://127.0.0.1:9/wms?layers=x");
    }
    // Capture starts after the first call, so the warning count below covers only the second.
    testsupport::QtMessageCapture messages;
    EXPECT_EQ(defineWebMapLayers(requester), 1);
    EXPECT_TRUE(requester.hasSurfaceDefinition(january));
    EXPECT_FALSE(requester.hasSurfaceDefinition(mosaic));
    EXPECT_FALSE(requester.hasSurfaceDefinition(QStringLiteral("unknown-layer")));
    // Three entries give one definition and one warning: the file address is reported, the unknown
    // name is skipped silently.
    EXPECT_EQ(messages.messages(QtWarningMsg).size(), 1);
    QSettings().remove(QStringLiteral("WebMapLayers"));
}
