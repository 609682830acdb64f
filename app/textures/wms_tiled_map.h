#pragma once

#include "tavril/render/hierarchical_tiled_map.h"

#include <QString>

// What begins the texture name of every web-map tile (case-sensitive).
inline constexpr char kWmsTilePrefix[] = "wms:";

// The parts of a "wms:" texture name, "wms:layer,level,column,row".
struct WmsTileName {
    bool valid = false;
    QString layer;
    int level = 0;
    int column = 0;
    int row = 0;
};

// Every "wms:" is removed, the rest must be four comma-separated parts, the
// last three decimal integers >= 0 (the layer may be empty). Anything else
// is invalid.
WmsTileName parseWmsTileName(const QString& text);

// The template "wms:" + layer + ",%1,%2,%3" of a web-map layer's tile names.
QString wmsNameTemplate(const QString& layer);

// The "wms:" texture name of a tile from a template with %1 (level),
// %2 (column) and %3 (row), as UTF-8.
std::string fillTileNameTemplate(
    const QString& nameTemplate, std::uint32_t level, std::uint32_t column, std::uint32_t row);

// A tiled map whose tiles are the tiles of one web-map layer.
class WMSTiledMap : public tavril::HierarchicalTiledMap {
public:
    WMSTiledMap(tavril::TextureMapLoader* loader, const QString& layerName, int tileSize, int levelCount);
    ~WMSTiledMap() override;

    std::string tileResourceName(std::uint32_t level, std::uint32_t column, std::uint32_t row) override;
    bool tileExists(std::uint32_t level, std::uint32_t column, std::uint32_t row) override;

private:
    QString m_nameTemplate;
    int m_levelCount;
};
