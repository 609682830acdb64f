/*
 * Makes each tile's file name by filling the markers of one template, and bounds the map by a
 * fixed level count and the tile grid.
 */
#include "app/textures/name_template_tiled_map.h"

#include "app/textures/tile_grid.h"

namespace {

void replaceAll(std::string& text, const std::string& marker, const std::string& value)
{
    // The search resumes past the inserted value, so a value that holds the marker cannot loop
    // forever.
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size())) {
        text.replace(at, marker.size(), value);
    }
}

} // namespace

NameTemplateTiledMap::NameTemplateTiledMap(
    tavril::TextureMapLoader* loader, const std::string& nameTemplate, int tileSize, int levelCount)
    : HierarchicalTiledMap(loader, tileSize)
    , m_nameTemplate(nameTemplate)
    , m_levelCount(levelCount)
{
}

NameTemplateTiledMap::~NameTemplateTiledMap() = default;

std::string NameTemplateTiledMap::tileResourceName(std::uint32_t level, std::uint32_t column, std::uint32_t row)
{
    std::string name = m_nameTemplate;
    replaceAll(name, "%level", std::to_string(level));
    replaceAll(name, "%row", std::to_string(tileRowFromNorth(level, row)));
    replaceAll(name, "%column", std::to_string(column));
    return name;
}

bool NameTemplateTiledMap::tileExists(std::uint32_t level, std::uint32_t column, std::uint32_t row)
{
    // Compared as signed: a level count of 0 or below gives no tiles, where an unsigned comparison
    // would turn -1 into 4294967295 levels.
    return std::int64_t(level) < m_levelCount && tileInsideGrid(level, column, row);
}
