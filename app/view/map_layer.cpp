/*
 * Holds the fixed table of built-in map layers and looks them up by month, by role or by name. The
 * month and mosaic lookups use positions in the table, so its order is part of the contract;
 * findMapLayer compares names and does not depend on it.
 */
#include "app/view/map_layer.h"

#include <algorithm>

namespace {

// The monthly layers must stay the first twelve entries, January first, because the month is used
// directly as the index.
constexpr int kMonthCount = 12;
// Index of the global Earth mosaic in the table.
constexpr int kEarthMosaicIndex = 13;

// Earth grids extend 256 degrees from the north-west corner, so that a
// 480-pixel tile of level L spans 256 / 2^L degrees.
constexpr std::array<MapLayer, kMapLayerCount> kMapLayers = { {
    { "bmng-01", -180.0, -166.0, 76.0, 90.0, 480 },
    { "bmng-02", -180.0, -166.0, 76.0, 90.0, 480 },
    { "bmng-03", -180.0, -166.0, 76.0, 90.0, 480 },
    { "bmng-04", -180.0, -166.0, 76.0, 90.0, 480 },
    { "bmng-05", -180.0, -166.0, 76.0, 90.0, 480 },
    { "bmng-06", -180.0, -166.0, 76.0, 90.0, 480 },
    { "bmng-07", -180.0, -166.0, 76.0, 90.0, 480 },
    { "bmng-08", -180.0, -166.0, 76.0, 90.0, 480 },
    { "bmng-09", -180.0, -166.0, 76.0, 90.0, 480 },
    { "bmng-10", -180.0, -166.0, 76.0, 90.0, 480 },
    { "bmng-11", -180.0, -166.0, 76.0, 90.0, 480 },
    { "bmng-12", -180.0, -166.0, 76.0, 90.0, 480 },
    { "mars-colour", -180.0, -90.0, 0.0, 90.0, 512 },
    { "earth-global", -180.0, -166.0, 76.0, 90.0, 512 },
    { "moon-global", -180.0, -198.0, 108.0, 90.0, 512 },
    { "moon-detail", -180.0, -150.0, 60.0, 90.0, 512 },
    { "mars-relief", -180.0, -166.0, 76.0, 90.0, 512 },
    { "mars-detail", -180.0, -166.0, 76.0, 90.0, 512 },
} };

} // namespace

const std::array<MapLayer, kMapLayerCount>& mapLayers()
{
    return kMapLayers;
}

QString earthMonthLayerName(int month)
{
    // Clamped before indexing: month 12 gives index 11, "bmng-12", and -1 gives "bmng-01".
    return QLatin1String(kMapLayers[std::size_t(std::clamp(month, 0, kMonthCount - 1))].name);
}

QString earthMosaicLayerName()
{
    return QLatin1String(kMapLayers[kEarthMosaicIndex].name);
}

const MapLayer* findMapLayer(const QString& name)
{
    for (const MapLayer& layer : kMapLayers) {
        if (name == QLatin1String(layer.name)) {
            // Points into the static table, so it stays valid throughout the run and the caller
            // must not delete it.
            return &layer;
        }
    }
    return nullptr;
}
