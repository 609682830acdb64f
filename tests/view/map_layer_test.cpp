/*
 * Checks the table of map layers against its lookup functions, its geographic bounds and the data
 * files that refer to it. Names are the link between the parts: earthMonthLayerName() and
 * earthMosaicLayerName() produce them, and findMapLayer() turns them back into table entries. The
 * last test reads catalogs and a script from the source tree and holds the names it finds there
 * against the same functions, so renaming a layer means changing the table and those files
 * together.
 */
#include "app/view/map_layer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <tuple>

TEST(MapLayers, MonthsClampToJanuaryAndDecember)
{
    // Months count from zero, so 5 gives bmng-06. Values below the range land on bmng-01 and
    // values from 12 up on bmng-12, so no month number yields a name missing from the table.
    const struct {
        int month;
        const char* layer;
    } cases[] = { { 0, "bmng-01" }, { 5, "bmng-06" }, { 11, "bmng-12" }, { 12, "bmng-12" }, { -3, "bmng-01" },
        { 1000, "bmng-12" } };
    for (const auto& c : cases) {
        EXPECT_EQ(earthMonthLayerName(c.month), QLatin1String(c.layer)) << c.month;
    }
    const MapLayer* mosaic = findMapLayer(earthMosaicLayerName());
    ASSERT_NE(mosaic, nullptr);
    EXPECT_EQ(mosaic->tileSize, 512);
    // The lookup itself does not clamp: a name outside the table gives null, which the catalog
    // checks below rely on to detect a misspelt layer.
    EXPECT_EQ(findMapLayer(QStringLiteral("bmng-13")), nullptr);
}

TEST(MapLayers, NamesAreDistinctKeysAndGridsAreSound)
{
    QSet<QString> names;
    for (const MapLayer& layer : mapLayers()) {
        const QString name = QLatin1String(layer.name);
        names.insert(name);
        // Names become parts of texture and file names.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z0-9-]+$")).match(name).hasMatch()) << layer.name;
        EXPECT_LT(layer.west, layer.east) << layer.name;
        EXPECT_LT(layer.south, layer.north) << layer.name;
        EXPECT_EQ(layer.north, 90.0) << layer.name;
        EXPECT_EQ(layer.west, -180.0) << layer.name;
        // Compares addresses, not contents. If two rows shared a name, the lookup could return
        // only one of them and the other row would fail here.
        EXPECT_EQ(findMapLayer(name), &layer);
    }
    EXPECT_EQ(names.size(), kMapLayerCount);
    // Every monthly Earth layer and the mosaic share one grid, so that their
    // levels stack on one globe.
    const MapLayer* mosaic = findMapLayer(earthMosaicLayerName());
    for (int month = 0; month < 12; ++month) {
        const MapLayer* layer = findMapLayer(earthMonthLayerName(month));
        ASSERT_NE(layer, nullptr) << month;
        EXPECT_EQ(layer->tileSize, 480);
        EXPECT_EQ(
            std::make_tuple(layer->west, layer->south, layer->east, layer->north),
            std::make_tuple(mosaic->west, mosaic->south, mosaic->east, mosaic->north));
    }
}

// The default data names its Earth layers and local tiles after the table.
TEST(MapLayers, DefaultDataUsesTheTableNames)
{
    const QRegularExpression catalogLayer(
        QStringLiteral("\"(?:layer|baseLayer|detailLayer)\"\\s*:\\s*\"([^\"]+)\""));
    // Captures the directory-style name in front of the tile placeholders, so local tile sets are
    // held to the same table as the layer keys above.
    const QRegularExpression localTiles(QStringLiteral("textures/earth/([a-z0-9-]+)_%1_%2_%3"));
    for (const char* file : { "solarsys.json", "solarsys_nospice.json" }) {
        QFile catalog(QStringLiteral(ORRELIS_SOURCE_DIR "/data/") + QLatin1String(file));
        ASSERT_TRUE(catalog.open(QIODevice::ReadOnly)) << file;
        const QString text = QString::fromUtf8(catalog.readAll());
        int found = 0;
        for (const QRegularExpression& pattern : { catalogLayer, localTiles }) {
            auto matches = pattern.globalMatch(text);
            while (matches.hasNext()) {
                const QString name = matches.next().captured(1);
                EXPECT_NE(findMapLayer(name), nullptr) << file << " " << name.toStdString();
                ++found;
            }
        }
        // Without this, a catalog whose keys or paths stopped matching both patterns would pass
        // with no name checked.
        EXPECT_GT(found, 0) << file;
    }

    QFile script(QStringLiteral(ORRELIS_SOURCE_DIR "/scripts/prepare-data.sh"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch layers
        = QRegularExpression(QStringLiteral("\nearth_layers=\\(([^)]*)\\)")).match(QString::fromUtf8(script.readAll()));
    ASSERT_TRUE(layers.hasMatch());
    QStringList months;
    for (int month = 0; month < 12; ++month) {
        months << earthMonthLayerName(month);
    }
    // List equality includes the order, so the script must name the months from January to
    // December.
    EXPECT_EQ(layers.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts), months);
}
