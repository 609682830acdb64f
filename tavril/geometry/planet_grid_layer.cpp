/*
 * Draws the part of a latitude and longitude grid that crosses one globe tile, then the labels
 * that fall in it. The camera's altitude gives a target spacing, which sets the opacity and picks
 * the line spacings from a table; these become index ranges within the tile, and lines and labels
 * are both made from those indices. Work is done on the unit sphere, so the model-view must arrive
 * scaled by the semi-axes. The label anchor is kept between calls, which lets neighbouring tiles
 * agree on the labelled parallel and meridian.
 */
#include "tavril/geometry/planet_grid_layer.h"

#include "common/constants.h"
#include "tavril/geometry/globe_tile.h"
#include "tavril/geometry/surface_label_placement.h"
#include "tavril/geometry/world_geometry.h"
#include "tavril/render/geometry_buffer.h"
#include "tavril/render/material.h"
#include "tavril/render/render_context.h"
#include "tavril/render/vertex_layout.h"
#include "tavril/scene/saturating_cast.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tavril {

namespace {

// Degrees, searched in order for the first entry below the target spacing.
const double GridSpacings[]
    = { 30.0, 15.0, 10.0, 5.0, 3.0, 2.0, 1.0, 0.5, 1.0 / 3.0, 0.2, 0.1, 1.0 / 15.0, 0.05, 1.0 / 30.0, 1.0 / 60.0 };

// Lines are drawn about this many pixels apart.
constexpr double LinePixels = 30.0;
// Meridians keep at least this share of their equatorial spacing near the poles.
constexpr double MinimumMeridianSpread = 0.01;
// Labels sit a little inside the surface so that points on it are not hidden
// by it, on a plane most of the way from the eye to the surface.
constexpr float OccluderScale = 0.999f;
constexpr float LabelPlaneFraction = 0.95f;
// Angles (radians) closer than this count as the same line or pole.
constexpr double AngleTolerance = 0.001;

bool s_labelsVisible = true;

// x with two decimals, trailing zeros and point removed: 30, 12.5, 0.33.
// Independent of the process's locale.
std::string formatNumber(double x)
{
    // x must not be negative, as the digits are taken from the remainder; callers pass magnitudes.
    // 12.5 becomes 1250, so "12", then ".5" with the final zero dropped, while 0.05 becomes 5 and
    // keeps its inner zero.
    const long long hundredths = std::llround(x * 100.0);
    std::string text = std::to_string(hundredths / 100);
    const int fraction = int(hundredths % 100);
    if (fraction != 0) {
        text += '.';
        text += char('0' + fraction / 10);
        if (fraction % 10 != 0) {
            text += char('0' + fraction % 10);
        }
    }
    return text;
}

Eigen::Vector3d unitSpherePoint(double longitude, double latitude)
{
    const double cosLatitude = std::cos(latitude);
    return Eigen::Vector3d(cosLatitude * std::cos(longitude), cosLatitude * std::sin(longitude), std::sin(latitude));
}

} // namespace

PlanetGridLayer::PlanetGridLayer() = default;

PlanetGridLayer::~PlanetGridLayer() = default;

void PlanetGridLayer::setLabelsVisible(bool visible)
{
    s_labelsVisible = visible;
}

bool PlanetGridLayer::labelsVisible()
{
    return s_labelsVisible;
}

double PlanetGridLayer::chooseSpacing(double degrees)
{
    for (double spacing : GridSpacings) {
        // The comparison is strict: 30 yields 15 and 12 yields 10. NaN fails every comparison and
        // falls through to the finest entry.
        if (spacing < degrees) {
            return spacing;
        }
    }
    return GridSpacings[std::size(GridSpacings) - 1];
}

std::string PlanetGridLayer::formatCoordinate(double angle, bool isLatitude)
{
    const float degrees = float(angle * kDegreesPerRadian);
    const float magnitude = std::fabs(degrees);
    // A tolerance is needed because index times spacing may miss 0 or 180 by a rounding error.
    // Both comparisons are in degrees.
    const bool unlettered = magnitude < AngleTolerance || std::fabs(magnitude - 180.0f) < AngleTolerance;
    // Negated so that NaN takes this branch, where it ends as an empty text.
    if (!(degrees >= 0.0f)) {
        if (unlettered || !std::isfinite(degrees)) {
            return std::string();
        }
        return formatNumber(magnitude) + "\u00b0" + (isLatitude ? "S" : "W");
    }
    if (!std::isfinite(degrees)) {
        return std::string();
    }
    std::string text = formatNumber(degrees) + "\u00b0";
    if (!unlettered) {
        text += isLatitude ? "N" : "E";
    }
    return text;
}

double PlanetGridLayer::targetSpacing(double radius, double altitude, double pixelSize)
{
    // Radius 6000, altitude 600 and pixel size 0.001 give 10 / 0.001 / 30 = 333.3, so 1.08
    // degrees, for which the table yields 1. Altitudes below 1, negative ones included, count as
    // 1, which keeps the quotient finite and positive.
    return 360.0 / ((radius / std::max(altitude, 1.0)) / pixelSize / LinePixels);
}

float PlanetGridLayer::fadedOpacity(float opacity, double targetSpacing)
{
    if (targetSpacing > 45.0) {
        // A target of 67.5 halves the opacity. Past 90 the factor would turn negative, so it is
        // held at 0, and renderTile then draws nothing.
        return opacity * float(std::max((90.0 - targetSpacing) / 45.0, 0.0));
    }
    return opacity;
}

PlanetGridLayer::Spacing PlanetGridLayer::gridSpacing(double targetSpacing, const Eigen::Vector3d& eye)
{
    const double distance = eye.norm();
    if (!(distance > 0.0) || !std::isfinite(distance)) {
        return Spacing();
    }
    const double z = eye.z() / distance;
    // The root is the cosine of the eye's latitude, by which meridians close up. At 60° it is 0.5,
    // so a target of 4 gives parallels every 3° but meridians every 5°, the table's entry for 8.
    // The inner maximum keeps rounding from handing the root a negative number.
    const double spread = std::max(std::sqrt(std::max(1.0 - z * z, 0.0)), MinimumMeridianSpread);
    Spacing spacing;
    spacing.latitude = chooseSpacing(targetSpacing) * kRadiansPerDegree;
    spacing.longitude = chooseSpacing(targetSpacing / spread) * kRadiansPerDegree;
    return spacing;
}

PlanetGridLayer::TileLines PlanetGridLayer::tileLines(float west, float south, float extent, const Spacing& spacing)
{
    TileLines lines;
    if (!(spacing.latitude > 0.0) || !(spacing.longitude > 0.0)) {
        return lines;
    }
    const double westEdge = double(west) * kPi;
    const double southEdge = double(south) * kPi;
    const double width = double(extent) * kPi;
    // Rounding inwards keeps only lines inside the tile. West 0.25 and extent 0.25 span 45° to
    // 90°; at 20° spacing that is ceil(2.25) = 3 to floor(4.5) = 4, the meridians 60° and 80°. A
    // tile between two lines gets a last index below the first, so loops over it do nothing.
    lines.firstMeridian = saturatingCast<int>(std::ceil(westEdge / spacing.longitude));
    lines.lastMeridian = saturatingCast<int>(std::floor((westEdge + width) / spacing.longitude));
    lines.firstParallel = saturatingCast<int>(std::ceil(southEdge / spacing.latitude));
    lines.lastParallel = saturatingCast<int>(std::floor((southEdge + width) / spacing.latitude));
    return lines;
}

void PlanetGridLayer::tileLabels(
    const TileLines& lines, const Spacing& spacing, int labelMeridian, int labelParallel, std::vector<Label>& labels)
{
    const double parallelLatitude = labelParallel * spacing.latitude;
    const double meridianLongitude = labelMeridian * spacing.longitude;
    const auto add = [&labels](double longitude, double latitude, std::string text) {
        if (!text.empty()) {
            labels.push_back(Label { longitude, latitude, std::move(text) });
        }
    };
    if (labelParallel >= lines.firstParallel && labelParallel <= lines.lastParallel) {
        for (int i = lines.firstMeridian; i <= lines.lastMeridian; ++i) {
            const double longitude = i * spacing.longitude;
            std::string text = formatCoordinate(longitude, false);
            // The crossing is labelled here, latitude first, and the second loop skips it. An
            // empty longitude text stays empty, so the latitude is not shown on the negative twin
            // of 180°.
            if (i == labelMeridian && !text.empty()) {
                text = formatCoordinate(parallelLatitude, true) + "," + text;
            }
            add(longitude, parallelLatitude, std::move(text));
        }
    }
    // Tested apart from the parallel, since a tile may hold the label meridian without the label
    // parallel.
    if (labelMeridian >= lines.firstMeridian && labelMeridian <= lines.lastMeridian) {
        for (int j = lines.firstParallel; j <= lines.lastParallel; ++j) {
            if (j != labelParallel) {
                const double latitude = j * spacing.latitude;
                add(meridianLongitude, latitude, formatCoordinate(latitude, true));
            }
        }
    }
}

void PlanetGridLayer::followEye(const Eigen::Vector3d& eye)
{
    const double distance = eye.norm();
    if (!(distance > 0.0) || !std::isfinite(distance)) {
        return;
    }
    double longitude = std::atan2(eye.y(), eye.x());
    // The line at −180° has no text of its own, so an eye there must anchor to +180° for its
    // labels to show.
    if (longitude < -kPi + AngleTolerance) {
        longitude = kPi;
    }
    // Rounding can push the quotient just past 1, where asin would return NaN.
    const double latitude = std::asin(std::clamp(eye.z() / distance, -1.0, 1.0));
    const bool overPole = std::fabs(latitude) > kHalfPi - AngleTolerance;
    // Close to a pole a tiny move swings the longitude widely, so only the latitude is followed
    // there.
    if (std::fabs(longitude - m_labelLongitude) >= LabelHysteresis && !overPole) {
        m_labelLongitude = float(longitude);
    }
    if (std::fabs(latitude - m_labelLatitude) >= LabelHysteresis) {
        m_labelLatitude = float(latitude);
    }
}

void PlanetGridLayer::renderTile(RenderContext& rc, const WorldGeometry* globe, const GlobeTile* tile)
{
    if (!globe || !tile) {
        return;
    }
    // The globe gives full axes; halving them yields semi-axes.
    const Eigen::Vector3d semiAxes = (globe->ellipsoidAxes() * 0.5f).cast<double>();
    const double radius = semiAxes.maxCoeff();
    const Eigen::Matrix4d modelView = rc.modelview().cast<double>();
    // The translation column is the globe's centre seen from the eye, and the semi-axis scaling
    // does not alter it. Subtracting the largest semi-axis can give a negative altitude near a
    // flattened pole, which targetSpacing accepts.
    const double altitude = modelView.col(3).head<3>().norm() - radius;
    const double target = targetSpacing(radius, altitude, rc.pixelSize());
    const float opacity = fadedOpacity(m_opacity, target);
    if (!(opacity > 0.0f)) {
        return;
    }
    // From the centre (or with no usable position) no direction is up.
    const Eigen::Vector3d eye = (modelView.inverse() * Eigen::Vector4d(0.0, 0.0, 0.0, 1.0)).head<3>();
    const Spacing spacing = gridSpacing(target, eye);
    if (!(spacing.latitude > 0.0)) {
        return;
    }

    rc.setVertexInfo(VertexLayout::PositionLayout());
    Material material;
    material.diffuse = m_color;
    material.opacity = opacity;
    rc.bindMaterial(material);

    const TileLines lines = tileLines(tile->west, tile->south, tile->extent, spacing);
    const double west = double(tile->west) * kPi;
    const double south = double(tile->south) * kPi;
    const double width = double(tile->extent) * kPi;
    const int lastPoint = PointsPerLine - 1;
    GeometryBuffer buffer(rc);
    for (int i = lines.firstMeridian; i <= lines.lastMeridian; ++i) {
        buffer.beginLineStrip();
        for (int k = 0; k <= lastPoint; ++k) {
            // f runs from exactly 0 to exactly 1 over 32 segments, so each strip reaches both tile
            // edges and meets its continuation in the next tile.
            const double f = double(k) / lastPoint;
            const Eigen::Vector3d p = unitSpherePoint(i * spacing.longitude, (1.0 - f) * south + f * (south + width));
            buffer.addVertex(p.x(), p.y(), p.z());
        }
        buffer.end();
    }
    for (int j = lines.firstParallel; j <= lines.lastParallel; ++j) {
        buffer.beginLineStrip();
        for (int k = 0; k <= lastPoint; ++k) {
            const double f = double(k) / lastPoint;
            const Eigen::Vector3d p = unitSpherePoint((1.0 - f) * west + f * (west + width), j * spacing.latitude);
            buffer.addVertex(p.x(), p.y(), p.z());
        }
        buffer.end();
    }

    if (!s_labelsVisible) {
        return;
    }
    // Must precede the index computation below. Repeated calls with the same eye leave the anchor
    // in place, so all tiles drawn from one viewpoint label the same lines.
    followEye(eye);
    // Rounds up to the next line east, and below to the next line north: an anchor at 12° with 5°
    // spacing gives index 3, the line at 15°.
    const int labelMeridian = saturatingCast<int>(std::ceil(m_labelLongitude / spacing.longitude));
    const int labelParallel = saturatingCast<int>(std::ceil(m_labelLatitude / spacing.latitude));
    m_labels.clear();
    tileLabels(lines, spacing, labelMeridian, labelParallel, m_labels);
    if (m_labels.empty()) {
        return;
    }

    const Eigen::Vector3f occluder = semiAxes.cast<float>() * OccluderScale;
    const Eigen::Vector3f eyeKm = eye.cwiseProduct(semiAxes).cast<float>();
    // The smallest semi-axis gives the widest gap: an eye 10000 km out over an occluder of 6000 km
    // puts the plane at 0.95 × 4000 = 3800 km.
    const SurfaceLabelPlacement placement(eyeKm, occluder, LabelPlaneFraction * (eyeKm.norm() - occluder.minCoeff()));
    rc.pushModelView();
    // Undoes the semi-axis scaling, so that anchors are in kilometres and text is not squashed on
    // a flattened globe.
    rc.scaleModelView(semiAxes.cwiseInverse().cast<float>());
    for (const Label& label : m_labels) {
        const Eigen::Vector3f point
            = unitSpherePoint(label.longitude, label.latitude).cwiseProduct(semiAxes).cast<float>();
        Eigen::Vector3f anchor;
        if (placement.place(point, &anchor)) {
            // A matrix of its own for each label, or the translations would add up.
            rc.pushModelView();
            rc.translateModelView(anchor);
            rc.drawEncodedText(Eigen::Vector3f::Zero(), label.text, m_font.get(), Utf8Encoding, m_color, opacity);
            rc.popModelView();
        }
    }
    rc.popModelView();
}

} // namespace tavril
