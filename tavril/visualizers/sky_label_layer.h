#pragma once

#include "tavril/render/spectrum.h"
#include "tavril/render/texture_font.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/sky_layer.h"

#include <Eigen/Core>

#include <string>
#include <vector>

namespace tavril {

// Labels at fixed directions on the sky (constellation names, star names),
// each shown only while the view's angular height is below its own
// visibility angle, so that faint stars are named only when zoomed in.
class SkyLabelLayer : public SkyLayer {
public:
    struct SkyLabel {
        // The label's direction scaled to 0.99, inside the sky sphere.
        Eigen::Vector3f position;
        std::string text; // UTF-8
        Spectrum color;
        float visibilityAngle; // radians
    };

    SkyLabelLayer();
    ~SkyLabelLayer() override;

    virtual std::string className() const;

    // Angles in radians, equatorial axes.
    void addLabel(const std::string& text, double declination, double rightAscension, const Spectrum& color,
        float visibilityAngle);
    const std::vector<SkyLabel>& labels() const { return m_labels; }

    void render(RenderContext& rc, double t) override;

    // Null: the render context's default font.
    void setFont(TextureFont* font) { m_font = CountedPtr<TextureFont>(font); }
    TextureFont* font() const { return m_font.get(); }
    float opacity() const { return m_opacity; }
    void setOpacity(float opacity) { m_opacity = opacity; }
    // Labels whose point projects outside the viewport are skipped; off, a
    // label whose point is just off screen still shows its text.
    bool cullOffscreen() const { return m_cullOffscreen; }
    void setCullOffscreen(bool cull) { m_cullOffscreen = cull; }

private:
    std::vector<SkyLabel> m_labels;
    CountedPtr<TextureFont> m_font;
    float m_opacity = 1.0f;
    bool m_cullOffscreen = true;
};

} // namespace tavril
