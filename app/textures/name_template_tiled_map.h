#pragma once

#include "tavril/render/hierarchical_tiled_map.h"

#include <string>

// A tiled map of local files named by a template with "%level", "%column"
// and "%row"; rows in the names count from the north.
class NameTemplateTiledMap : public tavril::HierarchicalTiledMap {
public:
    NameTemplateTiledMap(
        tavril::TextureMapLoader* loader, const std::string& nameTemplate, int tileSize, int levelCount);
    ~NameTemplateTiledMap() override;

    std::string tileResourceName(std::uint32_t level, std::uint32_t column, std::uint32_t row) override;
    bool tileExists(std::uint32_t level, std::uint32_t column, std::uint32_t row) override;

private:
    std::string m_nameTemplate;
    int m_levelCount;
};
