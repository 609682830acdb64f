#pragma once

#include <QString>

#include <array>

// A built-in web map layer: the name catalogs and "wms:" texture names use,
// and the grid of the server's tiles. The server and its request template
// are configuration kept apart from this table.
struct MapLayer {
    const char* name;
    // Bounds of the server's tile grid in degrees; a tile of a level covers
    // (east - west) / 2^level by (north - south) / 2^level.
    double west;
    double south;
    double east;
    double north;
    // Width and height in pixels of one tile the server delivers.
    int tileSize;
};

constexpr int kMapLayerCount = 18;

// The layers in the order they are registered: the twelve monthly Earth
// images from January, a Mars colour mosaic, the global Earth mosaic, two
// Moon layers and two Mars layers.
const std::array<MapLayer, kMapLayerCount>& mapLayers();

// The Earth's image layer of a month, 0 for January; months outside 0 .. 11
// are clamped into it.
QString earthMonthLayerName(int month);
// The global Earth mosaic that serves the levels past the monthly images.
QString earthMosaicLayerName();
// The layer of that name, or null when the table has none.
const MapLayer* findMapLayer(const QString& name);
