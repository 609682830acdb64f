#pragma once

#include "tavril/geometry/world_layer.h"
#include "tavril/render/spectrum.h"
#include "tavril/render/texture_font.h"
#include "tavril/scene/counted_ptr.h"

#include <Eigen/Core>

#include <string>
#include <vector>

namespace tavril {

class SurfaceLabelPlacement;

// Planetographic latitude and longitude lines over a globe, their spacing
// following the camera's altitude and fading out where it would become
// coarse, with labels ("30°N", "45°E", "30°N,45°E" at the crossing) along the
// parallel and the meridian nearest the point below the camera.
class PlanetGridLayer : public WorldLayer {
public:
    // The labels' anchor moves only when the eye has moved this far (radians)
    // in longitude or latitude, so that labels do not jump with every step.
    static constexpr double LabelHysteresis = 0.008726646;
    // Points per drawn line within one tile.
    static constexpr int PointsPerLine = 33;

    PlanetGridLayer();
    ~PlanetGridLayer() override;

    // model-view scaled by the globe's semi-axes (the unit-sphere frame).
    void renderTile(RenderContext& rc, const WorldGeometry* globe, const GlobeTile* tile) override;

    const Spectrum& color() const { return m_color; }
    void setColor(const Spectrum& color) { m_color = color; }
    float opacity() const { return m_opacity; }
    void setOpacity(float opacity) { m_opacity = opacity; }
    // Null: the render context's default font.
    TextureFont* font() const { return m_font.get(); }
    void setFont(TextureFont* font) { m_font = CountedPtr<TextureFont>(font); }

    // The parallel and meridian (radians) near which labels were last placed.
    float labelLatitude() const { return m_labelLatitude; }
    float labelLongitude() const { return m_labelLongitude; }

    // Process-wide: whether any grid draws its labels. The view sets it.
    static void setLabelsVisible(bool visible);
    static bool labelsVisible();

    // The first entry of the spacing table (degrees: 30, 15, 10, 5, 3, 2, 1,
    // 0.5, 1/3, 0.2, 0.1, 1/15, 0.05, 1/30, 1/60) smaller than x degrees;
    // 1/60 when none is (also for NaN).
    static double chooseSpacing(double degrees);
    // "30°N", "12.5°W", "0°", "180°"; "" for the negative twins of 0° and
    // 180°, whose lines carry the positive label. UTF-8.
    static std::string formatCoordinate(double angle, bool isLatitude);
    // The spacing (degrees) that keeps lines about 30 pixels apart for an eye
    // altitude km above a globe of largest semi-axis radius km.
    static double targetSpacing(double radius, double altitude, double pixelSize);
    // The lines' opacity for a target spacing: full up to 45°, fading to
    // nothing at 90°.
    static float fadedOpacity(float opacity, double targetSpacing);

    // Latitude and longitude spacings (radians) for a target spacing and the
    // eye's unit-sphere position: meridians spread out towards the poles.
    // Zero spacings when the eye is at the centre or not finite.
    struct Spacing {
        double latitude = 0.0;
        double longitude = 0.0;
    };
    static Spacing gridSpacing(double targetSpacing, const Eigen::Vector3d& eye);

    // The meridian indices i (longitude i·s) and parallel indices j (latitude
    // j·g) within a tile whose edges are given in units of π.
    struct TileLines {
        int firstMeridian = 0;
        int lastMeridian = -1;
        int firstParallel = 0;
        int lastParallel = -1;
    };
    static TileLines tileLines(float west, float south, float extent, const Spacing& spacing);

    // A grid point to label and its text.
    struct Label {
        double longitude = 0.0;
        double latitude = 0.0;
        std::string text;
    };
    // The labels of one tile: on the label parallel (index labelParallel),
    // one at every meridian of the tile, the one at index labelMeridian also
    // naming the latitude; on the label meridian, one at every parallel of the
    // tile but the label parallel. Texts that come out empty are left out.
    // Appends to labels.
    static void tileLabels(const TileLines& lines, const Spacing& spacing, int labelMeridian, int labelParallel,
        std::vector<Label>& labels);

    // Moves the label anchor to the eye (unit-sphere frame) where it has moved
    // past the hysteresis; the longitude stays put over the poles.
    void followEye(const Eigen::Vector3d& eye);

private:
    Spectrum m_color = Spectrum::White();
    float m_opacity = 0.5f;
    float m_labelLatitude = 0.0f;
    float m_labelLongitude = 0.0f;
    CountedPtr<TextureFont> m_font;
    std::vector<Label> m_labels;
};

} // namespace tavril
