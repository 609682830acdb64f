/*
 * Builds images pixel by pixel for globes, skies, labels and sprites, with no state kept between
 * calls. Functions that read a map mostly go through pixelAt, which makes the map periodic in x
 * and bounded in y, so the samplers need no edge cases of their own. Area averaging serves the
 * tiles, while bilinear sampling serves the sky images and the globe thumbnail. Colours are
 * carried as doubles and rounded once, on output. Unusable input gives a null image, which callers
 * have to test for.
 */
#include "tools/image_maps.h"

#include "common/constants.h"

#include <QPointF>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using Rgba = std::array<double, 4>;

Rgba pixelAt(const QImage& image, int x, int y)
{
    const int width = image.width();
    // The remainder of a negative number is negative in C++, hence the second step: for a width of
    // 360, x = -1 becomes -1, then 359.
    x = ((x % width) + width) % width;
    y = std::clamp(y, 0, image.height() - 1);
    const QRgb p = image.pixel(x, y);
    return { double(qRed(p)), double(qGreen(p)), double(qBlue(p)), double(qAlpha(p)) };
}

QRgb toRgb(const Rgba& c)
{
    // Clamping comes before rounding because qRgba keeps only the low eight bits of a channel, so
    // 256 would turn into 0.
    auto channel = [](double v) { return int(std::lround(std::clamp(v, 0.0, 255.0))); };
    return qRgba(channel(c[0]), channel(c[1]), channel(c[2]), channel(c[3]));
}

// Bilinear sample at fractional pixel coordinates (pixel centres at +0.5),
// wrapping in x and clamping in y.
Rgba bilinear(const QImage& image, double x, double y)
{
    // Moves pixel centres to whole numbers. For x = 10.25, fx is 9.75, so pixel 9 weighs 0.25 and
    // pixel 10 weighs 0.75.
    const double fx = x - 0.5, fy = y - 0.5;
    // Floor, not a plain cast: for x = 0.2, fx is -0.3 and the left neighbour must be -1, which
    // pixelAt wraps to the last column.
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const double ax = fx - x0, ay = fy - y0;
    Rgba result {};
    const Rgba p00 = pixelAt(image, x0, y0), p10 = pixelAt(image, x0 + 1, y0);
    const Rgba p01 = pixelAt(image, x0, y0 + 1), p11 = pixelAt(image, x0 + 1, y0 + 1);
    for (int i = 0; i < 4; ++i)
        result[i] = (1 - ay) * ((1 - ax) * p00[i] + ax * p10[i]) + ay * ((1 - ax) * p01[i] + ax * p11[i]);
    return result;
}

// The same coverage weights for every output column (or row): which source
// pixels it covers and by how much.
struct Coverage {
    int first;
    std::vector<double> weights;
};

// Splits the source span into equal steps and lists the overlap of each step with whole pixels.
// For start 0, length 5 and two outputs the step is 2.5: output 0 gets first 0 and weights 1, 1,
// 0.5, and output 1 gets first 2 and weights 0.5, 1, 1. The first pixel may be negative or past
// the image, as pixelAt deals with that later.
std::vector<Coverage> coverages(double start, double length, int outputCount)
{
    std::vector<Coverage> result(outputCount);
    const double step = length / outputCount;
    for (int i = 0; i < outputCount; ++i) {
        const double a = start + i * step, b = a + step;
        Coverage& c = result[i];
        c.first = int(std::floor(a));
        // When enlarging, a step can lie inside one pixel. Both limits then come from the step
        // itself, and the single weight is its length.
        for (int p = c.first; p < b; ++p)
            c.weights.push_back(std::min(b, p + 1.0) - std::max(a, double(p)));
    }
    return result;
}

// A square sprite whose opacity is the intensity at each pixel's distance
// from the centre (in half widths); its colour is that intensity too, or white.
QImage radialSprite(int size, double (*intensity)(double), bool colourFollowsOpacity)
{
    if (size <= 0)
        return {};
    QImage sprite(size, size, QImage::Format_ARGB32);
    const double half = size / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Measured from pixel centres, so the sprite is symmetric for odd and even sizes.
            // Corner pixels can exceed 1: for size 4 the corner is at about 1.06.
            const double r = std::hypot(x + 0.5 - half, y + 0.5 - half) / half;
            // The intensity has to stay within 0 to 1, because the value goes into qRgba without a
            // clamp.
            const int value = int(std::lround(255.0 * intensity(r)));
            const int colour = colourFollowsOpacity ? value : 255;
            sprite.setPixel(x, y, qRgba(colour, colour, colour, value));
        }
    }
    return sprite;
}

} // namespace

QImage resampleByArea(const QImage& source, const QRectF& sourceRect, const QSize& size)
{
    if (source.isNull() || size.isEmpty() || sourceRect.isEmpty())
        return {};
    // One conversion up front gives the loops below a single known format with an alpha channel.
    const QImage input = source.convertToFormat(QImage::Format_ARGB32);
    const std::vector<Coverage> columns = coverages(sourceRect.x(), sourceRect.width(), size.width());
    const std::vector<Coverage> rows = coverages(sourceRect.y(), sourceRect.height(), size.height());
    QImage output(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            Rgba sum {};
            double total = 0.0;
            for (std::size_t j = 0; j < rows[y].weights.size(); ++j) {
                for (std::size_t i = 0; i < columns[x].weights.size(); ++i) {
                    // The area of a pixel's overlap is the product of its row and column overlaps,
                    // so two short lists replace a table of weights for each output pixel.
                    const double w = rows[y].weights[j] * columns[x].weights[i];
                    const Rgba p = pixelAt(input, columns[x].first + int(i), rows[y].first + int(j));
                    for (int c = 0; c < 4; ++c)
                        sum[c] += w * p[c];
                    total += w;
                }
            }
            // The weights add up to the covered area in source pixels, for example 2.5 * 2.5 =
            // 6.25, and dividing by it turns the sum into a mean.
            for (double& c : sum)
                c /= total;
            output.setPixel(x, y, toRgb(sum));
        }
    }
    return output;
}

QImage equirectangularTile(const QImage& map, int level, int column, int row, int tileSize)
{
    if (map.isNull() || level < 0 || level > 20 || tileSize <= 0)
        return {};
    // Level 3 has 16 columns and 8 rows. The limit on the level above keeps these shifts well
    // inside an int.
    const int columns = 2 << level, rows = 1 << level;
    if (column < 0 || column >= columns || row < 0 || row >= rows)
        return {};
    // Divided as doubles, since a map's size need not be a multiple of the tile count. A tile may
    // then begin inside a pixel, which the area weights handle.
    const double tileWidth = double(map.width()) / columns, tileHeight = double(map.height()) / rows;
    // Rows count northward; image rows run southward from the top.
    const QRectF rect(column * tileWidth, (rows - 1 - row) * tileHeight, tileWidth, tileHeight);
    return resampleByArea(map, rect, QSize(tileSize, tileSize));
}

QImage globeLayoutMap(const QImage& map, double leftEdgeLongitude, bool southUp)
{
    if (map.isNull() || !std::isfinite(leftEdgeLongitude))
        return {};
    // Whole bytes per pixel, so that columns move as blocks of bytes.
    const QImage bytes = map.depth() < 8 ? map.convertToFormat(QImage::Format_ARGB32) : map;
    // Half a turn brings north to the top and east to the right; the map's
    // right edge, now on the left, lies a whole turn west of its left edge, at
    // the same longitude.
    const QImage source = southUp ? bytes.mirrored(true, true) : bytes;
    const int width = source.width();
    // Finds how far into the source the -180° column lies, as a fraction of a turn. A left edge at
    // 0° gives -0.5, which the next line brings to 0.5; for a width of 3600 the shift is 1800.
    double turns = (-180.0 - leftEdgeLongitude) / 360.0;
    turns -= std::floor(turns);
    // Rounding can reach the full width, as when 0.9999 * 3600 gives 3600. The remainder turns
    // that into 0, so the shift stays below the width.
    const int shift = int(std::lround(turns * width)) % width;
    // The copy brings the size, format and colour table along. Its pixels are then overwritten
    // from the source, which must be a separate buffer because the blocks change places.
    QImage output = source.copy();
    const int bytesPerPixel = source.depth() / 8;
    for (int y = 0; y < source.height(); ++y) {
        const uchar* from = source.constScanLine(y);
        uchar* to = output.scanLine(y);
        // Output column x shows source column x + shift.
        std::memcpy(to, from + shift * bytesPerPixel, std::size_t(width - shift) * bytesPerPixel);
        std::memcpy(to + (width - shift) * bytesPerPixel, from, std::size_t(shift) * bytesPerPixel);
    }
    return output;
}

QImage cloudLayer(const QImage& west, const QImage& east)
{
    if (west.isNull() || east.isNull() || west.height() != east.height())
        return {};
    // The halves may differ in width; only their heights have to match.
    QImage layer(west.width() + east.width(), west.height(), QImage::Format_ARGB32);
    for (int y = 0; y < layer.height(); ++y) {
        for (int x = 0; x < layer.width(); ++x) {
            const QRgb p = x < west.width() ? west.pixel(x, y) : east.pixel(x - west.width(), y);
            // The weights add up to 1, so a white pixel becomes fully opaque and a black one fully
            // transparent. The photograph's own alpha is not used.
            const double luminance = 0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p);
            layer.setPixel(x, y, qRgba(255, 255, 255, int(std::lround(std::clamp(luminance, 0.0, 255.0)))));
        }
    }
    return layer;
}

QImage skyImageForLayer(const QImage& equatorialPanorama, const Eigen::Quaterniond& layerOrientation, const QSize& size)
{
    if (equatorialPanorama.isNull() || size.isEmpty())
        return {};
    const QImage source = equatorialPanorama.convertToFormat(QImage::Format_ARGB32);
    // Normalising first makes the matrix a pure rotation, so the turned directions keep unit
    // length.
    const Eigen::Matrix3d toIcrf = layerOrientation.normalized().toRotationMatrix();
    QImage output(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        // Uses the pixel's centre: in an image 180 pixels high, row 0 is at latitude 89.5°.
        const double latitude = (0.5 - (y + 0.5) / size.height()) * kPi;
        for (int x = 0; x < size.width(); ++x) {
            const double longitude = ((x + 0.5) / size.width() - 0.5) * 2.0 * kPi;
            const Eigen::Vector3d layerDirection(std::cos(latitude) * std::cos(longitude),
                std::cos(latitude) * std::sin(longitude), std::sin(latitude));
            const Eigen::Vector3d d = toIcrf * layerDirection;
            const double rightAscension = std::atan2(d.y(), d.x()) / kRadiansPerDegree;
            // Rounding can push z slightly past 1, where asin would return NaN.
            const double declination = std::asin(std::clamp(d.z(), -1.0, 1.0)) / kRadiansPerDegree;
            // Right ascension 90° gives 0, 180° gives -0.25 and so 0.75 after the wrap, and -90°
            // (that is, 270°) gives 0.5, the centre.
            double u = (90.0 - rightAscension) / 360.0;
            u -= std::floor(u);
            const double v = (90.0 - declination) / 180.0;
            Rgba c = bilinear(source, u * source.width(), v * source.height());
            c[3] = 255.0;
            output.setPixel(x, y, toRgb(c));
        }
    }
    return output;
}

QPointF skyImagePosition(double rightAscension, double declination, const Eigen::Quaterniond& layerOrientation,
    const QSize& size)
{
    const Eigen::Vector3d icrf(std::cos(declination) * std::cos(rightAscension),
        std::cos(declination) * std::sin(rightAscension), std::sin(declination));
    // Runs the mapping of skyImageForLayer backwards, so the two must change together. The
    // conjugate is the inverse rotation only for a unit quaternion, hence the normalising.
    const Eigen::Vector3d p = layerOrientation.normalized().conjugate() * icrf;
    const double longitude = std::atan2(p.y(), p.x());
    const double latitude = std::asin(std::clamp(p.z(), -1.0, 1.0));
    // With no rotation, right ascension 0 and declination 0 fall at (1800, 900) in a 3600 by 1800
    // image.
    return { (0.5 + longitude / (2.0 * kPi)) * size.width(), (0.5 - latitude / kPi) * size.height() };
}

double glareIntensity(double radius)
{
    if (radius >= 1.0)
        return 0.0;
    const double r = std::max(radius, 0.0);
    // A Gaussian core for the disc's glow and a Lorentzian halo for the light
    // scattered in the eye, tapered to reach 0 at the edge.
    const double core = std::exp(-(r * r) / (2.0 * 0.06 * 0.06));
    const double halo = 0.03 / (r * r + 0.03);
    const double taper = (1.0 - r * r) * (1.0 - r * r);
    return std::min(1.0, (0.55 * core + 0.45 * halo) * taper);
}

QImage glareSprite(int size)
{
    return radialSprite(size, glareIntensity, true);
}

double particleIntensity(double radius)
{
    if (radius >= 1.0)
        return 0.0;
    const double r = std::max(radius, 0.0);
    // Tapered to reach 0 at the edge, where the Gaussian alone leaves 1 %.
    const double taper = (1.0 - r * r) * (1.0 - r * r);
    // At radius 0.5 this is about 0.317 * 0.5625 = 0.18.
    return std::exp(-(r * r) / (2.0 * 0.33 * 0.33)) * taper;
}

QImage particleSprite(int size)
{
    return radialSprite(size, particleIntensity, false);
}

QImage diskIcon(int size)
{
    if (size <= 0)
        return {};
    QImage icon(size, size, QImage::Format_ARGB32);
    const double half = size / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Coverage of the pixel by the disc, approximated by its centre's
            // distance inside the edge.
            const double r = std::hypot(x + 0.5 - half, y + 0.5 - half);
            // For size 32 the edge is at 16: a centre at 15.5 gives 1, at 15.75 gives 0.75, at 16
            // gives 0.5 and at 16.5 gives 0.
            const double coverage = std::clamp(half - r + 0.5, 0.0, 1.0);
            icon.setPixel(x, y, qRgba(255, 255, 255, int(std::lround(255.0 * coverage))));
        }
    }
    return icon;
}

QImage globeThumbnail(const QImage& map, const QColor& plainColor, int size)
{
    if (size <= 0)
        return {};
    const QImage source = map.isNull() ? QImage() : map.convertToFormat(QImage::Format_ARGB32);
    QImage thumbnail(size, size, QImage::Format_ARGB32);
    thumbnail.fill(Qt::transparent);
    // The factor leaves a transparent margin: for size 100 the globe's radius is 46, with 4 pixels
    // free on each side.
    const double half = size / 2.0, radius = half * 0.92;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double sx = (x + 0.5 - half) / radius, sy = (half - y - 0.5) / radius;
            const double r2 = sx * sx + sy * sy;
            // Skipped pixels stay transparent. The test also keeps the square root and the arcsine
            // below within their domains.
            if (r2 >= 1.0)
                continue;
            // The viewer looks down the body's -x axis at longitude 0: screen
            // right is east (+y), up is north (+z).
            const double depth = std::sqrt(1.0 - r2);
            Rgba c { double(plainColor.red()), double(plainColor.green()), double(plainColor.blue()), 255.0 };
            if (!source.isNull()) {
                // Depth is positive here, so the longitude stays between -90° and 90° and the
                // central half of the map is shown.
                const double longitude = std::atan2(sx, depth), latitude = std::asin(sy);
                c = bilinear(source, (0.5 + longitude / (2.0 * kPi)) * source.width(),
                    (0.5 - latitude / kPi) * source.height());
                c[3] = 255.0;
            }
            // Depth is the cosine of the angle between the surface normal and the view. Shade runs
            // from 1 in the middle towards 0.35 at the rim; a depth of 0.6 gives 0.74. Alpha is
            // left out of the shading, so the globe stays opaque.
            const double shade = 0.35 + 0.65 * depth;
            for (int i = 0; i < 3; ++i)
                c[i] *= shade;
            thumbnail.setPixel(x, y, toRgb(c));
        }
    }
    return thumbnail;
}
