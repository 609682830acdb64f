/*
 * Holds text labels at given positions on a body and draws those that the placement accepts for
 * the current camera. render works out the placement anew each time it draws, then writes each
 * accepted label at its anchor. One opacity shared by all label sets is passed to the text and
 * also switches it off.
 */
#include "tavril/visualizers/feature_label_set_geometry.h"

#include "tavril/render/render_context.h"

#include <algorithm>

namespace tavril {

namespace {

float s_globalOpacity = 1.0f;

// Below this the switch counts as off.
constexpr float HiddenOpacity = 0.01f;

} // namespace

FeatureLabelSetGeometry::FeatureLabelSetGeometry() = default;

FeatureLabelSetGeometry::~FeatureLabelSetGeometry() = default;

float FeatureLabelSetGeometry::boundingSphereRadius() const
{
    return m_maxDistance;
}

bool FeatureLabelSetGeometry::isOpaque() const
{
    return false;
}

void FeatureLabelSetGeometry::addFeature(
    const std::string& label, const Eigen::Vector3f& position, float size, const Spectrum& color)
{
    m_features.push_back(Feature { label, position, size, color });
    // Grows only, so it covers the farthest feature; it serves both as the bounding radius and as
    // input to the placement.
    m_maxDistance = std::max(m_maxDistance, position.norm());
}

void FeatureLabelSetGeometry::setGlobalOpacity(float opacity)
{
    s_globalOpacity = opacity;
}

float FeatureLabelSetGeometry::globalOpacity()
{
    return s_globalOpacity;
}

void FeatureLabelSetGeometry::placeLabels(
    const Eigen::Vector3f& camera, float pixelSize, std::vector<PlacedLabel>& placed) const
{
    placed.clear();
    const SurfaceLabelPlacement placement = labelSetPlacement(camera, m_bodyEllipsoid, m_maxDistance, pixelSize);
    if (!placement.isUsable()) {
        return;
    }
    for (std::size_t i = 0; i < m_features.size(); ++i) {
        const Feature& feature = m_features[i];
        Eigen::Vector3f anchor;
        if (placeLabelSetLabel(placement, feature.position, feature.size, pixelSize, &anchor)) {
            // The index lets render find the feature's text and colour again without copying them.
            placed.push_back(PlacedLabel { i, anchor });
        }
    }
}

void FeatureLabelSetGeometry::render(RenderContext& rc, double)
{
    // Negated so that a NaN opacity also draws nothing; 0.01 itself is already off.
    if (!(s_globalOpacity > HiddenOpacity) || rc.renderPass() != 1) {
        return;
    }
    placeLabels(labelSetCamera(rc), rc.pixelSize(), m_placed);
    for (const PlacedLabel& label : m_placed) {
        const Feature& feature = m_features[label.index];
        rc.pushModelView();
        rc.translateModelView(label.anchor);
        // Drawn at the origin because the model view has already been moved to the anchor.
        rc.drawEncodedText(
            Eigen::Vector3f::Zero(), feature.label, m_font.get(), Utf8Encoding, feature.color, s_globalOpacity);
        rc.popModelView();
    }
}

} // namespace tavril
