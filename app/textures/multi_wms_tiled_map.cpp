/*
 * Presents several tile sources as one pyramid: the constructor stacks layers with their level
 * counts, and both queries add up those counts from the coarsest layer down to place a level.
 */
#include "app/textures/multi_wms_tiled_map.h"

#include "app/textures/tile_grid.h"
#include "app/textures/wms_tiled_map.h"

#include <algorithm>

MultiWMSTiledMap::MultiWMSTiledMap(tavril::TextureMapLoader* loader, const QString& topLevelPattern,
    const QString& layerA, int levelCountA, const QString& layerB, int levelCountB, int tileSize)
    : HierarchicalTiledMap(loader, tileSize)
{
    // The top-level pattern takes level 0 out of A's count, so B still starts at levelCountA: with
    // a pattern, A 4 and B 10, the shares are 1, 3 and 6.
    int levelsOfA = levelCountA;
    if (!topLevelPattern.isEmpty()) {
        m_layers.append({ topLevelPattern, 1 });
        levelsOfA = std::max(levelCountA, 1) - 1;
    }
    if (levelsOfA != 0) {
        m_layers.append({ wmsNameTemplate(layerA), levelsOfA });
    }
    if (levelCountB > levelCountA) {
        m_layers.append({ wmsNameTemplate(layerB), levelCountB - levelCountA });
    }
}

MultiWMSTiledMap::~MultiWMSTiledMap() = default;

std::string MultiWMSTiledMap::tileResourceName(std::uint32_t level, std::uint32_t column, std::uint32_t row)
{
    std::int64_t levelsCovered = 0;
    for (const Layer& layer : m_layers) {
        levelsCovered += layer.levelCount;
        if (levelsCovered > std::int64_t(level)) {
            // The level passed on counts from the top of the stack, not from this layer's first.
            return fillTileNameTemplate(layer.nameTemplate, level, column, row);
        }
    }
    return std::string();
}

bool MultiWMSTiledMap::tileExists(std::uint32_t level, std::uint32_t column, std::uint32_t row)
{
    std::int64_t levelCount = 0;
    for (const Layer& layer : m_layers) {
        levelCount += layer.levelCount;
    }
    return std::int64_t(level) < levelCount && tileInsideGrid(level, column, row);
}
