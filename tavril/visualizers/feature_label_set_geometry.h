#pragma once

#include "tavril/render/spectrum.h"
#include "tavril/render/texture_font.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/geometry.h"
#include "tavril/visualizers/label_set_placement.h"

#include <Eigen/Core>

#include <string>
#include <vector>

namespace tavril {

// Names of surface features (craters, regions) of a body at fixed body-fixed
// positions, drawn in the translucent pass in front of the body; features on
// the far side or too small on screen are left out. The catalog wraps a set
// in a local visualizer, so its coordinates are body-fixed kilometres.
class FeatureLabelSetGeometry : public Geometry {
public:
    struct Feature {
        std::string label; // UTF-8
        Eigen::Vector3f position; // km, body-fixed
        float size; // km, the feature's radius
        Spectrum color;
    };

    FeatureLabelSetGeometry();
    ~FeatureLabelSetGeometry() override;

    void render(RenderContext& rc, double t) override;
    // The largest distance of a feature from the centre.
    float boundingSphereRadius() const override;
    bool isOpaque() const override;

    void addFeature(const std::string& label, const Eigen::Vector3f& position, float size, const Spectrum& color);
    const std::vector<Feature>& features() const { return m_features; }

    // Null: the render context's default font.
    void setFont(TextureFont* font) { m_font = CountedPtr<TextureFont>(font); }
    TextureFont* font() const { return m_font.get(); }
    // The body's semi-axes, km; labels hidden by the body need them.
    void setBodyEllipsoid(const Eigen::Vector3d& semiAxes) { m_bodyEllipsoid = semiAxes; }
    const Eigen::Vector3d& bodyEllipsoid() const { return m_bodyEllipsoid; }

    // Process-wide opacity of all feature labels, 1 or 0, set by the view;
    // at 0.01 or less nothing is drawn.
    static void setGlobalOpacity(float opacity);
    static float globalOpacity();

    // The features drawn for a camera at camera (body-fixed km) with the
    // pixel size (radians), in record order; replaces placed's contents.
    void placeLabels(const Eigen::Vector3f& camera, float pixelSize, std::vector<PlacedLabel>& placed) const;

private:
    std::vector<Feature> m_features;
    float m_maxDistance = 0.0f;
    CountedPtr<TextureFont> m_font;
    Eigen::Vector3d m_bodyEllipsoid = Eigen::Vector3d::Zero();
    std::vector<PlacedLabel> m_placed;
};

} // namespace tavril
