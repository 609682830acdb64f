#pragma once

#include "tavril/render/hierarchical_tiled_map.h"

#include <QString>
#include <QVector>

// A tiled map whose levels come from a stack of layers: an optional top
// level named by a file pattern, then web-map layer A, then layer B for the
// levels past A.
class MultiWMSTiledMap : public tavril::HierarchicalTiledMap {
public:
    // The top-level pattern (may be empty) uses %1, %2 and %3 for level,
    // column and row like the web-map names. Level count B is the depth the
    // whole stack reaches, not B's own share.
    MultiWMSTiledMap(tavril::TextureMapLoader* loader, const QString& topLevelPattern, const QString& layerA,
        int levelCountA, const QString& layerB, int levelCountB, int tileSize);
    ~MultiWMSTiledMap() override;

    // Empty past the stack.
    std::string tileResourceName(std::uint32_t level, std::uint32_t column, std::uint32_t row) override;
    bool tileExists(std::uint32_t level, std::uint32_t column, std::uint32_t row) override;

private:
    struct Layer {
        QString nameTemplate;
        int levelCount;
    };

    // From the coarsest levels down.
    QVector<Layer> m_layers;
};
