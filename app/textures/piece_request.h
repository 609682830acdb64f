#pragma once

#include "app/textures/tile_assembly.h"

#include <QRectF>
#include <QString>

#include <memory>

// One server image wanted for a tile: where it goes in the tile and the URL
// that fetches it.
struct PieceRequest {
    std::shared_ptr<TileAssembly> tile;
    // The rectangle of the tile image, in tile pixels, that the piece covers.
    QRectF target;
    QString url;
};
