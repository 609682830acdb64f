#pragma once

#include <QImage>
#include <QString>

// One tile being painted together from server images. It belongs to the
// requester's thread alone.
struct TileAssembly {
    // Layer, level, column and row joined by commas, without "wms:".
    QString tileName;
    QString surface;
    // Null until the first piece arrives.
    QImage image;
    int width = 0;
    int height = 0;
    // Pieces created and not yet arrived, failed or dropped.
    int outstanding = 0;
    // A piece failed or was dropped: the tile is neither saved nor announced.
    bool abandoned = false;
};
