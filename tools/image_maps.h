#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>

#include <Eigen/Geometry>

// Pure image computations of the texture tools. Maps are equirectangular:
// longitude -180° at the left edge to +180° at the right, latitude +90° at
// the top row to -90° at the bottom, as the globes and sky layers lay them
// out (texture s = 0.5 + longitude / 2π, t = 0.5 - latitude / π).

// The source rectangle (in pixels, fractional) resampled to the given size by
// averaging every source pixel under each output pixel, weighted by the area
// it covers, so that large reductions do not alias. Columns outside the
// source wrap around (maps are periodic in longitude); rows are clamped.
// Returns a null image for a null source or an empty size.
QImage resampleByArea(const QImage& source, const QRectF& sourceRect, const QSize& size);

// Tile (level, column, row) of a map, in the layout of hierarchical tiled
// maps: level L has 2^(L+1) columns counted eastward from longitude -180°
// and 2^L rows counted northward from latitude -90°; the tile's top row is
// its northern edge. Null for a tile outside the level or a null map.
QImage equirectangularTile(const QImage& map, int level, int column, int row, int tileSize);

// A globe map laid out as the globes lay theirs out, from a map whose left
// edge is at the east longitude leftEdgeLongitude (degrees), drawn with north
// at the top or, with southUp, with the body's south pole at the top and east
// longitude growing leftward (the layout about the pole the body turns
// anticlockwise about, for a body turning the other way; the globes' layout
// turned by half a turn). Columns move by whole pixels, the left edge
// rounded to the nearest one, so no pixel is resampled (a map of fewer than 8
// bits a pixel comes out as 32-bit ARGB; others keep their format). Null for
// a null map or a longitude that is not finite.
QImage globeLayoutMap(const QImage& map, double leftEdgeLongitude, bool southUp);

// A cloud layer from its two halves (west: longitude -180° to 0°, east: 0° to
// 180°), side by side: white, with the opacity of each pixel taken from the
// luminance of the photograph (Rec. 709 weights). Null when the halves are
// null or differ in height.
QImage cloudLayer(const QImage& west, const QImage& east);

// An all-sky image for a sky layer that is drawn turned by layerOrientation
// (layer coordinates to ICRF axes). The source panorama is equirectangular in
// ICRF right ascension and declination, with right ascension 90° at the left
// edge decreasing eastward across the image (the sky seen from inside, 270°
// at the centre) and declination +90° at the top. Each output pixel, taken
// as a direction in layer coordinates, is turned into ICRF axes and sampled
// bilinearly from the panorama.
QImage skyImageForLayer(const QImage& equatorialPanorama, const Eigen::Quaterniond& layerOrientation, const QSize& size);

// The position (fractional pixels, of an image of the given size) at which a
// sky image made by skyImageForLayer shows the ICRF direction (radians).
QPointF skyImagePosition(double rightAscension, double declination, const Eigen::Quaterniond& layerOrientation,
    const QSize& size);

// The Sun's glare sprite: a square, white light whose intensity falls off from
// the centre (a bright core with a wide halo), stored in the colour and in
// the alpha channel alike so that it adds light under either blending; 0 at
// and beyond the inscribed circle.
QImage glareSprite(int size);

// Intensity of the glare sprite at a distance from its centre, in units of the
// sprite's half width (0 at the centre, 1 at the edge of the inscribed circle).
double glareIntensity(double radius);

// The sprite of the particle scenes: white, with an opacity that falls off
// as a Gaussian from 1 at the centre to 0 at and beyond the inscribed circle,
// so that a particle's own colour and opacity tint and weigh it.
QImage particleSprite(int size);

// Opacity of the particle sprite at a distance from its centre, in units of
// the sprite's half width (0 at the centre, 1 at the edge of the inscribed circle).
double particleIntensity(double radius);

// The body-label icon: a white disc filling the square, its edge smoothed
// over one pixel, transparent outside (the colour comes from the label).
QImage diskIcon(int size);

// A square picture of a globe seen from above its equator at longitude 0,
// lit from the viewer, on a transparent background: the map draped over the
// visible hemisphere, or the plain colour when the map is null.
QImage globeThumbnail(const QImage& map, const QColor& plainColor, int size);
