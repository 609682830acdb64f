/*
 * Builds and reads the tile names that tie a tiled map to its web-map layer: the map fills its
 * template for each tile, and parseWmsTileName takes such a name apart again. Both must keep the
 * same order of layer, level, column and row.
 */
#include "app/textures/wms_tiled_map.h"

#include "app/textures/tile_grid.h"

#include <QStringList>

WmsTileName parseWmsTileName(const QString& text)
{
    QString rest = text;
    rest.remove(QLatin1String(kWmsTilePrefix), Qt::CaseSensitive);
    // Kept empty parts count towards the four, so a missing number fails at toInt below.
    const QStringList parts = rest.split(QLatin1Char(','), Qt::KeepEmptyParts);
    WmsTileName name;
    if (parts.size() != 4) {
        return name;
    }
    int numbers[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i + 1].toInt(&ok, 10);
        if (!ok || numbers[i] < 0) {
            return name;
        }
    }
    // Reached only after all three numbers have passed, so a refused name is returned unfilled.
    name.valid = true;
    name.layer = parts[0];
    name.level = numbers[0];
    name.column = numbers[1];
    name.row = numbers[2];
    return name;
}

QString wmsNameTemplate(const QString& layer)
{
    return QLatin1String(kWmsTilePrefix) + layer + QStringLiteral(",%1,%2,%3");
}

std::string fillTileNameTemplate(
    const QString& nameTemplate, std::uint32_t level, std::uint32_t column, std::uint32_t row)
{
    // One pass, so that the numbers themselves are never scanned for markers.
    return nameTemplate.arg(QString::number(level), QString::number(column), QString::number(row))
        .toUtf8()
        .toStdString();
}

WMSTiledMap::WMSTiledMap(tavril::TextureMapLoader* loader, const QString& layerName, int tileSize, int levelCount)
    : HierarchicalTiledMap(loader, tileSize)
    , m_nameTemplate(wmsNameTemplate(layerName))
    , m_levelCount(levelCount)
{
}

WMSTiledMap::~WMSTiledMap() = default;

std::string WMSTiledMap::tileResourceName(std::uint32_t level, std::uint32_t column, std::uint32_t row)
{
    return fillTileNameTemplate(m_nameTemplate, level, column, row);
}

bool WMSTiledMap::tileExists(std::uint32_t level, std::uint32_t column, std::uint32_t row)
{
    // With 3 levels, 0 to 2 exist; at level 2 the grid then allows 8 columns and 4 rows.
    return std::int64_t(level) < m_levelCount && tileInsideGrid(level, column, row);
}
