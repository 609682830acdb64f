#pragma once

#include <QString>

// One web-map layer as its server delivers it: the GetMap request without
// its size and box, and the grid of the server's images at its coarsest level.
struct SurfaceDefinition {
    // A GetMap URL with its fixed parameters (request, layers, styles, srs,
    // format); width, height and bbox are appended per request.
    QString urlTemplate;
    // Pixel size of one server image.
    int tileWidth = 0;
    int tileHeight = 0;
    // The box in degrees that one server image covers at the coarsest level.
    double west = 0.0;
    double south = 0.0;
    double east = 0.0;
    double north = 0.0;
};
