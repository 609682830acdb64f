#pragma once

#include "tavril/geometry/fade_range.h"
#include "tavril/render/spectrum.h"
#include "tavril/render/texture_font.h"
#include "tavril/render/texture_map.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/geometry.h"

#include <Eigen/Core>

#include <string>

namespace tavril {

// A text label, optionally after an icon, drawn at the entity's position at a
// fixed size on screen in the translucent pass. With a fade range its opacity
// follows the apparent size in pixels of the fade size (a length in the
// entity's unit, kilometres). Never picked by ray; label visualizers pick it
// by angle.
class LabelGeometry : public Geometry {
public:
    // text is UTF-8. A null font draws with the render context's default font.
    // iconSize in pixels.
    LabelGeometry(const std::string& text, TextureFont* font, const Spectrum& color, float iconSize);
    ~LabelGeometry() override;

    std::string className() const override;
    void render(RenderContext& rc, double t) override;
    float boundingSphereRadius() const override;
    bool isOpaque() const override;
    // The icon size with an icon, else 0.
    float apparentSize() const override;
    // Labels draw only in the translucent pass, and nothing when fully faded.
    bool drawsNothing(const RenderContext& rc, float distance, double t) const override;
    // True when the opacity is 0, or when the fade range is transparent for
    // every apparent size the fade size takes over the distances.
    bool drawsNothingWithin(float nearestDistance, float farthestDistance, float pixelSize, double t) const override;
    // The answer above does not depend on the time.
    void drawsNothingWithinSpan(double t, double& from, double& to) const override;

    // Null removes the fade range.
    void setFadeRange(FadeRange* range);
    FadeRange* fadeRange() const { return m_fadeRange.get(); }

    const std::string& text() const { return m_text; }
    void setText(const std::string& text) { m_text = text; }
    TextureFont* font() const { return m_font.get(); }
    void setFont(TextureFont* font) { m_font = CountedPtr<TextureFont>(font); }
    TextureMap* icon() const { return m_icon.get(); }
    void setIcon(TextureMap* icon) { m_icon = CountedPtr<TextureMap>(icon); }
    const Spectrum& color() const { return m_color; }
    void setColor(const Spectrum& color) { m_color = color; }
    float opacity() const { return m_opacity; }
    void setOpacity(float opacity);
    float iconSize() const { return m_iconSize; }
    void setIconSize(float size) { m_iconSize = size; }
    const Spectrum& iconColor() const { return m_iconColor; }
    void setIconColor(const Spectrum& color) { m_iconColor = color; }
    float fadeSize() const { return m_fadeSize; }
    void setFadeSize(float size);
    // Pixels from the label point to the text's start.
    const Eigen::Vector3d& textOffset() const { return m_textOffset; }
    void setTextOffset(const Eigen::Vector3d& offset) { m_textOffset = offset; }

    // The text's offset as drawn: with an icon, scaled to clear it.
    Eigen::Vector3f drawnTextOffset() const;
    // Opacity as drawn for a label point at distance (km) from the camera with
    // pixelSize radians per pixel: 0.99 × opacity, times the fade range's
    // opacity for the fade size's apparent size.
    float drawnAlpha(float distance, float pixelSize) const;

private:
    std::string m_text;
    CountedPtr<TextureFont> m_font;
    CountedPtr<TextureMap> m_icon;
    Spectrum m_color;
    float m_opacity = 1.0f;
    float m_iconSize;
    Spectrum m_iconColor = Spectrum::White();
    CountedPtr<FadeRange> m_fadeRange;
    float m_fadeSize = 1.0f;
    Eigen::Vector3d m_textOffset = Eigen::Vector3d(1.0, 0.0, 0.0);
};

} // namespace tavril
