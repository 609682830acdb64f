/*
 * Draws a label's text and icon in render pass 1 and tells the renderer when the label can be
 * skipped. The opacity comes from drawnAlpha, which render and drawsNothing share so that they
 * agree on when a label vanishes; drawsNothingWithin judges the same formula over a range of
 * distances. The setters defined here report a scene change only when the value differs.
 */
#include "tavril/geometry/label_geometry.h"

#include "tavril/render/material.h"
#include "tavril/render/render_context.h"
#include "tavril/scene/scene_revision.h"

#include <cmath>
#include <limits>

namespace tavril {

namespace {

// Labels have no extent of their own; a small radius keeps them in a depth span.
constexpr float kLabelRadius = 0.1f;
// Full opacity stays just short of 1 so that labels always blend.
constexpr float kLabelAlpha = 0.99f;

} // namespace

LabelGeometry::LabelGeometry(const std::string& text, TextureFont* font, const Spectrum& color, float iconSize)
    : m_text(text)
    , m_font(font)
    , m_color(color)
    , m_iconSize(iconSize)
{
    setFixedApparentSize(true);
    setDepthSpanPolicy(PaddedNearFar);
}

LabelGeometry::~LabelGeometry() = default;

void LabelGeometry::setFadeRange(FadeRange* range)
{
    if (m_fadeRange != range) {
        m_fadeRange = CountedPtr<FadeRange>(range);
        noteSceneChange();
    }
}

void LabelGeometry::setOpacity(float opacity)
{
    if (opacity != m_opacity) {
        m_opacity = opacity;
        noteSceneChange();
    }
}

void LabelGeometry::setFadeSize(float size)
{
    if (size != m_fadeSize) {
        m_fadeSize = size;
        noteSceneChange();
    }
}

std::string LabelGeometry::className() const
{
    return "LabelGeometry";
}

float LabelGeometry::boundingSphereRadius() const
{
    return kLabelRadius;
}

bool LabelGeometry::isOpaque() const
{
    return false;
}

float LabelGeometry::apparentSize() const
{
    return m_icon ? m_iconSize : 0.0f;
}

Eigen::Vector3f LabelGeometry::drawnTextOffset() const
{
    Eigen::Vector3f offset = m_textOffset.cast<float>();
    if (m_icon) {
        // The offset is scaled, not extended: a 16-pixel icon gives floor(8) + 1 = 9, so the
        // default (1, 0, 0) becomes (9, 0, 0), while a zero offset stays zero.
        offset *= std::floor(m_iconSize * 0.5f) + 1.0f;
    }
    return offset;
}

float LabelGeometry::drawnAlpha(float distance, float pixelSize) const
{
    float alpha = m_opacity * kLabelAlpha;
    if (m_fadeRange) {
        // Small-angle size in pixels: a 10 km fade size seen from 1000 km at 0.001 radians per
        // pixel covers 10 / (0.001 × 1000) = 10 pixels.
        alpha *= m_fadeRange->opacity(m_fadeSize / (pixelSize * distance));
    }
    return alpha;
}

void LabelGeometry::drawsNothingWithinSpan(double /*t*/, double& from, double& to) const
{
    from = -std::numeric_limits<double>::infinity();
    to = std::numeric_limits<double>::infinity();
}

bool LabelGeometry::drawsNothing(const RenderContext& rc, float distance, double /*t*/) const
{
    return rc.renderPass() != 1 || drawnAlpha(distance, rc.pixelSize()) == 0.0f;
}

bool LabelGeometry::drawsNothingWithin(
    float nearestDistance, float farthestDistance, float pixelSize, double /*t*/) const
{
    if (m_opacity * kLabelAlpha == 0.0f) {
        return true;
    }
    // The negated comparisons are also true for NaN, so unusable input answers false and the label
    // is still considered for drawing.
    if (!m_fadeRange || !(m_fadeSize > 0.0f) || !(pixelSize > 0.0f) || !(nearestDistance >= 0.0f)) {
        return false;
    }
    // The apparent size falls as the distance grows; at distance 0 it is infinite.
    const float smallest = m_fadeSize / (pixelSize * farthestDistance);
    const float largest
        = nearestDistance > 0.0f ? m_fadeSize / (pixelSize * nearestDistance) : std::numeric_limits<float>::infinity();
    return m_fadeRange->isTransparentThroughout(smallest, largest);
}

void LabelGeometry::render(RenderContext& rc, double /*t*/)
{
    if (rc.renderPass() != 1) {
        return;
    }
    // The model-view's translation column is the label point in camera space, so its length is the
    // distance from the eye.
    const float distance = rc.modelview().block<3, 1>(0, 3).norm();
    const float alpha = drawnAlpha(distance, rc.pixelSize());
    if (alpha == 0.0f) {
        return;
    }

    if (!m_text.empty()) {
        rc.drawText(drawnTextOffset(), m_text, m_font.get(), m_color, alpha);
    }
    if (m_icon) {
        Material material;
        material.emissive = m_iconColor;
        material.opacity = alpha;
        material.setBaseTexture(m_icon.get());
        rc.bindMaterial(material);
        // Multiplying by the distance cancels the perspective shrinking, so the icon keeps
        // covering m_iconSize pixels.
        rc.drawBillboard(Eigen::Vector3f::Zero(), rc.pixelSize() * m_iconSize * distance);
    }
}

} // namespace tavril
